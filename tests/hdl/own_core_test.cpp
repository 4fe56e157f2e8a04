// Cores of one's own on the kit's bench, attached as README's "Attaching your
// core" says (hdl/sim.sh --attach FILE --rtl FILE, nothing shadowed): p5_cpu
// (tests/hdl/other_core: a five-stage pipeline, request/ack buses, a
// writeback port without the instruction word, no exception port) and m4_cpu
// (tests/hdl/m4_core: multi-cycle, valid/ready buses read a cycle after
// ready, reset active low, a `timescale, no retire port: the kit's shadow
// stage and taps). Each passes under both simulators and in lock-step, and
// its bug variants end with exit 1 or 2 from the simulator itself. Then the
// cores that do not fit: a bus that issues in the ack cycle, a core that
// never retires; two runs on one build folder at once; the x and z bits the
// Icarus checker is given.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/hdl/hdl_fixture.hpp"

namespace sbst {
namespace hdl_own_core_test {

namespace fs = std::filesystem;
using hdltest::boot_elf;
using hdltest::boot_hex;
using hdltest::SimRun;

std::string sim_sh() { return (hdltest::repo_root() / "hdl" / "sim.sh").string(); }

struct Core {
  const char* name;
  const char* attach;  // under tests/hdl
  const char* rtl;
  const char* top;
};
const Core kP5{"p5", "other_core/attach_p5.vh", "other_core/p5_cpu.v", "p5_cpu"};
const Core kM4{"m4", "m4_core/attach_m4.vh", "m4_core/m4_cpu.v", "m4_cpu"};

std::string tests_hdl(const std::string& f) { return (hdltest::repo_root() / "tests" / "hdl" / f).string(); }

std::string lockstep_args(const std::string& sim) {
  std::string a = " --lockstep " + boot_elf() + " --cosim-lib " + hdltest::cosim_library().string() + " --vpi " +
                  hdltest::cosim_vpi().string();
  if (*hdltest::kSanitizerFlags) {
    a += std::string(" --ldflags ") + hdltest::kSanitizerFlags;
    if (sim == "icarus") a += " --preload '" + hdltest::sanitizer_preload() + "'";
  }
  return a;
}

// sim.sh on a core, its build shared by the tests of this process and the
// next (one build per core, simulator, define and lock-step).
struct Built {
  SimRun run;
  fs::path build;
};
Built attach_run(const Core& c, const std::string& sim, const std::string& define, bool lockstep,
                 const testutil::TempDir& dir) {
  const fs::path build = hdltest::sim_build_root() / ("own-" + std::string(c.name) + "-" + sim + (define.empty() ? "" : "-" + define) +
                                                      (lockstep ? "-lockstep" : ""));
  const std::string log = dir.file(std::string(c.name) + ".log");
  std::string args = " --sim " + sim + " --attach " + tests_hdl(c.attach) + " --rtl " + tests_hdl(c.rtl) + " --top " + c.top +
                     " --build " + build.string() + " --log " + log + " --max-cycles 1000000" +
                     " --test-names " + hdltest::test_names().string();
  if (!define.empty()) args += " --define " + define;
  if (lockstep) args += lockstep_args(sim);
  return {hdltest::parse_run(testutil::run(sim_sh() + args + " " + boot_hex()), log), build};
}

// The simulator run as a user's own flow would run it, on a build sim.sh made
// (given the tests' names, as README says).
testutil::Result simulator_itself(const std::string& sim, const fs::path& build, const testutil::TempDir& dir,
                                  bool lockstep = false) {
  std::string plus = " +rom=" + boot_hex() + " +commit_log=" + dir.file("own.log") + " +max_cycles=1000000" +
                     " +test_names=" + hdltest::test_names().string();
  if (lockstep) plus += " +sbst_image=" + boot_elf();
  if (sim == "verilator") return testutil::run((build / "obj" / "Vsbst_tb").string() + plus);
  const std::string preload = hdltest::sanitizer_preload();
  const std::string vpi = lockstep ? " -M " + hdltest::cosim_vpi().parent_path().string() + " -m sbst_cosim" : "";
  // vvp itself leaks what LeakSanitizer would report once the sanitized module is preloaded into it.
  return testutil::run((preload.empty() || !lockstep ? "" : "env LD_PRELOAD='" + preload + "' ASAN_OPTIONS=detect_leaks=0 ") +
                       "vvp -n" + vpi + " " +
                       (build / "sbst_tb.vvp").string() + plus);
}

struct GoodCase {
  const Core* core;
  const char* sim;
};
void PrintTo(const GoodCase& g, std::ostream* os) { *os << g.core->name << " " << g.sim; }
class HdlOwnCore : public ::testing::TestWithParam<GoodCase> {};

// In lock-step, the commit log of the same run diffing clean too; the
// simulator's own exit status is 0.
TEST_P(HdlOwnCore, PassesInLockStepWithACleanLogAndExitsZeroOnItsOwn) {
  const GoodCase& g = GetParam();
  SBST_REQUIRE_SIM(g.sim);
  if (std::string(g.sim) == "verilator" && !fs::exists(hdltest::cosim_library())) GTEST_SKIP() << "no lock-step library built";
  if (std::string(g.sim) == "icarus" && !fs::exists(hdltest::cosim_vpi())) GTEST_SKIP() << "no VPI module built";
  testutil::TempDir dir;
  const Built b = attach_run(*g.core, g.sim, "", true, dir);
  EXPECT_EQ(b.run.status, 0) << b.run.out << b.run.err;
  EXPECT_EQ(b.run.verdict, "PASSED: 20 of 20 tests") << b.run.out;
  EXPECT_EQ(b.run.lockstep_verdict, "agrees") << b.run.out;
  EXPECT_EQ(b.run.end, "finished");
  EXPECT_EQ(b.run.instructions, 96789u);
  // p5 is not lint-clean (signals it never reads); Verilator builds it and the runner says so.
  if (std::string(g.sim) == "verilator") {
    const bool warned = b.run.err.find("hdl/sim.sh: verilator warned ") != std::string::npos &&
                        b.run.err.find(" times on this build, passed with -Wno-fatal: " + (b.build / "verilator.log").string()) !=
                            std::string::npos;
    EXPECT_EQ(warned, g.core == &kP5) << b.run.err;
  }
  const testutil::Result d = testutil::run(std::string(SBST_BINARY) + " diff " + b.run.log_path + " " + boot_elf());
  EXPECT_EQ(d.status, 0) << d.out << d.err;
  EXPECT_NE(d.out.find("no divergence"), std::string::npos) << d.out;
  // (sim.sh checks the simulator's own status against the verdict line on
  // every run; Verilator, being quick, runs again here as a flow of one's own would.)
  if (std::string(g.sim) == "verilator") {
    const testutil::Result own = simulator_itself(g.sim, b.build, dir, true);
    EXPECT_EQ(own.status, 0) << own.out << own.err;
    EXPECT_NE(own.out.find("sbst_tb: PASSED: 20 of 20 tests"), std::string::npos) << own.out;
  }
}

// Under Icarus a lock-step bench loads the VPI module, whose $sbst_exit gives
// vvp the verdict's status as Verilator exits with it: 0 passed, 1 failed (a
// checker given another seed's image stops the run at its first commit that
// differs), 2 no verdict (the cycle limit); sim.sh's run and vvp run by hand
// alike, and with no FATAL line.
TEST(HdlOwnCoreVvp, ALockStepRunExitsWithTheVerdictsStatusItself) {
  SBST_REQUIRE_SIM("icarus");
  if (!fs::exists(hdltest::cosim_vpi())) GTEST_SKIP() << "no VPI module built";
  testutil::TempDir dir;
  const Built b = attach_run(kP5, "icarus", "", true, dir);
  ASSERT_EQ(b.run.status, 0) << b.run.out << b.run.err;
  const testutil::Result other = testutil::run(std::string(SBST_BINARY) + " build -q --seed 2 -o " + dir.file("seed2.elf"));
  ASSERT_EQ(other.status, 0) << other.err;
  struct Row {
    const char* plusargs;
    int status;
    const char* verdict;
  };
  // The passing run is sim.sh's above, which checks vvp's status against the verdict.
  for (const Row& row : {Row{" +sbst_image=SEED2", 1, "sbst_tb: FAILED: the lock-step checker stopped the run at its first wrong commit"},
                         Row{" +max_cycles=3000", 2, "sbst_tb: NO VERDICT: cycle limit 3000"}}) {
    SCOPED_TRACE(row.verdict);
    std::string plus = " +rom=" + boot_hex() + " +commit_log=" + dir.file("own.log") + " +max_cycles=1000000 +sbst_image=" + boot_elf();
    // A later plusarg of the same name is not the one read: the row's go first.
    std::string mine = row.plusargs;
    if (const std::size_t at = mine.find("SEED2"); at != std::string::npos) mine.replace(at, 5, dir.file("seed2.elf"));
    const std::string preload = hdltest::sanitizer_preload();
    const testutil::Result r = testutil::run((preload.empty() ? "" : "env LD_PRELOAD='" + preload + "' ASAN_OPTIONS=detect_leaks=0 ") +
                                             "vvp -n -M " + hdltest::cosim_vpi().parent_path().string() + " -m sbst_cosim " +
                                             (b.build / "sbst_tb.vvp").string() + mine + plus);
    EXPECT_EQ(r.status, row.status) << r.out << r.err;
    EXPECT_NE(r.out.find(row.verdict), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("FATAL"), std::string::npos) << r.out;
  }
}

INSTANTIATE_TEST_SUITE_P(Cores, HdlOwnCore,
                         ::testing::Values(GoodCase{&kP5, "icarus"}, GoodCase{&kP5, "verilator"}, GoodCase{&kM4, "icarus"},
                                           GoodCase{&kM4, "verilator"}),
                         [](const ::testing::TestParamInfo<GoodCase>& i) {
                           return std::string(i.param.core->name) + "_" + i.param.sim;
                         });

struct BugCase {
  const Core* core;
  const char* define;
  int status;           // the verdict's, from Verilator itself and from sim.sh
  const char* verdict;  // how it starts
};
void PrintTo(const BugCase& b, std::ostream* os) { *os << b.define; }
class HdlOwnCoreBugs : public ::testing::TestWithParam<BugCase> {};

// Under Verilator the simulator's status is the verdict's; vvp without the
// VPI module, which cannot exit with 2 then, exits 1 for both (sim.sh tells
// them apart by the verdict line).
TEST_P(HdlOwnCoreBugs, EndWithTheVerdictsExitStatusFromTheSimulatorItself) {
  const BugCase& c = GetParam();
  testutil::TempDir dir;
  for (const char* sim : {"verilator", "icarus"}) {
    SCOPED_TRACE(sim);
    if (!hdltest::have(std::string(sim) == "icarus" ? "vvp" : "verilator")) continue;
    // Icarus runs m4 (half a million cycles) for seconds: its variants run under Verilator alone.
    if (std::string(sim) == "icarus" && c.core == &kM4) continue;
    const Built b = attach_run(*c.core, sim, c.define, false, dir);
    EXPECT_EQ(b.run.status, c.status) << b.run.out << b.run.err;
    EXPECT_EQ(b.run.verdict.rfind(c.verdict, 0), 0u) << b.run.verdict;
    const testutil::Result own = simulator_itself(sim, b.build, dir);
    EXPECT_EQ(own.status, std::string(sim) == "verilator" ? c.status : 1) << own.out;
    EXPECT_NE(own.out.find(std::string("sbst_tb: ") + c.verdict), std::string::npos) << own.out;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Variants, HdlOwnCoreBugs,
    ::testing::Values(BugCase{&kP5, "P5_BUG_SLT_UNSIGNED", 1, "FAILED: test 8 (slt): 19 of 20 tests passed"},
                      BugCase{&kM4, "M4_BUG_SLT_UNSIGNED", 1, "FAILED: test 8 (slt): 19 of 20 tests passed"},
                      BugCase{&kM4, "M4_BUG_JR_TRAPS", 2,
                              "NO VERDICT: the exception vector reached (the core reports no exceptions) after test 1"}),
    [](const ::testing::TestParamInfo<BugCase>& i) { return std::string(i.param.define); });

TEST(HdlOwnCoreAttach, EachAttachFileIsAtMostThirtyLines) {
  for (const Core* c : {&kP5, &kM4}) {
    std::ifstream in(tests_hdl(c->attach));
    int lines = 0;
    for (std::string l; std::getline(in, l);) ++lines;
    EXPECT_GT(lines, 0) << c->attach;
    EXPECT_LE(lines, 30) << c->attach;
  }
}

// ---------------------------------------------------------------- cores that do not fit

// What sim.sh says on a core of a few lines, written here.
SimRun misfit(const testutil::TempDir& dir, const std::string& name, const std::string& core, const std::string& attach,
              const std::string& sim, const std::string& extra = "") {
  std::ofstream(dir.file(name + ".v")) << core;
  std::ofstream(dir.file(name + ".vh")) << attach;
  const std::string log = dir.file(name + ".log");
  const fs::path build = hdltest::sim_build_root() / ("misfit-" + name + "-" + sim);
  return hdltest::parse_run(testutil::run(sim_sh() + " --sim " + sim + " --attach " + dir.file(name + ".vh") + " --rtl " +
                                          dir.file(name + ".v") + " --build " + build.string() + " --log " + log + extra +
                                          " " + boot_hex()),
                            log);
}

// A fetch unit that puts its next request on the bus in the cycle of the
// last one's ack (a pipelined bus): the ack adapter stops the run at the
// first such request, naming the cycle, the port and what to use instead.
const char* kBurst = R"(module burst (input wire clk, input wire rst, output reg req, output reg [31:0] addr, input wire ack);
  always @(posedge clk)
    if (rst) begin req <= 1'b0; addr <= 32'hBFC00000; end
    else begin req <= 1'b1; if (req) addr <= addr + 32'd4; end
endmodule
)";
const char* kBurstAttach = R"(`define SBST_NO_EXCEPTIONS
  wire ireq, iack, i_req, i_err, d_err;
  wire [31:0] iadr, irdata, i_addr, i_rdata, d_rdata;
  burst core (.clk(clk), .rst(rst), .req(ireq), .addr(iadr), .ack(iack));
  sbst_ack_adapter ibus (.clk(clk), .rst(rst), .req(ireq), .we(1'b0), .be(4'b1111), .addr(iadr), .wdata(32'h0),
    .ack(iack), .rdata(irdata), .err(), .m_req(i_req), .m_we(), .m_be(), .m_addr(i_addr), .m_wdata(),
    .m_rdata(i_rdata), .m_err(i_err));
  sbst_memsys mem (.clk(clk), .rst(rst), .i_req(i_req), .i_addr(i_addr), .i_rdata(i_rdata), .i_err(i_err),
    .d_req(1'b0), .d_we(1'b0), .d_be(4'b0), .d_addr(32'h0), .d_wdata(32'h0), .d_rdata(d_rdata), .d_err(d_err),
    .indicator_mask(mask), .indicator_a(ind_a), .indicator_b(ind_b), .progress(progress), .done(done),
    .written(written), .skip_delay(skip));
  assign {ret_valid, ret_pc, ret_insn, ret_rd_we, ret_rd_addr, ret_rd_wdata, ret_mem_we, ret_mem_addr, ret_mem_wdata} = 0;
)";

// The reference core with its reset the wrong way round: held in reset, it
// never fetches.
const char* kHeldAttach = R"(  wire i_req, i_err, d_req, d_we, d_err;
  wire [31:0] i_addr, i_rdata, d_addr, d_wdata, d_rdata;
  wire [3:0]  d_be;
  sbst_core core (.clk(clk), .rst(!rst),
    .i_req(i_req), .i_addr(i_addr), .i_rdata(i_rdata), .i_err(i_err),
    .d_req(d_req), .d_we(d_we), .d_be(d_be), .d_addr(d_addr), .d_wdata(d_wdata), .d_rdata(d_rdata), .d_err(d_err),
    .ret_valid(ret_valid), .ret_pc(ret_pc), .ret_insn(ret_insn), .ret_rd_we(ret_rd_we), .ret_rd_addr(ret_rd_addr),
    .ret_rd_wdata(ret_rd_wdata), .ret_mem_we(ret_mem_we), .ret_mem_addr(ret_mem_addr), .ret_mem_wdata(ret_mem_wdata),
    .exc_taken(exc_taken), .exc_code(exc_code), .exc_epc(exc_epc), .exc_bd(exc_bd), .exc_badvaddr(exc_badvaddr));
  sbst_memsys mem (.clk(clk), .rst(rst), .i_req(i_req), .i_addr(i_addr), .i_rdata(i_rdata), .i_err(i_err),
    .d_req(d_req), .d_we(d_we), .d_be(d_be), .d_addr(d_addr), .d_wdata(d_wdata), .d_rdata(d_rdata), .d_err(d_err),
    .indicator_mask(mask), .indicator_a(ind_a), .indicator_b(ind_b), .progress(progress), .done(done),
    .written(written), .skip_delay(skip));
)";

class HdlMisfit : public ::testing::TestWithParam<const char*> {};

TEST_P(HdlMisfit, AnAckBusThatIssuesInTheAckCycleStopsAtOnceNamingTheFix) {
  SBST_REQUIRE_SIM(GetParam());
  testutil::TempDir dir;
  const SimRun r = misfit(dir, "burst", kBurst, kBurstAttach, GetParam());
  EXPECT_EQ(r.status, 2) << r.out << r.err;
  EXPECT_NE(r.out.find("sbst_ack_adapter: "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("sbst_tb.ibus: cycle 2: a new request (load 0xbfc00004) in the ack cycle of the last (load 0xbfc00000)"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("use sbst_ack_adapter #(.PIPELINED(1))"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("sbst_ack_adapter: NO VERDICT: the core's bus does not fit this adapter"), std::string::npos) << r.out;
  EXPECT_TRUE(r.end.empty()) << "ran on to the end: " << r.out;
  // What it names fits: the same bus behind the pipelined adapter fetches on
  // (and, this core retiring nothing, stops as such a core does).
  std::string pipelined = kBurstAttach;
  pipelined.replace(pipelined.find("sbst_ack_adapter ibus"), 21, "sbst_ack_adapter #(.PIPELINED(1)) ibus");
  const SimRun p = misfit(dir, "burst_pipelined", kBurst, pipelined, GetParam(), " --first-retire 300");
  EXPECT_EQ(p.out.find("sbst_ack_adapter: "), std::string::npos) << p.out;
  EXPECT_EQ(p.end, "no-retire") << p.out;
}

TEST_P(HdlMisfit, ACoreThatRetiresNothingStopsAfterTheFirstCyclesNamingTheLikelyCauses) {
  SBST_REQUIRE_SIM(GetParam());
  testutil::TempDir dir;
  const SimRun r = misfit(dir, "held", "", kHeldAttach, GetParam(), " --rtl " + (hdltest::repo_root() / "hdl" / "core" / "sbst_core.v").string() +
                                                                        " --first-retire 500");
  EXPECT_EQ(r.status, 2) << r.out << r.err;
  EXPECT_EQ(r.end, "no-retire") << r.out;
  EXPECT_LE(r.cycles, 501u);
  EXPECT_EQ(r.verdict,
            "NO VERDICT: nothing retired in the first 500 cycles (reset held: its polarity? no fetch on the instruction bus? "
            "a bus that never answers? ret_valid not driven?) before the first test")
      << r.out;
}

INSTANTIATE_TEST_SUITE_P(Simulators, HdlMisfit, ::testing::Values("icarus", "verilator"));

// ---------------------------------------------------------------- two runs, one folder

// Two runs started together on one build folder: with their own logs both
// pass and both logs diff clean; with the folder's default log, one runs and
// the other is refused with the line that says what to do.
TEST(HdlTwoRuns, OnOneFolderGetTheirOwnLogsOrOneIsRefused) {
  SBST_REQUIRE_SIM("icarus");
  testutil::TempDir dir;
  const std::string build = (hdltest::sim_build_root() / "icarus").string();
  // Built once first, so that both runs start their simulations together.
  hdltest::SimOptions o;
  (void)hdltest::simulate(boot_hex(), o);
  auto both = [&](const std::string& log1, const std::string& log2) {
    testutil::Result r1, r2;
    std::thread t([&] { r1 = testutil::run(sim_sh() + " --build " + build + log1 + " " + boot_hex()); });
    r2 = testutil::run(sim_sh() + " --build " + build + log2 + " " + boot_hex());
    t.join();
    return std::pair{r1, r2};
  };
  {
    const auto [r1, r2] = both(" --log " + dir.file("one.log"), " --log " + dir.file("two.log"));
    for (const auto& [r, log] : {std::pair{r1, dir.file("one.log")}, std::pair{r2, dir.file("two.log")}}) {
      EXPECT_EQ(r.status, 0) << r.out << r.err;
      const testutil::Result d = testutil::run(std::string(SBST_BINARY) + " diff " + log + " " + boot_elf());
      EXPECT_EQ(d.status, 0) << log << ": " << d.out << d.err;
    }
  }
  {
    const auto [r1, r2] = both("", "");
    const bool first = r1.status == 0;
    const testutil::Result& ran = first ? r1 : r2;
    const testutil::Result& refused = first ? r2 : r1;
    EXPECT_EQ(ran.status, 0) << ran.out << ran.err;
    EXPECT_EQ(refused.status, 75) << refused.out << refused.err;
    EXPECT_NE(refused.err.find("another run is writing this commit log; give this run a log of its own (--log FILE)"),
              std::string::npos)
        << refused.err;
    EXPECT_TRUE(refused.out.empty()) << refused.out;
  }
}

// ---------------------------------------------------------------- x and z in a commit

// The Icarus checker given the image's first commit as the reference makes
// it, then its second with x or z bits in one field: a mismatch at that
// commit whose report is, word for word, what sbst diff says of the log of
// those two commits (as a 4-state %h prints them, with a write-enable column
// when the enable is unknown). An x valid has no log line: the checker's own
// lines say it. A write enable that may be set on a write known to be to
// $zero keeps nothing, as its log has no line of it.
struct UnknownCase {
  const char* name;
  char digit;              // x or z
  bool store;              // the second commit is a store to 0xfffff010 (else the reference's own)
  std::uint32_t pc_x, rd_x, value_x, addr_x;  // the unknown bits
  bool enable_x = false;
  bool valid_x = false;
  bool to_zero = false;    // a write to $zero: no mismatch
};
class HdlLockstepUnknown : public ::testing::TestWithParam<UnknownCase> {};

// A field of width bits as a Verilog literal, its unknown bits as digit.
std::string literal(unsigned width, std::uint32_t v, std::uint32_t unknown, char digit) {
  std::string s = std::to_string(width) + "'b";
  for (unsigned k = width; k-- > 0;) s += (unknown >> k & 1u) ? digit : (v >> k & 1u) ? '1' : '0';
  return s;
}

// A 32-bit field as a 4-state %h prints it: a digit with any unknown bit is x.
std::string hex_of(std::uint32_t v, std::uint32_t unknown) {
  char b[9];
  std::snprintf(b, sizeof b, "%08x", v);
  for (unsigned k = 0; k < 8; ++k)
    if ((unknown >> (4 * k)) & 0xFu) b[7 - k] = 'x';
  return b;
}

TEST_P(HdlLockstepUnknown, AnXOrZInTheCommitIsTheReportSbstDiffGivesOnItsLog) {
  SBST_REQUIRE_SIM("icarus");
  if (!fs::exists(hdltest::cosim_vpi())) GTEST_SKIP() << "no VPI module built";
  const UnknownCase& c = GetParam();
  testutil::TempDir dir;
  // The image's first commits write registers (lui at 0xbfc00400 after the reset jump): taken from the good log
  // of the image's first cycles (a run stopped at the cycle limit keeps its log).
  hdltest::SimOptions o;
  o.max_cycles = 200;
  const SimRun good = hdltest::simulate(boot_hex(), o);
  ASSERT_EQ(good.end, "limit") << good.out << good.err;
  ASSERT_GE(good.log.size(), 2u);
  struct Line {
    std::uint32_t pc = 0, value = 0;
    unsigned reg = 0;
  } l[2];
  for (int i = 0; i < 2; ++i) {
    std::istringstream in(good.log[static_cast<std::size_t>(i)]);
    std::string pc, reg, value;
    in >> pc >> reg >> value;
    ASSERT_NE(reg, "M") << good.log[static_cast<std::size_t>(i)];
    l[i] = {static_cast<std::uint32_t>(std::stoul(pc, nullptr, 16)), static_cast<std::uint32_t>(std::stoul(value, nullptr, 16)),
            static_cast<unsigned>(std::stoul(reg))};
  }
  const std::uint32_t addr = 0xfffff010;
  const unsigned reg = c.to_zero ? 0 : l[1].reg;
  std::ostringstream second;
  second << "valid = " << (c.valid_x ? std::string("1'b") + c.digit : "1") << "; pc = " << literal(32, l[1].pc, c.pc_x, c.digit)
         << "; rd_we = " << (c.store ? "0" : c.enable_x ? std::string("1'b") + c.digit : "1")
         << "; rd_addr = " << literal(5, reg, c.rd_x, c.digit) << "; rd_wdata = " << literal(32, l[1].value, c.value_x, c.digit)
         << "; mem_we = " << (!c.store ? "0" : c.enable_x ? std::string("1'b") + c.digit : "1")
         << "; mem_addr = " << literal(32, addr, c.addr_x, c.digit) << "; mem_wdata = " << literal(32, l[1].value, c.value_x, c.digit);
  const std::string bench = dir.file("x_tb.v");
  std::ofstream(bench) << "module x_tb;\n  reg clk = 0, valid = 0, rd_we = 0, mem_we = 0;\n"
                          "  reg [31:0] pc = 0, rd_wdata = 0, mem_addr = 0, mem_wdata = 0;\n  reg [4:0] rd_addr = 0;\n"
                          "  wire mismatch;\n"
                          "  sbst_lockstep check (.clk(clk), .cycle(64'd9), .valid(valid), .pc(pc), .rd_we(rd_we), .rd_addr(rd_addr),\n"
                          "    .rd_wdata(rd_wdata), .mem_we(mem_we), .mem_addr(mem_addr), .mem_wdata(mem_wdata), .mismatch(mismatch));\n"
                          "  initial begin\n"
                          "    #1 valid = 1; pc = 32'h"
                       << hex_of(l[0].pc, 0) << "; rd_we = 1; rd_addr = " << l[0].reg << "; rd_wdata = 32'h"
                       << hex_of(l[0].value, 0) << ";\n    #1 clk = 1; #1 clk = 0;\n    " << second.str()
                       << ";\n    #1 clk = 1; #1 clk = 0; valid = 0; #1 clk = 1; #1;\n"
                          "    $display(\"x_tb: mismatch %b\", mismatch);\n    $finish;\n  end\nendmodule\n";
  const std::string vvp = dir.file("x.vvp");
  const testutil::Result b = testutil::run("iverilog -g2001 -o " + vvp + " " + bench + " " +
                                           (hdltest::repo_root() / "hdl" / "sbst_lockstep.v").string());
  ASSERT_EQ(b.status, 0) << b.err;
  const std::string preload = hdltest::sanitizer_preload();
  const testutil::Result r = testutil::run((preload.empty() ? "" : "env LD_PRELOAD='" + preload + "' ") + "vvp -n -M " +
                                           hdltest::cosim_vpi().parent_path().string() + " -m sbst_cosim " + vvp +
                                           " +sbst_image=" + boot_elf());
  if (c.to_zero) {
    EXPECT_NE(r.out.find("x_tb: mismatch 0"), std::string::npos) << "a write to $zero keeps nothing\n" << r.out << r.err;
    return;
  }
  const std::string head = "sbst_lockstep: mismatch at cycle 9 after 1 agreeing commits\n";
  const std::size_t at = r.out.find(head), end = r.out.find("x_tb: mismatch 1\n");
  ASSERT_NE(at, std::string::npos) << r.out << r.err;
  ASSERT_NE(end, std::string::npos) << r.out;
  const std::string report = r.out.substr(at + head.size(), end - at - head.size());
  if (c.valid_x) {
    EXPECT_NE(report.find("\ndiagnosis  unknown-value: the core's commit holds x or z bits in valid:"), std::string::npos)
        << report;
    return;
  }
  // The log of the two commits, as the bench's logger would write them.
  const bool we = c.enable_x;
  std::string log = hex_of(l[0].pc, 0) + (we ? " 1 " : " ") + std::to_string(l[0].reg) + " " + hex_of(l[0].value, 0) + "\n";
  log += hex_of(l[1].pc, c.pc_x) + (we ? " x " : " ");
  log += c.store ? "M " + hex_of(addr, c.addr_x) : c.rd_x ? std::string("x") : std::to_string(reg);
  log += " " + hex_of(l[1].value, c.value_x) + "\n";
  std::ofstream(dir.file("x.log")) << log;
  const testutil::Result d = testutil::run(std::string(SBST_BINARY) + " diff" +
                                           (we ? " --log-format pc-we-reg-value " : " ") + dir.file("x.log") + " " + boot_elf());
  std::string said = d.out;
  // The name of a layout other than the plain one is the log's alone, and
  // so is the "stores compared" said beside it.
  if (we && said.rfind("log pc-we-reg-value", 0) == 0) {
    const std::size_t nl = said.find('\n'), comma = said.find(", ");
    said.erase(0, comma < nl && said.compare(comma, nl - comma, ", register writes and stores compared") != 0 ? comma + 2 : nl + 1);
  }
  EXPECT_EQ(d.status, 1) << log << d.out << d.err;
  EXPECT_NE(said.find("\ndiagnosis  unknown-value: "), std::string::npos) << log << said;
  EXPECT_EQ(report, said) << log;
}

INSTANTIATE_TEST_SUITE_P(
    Fields, HdlLockstepUnknown,
    ::testing::Values(UnknownCase{"ValidX", 'x', false, 0, 0, 0, 0, false, true},
                      UnknownCase{"ValidZ", 'z', false, 0, 0, 0, 0, false, true},
                      UnknownCase{"PcX", 'x', false, 0x80, 0, 0, 0},
                      UnknownCase{"RdWeX", 'x', false, 0, 0, 0, 0, true},
                      UnknownCase{"RdWeZ", 'z', false, 0, 0, 0, 0, true},
                      UnknownCase{"RegisterAllX", 'x', false, 0, 0x1F, 0, 0},
                      UnknownCase{"RegisterOneZ", 'z', false, 0, 0x01, 0, 0},
                      UnknownCase{"ValueX", 'x', false, 0, 0, 0x80000000, 0},
                      UnknownCase{"MemWeX", 'x', true, 0, 0, 0, 0, true},
                      UnknownCase{"StoreAddressX", 'x', true, 0, 0, 0, 0x0000000F},
                      UnknownCase{"StoreValueZ", 'z', true, 0, 0, 0xFFFFFFFF, 0},
                      UnknownCase{"ZeroRegisterEnableX", 'x', false, 0, 0, 0xFFFFFFFF, 0, true, false, true}),
    [](const ::testing::TestParamInfo<UnknownCase>& i) { return std::string(i.param.name); });

}  // namespace hdl_own_core_test
}  // namespace sbst

namespace sbst {
namespace hdl_own_core_test {

// The shadow stage on its own, under Icarus: in program order through
// stalls, a retire in the cycle of an issue, a flush that keeps the issue of
// its own cycle, the store flag from the word, and one line when the core
// retires from an empty shadow or issues into a full one.
TEST(HdlRetireShadow, KeepsProgramOrderThroughFlushesAndSaysWhenTheHookUpIsWrong) {
  SBST_REQUIRE_SIM("icarus");
  testutil::TempDir dir;
  const std::string bench = dir.file("shadow_tb.v");
  std::ofstream(bench) << R"(module shadow_tb;
  reg clk = 0, rst = 1, issue = 0, retire = 0, flush = 0;
  reg [31:0] pc = 0, insn = 0;
  wire v, st;
  wire [31:0] opc, oinsn;
  sbst_retire_shadow #(.DEPTH(2)) s (.clk(clk), .rst(rst), .issue(issue), .in_pc(pc), .in_insn(insn), .retire(retire),
    .flush(flush), .out_valid(v), .out_pc(opc), .out_insn(oinsn), .out_store(st));
  // One deep and never retired from: the second issue overfills it.
  sbst_retire_shadow #(.DEPTH(1)) full (.clk(clk), .rst(rst), .issue(issue), .in_pc(pc), .in_insn(insn), .retire(1'b0),
    .flush(1'b0), .out_valid(), .out_pc(), .out_insn(), .out_store());
  task step(input i, input r, input f, input [31:0] p, input [31:0] w);
    begin
      issue = i; retire = r; flush = f; pc = p; insn = w;
      #1 if (v) $display("shadow_tb: retire %h %h store %b", opc, oinsn, st); else $display("shadow_tb: none");
      clk = 1; #1 clk = 0;
    end
  endtask
  initial begin
    clk = 1; #1 clk = 0; rst = 0;
    step(1, 0, 0, 32'h100, 32'h3c08ffff);  // lui
    step(1, 0, 0, 32'h104, 32'hac080000);  // sw
    step(0, 0, 0, 0, 0);                   // a stall
    step(1, 1, 0, 32'h108, 32'h00000000);  // the lui leaves as a nop comes in
    step(0, 1, 0, 0, 0);                   // the sw
    step(1, 1, 1, 32'h380, 32'h10000000);  // flushed: the nop does not retire; the vector's word is kept
    step(0, 1, 0, 0, 0);                   // the vector's word
    step(0, 1, 0, 0, 0);                   // nothing left: said once
    step(0, 1, 0, 0, 0);
    $finish;
  end
endmodule
)";
  const std::string vvp = dir.file("s.vvp");
  const testutil::Result b = testutil::run("iverilog -g2001 -Wall -o " + vvp + " " + bench + " " +
                                           (hdltest::repo_root() / "hdl" / "sbst_retire_shadow.v").string());
  ASSERT_EQ(b.status, 0) << b.err;
  const testutil::Result r = testutil::run("vvp -n " + vvp);
  EXPECT_EQ(r.out,
            "shadow_tb: none\nshadow_tb: none\n"
            "sbst_retire_shadow: shadow_tb.full: an issue with 1 of DEPTH 1 instructions in the shadow: check DEPTH and what "
            "drives issue, retire and flush\n"
            "shadow_tb: none\n"
            "shadow_tb: retire 00000100 3c08ffff store 0\n"
            "shadow_tb: retire 00000104 ac080000 store 1\n"
            "shadow_tb: none\n"
            "shadow_tb: retire 00000380 10000000 store 0\n"
            "shadow_tb: none\n"
            "sbst_retire_shadow: shadow_tb.s: a retire with 0 of DEPTH 2 instructions in the shadow: check DEPTH and what "
            "drives issue, retire and flush\n"
            "shadow_tb: none\n")
      << r.err;
}

}  // namespace hdl_own_core_test
}  // namespace sbst
