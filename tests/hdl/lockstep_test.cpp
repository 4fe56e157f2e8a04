// The lock-step checker: the reference core beside the RTL inside the
// Verilator simulation, through the DPI-C imports of lockstep/sbst_cosim.svh.
// On the good core it follows the run to test_finish and agrees; on a bug
// core it stops the run at the first wrong commit with the report sbst diff
// gives on the same log. Below it, the DPI adapter on its own, and the
// installed archive and header linked into a program of their own.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "lockstep/dpi.h"
#include "lockstep/sbst_cosim.h"
#include "support/image_run.hpp"
#include "tests/hdl/hdl_fixture.hpp"
#include "support/tools.hpp"

namespace {

using namespace sbst;
using hdltest::boot_elf;
using hdltest::boot_hex;
using hdltest::SimOptions;
using hdltest::SimRun;

#define SBST_REQUIRE_LOCKSTEP_LIB()                                                                   \
  do {                                                                                                \
    if (!std::filesystem::exists(hdltest::cosim_library()))                                           \
      GTEST_SKIP() << hdltest::cosim_library().string() << " not built (target sbst_cosim_lib)";      \
  } while (0)

testutil::Result sbst_diff_text(const std::string& log) {
  return testutil::run(std::string(SBST_BINARY) + " diff " + log + " " + boot_elf());
}

#define SBST_REQUIRE_LOCKSTEP_VPI()                                                               \
  do {                                                                                            \
    if (!std::filesystem::exists(hdltest::cosim_vpi()))                                           \
      GTEST_SKIP() << hdltest::cosim_vpi().string() << " not built (target sbst_cosim_vpi; needs iverilog's vpi_user.h)"; \
  } while (0)

SimRun lockstep_run(std::vector<std::string> defines, const std::string& image = boot_elf(),
                    const std::string& sim = "verilator") {
  SimOptions o;
  o.sim = sim;
  o.defines = std::move(defines);
  o.lockstep = image;
  return hdltest::simulate(boot_hex(), o);
}

TEST(HdlLockstep, TheGoodCoreRunsToTestFinishInAgreement) {
  SBST_REQUIRE_SIM("verilator");
  SBST_REQUIRE_LOCKSTEP_LIB();
  const SimRun rtl = lockstep_run({});
  ASSERT_EQ(rtl.status, 0) << rtl.out << rtl.err;
  EXPECT_EQ(rtl.verdict, "PASSED: 20 of 20 tests");
  EXPECT_EQ(rtl.end, "finished") << rtl.out;
  EXPECT_EQ(rtl.progress, 0x14000014u);
  EXPECT_EQ(rtl.instructions, testutil::run_image().result.instructions);
  EXPECT_EQ(rtl.lockstep_said, "agree") << rtl.out;
  EXPECT_EQ(rtl.lockstep_verdict, "agrees");
  // The same words as sbst diff on the log of the same run.
  const testutil::Result diff = sbst_diff_text(rtl.log_path);
  EXPECT_EQ(diff.status, 0) << diff.out << diff.err;
  EXPECT_EQ(rtl.lockstep_report, diff.out);
  EXPECT_EQ(rtl.lockstep_report, "no divergence: " + hdltest::grouped(rtl.log.size()) +
                                     " commits agree; the run reached test_finish (0xBFC00100) after " +
                                     hdltest::grouped(rtl.instructions) + " instructions\n");
}

// A new lock-step library is linked in. The archive is part of sim.sh's
// stamp, and the generated makefile does not list it among the link's
// prerequisites: a build whose stamp changed must link again, not stop at
// "Nothing to be done" with the old checker inside. (A few thousand cycles:
// only the build matters here.)
TEST(HdlLockstep, ANewCheckerLibraryIsLinkedIntoTheVerilatorBuild) {
  SBST_REQUIRE_SIM("verilator");
  SBST_REQUIRE_LOCKSTEP_LIB();
  if (!hdltest::have("ar") || !hdltest::have("cc")) GTEST_SKIP() << tools::needs("ar") << ", " << tools::needs("cc");
  namespace fs = std::filesystem;
  testutil::TempDir dir;
  const std::string lib = dir.file("libsbst_cosim.a");
  fs::copy_file(hdltest::cosim_library(), lib);
  // Beside the other builds, so that it shares their Verilator run-time library.
  const fs::path build = hdltest::sim_build_root() / ("relink-" + std::to_string(::getpid()));
  fs::remove_all(build);
  std::string args = " --sim verilator --build " + build.string() + " --max-cycles 2000 --lockstep " + boot_elf() +
                     " --cosim-lib " + lib + " --log " + dir.file("c.log");
  if (*hdltest::kSanitizerFlags) args += std::string(" --ldflags ") + hdltest::kSanitizerFlags;
  const std::string sim = (hdltest::repo_root() / "hdl" / "sim.sh").string() + args + " " + boot_hex();
  const fs::path binary = build / "obj" / "Vsbst_tb";
  testutil::Result r = testutil::run(sim);
  ASSERT_TRUE(fs::exists(binary)) << r.out << r.err;
  const auto first = fs::last_write_time(binary);
  // The same run again: the build is current and is kept as it is.
  r = testutil::run(sim);
  EXPECT_EQ(fs::last_write_time(binary), first) << r.err;
  // Another archive (one more member): the build links again.
  const testutil::Result c = testutil::run("cd " + dir.path().string() + " && echo 'int sbst_relink_marker = 1;' > m.c && "
                                           "cc -c m.c -o m.o && ar q " + lib + " m.o && ar s " + lib);
  ASSERT_EQ(c.status, 0) << c.err;
  r = testutil::run(sim);
  ASSERT_TRUE(fs::exists(binary)) << r.out << r.err;
  EXPECT_GT(fs::last_write_time(binary), first) << "Vsbst_tb was not linked again\n" << r.err;
  EXPECT_NE(r.out.find("sbst_tb: "), std::string::npos) << r.out << r.err;
  fs::remove_all(build);
}

// One bug per kind of report: a wrong value at the instruction under test, a
// delay slot that never ran (the PC goes elsewhere), and the five-slot core,
// whose first wrong commit comes early, in locate.
struct Stop {
  const char* define;
  const char* diagnosis;
  bool before_stores = false;  // the first wrong commit comes before the first store
};

void PrintTo(const Stop& s, std::ostream* os) { *os << s.define; }

class HdlLockstepStops : public ::testing::TestWithParam<Stop> {};

TEST_P(HdlLockstepStops, AtTheFirstWrongCommitWithTheReportSbstDiffGives) {
  SBST_REQUIRE_SIM("verilator");
  SBST_REQUIRE_LOCKSTEP_LIB();
  const Stop& stop = GetParam();
  const SimRun rtl = lockstep_run({stop.define});
  ASSERT_EQ(rtl.status, 1) << "a wrong commit fails the run: " << rtl.out << rtl.err;
  EXPECT_EQ(rtl.verdict.rfind("FAILED: the lock-step checker stopped the run at its first wrong commit", 0), 0u) << rtl.verdict;
  EXPECT_EQ(rtl.end, "mismatch") << rtl.out;
  EXPECT_EQ(rtl.lockstep_said, "mismatch") << rtl.out;
  EXPECT_EQ(rtl.lockstep_verdict, "disagrees");
  EXPECT_NE(rtl.lockstep_report.find("diagnosis  " + std::string(stop.diagnosis) + ": "), std::string::npos)
      << rtl.lockstep_report;

  // The run stopped on the wrong commit: it is the last line of the log, and
  // sbst diff on that log stops at it and says the same.
  const testutil::Result diff = sbst_diff_text(rtl.log_path);
  EXPECT_EQ(diff.status, 1) << diff.out << diff.err;
  // Line for line: the kit's log has nothing before its first commit, so
  // its line numbers are the checker's commit numbers.
  EXPECT_EQ(rtl.lockstep_report, diff.out);
  // Before the first store the store rule is open, and the report says so.
  const std::string first =
      std::string(stop.before_stores ? "compared on register writes so far: the divergence comes before the first store" : "") +
      (stop.before_stores ? " (the reference's: 0xBFC0041C store 0x00000002 to 0xFFFFF008, instruction 39)\n" : "") +
      "divergence at RTL commit " + hdltest::grouped(rtl.log.size()) + " ";
  EXPECT_EQ(diff.out.rfind(first, 0), 0u) << "the log ends at the wrong commit: " << diff.out.substr(0, 200);
  ASSERT_FALSE(rtl.log.empty());
  char pc[16];
  std::snprintf(pc, sizeof pc, "%08x", rtl.end_pc);
  EXPECT_EQ(rtl.log.back().rfind(pc, 0), 0u) << rtl.log.back() << " and the end at " << pc;
}

const Stop kStops[] = {
    {"SBST_BUG_SLT_UNSIGNED", "wrong-value-under-test"},
    {"SBST_BUG_BNE_NEVER_TAKEN", "pc-went-elsewhere"},
    {"SBST_BUG_SQUASH_TAKEN_SLOT", "delay-slot-not-executed"},
    {"SBST_BUG_JAL_NO_LINK", "missing-write"},
    {"SBST_BUG_LATE_WRITEBACK", "register-read-too-soon", true},
};

INSTANTIATE_TEST_SUITE_P(Defines, HdlLockstepStops, ::testing::ValuesIn(kStops),
                         [](const ::testing::TestParamInfo<Stop>& i) { return std::string(i.param.define).substr(9); });

// The same checker under Icarus Verilog (hdl/sbst_lockstep.v over the VPI
// module): on the good core it agrees, and on each bug core it stops the run
// at the same commit, in the same cycle, with the same words as under
// Verilator, and the bench ends the same way.
class HdlLockstepIcarus : public ::testing::TestWithParam<const char*> {};

TEST_P(HdlLockstepIcarus, SaysWhatVerilatorSays) {
  SBST_REQUIRE_SIM("icarus");
  SBST_REQUIRE_SIM("verilator");
  SBST_REQUIRE_LOCKSTEP_LIB();
  SBST_REQUIRE_LOCKSTEP_VPI();
  std::vector<std::string> defines;
  if (*GetParam()) defines.push_back(GetParam());
  const SimRun icarus = lockstep_run(defines, boot_elf(), "icarus");
  const SimRun verilator = lockstep_run(defines, boot_elf(), "verilator");
  EXPECT_EQ(icarus.status, defines.empty() ? 0 : 1) << icarus.out << icarus.err;
  EXPECT_EQ(icarus.status, verilator.status);
  EXPECT_EQ(icarus.lockstep_said, defines.empty() ? "agree" : "mismatch") << icarus.out;
  EXPECT_EQ(icarus.lockstep_said, verilator.lockstep_said);
  EXPECT_FALSE(icarus.lockstep_report.empty());
  EXPECT_EQ(icarus.lockstep_report, verilator.lockstep_report);
  EXPECT_EQ(icarus.lockstep_verdict, verilator.lockstep_verdict);
  EXPECT_EQ(icarus.end, verilator.end);
  EXPECT_EQ(icarus.end_pc, verilator.end_pc);
  EXPECT_EQ(icarus.cycles, verilator.cycles);
  EXPECT_EQ(icarus.verdict, verilator.verdict);
  // The mismatch line names the cycle and the agreeing commits: the same too.
  auto mismatch_line = [](const std::string& out) {
    const std::size_t at = out.find("sbst_lockstep: mismatch at cycle ");
    return at == std::string::npos ? std::string() : out.substr(at, out.find('\n', at) - at);
  };
  EXPECT_EQ(mismatch_line(icarus.out), mismatch_line(verilator.out));
  EXPECT_TRUE(icarus.log == verilator.log) << "the commit logs differ";
  if (defines.empty()) {
    EXPECT_EQ(icarus.verdict, "PASSED: 20 of 20 tests");
  } else {
    EXPECT_FALSE(mismatch_line(icarus.out).empty()) << icarus.out;
    EXPECT_EQ(icarus.end, "mismatch");
  }
}

INSTANTIATE_TEST_SUITE_P(Cores, HdlLockstepIcarus,
                         ::testing::Values("", "SBST_BUG_SLT_UNSIGNED", "SBST_BUG_BNE_NEVER_TAKEN",
                                           "SBST_BUG_SQUASH_TAKEN_SLOT", "SBST_BUG_JAL_NO_LINK"),
                         [](const ::testing::TestParamInfo<const char*>& i) {
                           return *i.param ? std::string(i.param).substr(9) : std::string("GOOD");
                         });

// An image the checker cannot read: one line naming the file, and the run
// does not start.
class HdlLockstepOpen : public ::testing::TestWithParam<const char*> {};

TEST_P(HdlLockstepOpen, AnUnreadableImageStopsTheRunBeforeItStarts) {
  SBST_REQUIRE_SIM(GetParam());
  if (std::string(GetParam()) == "verilator") {
    SBST_REQUIRE_LOCKSTEP_LIB();
  } else {
    SBST_REQUIRE_LOCKSTEP_VPI();
  }
  // An ELF cut off after its magic: a ROM file would be read as the words it holds.
  testutil::TempDir dir;
  const std::string damaged = dir.file("damaged.elf");
  std::ofstream(damaged, std::ios::binary) << "\x7f" "ELF\x01\x01";
  const SimRun rtl = lockstep_run({}, damaged, GetParam());
  ASSERT_EQ(rtl.status, 2) << "no run, no verdict: " << rtl.out << rtl.err;
  EXPECT_NE(rtl.err.find("the simulation ended without a verdict"), std::string::npos) << rtl.err;
  EXPECT_NE(rtl.lockstep_said.find(damaged), std::string::npos) << rtl.out;
  EXPECT_EQ(rtl.lockstep_said.find('\n'), std::string::npos) << "one line";
  EXPECT_TRUE(rtl.board.empty());
  EXPECT_TRUE(rtl.end.empty()) << rtl.out;
}

INSTANTIATE_TEST_SUITE_P(Simulators, HdlLockstepOpen, ::testing::Values("verilator", "icarus"));

// ---------------------------------------------------------------- the DPI adapter alone

// The reference's own first commits, as the C API says they come.
struct Commit {
  std::uint32_t pc, value, addr;
  unsigned rd;
  bool store;
};

std::vector<Commit> first_commits(std::size_t n) {
  std::vector<Commit> out;
  sbst_cosim* c = sbst_cosim_open(nullptr, 1, 1, nullptr, 0);
  if (!c) return out;
  while (out.size() < n) {
    Commit x{};
    int store = 0;
    if (sbst_cosim_expected(c, &x.pc, &x.rd, &x.value, &store, &x.addr) != 1) break;
    x.store = store != 0;
    out.push_back(x);
    if (x.store) sbst_cosim_store(c, x.pc, x.addr, x.value);
    else sbst_cosim_write(c, x.pc, x.rd, x.value);
  }
  sbst_cosim_close(c);
  return out;
}

TEST(HdlDpi, WordsPassAsTheirBitPatternsAndTheFirstWrongOneIsReported) {
  const std::vector<Commit> ref = first_commits(40);
  ASSERT_EQ(ref.size(), 40u);
  bool stores = false;
  for (const Commit& x : ref) stores = stores || x.store;
  ASSERT_TRUE(stores) << "the first commits include board stores";

  void* h = sbst_cosim_dpi_open("", 1, 1);  // "": the built-in image
  ASSERT_NE(h, nullptr) << sbst_cosim_dpi_error();
  for (const Commit& x : ref) {
    // 0xBFC0xxxx and 0xFFFFFxxx arrive as negative ints, as SystemVerilog passes them.
    const int r = x.store ? sbst_cosim_dpi_store(h, static_cast<int>(x.pc), static_cast<int>(x.addr), static_cast<int>(x.value))
                          : sbst_cosim_dpi_write(h, static_cast<int>(x.pc), static_cast<int>(x.rd), static_cast<int>(x.value));
    ASSERT_EQ(r, 0) << std::hex << x.pc;
  }
  EXPECT_EQ(sbst_cosim_dpi_agreed(h), 40);
  EXPECT_EQ(sbst_cosim_dpi_write(h, 0, 0, 123), 0) << "$zero keeps nothing";
  EXPECT_EQ(sbst_cosim_dpi_write(h, 0, -1, 0), -1);
  EXPECT_EQ(sbst_cosim_dpi_write(h, 0, 32, 0), -1);

  // The next commit with its value off by one bit.
  const std::vector<Commit> next = first_commits(41);
  ASSERT_EQ(next.size(), 41u);
  const Commit& x = next.back();
  const int r = x.store ? sbst_cosim_dpi_store(h, static_cast<int>(x.pc), static_cast<int>(x.addr), static_cast<int>(x.value ^ 1))
                        : sbst_cosim_dpi_write(h, static_cast<int>(x.pc), static_cast<int>(x.rd), static_cast<int>(x.value ^ 1));
  EXPECT_EQ(r, 1);
  EXPECT_EQ(sbst_cosim_dpi_write(h, static_cast<int>(x.pc), static_cast<int>(x.rd), static_cast<int>(x.value)), 1)
      << "every call after the divergence differs";
  const std::string report = sbst_cosim_dpi_report(h);
  EXPECT_EQ(report.rfind("divergence at RTL commit 41 ", 0), 0u) << report;
  EXPECT_EQ(sbst_cosim_dpi_finish(h), 1);
  sbst_cosim_dpi_close(h);
}

TEST(HdlDpi, AnImageThatCannotBeOpenedIsNamedAndANullHandleRefused) {
  testutil::TempDir dir;
  const std::string missing = dir.file("missing.elf");
  EXPECT_EQ(sbst_cosim_dpi_open(missing.c_str(), 1, 1), nullptr);
  const std::string err = sbst_cosim_dpi_error();
  EXPECT_NE(err.find(missing), std::string::npos) << err;
  EXPECT_EQ(err.find('\n'), std::string::npos) << "one line";

  void* h = sbst_cosim_dpi_open("", 1, 1);
  ASSERT_NE(h, nullptr);
  EXPECT_STREQ(sbst_cosim_dpi_error(), "") << "a good open clears the last error";
  sbst_cosim_dpi_close(h);

  EXPECT_EQ(sbst_cosim_dpi_write(nullptr, 0, 1, 0), -1);
  EXPECT_EQ(sbst_cosim_dpi_store(nullptr, 0, 0, 0), -1);
  EXPECT_EQ(sbst_cosim_dpi_finish(nullptr), -1);
  EXPECT_EQ(sbst_cosim_dpi_agreed(nullptr), 0);
  sbst_cosim_dpi_close(nullptr);
}

// ---------------------------------------------------------------- installed

// cmake --install puts the archive and the headers under the prefix, and a
// program links against that archive alone.
TEST(HdlInstall, TheLockStepArchiveAndHeadersLinkOnTheirOwn) {
  SBST_REQUIRE_LOCKSTEP_LIB();
  if (!hdltest::have("cmake")) GTEST_SKIP() << tools::needs("cmake");
  if (!hdltest::have("c++")) GTEST_SKIP() << tools::needs("c++");
  testutil::TempDir dir;
  const std::string prefix = dir.file("prefix");
  const std::string build = hdltest::cosim_library().parent_path().parent_path().string();
  const testutil::Result inst = testutil::run("cmake --install " + build + " --prefix " + prefix);
  ASSERT_EQ(inst.status, 0) << inst.out << inst.err;
  for (const char* f : {"lib/libsbst_cosim.a", "include/sbst/sbst_cosim.h", "include/sbst/sbst_cosim.svh", "include/sbst/dpi.h"})
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(prefix) / f)) << f;

  std::ofstream(dir.file("check.cpp")) << R"(#include <sbst/sbst_cosim.h>
