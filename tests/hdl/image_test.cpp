// The default boot image on the reference RTL core, under Icarus Verilog and
// Verilator: it passes, the board sees exactly the accesses the reference core
// makes, the commit log counts as many retired instructions as the reference
// core executes and sbst diff finds it in agreement. Each compile-time bug of
// the RTL core ends its run as the matching fault of the reference core does,
// and sbst diff on its log stops where that fault's first wrong commit is.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "commits/reference.hpp"
#include "diff/engine.hpp"
#include "diff/roles.hpp"
#include "isa/isa.hpp"
#include "run/faults.hpp"
#include "support/image_run.hpp"
#include "support/json.hpp"
#include "tests/hdl/hdl_fixture.hpp"

namespace {

using namespace sbst;
using hdltest::SimOptions;
using hdltest::SimRun;

using hdltest::boot_elf;
using hdltest::boot_hex;
using hdltest::grouped;

// ---------------------------------------------------------------- sbst diff on a commit log

// What sbst diff --json said about a log: its exit status and, at a
// divergence, the first wrong commit and where the reference's stands.
struct DiffSays {
  int status = -1;
  std::string out, err;
  std::uint64_t agreed = 0;
  std::string ending;             // "the run reached test_finish ..." when it agrees
  std::string diagnosis;          // empty when it agrees
  std::uint64_t rtl_commit = 0;
  std::uint32_t ref_pc = 0;
  std::string unit;
  int test = 0, kase = 0;
};

DiffSays sbst_diff(const std::string& log) {
  const testutil::Result r = testutil::run(std::string(SBST_BINARY) + " diff --json " + log + " " + boot_elf());
  DiffSays d;
  d.status = r.status;
  d.out = r.out;
  d.err = r.err;
  if (r.out.empty()) return d;  // no report: the status and stderr say why
  const testutil::Json j = testutil::parse_json(r.out);
  d.agreed = static_cast<std::uint64_t>(j["agreed"].n);
  d.ending = j["ending"].s;
  const testutil::Json& div = j["divergence"];
  d.diagnosis = div["diagnosis"].s;
  if (d.diagnosis.empty()) return d;
  d.rtl_commit = static_cast<std::uint64_t>(div["rtl_commit"].n);
  d.ref_pc = hdltest::hex(div["ref"]["pc"].s);
  d.unit = div["place"]["unit"].s;
  d.test = static_cast<int>(div["place"]["test"].n);
  d.kase = static_cast<int>(div["place"]["case"].n);
  return d;
}

std::string hex32(std::uint32_t v) {
  char b[16];
  std::snprintf(b, sizeof b, "0x%08X", v);
  return b;
}

// The RTL board's answered accesses against the reference core's, one for one.
void expect_same_accesses(const SimRun& rtl, const run::RunResult& ref) {
  ASSERT_EQ(rtl.board.size(), ref.accesses.size()) << rtl.out;
  for (std::size_t i = 0; i < rtl.board.size(); ++i) {
    SCOPED_TRACE("board access " + std::to_string(i + 1));
    const run::BoardAccess& want = ref.accesses[i];
    EXPECT_EQ(rtl.board[i].store, want.store);
    EXPECT_EQ(rtl.board[i].addr, want.addr) << hex32(rtl.board[i].addr);
    EXPECT_EQ(rtl.board[i].reg, std::string(run::board_register_name(want.addr)));
    EXPECT_EQ(rtl.board[i].value, want.value) << hex32(rtl.board[i].value) << " vs " << hex32(want.value);
  }
}

// What the board shows at the end, and how the run ended.
void expect_same_outcome(const SimRun& rtl, const run::RunResult& ref) {
  EXPECT_EQ(rtl.end, std::string(run::end_name(ref.end)));
  EXPECT_EQ(rtl.end_pc, ref.pc) << hex32(rtl.end_pc);
  EXPECT_EQ(rtl.mask, ref.board.mask);
  EXPECT_EQ(rtl.a, ref.board.a);
  EXPECT_EQ(rtl.b, ref.board.b);
  EXPECT_EQ(rtl.progress, ref.board.progress) << hex32(rtl.progress);
  EXPECT_EQ(rtl.done, ref.board.done);
  EXPECT_EQ(rtl.written == "11111", ref.board.done_written && ref.board.mask_written) << rtl.written;
  EXPECT_EQ(rtl.exc_code.has_value(), ref.exception.has_value());
  if (rtl.exc_code && ref.exception) {
    EXPECT_EQ(*rtl.exc_code, ref.exception->code);
    EXPECT_EQ(rtl.exc_pc, ref.exception->pc) << hex32(rtl.exc_pc);
  }
}

// ---------------------------------------------------------------- the good core

class HdlImage : public ::testing::TestWithParam<const char*> {};

TEST_P(HdlImage, PassesWithTheReferenceCoresBoardAccessesAndInstructionCount) {
  SBST_REQUIRE_SIM(GetParam());
  const SimRun rtl = hdltest::simulate(boot_hex(), SimOptions{GetParam(), {}, 1, 400'000});
  ASSERT_EQ(rtl.status, 0) << rtl.out << rtl.err;
  EXPECT_EQ(rtl.verdict, "PASSED: 20 of 20 tests");
  const testutil::Outcome ref = testutil::run_image(testutil::options());
  ASSERT_EQ(ref.report.verdict, run::Verdict::Passed);

  EXPECT_EQ(rtl.end, "finished") << rtl.out;
  EXPECT_EQ(rtl.board.size(), 47u) << "27 stores and 20 loads of skip_delay_reg";
  expect_same_accesses(rtl, ref.result);
  expect_same_outcome(rtl, ref.result);
  EXPECT_TRUE(rtl.refused.empty());
  EXPECT_EQ(rtl.progress, 0x14000014u);

  EXPECT_EQ(rtl.instructions, ref.result.instructions);
  EXPECT_EQ(rtl.instructions, 96'789u);
  ASSERT_TRUE(rtl.log_retired.has_value()) << "the commit log ends with its retired count";
  EXPECT_EQ(*rtl.log_retired, rtl.instructions);

  // sbst diff follows the reference core along the whole log and agrees, and
  // its run ends where the RTL's did, after as many instructions.
  const DiffSays diff = sbst_diff(rtl.log_path);
  EXPECT_EQ(diff.status, 0) << diff.out << diff.err;
  EXPECT_TRUE(diff.diagnosis.empty()) << diff.out;
  EXPECT_EQ(diff.agreed, rtl.log.size()) << "every logged commit is compared";
  EXPECT_EQ(diff.ending, "the run reached test_finish (0xBFC00100) after " + grouped(rtl.instructions) +
                             " instructions");

  // The log's stores to board registers are the board's stores, in order.
  std::vector<std::string> board_stores, log_stores;
  for (const auto& b : rtl.board)
    if (b.store) {
      char l[40];
      std::snprintf(l, sizeof l, "M %08x %08x f", b.addr, b.value);
      board_stores.push_back(l);
    }
  for (const auto& l : rtl.log)
    if (l.find(" M fffff") == 8) log_stores.push_back(l.substr(9));
  EXPECT_EQ(log_stores, board_stores);
}

INSTANTIATE_TEST_SUITE_P(Simulators, HdlImage, ::testing::Values("icarus", "verilator"));

TEST(HdlImage, BothSimulatorsWriteTheSameCommitLog) {
  SBST_REQUIRE_SIM("icarus");
  SBST_REQUIRE_SIM("verilator");
  const SimRun icarus = hdltest::simulate(boot_hex(), SimOptions{"icarus", {}, 1, 400'000});
  const SimRun verilator = hdltest::simulate(boot_hex(), SimOptions{"verilator", {}, 1, 400'000});
  ASSERT_FALSE(icarus.log.empty());
  EXPECT_EQ(icarus.log.size(), verilator.log.size());
  EXPECT_TRUE(icarus.log == verilator.log) << "the two commit logs differ";
}

// Pauses follow skip_delay_reg: with it reading 0 the first pause alone runs
// 12,582,942 instructions, so a bounded run stops in it, having read the
// register once, right after test 1's progress word.
TEST(HdlImage, SkipDelayZeroPauses) {
  SBST_REQUIRE_SIM("verilator");
  const SimRun rtl = hdltest::simulate(boot_hex(), SimOptions{"verilator", {}, 0, 200'000});
  ASSERT_EQ(rtl.status, 2) << rtl.out << rtl.err;
  EXPECT_EQ(rtl.verdict, "NO VERDICT: cycle limit 200000 after test 1 (1 passed)");
  EXPECT_EQ(rtl.end, "limit");
  ASSERT_EQ(rtl.board.size(), 6u) << rtl.out;
  EXPECT_FALSE(rtl.board[5].store);
  EXPECT_EQ(rtl.board[5].reg, "skip_delay_reg");
  EXPECT_EQ(rtl.board[5].value, 0u);
  EXPECT_EQ(rtl.progress, 0x01000001u);
}

// ---------------------------------------------------------------- the bugs

// Where sbst diff must stop on a bug core's log: the first commit the RTL
// gets wrong, and the case records' place for the reference's commit there.
struct FirstWrong {
  std::string diagnosis;
  std::uint64_t commit = 0;   // 1-based among the logged commits (register writes and stores)
  std::uint32_t pc = 0;       // the reference's commit
  std::string unit;
  int test = 0, kase = 0;
};

FirstWrong placed(std::uint32_t pc) {
  static const cosim::ImageMap map(testutil::program());
  const cosim::Place p = map.at(pc);
  FirstWrong w;
  w.pc = pc;
  w.unit = p.unit;
  w.test = p.kase ? p.kase->test : p.test;
  w.kase = p.kase ? p.kase->index : 0;
  return w;
}

// The reference core with the fault, logged as a testbench logs and diffed
// against the fault-free reference core: the first wrong commit it makes.
FirstWrong first_wrong_commit_of(const run::Fault& fault) {
  const run::Program& prog = testutil::program();
  cosim::ReferenceStream faulty(prog, testutil::options({fault}, run::Pipeline::NoForwarding, 2'000'000), false);
  cosim::DiffEngine engine(prog, cosim::DiffOptions{});
  cosim::Retired r;
  std::uint64_t n = 0;
  bool differs = false;
  while (!differs && faulty.next(r)) {
    cosim::Observed o;
    o.pc = r.pc;
    if (r.mem == core::Commit::Mem::Store) {
      o.store = true;
      o.addr = r.addr;
      o.value = r.data;
    } else if (r.rd) {
      o.reg = r.rd;
      o.value = r.value;
    } else {
      continue;
    }
    o.line = ++n;
    differs = engine.feed(o) == cosim::DiffEngine::Verdict::Mismatch;
  }
  if (!differs) differs = engine.finish() == cosim::DiffEngine::Verdict::Mismatch;
  const cosim::Divergence* d = engine.divergence();
  if (!differs || !d || !d->ref) return {};
  FirstWrong w = placed(d->ref->pc);
  w.diagnosis = std::string(cosim::diagnosis_name(d->kind));
  w.commit = d->rtl_commit;
  return w;
}

// The fault-free reference core's logged commits, each with the instruction
// that made it, for the rows whose fault the reference core does not have.
template <class Pick>
FirstWrong first_commit_where(Pick pick) {
  const run::Program& prog = testutil::program();
  cosim::ReferenceStream ref(prog, testutil::options(), false);
  cosim::Retired r;
  std::uint64_t n = 0;
  while (ref.next(r)) {
    const bool logged = r.rd != 0 || r.mem == core::Commit::Mem::Store;
    n += logged;
    if (pick(r)) {
      if (!logged) return {};  // a branch or jump: the diff would see a PC go astray instead
      FirstWrong w = placed(r.pc);
      w.commit = n;
      return w;
    }
  }
  return {};
}

// A core whose register writes land a stage late: the first instruction that
// reads a register four slots after its write (which the image allows) and
// would see another value one slot earlier.
FirstWrong first_read_four_slots_after_its_write() {
  std::uint64_t slot[32] = {};
  std::uint32_t value[32] = {}, previous[32] = {};
  bool written[32] = {};
  FirstWrong w = first_commit_where([&](const cosim::Retired& r) {
    const std::uint32_t reads = isa::reads_mask(r.word);
    bool stale = false;
    for (unsigned g = 1; g < 32; ++g)
      stale = stale || ((reads >> g) & 1 && written[g] && r.slot - slot[g] == 4 && previous[g] != value[g]);
    if (r.rd) {
      previous[r.rd] = value[r.rd];
      value[r.rd] = r.value;
      slot[r.rd] = r.slot;
      written[r.rd] = true;
    }
    return stale;
  });
  w.diagnosis = "register-read-too-soon";
  return w;
}

// Loads from RAM that drop address bit 2: the first load whose word differs
// from the one 4 bytes below it, as the stores before it left memory.
FirstWrong first_load_that_bit2_changes() {
  std::map<std::uint32_t, std::uint32_t> ram;  // physical word address -> value stored
  auto at = [&](std::uint32_t a) {
    const auto i = ram.find(a & 0x1FFFFFFCu);
    return i == ram.end() ? 0u : i->second;
  };
  FirstWrong w = first_commit_where([&](const cosim::Retired& r) {
    const bool in_ram = r.addr >= 0x80000000u && r.addr < 0xC0000000u;
    if (r.mem == core::Commit::Mem::Store && in_ram) ram[r.addr & 0x1FFFFFFCu] = r.data;
    return r.mem == core::Commit::Mem::Load && in_ram && (r.addr & 4) && at(r.addr & ~4u) != r.data;
  });
  w.diagnosis = "previous-contents";  // the word below was never stored: 0, as $v0 held
  return w;
}

struct Bug {
  const char* define;
  const char* fault;      // the reference core's matching fault, NAME@SCOPE
  const char* diagnosis;  // what sbst diff must call the first wrong commit
  // Where that commit is, computed from the fault-free reference core, for a
  // fault the reference core does not have yet; and what the RTL run must
  // show meanwhile.
  FirstWrong (*first_wrong)() = nullptr;
  void (*pending_check)(const SimRun&) = nullptr;
};

// The progress words of a run that reaches the verdict with exactly the given
// tests failing.
std::vector<std::uint32_t> progress_with_failures(std::vector<int> failing) {
  std::vector<std::uint32_t> words{0};
  std::uint32_t passes = 0;
  for (int n = 1; n <= 20; ++n) {
    bool fails = false;
    for (int f : failing) fails = fails || f == n;
    if (!fails) ++passes;
    words.push_back((static_cast<std::uint32_t>(n) << 24) | passes);
  }
  return words;
}

std::vector<std::uint32_t> progress_words(const SimRun& r) {
  std::vector<std::uint32_t> w;
  for (const auto& b : r.board)
    if (b.store && b.reg == "progress_reg") w.push_back(b.value);
  return w;
}

// Loads from RAM that drop bit 2 break the lw test and the sw test (which
// reads its stores back); the delay-slot tests' RAM words have bit 2 clear.
void loads_ignore_bit2(const SimRun& r) {
  EXPECT_EQ(r.end, "finished");
  EXPECT_EQ(progress_words(r), progress_with_failures({6, 12}));
}

// With a reader needing five slots every li_spaced constant comes out wrong,
// and the first pause loads from an address that is no board register.
void late_writeback(const SimRun& r) {
  EXPECT_EQ(r.end, "exception");
  ASSERT_TRUE(r.exc_code.has_value());
  EXPECT_EQ(*r.exc_code, 7u) << "data bus error";
  EXPECT_EQ(r.exc_pc, testutil::built_image().symbol("wait_1s") + 0x20) << "the load of skip_delay_reg";
  EXPECT_LE(progress_words(r).size(), 2u);
}

void PrintTo(const Bug& b, std::ostream* os) { *os << b.define; }

class HdlBugs : public ::testing::TestWithParam<Bug> {};

// The RTL bug applies to every instruction of the core, so the fault runs at
// core scope (the runs are Verilator's, the cheaper of the two for a whole
// image; HdlLockstepIcarus shows Icarus writing the same logs). The last two rows name faults the reference core does not have
// yet: their runs must still fail, sbst diff must still stop at the first
// commit the bug changes, and the comparison of outcomes waits for the faults.
//
// bne-never-taken first shows in wait_1s, whose skip branch is a bne: the
// pause runs (one pass, its loop branch is a bne too) before test 17 fails.
const Bug kBugs[] = {
    {"SBST_BUG_SLT_UNSIGNED", "slt-unsigned@core", "wrong-value-under-test"},
    {"SBST_BUG_BNE_NEVER_TAKEN", "bne-never-taken@core", "pc-went-elsewhere"},
    {"SBST_BUG_SQUASH_TAKEN_SLOT", "no-delay-slot-taken@core", "delay-slot-not-executed"},
    {"SBST_BUG_JAL_NO_LINK", "jal-no-link@core", "missing-write"},
    {"SBST_BUG_LOAD_ADDR_BIT2", "mem-addr-bit:2:ignored:load@core", "previous-contents", first_load_that_bit2_changes,
     loads_ignore_bit2},
    {"SBST_BUG_LATE_WRITEBACK", "pipeline:late-writeback@core", "register-read-too-soon",
     first_read_four_slots_after_its_write, late_writeback},
};

TEST_P(HdlBugs, EndsAsTheMatchingFaultAndSbstDiffStopsAtItsFirstWrongCommit) {
  SBST_REQUIRE_SIM("verilator");
  const Bug& bug = GetParam();
  const SimRun rtl = hdltest::simulate(boot_hex(), SimOptions{"verilator", {bug.define}, 1, 400'000});
  // The bench's verdict and sim.sh's exit status say the same.
  ASSERT_TRUE(rtl.status == 1 || rtl.status == 2) << rtl.out << rtl.err;
  EXPECT_EQ(rtl.verdict.rfind(rtl.status == 1 ? "FAILED: " : "NO VERDICT: ", 0), 0u) << rtl.status << " " << rtl.verdict;
  // Whatever the reference core says, the image must not pass this core.
  EXPECT_FALSE(rtl.end == "finished" && rtl.progress == 0x14000014u) << bug.define << " passed the image";

  std::optional<run::Fault> fault;
  try {
    fault = testutil::fault(bug.fault);
  } catch (const run::FaultError&) {
    ASSERT_NE(bug.first_wrong, nullptr) << bug.fault << " is no fault of the reference core";
  }

  // The outcome: progress words, lamps, verdict, end.
  std::optional<testutil::Outcome> ref;
  if (fault) {
    ref = testutil::run_image(testutil::options({*fault}));
    EXPECT_EQ(rtl.status, ref->report.verdict == run::Verdict::Failed ? 1 : 2) << rtl.verdict;
    expect_same_accesses(rtl, ref->result);
    expect_same_outcome(rtl, ref->result);
  } else {
    bug.pending_check(rtl);
  }

  // The diff column: sbst diff on the RTL's own log, against the fault-free
  // reference core, stops where the fault's first wrong commit is.
  const DiffSays diff = sbst_diff(rtl.log_path);
  EXPECT_EQ(diff.status, 1) << diff.out << diff.err;
  FirstWrong want;
  if (fault) want = first_wrong_commit_of(*fault);
  if (bug.first_wrong) {
    const FirstWrong computed = bug.first_wrong();
    if (fault) {
      EXPECT_EQ(computed.commit, want.commit) << "the fault and the computed place disagree";
      EXPECT_EQ(computed.pc, want.pc) << hex32(computed.pc) << " vs " << hex32(want.pc);
    }
    want = computed;
  }
  ASSERT_NE(want.commit, 0u) << "no first wrong commit found for " << bug.define;
  EXPECT_EQ(want.diagnosis, bug.diagnosis);
  EXPECT_EQ(diff.diagnosis, bug.diagnosis) << diff.out;
  EXPECT_EQ(diff.rtl_commit, want.commit) << diff.out;
  EXPECT_EQ(diff.ref_pc, want.pc) << hex32(diff.ref_pc) << " vs " << hex32(want.pc);
  EXPECT_EQ(diff.unit, want.unit);
  EXPECT_EQ(diff.test, want.test);
  EXPECT_EQ(diff.kase, want.kase);
  EXPECT_EQ(diff.agreed + 1, diff.rtl_commit) << "every commit before it agreed";

  // A first wrong commit inside a test is the case the run report names
  // as that test's failure.
  if (ref && want.test > 0) {
    const run::ProgressLine* failed = nullptr;
    for (const auto& p : ref->report.progress)
      if (!failed && p.why && p.why->case_index > 0) failed = &p;
    ASSERT_NE(failed, nullptr) << "the run report names no failing case";
    EXPECT_EQ(failed->why->test, want.test);
    EXPECT_EQ(failed->why->case_index, want.kase);
  }

  if (!fault)
    FAIL() << "the reference core has no fault " << bug.fault << " (the diff column passed); "
           << "the RTL run ended " << rtl.end << " with progress " << hex32(rtl.progress);
}

INSTANTIATE_TEST_SUITE_P(Defines, HdlBugs, ::testing::ValuesIn(kBugs),
                         [](const ::testing::TestParamInfo<Bug>& i) { return std::string(i.param.define).substr(9); });

}  // namespace

namespace {

// ---------------------------------------------------------------- sim.sh as a user meets it

TEST(HdlScript, BadUsageAndAMissingRomFileGetOneLineAndTheirExitCodes) {
  const std::string script = (sbst::hdltest::repo_root() / "hdl" / "sim.sh").string();
  struct Case {
    std::string args;
    int status;
    std::string says;
  };
  const Case cases[] = {
      {"--sim ghdl x.hex", 64, "unknown simulator ghdl"},
      {"--frobnicate x.hex", 64, "unknown option --frobnicate"},
      {"", 64, "usage: hdl/sim.sh"},
      {"/nonexistent/boot.hex", 65, "/nonexistent/boot.hex: cannot read the ROM file"},
      {"--lockstep " + boot_elf() + " --vpi /nonexistent/sbst_cosim.vpi " + boot_hex(), 65,
       "/nonexistent/sbst_cosim.vpi: no lock-step VPI module"},
      {"--bus wishbone " + boot_hex(), 64, "unknown bus wishbone"},
      {"--test-names /nonexistent/names.hex " + boot_hex(), 65, "/nonexistent/names.hex: cannot read the test names"},
      // The bench reads paths into 1,024-byte registers: a longer one is refused, not cut.
      {"/" + std::string(1100, 'r') + ".hex", 64, "the ROM path is 1105 bytes long"},
      {"--log /" + std::string(1100, 'l') + " " + boot_hex(), 64, "the --log path is 1101 bytes long"},
      {"--sim verilator --lockstep /nonexistent/boot.elf " + boot_hex(), 65, "/nonexistent/boot.elf: cannot read the image"},
      {"--sim verilator --lockstep " + boot_elf() + " --cosim-lib /nonexistent/lib.a " + boot_hex(), 65,
       "/nonexistent/lib.a: no lock-step library"},
      // Every number is checked before anything runs: no simulator warning, no run without a limit.
      {"--max-cycles abc " + boot_hex(), 64, "--max-cycles wants a whole number of cycles, 1 or more (decimal digits), not 'abc'"},
      {"--max-cycles 1e9 " + boot_hex(), 64, "--max-cycles wants a whole number of cycles, 1 or more (decimal digits), not '1e9'"},
      {"--max-cycles ' 5' " + boot_hex(), 64, "--max-cycles wants a whole number of cycles, 1 or more (decimal digits), not ' 5'"},
      {"--max-cycles -1 " + boot_hex(), 64, "--max-cycles wants a whole number of cycles, 1 or more (decimal digits), not '-1'"},
      {"--max-cycles '' " + boot_hex(), 64, "--max-cycles wants a whole number of cycles, 1 or more (decimal digits), not ''"},
      {"--max-cycles 000 " + boot_hex(), 64, "--max-cycles wants a whole number of cycles, 1 or more, not '000'"},
      {"--max-cycles 9223372036854775808 " + boot_hex(), 64, "--max-cycles 9223372036854775808 is too large"},
      {"--first-retire 12x " + boot_hex(), 64, "--first-retire wants a whole number of cycles"},
      {"--skip 0x1 " + boot_hex(), 64, "--skip wants 1 to 8 hex digits, not '0x1'"},
      {"--skip 123456789 " + boot_hex(), 64, "--skip wants 1 to 8 hex digits, not '123456789'"},
      {"--skip '' " + boot_hex(), 64, "--skip wants 1 to 8 hex digits, not ''"},
      // A log that cannot be written is found before the run.
      {"--log / " + boot_hex(), 73, "/: is a folder; --log wants a file"},
      {"--log /nonexistent/c.log " + boot_hex(), 73, "/nonexistent/c.log: cannot write the commit log: no folder /nonexistent"},
      {"--rtl x.v " + boot_hex(), 64, "--rtl, --incdir and --top go with --attach FILE"},
      {"--attach /nonexistent/a.vh " + boot_hex(), 64, "--attach needs the core's files (--rtl FILE)"},
      {"--attach /nonexistent/a.vh --rtl x.v " + boot_hex(), 65, "/nonexistent/a.vh: cannot read the core's file"},
      {"--attach /nonexistent/a.vh --rtl x.v --bus ack " + boot_hex(), 64, "--bus is for the reference core"},
  };
  for (const Case& c : cases) {
    const sbst::testutil::Result r = sbst::testutil::run(script + " " + c.args);
    EXPECT_EQ(r.status, c.status) << c.args;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << c.args << ": " << r.err;
    EXPECT_TRUE(r.out.empty()) << c.args;
  }
}

// A log onto a device that takes no byte (a /dev/full made in a temporary
// folder) is refused before the run, not lost after a PASSED.
TEST(HdlScript, ALogThatCannotBeWrittenIsAnErrorBeforeTheRun) {
  sbst::testutil::TempDir dir;
  const std::string full = dir.file("full");
  if (sbst::testutil::run("mknod " + full + " c 1 7").status != 0) GTEST_SKIP() << "cannot make a device node here (mknod needs root)";
  const std::string script = (sbst::hdltest::repo_root() / "hdl" / "sim.sh").string();
  const sbst::testutil::Result r = sbst::testutil::run(script + " --build " + dir.file("b") + " --log " + full + " " + boot_hex());
  EXPECT_EQ(r.status, 73) << r.out << r.err;
  EXPECT_NE(r.err.find(full + ": cannot write the commit log"), std::string::npos) << r.err;
  EXPECT_EQ(r.out.find("sbst_tb:"), std::string::npos) << "a simulation ran: " << r.out;
}

// A build that fails (here the link of a lock-step build, given an archive
// that is none) stops before any simulation: exit 70, and the one line that
// names the step after the build's own output.
TEST(HdlScript, AFailedBuildExits70NamingTheStep) {
  SBST_REQUIRE_SIM("verilator");
  sbst::testutil::TempDir dir;
  const std::string junk = dir.file("junk.a");
  std::ofstream(junk) << "not an archive\n";
  const std::string script = (sbst::hdltest::repo_root() / "hdl" / "sim.sh").string();
  const sbst::testutil::Result r =
      sbst::testutil::run(script + " --sim verilator --build " + (sbst::hdltest::sim_build_root() / "failing-link").string() +
                          " --lockstep " + boot_elf() + " --cosim-lib " + junk + " --log " + dir.file("c.log") + " " + boot_hex());
  EXPECT_EQ(r.status, 70) << r.err;
  EXPECT_TRUE(r.err.ends_with("hdl/sim.sh: verilator failed\n")) << r.err;
  EXPECT_EQ(r.out.find("sbst_tb:"), std::string::npos) << "a simulation ran: " << r.out;
}

}  // namespace
