// The default boot image on the reference RTL core, under Icarus Verilog and
// Verilator: it passes, the board sees exactly the accesses the reference core
// makes, and the commit log counts as many retired instructions as the
// reference core executes. Each compile-time bug of the RTL core ends its run
// as the matching fault of the reference core does.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run/faults.hpp"
#include "support/image_run.hpp"
#include "tests/hdl/hdl_fixture.hpp"

namespace {

using namespace sbst;
using hdltest::SimOptions;
using hdltest::SimRun;

// boot.hex of the default image, as sbst build writes it, once per process.
const std::string& boot_hex() {
  static testutil::TempDir dir;
  static std::string path;
  if (path.empty()) {
    const testutil::Result r = testutil::run(std::string(SBST_BINARY) + " build -o " + dir.path().string() +
                                             "/ --format hex");
    if (r.status != 0) throw std::runtime_error("sbst build failed: " + r.err);
    path = dir.file("boot.hex");
  }
  return path;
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

  // The log's stores to board registers are the board's stores, in order.
  std::vector<std::string> board_stores, log_stores;
  for (const auto& b : rtl.board)
    if (b.store) {
      char l[40];
      std::snprintf(l, sizeof l, "M %08x %08x", b.addr, b.value);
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
  ASSERT_EQ(rtl.status, 0) << rtl.out << rtl.err;
  EXPECT_EQ(rtl.end, "limit");
  ASSERT_EQ(rtl.board.size(), 6u) << rtl.out;
  EXPECT_FALSE(rtl.board[5].store);
  EXPECT_EQ(rtl.board[5].reg, "skip_delay_reg");
  EXPECT_EQ(rtl.board[5].value, 0u);
  EXPECT_EQ(rtl.progress, 0x01000001u);
}

// ---------------------------------------------------------------- the bugs

struct Bug {
  const char* define;
  const char* fault;  // the reference core's matching fault, NAME@SCOPE
  // What the RTL run must show while the fault is pending, or nullptr.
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
// core scope. The last two rows name faults the reference core does not have
// yet: their runs must still fail, and the comparison waits for the faults.
const Bug kBugs[] = {
    {"SBST_BUG_SLT_UNSIGNED", "slt-unsigned@core"},
    {"SBST_BUG_BNE_NEVER_TAKEN", "bne-never-taken@core"},
    {"SBST_BUG_SQUASH_TAKEN_SLOT", "no-delay-slot-taken@core"},
    {"SBST_BUG_JAL_NO_LINK", "jal-no-link@core"},
    {"SBST_BUG_LOAD_ADDR_BIT2", "mem-addr-bit:2:ignored:load@core", loads_ignore_bit2},
    {"SBST_BUG_LATE_WRITEBACK", "pipeline:late-writeback@core", late_writeback},
};

TEST_P(HdlBugs, EndsAsTheMatchingFaultOfTheReferenceCore) {
  SBST_REQUIRE_SIM("icarus");
  const Bug& bug = GetParam();
  const SimRun rtl = hdltest::simulate(boot_hex(), SimOptions{"icarus", {bug.define}, 1, 400'000});
  ASSERT_EQ(rtl.status, 0) << rtl.out << rtl.err;
  // Whatever the reference core says, the image must not pass this core.
  EXPECT_FALSE(rtl.end == "finished" && rtl.progress == 0x14000014u) << bug.define << " passed the image";

  std::optional<run::Fault> fault;
  try {
    fault = testutil::fault(bug.fault);
  } catch (const run::FaultError&) {
    ASSERT_NE(bug.pending_check, nullptr) << bug.fault << " is no fault of the reference core";
    bug.pending_check(rtl);
    if (HasFailure()) return;
    GTEST_SKIP() << "pending: the reference core has no fault " << bug.fault << " yet; the RTL run ended "
                 << rtl.end << " with progress " << hex32(rtl.progress);
  }
  const testutil::Outcome ref = testutil::run_image(testutil::options({*fault}));
  expect_same_accesses(rtl, ref.result);
  expect_same_outcome(rtl, ref.result);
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
  };
  for (const Case& c : cases) {
    const sbst::testutil::Result r = sbst::testutil::run(script + " " + c.args);
    EXPECT_EQ(r.status, c.status) << c.args;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << c.args << ": " << r.err;
    EXPECT_TRUE(r.out.empty()) << c.args;
  }
}

}  // namespace