#include <stdio.h>
int main(int argc, char** argv) {
  char err[256];
  sbst_cosim* c = sbst_cosim_open(argv[1], 1, 1, err, sizeof err);
  if (!c) { fprintf(stderr, "%s\n", err); return 2; }
  uint32_t pc, value, addr; unsigned rd; int store;
  if (sbst_cosim_expected(c, &pc, &rd, &value, &store, &addr) != 1 || store) return 3;
  if (sbst_cosim_write(c, pc, rd, value) != SBST_COSIM_MATCH) return 4;
  if (sbst_cosim_expected(c, &pc, &rd, &value, &store, &addr) != 1 || store) return 5;
  if (sbst_cosim_write(c, pc, rd, value + 1) != SBST_COSIM_MISMATCH) return 6;
  fputs(sbst_cosim_report(c), stdout);
  sbst_cosim_close(c);
  return argc > 1 ? 0 : 7;
}
)";
  const testutil::Result cc = testutil::run("c++ -std=c++20 " + std::string(hdltest::kSanitizerFlags) + " -I" + prefix +
                                            "/include -o " + dir.file("check") + " " + dir.file("check.cpp") + " " + prefix +
                                            "/lib/libsbst_cosim.a");
  ASSERT_EQ(cc.status, 0) << cc.out << cc.err;
  const testutil::Result r = testutil::run(dir.file("check") + " " + boot_elf());
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  // A wrong second commit comes before the first store: the report opens by saying so.
  EXPECT_EQ(r.out.rfind("compared on register writes so far: the divergence comes before the first store (", 0), 0u) << r.out;
  EXPECT_NE(r.out.find(")\ndivergence at RTL commit 2 "), std::string::npos) << r.out;
}

}  // namespace
