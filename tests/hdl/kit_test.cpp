// The kit as a core that is not ours meets it: the reference RTL core behind
// the ack and valid/ready adapters and with its stores taken at MEM through
// the store queue (the glue README shows, compiled from the files README
// holds verbatim), the bench's verdict and sim.sh's exit status, a ROM that
// does not load, and the installed kit used from a folder of its own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/image_run.hpp"
#include "support/json.hpp"
#include "tests/hdl/hdl_fixture.hpp"

namespace {

using namespace sbst;
using hdltest::boot_elf;
using hdltest::boot_hex;
using hdltest::SimOptions;
using hdltest::SimRun;
namespace fs = std::filesystem;

// What sbst diff --json says about a log: where it stops, if it does.
struct DiffStop {
  int status = -1;
  std::string diagnosis, ref_pc, out;
  double rtl_commit = 0, agreed = 0;
};

DiffStop diff_of(const std::string& log) {
  const testutil::Result r = testutil::run(std::string(SBST_BINARY) + " diff --json " + log + " " + boot_elf());
  DiffStop s;
  s.status = r.status;
  s.out = r.out + r.err;
  if (r.out.empty()) return s;
  const testutil::Json j = testutil::parse_json(r.out);
  s.agreed = j["agreed"].n;
  s.diagnosis = j["divergence"]["diagnosis"].s;
  s.rtl_commit = j["divergence"]["rtl_commit"].n;
  s.ref_pc = j["divergence"]["ref"]["pc"].s;
  return s;
}

std::vector<std::string> board_lines(const SimRun& r) {
  std::vector<std::string> out;
  char l[80];
  for (const auto& b : r.board) {
    std::snprintf(l, sizeof l, "%s %s %08x %08x", b.store ? "store" : "load", b.reg.c_str(), b.addr, b.value);
    out.push_back(l);
  }
  return out;
}

SimRun run_on(const std::string& sim, const std::string& bus, std::vector<std::string> defines = {}) {
  SimOptions o;
  o.sim = sim;
  o.bus = bus;
  o.defines = std::move(defines);
  o.max_cycles = 600'000;  // the ack and ready cores take two cycles an instruction
  return hdltest::simulate(boot_hex(), o);
}

// ---------------------------------------------------------------- the adapters

struct Attach {
  const char* sim;
  const char* bus;
};

void PrintTo(const Attach& a, std::ostream* os) { *os << a.sim << " " << a.bus; }

class HdlAttach : public ::testing::TestWithParam<Attach> {};

// The image passes the core behind each interface with the board accesses
// sbst run makes, one for one (so the board acts once per request, however
// long the core holds it), and sbst diff agrees with its whole log.
TEST_P(HdlAttach, TheImagePassesWithTheReferenceCoresAccessesAndLog) {
  const Attach& a = GetParam();
  SBST_REQUIRE_SIM(a.sim);
  const SimRun rtl = run_on(a.sim, a.bus);
  ASSERT_EQ(rtl.status, 0) << rtl.out << rtl.err;
  EXPECT_EQ(rtl.verdict, "PASSED: 20 of 20 tests");
  EXPECT_TRUE(rtl.refused.empty()) << rtl.out;
  EXPECT_EQ(rtl.out.find("sbst_store_queue:"), std::string::npos) << rtl.out;

  const testutil::Outcome ref = testutil::run_image(testutil::options());
  ASSERT_EQ(rtl.board.size(), 47u) << rtl.out;
  ASSERT_EQ(ref.result.accesses.size(), 47u);
  for (std::size_t i = 0; i < rtl.board.size(); ++i) {
    SCOPED_TRACE("board access " + std::to_string(i + 1));
    EXPECT_EQ(rtl.board[i].store, ref.result.accesses[i].store);
    EXPECT_EQ(rtl.board[i].addr, ref.result.accesses[i].addr);
    EXPECT_EQ(rtl.board[i].value, ref.result.accesses[i].value);
  }
  EXPECT_EQ(rtl.instructions, ref.result.instructions);
  ASSERT_TRUE(rtl.log_retired.has_value());
  EXPECT_EQ(*rtl.log_retired, rtl.instructions);

  const DiffStop diff = diff_of(rtl.log_path);
  EXPECT_EQ(diff.status, 0) << diff.out;
  EXPECT_EQ(diff.agreed, static_cast<double>(rtl.log.size()));

  // The waits are real: the ack and ready cores take two cycles an instruction.
  if (std::string(a.bus) != "mem-stores") {
    EXPECT_GT(rtl.cycles, 2 * rtl.instructions) << rtl.out;
  }
  // And the log is the one the reference core's own retire port gives: the
  // direct core's under Verilator where it is there, a run of a fraction of a
  // second (HdlImage shows both simulators writing the same log).
  const SimRun direct = run_on(hdltest::have("verilator") ? "verilator" : a.sim, "direct");
  EXPECT_TRUE(rtl.log == direct.log) << "the commit log differs from the direct core's";
}

INSTANTIATE_TEST_SUITE_P(Buses, HdlAttach,
                         ::testing::Values(Attach{"icarus", "ack"}, Attach{"icarus", "ready"},
                                           Attach{"icarus", "mem-stores"}, Attach{"verilator", "ack"},
                                           Attach{"verilator", "ready"}, Attach{"verilator", "mem-stores"}),
                         [](const ::testing::TestParamInfo<Attach>& i) {
                           std::string n = std::string(i.param.sim) + "_" + i.param.bus;
                           for (char& c : n) c = c == '-' ? '_' : c;
                           return n;
                         });

// Each bug of the reference core, behind each interface, ends as it ends on
// the kit's own ports: the same board accesses, the same verdict, and sbst
// diff stops at the same commit with the same diagnosis. Under Verilator: a
// build of each core is a few seconds, shared by the rows that use it, and
// its run a fraction of one, where Icarus takes seconds a run.
struct BugOnBus {
  const char* define;
  const char* bus;
};

void PrintTo(const BugOnBus& b, std::ostream* os) { *os << b.define << " " << b.bus; }

class HdlAttachBugs : public ::testing::TestWithParam<BugOnBus> {};

TEST_P(HdlAttachBugs, DiffToTheSamePlaceAsOnTheKitsOwnPorts) {
  SBST_REQUIRE_SIM("verilator");
  const BugOnBus& b = GetParam();
  const SimRun direct = run_on("verilator", "direct", {b.define});
  const SimRun wrapped = run_on("verilator", b.bus, {b.define});
  ASSERT_NE(direct.status, 0) << direct.out;
  EXPECT_EQ(wrapped.status, direct.status) << wrapped.out << wrapped.err;
  EXPECT_EQ(wrapped.verdict, direct.verdict);
  EXPECT_EQ(wrapped.end, direct.end);
  EXPECT_EQ(wrapped.end_pc, direct.end_pc);
  EXPECT_EQ(wrapped.instructions, direct.instructions);
  EXPECT_EQ(board_lines(wrapped), board_lines(direct));
  EXPECT_EQ(wrapped.exc_code, direct.exc_code);

  const DiffStop want = diff_of(direct.log_path), got = diff_of(wrapped.log_path);
  ASSERT_EQ(want.status, 1) << want.out;
  EXPECT_EQ(got.status, 1) << got.out;
  EXPECT_FALSE(want.diagnosis.empty());
  EXPECT_EQ(got.diagnosis, want.diagnosis);
  EXPECT_EQ(got.rtl_commit, want.rtl_commit);
  EXPECT_EQ(got.ref_pc, want.ref_pc);
}

std::vector<BugOnBus> bugs_on_buses() {
  std::vector<BugOnBus> out;
  for (const char* d : {"SBST_BUG_SLT_UNSIGNED", "SBST_BUG_BNE_NEVER_TAKEN", "SBST_BUG_SQUASH_TAKEN_SLOT",
                        "SBST_BUG_JAL_NO_LINK", "SBST_BUG_LOAD_ADDR_BIT2", "SBST_BUG_LATE_WRITEBACK"})
    for (const char* bus : {"ack", "ready", "mem-stores"}) out.push_back({d, bus});
  return out;
}

INSTANTIATE_TEST_SUITE_P(Defines, HdlAttachBugs, ::testing::ValuesIn(bugs_on_buses()),
                         [](const ::testing::TestParamInfo<BugOnBus>& i) {
                           std::string n = std::string(i.param.define).substr(9) + "_" + i.param.bus;
                           for (char& c : n) c = c == '-' ? '_' : c;
                           return n;
                         });

// Stores of every size back to back, on the good core and on the one whose
// retire comes a stage later (two stores then stand between MEM and WB): the
// store queue gives the log the stores the core's own retire port gives, the
// byte address and the value stored, each with its own retire.
class HdlStoreQueue : public ::testing::TestWithParam<const char*> {};

TEST_P(HdlStoreQueue, PairsBackToBackStoresOfEverySizeWithTheirRetire) {
  SBST_REQUIRE_SIM("icarus");
  SBST_REQUIRE_BINUTILS();
  const std::string wait = "  nop\n  nop\n  nop\n  nop\n  nop\n";  // five slots: enough for either core
  const std::string body = "  lui $t0, 0x8000\n  lui $t1, 0x1122\n  ori $t2, $zero, 0x3344\n" + wait +
                           "  or $t1, $t1, $t2\n" + wait +
                           "  sw $t1, 0x100($t0)\n  sh $t1, 0x106($t0)\n  sb $t1, 0x10b($t0)\n  sw $t1, 0x110($t0)\n"
                           "  sb $t1, 0x111($t0)\n  sh $t1, 0x114($t0)\n  lw $t3, 0x110($t0)\n" + wait;
  testutil::TempDir dir;
  std::string why;
  const std::vector<std::uint32_t> words = hdltest::assemble(dir, hdltest::program_frame(body), &why);
  ASSERT_FALSE(words.empty()) << why;
  hdltest::write_hex(dir.file("stores.hex"), words);
  SimOptions o;
  o.max_cycles = 2'000;
  if (*GetParam()) o.defines.push_back(GetParam());
  const SimRun direct = hdltest::simulate(dir.file("stores.hex"), o);
  o.bus = "mem-stores";
  const SimRun queued = hdltest::simulate(dir.file("stores.hex"), o);
  EXPECT_EQ(queued.end, "finished") << queued.out;
  EXPECT_EQ(queued.out.find("sbst_store_queue:"), std::string::npos) << queued.out;
  EXPECT_TRUE(queued.log == direct.log) << "the logs differ";
  std::vector<std::string> stores;
  for (const auto& l : queued.log)
    if (l.find(" M ") != std::string::npos) stores.push_back(l.substr(9));
  const std::vector<std::string> want = {"M 80000100 11223344 f", "M 80000106 00003344 c", "M 8000010b 00000044 8",
                                         "M 80000110 11223344 f", "M 80000111 00000044 2", "M 80000114 00003344 3"};
  EXPECT_EQ(stores, want);
  // The load after them reads what they left.
  EXPECT_NE(std::find(queued.log.begin(), queued.log.end(), "bfc00450 11 11224444"), queued.log.end()) << queued.log.size();
}

INSTANTIATE_TEST_SUITE_P(Cores, HdlStoreQueue, ::testing::Values("", "SBST_BUG_LATE_WRITEBACK"),
                         [](const ::testing::TestParamInfo<const char*>& i) {
                           return *i.param ? std::string("LATE_WRITEBACK") : std::string("GOOD");
                         });

// README's "Attaching a core" shows each attach_*.vh file verbatim (the
// bench compiles those files, so README's glue is what the runs above
// compiled), and each is at most 30 lines besides the core's instance.
TEST(HdlAttachGlue, ReadmeShowsTheCompiledGlueAndEachIsShort) {
  const std::string readme = testutil::slurp((hdltest::repo_root() / "README.md").string());
  for (const char* name : {"attach_direct.vh", "attach_ack.vh", "attach_ready.vh", "attach_mem_stores.vh"}) {
    SCOPED_TRACE(name);
    const std::string text = testutil::slurp((hdltest::repo_root() / "hdl" / "core" / name).string());
    ASSERT_FALSE(text.empty());
    EXPECT_NE(readme.find("```verilog\n" + text + "```\n"), std::string::npos) << "README does not hold " << name << " as it is";
    std::istringstream in(text);
    int glue = 0, instance = 0;
    bool in_instance = false;
    for (std::string line; std::getline(in, line);) {
      if (line.find_first_not_of(' ') == std::string::npos) continue;
      if (!in_instance && line.rfind("  sbst_core", 0) == 0 && line.find(" core (") != std::string::npos) in_instance = true;
      if (in_instance) {
        ++instance;
        if (line.size() >= 2 && line.compare(line.size() - 2, 2, ");") == 0) in_instance = false;
      } else {
        ++glue;
      }
    }
    EXPECT_GT(instance, 3) << "the core's instance was not found";
    EXPECT_LE(glue, 30);
    RecordProperty(std::string(name), glue);
  }
}

// ---------------------------------------------------------------- the verdict and sim.sh's exit status

struct VerdictCase {
  const char* define;
  int status;
  const char* verdict;  // the start of the bench's verdict line
};

void PrintTo(const VerdictCase& v, std::ostream* os) { *os << (*v.define ? v.define : "good core"); }

class HdlVerdict : public ::testing::TestWithParam<VerdictCase> {};

TEST_P(HdlVerdict, SimShExitsWithTheBenchsVerdict) {
  SBST_REQUIRE_SIM("icarus");
  const VerdictCase& v = GetParam();
  SimOptions o;
  if (*v.define) o.defines.push_back(v.define);
  const SimRun rtl = hdltest::simulate(boot_hex(), o);
  EXPECT_EQ(rtl.status, v.status) << rtl.out << rtl.err;
  EXPECT_EQ(rtl.verdict.rfind(v.verdict, 0), 0u) << rtl.verdict;
  // The verdict is the last line of the bench's own.
  const std::size_t last = rtl.out.rfind("sbst_tb: ");
  ASSERT_NE(last, std::string::npos);
  EXPECT_EQ(rtl.out.substr(last + 9, rtl.verdict.size()), rtl.verdict);
}

INSTANTIATE_TEST_SUITE_P(
    Cores, HdlVerdict,
    ::testing::Values(VerdictCase{"", 0, "PASSED: 20 of 20 tests"},
                      VerdictCase{"SBST_BUG_SLT_UNSIGNED", 1, "FAILED: test 8 (slt): 19 of 20 tests passed"},
                      VerdictCase{"SBST_BUG_SQUASH_TAKEN_SLOT", 1,
                              "FAILED: test 16 (beq_ds), test 17 (bne_ds), test 18 (j_ds), test 19 (jal_ds): 16 of 20 tests passed"},
                      VerdictCase{"SBST_BUG_LATE_WRITEBACK", 2, "NO VERDICT: exception code 7 at pc 0x"},
                      VerdictCase{"SBST_BUG_JAL_NO_LINK", 2, "NO VERDICT: exception code 6 at pc 0x00000000 after test 1 (1 passed)"}),
    [](const ::testing::TestParamInfo<VerdictCase>& i) {
      return *i.param.define ? std::string(i.param.define).substr(9) : std::string("GOOD");
    });

// A ROM file that does not load (here one with no words) stops the run
// before it starts, under either simulator: no "end finished" on an empty
// ROM, exit 2 and the one line that names the file.
TEST(HdlVerdict, ARomThatDoesNotLoadStopsTheRun) {
  testutil::TempDir dir;
  const std::string rom = dir.file("empty.hex");
  std::ofstream(rom) << "// no words\n";
  for (const char* sim : {"icarus", "verilator"}) {
    SCOPED_TRACE(sim);
    if (!hdltest::have(std::string(sim) == "icarus" ? "iverilog" : "verilator")) continue;
    SimOptions o;
    o.sim = sim;
    const SimRun rtl = hdltest::simulate(rom, o);
    EXPECT_EQ(rtl.status, 2) << rtl.out << rtl.err;
    EXPECT_NE(rtl.out.find("sbst_memsys: " + rom + ": the ROM file did not load"), std::string::npos) << rtl.out;
    EXPECT_TRUE(rtl.end.empty()) << rtl.out;
    EXPECT_TRUE(rtl.board.empty());
  }
}

}  // namespace
