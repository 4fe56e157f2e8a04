// The kit as someone outside the tree uses it: installed into a temporary
// prefix, a testbench in a temporary folder of its own built with nothing but
// pkg-config or CMake's package and the installed Verilog files, running
// lock-step on the reference RTL core; README's own commands, as README has
// them, from the install and from the build tree; and the tree left as it
// was by a test binary run by hand from another folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "tests/hdl/hdl_fixture.hpp"

namespace {

using namespace sbst;
namespace fs = std::filesystem;

#define SBST_REQUIRE_PLAIN_BUILD()                                                                  \
  do {                                                                                              \
    if (*hdltest::kSanitizerFlags)                                                                  \
      GTEST_SKIP() << "a sanitizer build's archive needs -fsanitize when it is linked, and its VPI " \
                      "module the sanitizers' run-time loaded first: README's commands are for a plain build"; \
  } while (0)

#define SBST_REQUIRE_PKG_CONFIG()                                                          \
  do {                                                                                     \
    if (!hdltest::have("pkg-config")) GTEST_SKIP() << "needs pkg-config (Debian package pkg-config)"; \
  } while (0)

// One install of the build that made the tests, per process.
const fs::path& installed() {
  static testutil::TempDir dir;
  static bool done = false;
  if (!done) {
    const testutil::Result r =
        testutil::run("cmake --install " + hdltest::build_dir().string() + " --prefix " + dir.file("prefix"));
    if (r.status != 0) throw std::runtime_error("cmake --install failed: " + r.out + r.err);
    done = true;
  }
  static const fs::path prefix = dir.path() / "prefix";
  return prefix;
}

// The ```sh block of README that holds `needle`, as README has it.
std::string readme_block(const std::string& needle) {
  const std::string readme = testutil::slurp((hdltest::repo_root() / "README.md").string());
  const std::size_t at = readme.find(needle);
  if (at == std::string::npos) return {};
  const std::size_t open = readme.rfind("```sh\n", at), close = readme.find("```\n", at);
  if (open == std::string::npos || close == std::string::npos) return {};
  return readme.substr(open + 6, close - open - 6);
}

// A folder of its own with a testbench as a user has one: my_tb.v (the
// reference bench with the checker in it and the direct glue in its text),
// my_core.v (the reference core), the ROM and the ELF.
void user_folder(const testutil::TempDir& dir, bool lockstep = true) {
  const std::string tb = testutil::slurp((hdltest::repo_root() / "hdl" / "core" / "sbst_tb.v").string());
  const std::string glue = testutil::slurp((hdltest::repo_root() / "hdl" / "core" / "attach_direct.vh").string());
  std::string mine = lockstep ? "`define SBST_LOCKSTEP\n" : "";
  std::istringstream in(tb);
  for (std::string line; std::getline(in, line);) {
    if (line == "module sbst_tb;") line = "module my_tb;";
    if (line.rfind("`include \"attach_direct.vh\"", 0) == 0) line = glue;
    else if (line.rfind("`include \"attach_", 0) == 0) line = "";
    mine += line + "\n";
  }
  std::ofstream(dir.file("my_tb.v")) << mine;
  std::ofstream(dir.file("my_core.v")) << testutil::slurp((hdltest::repo_root() / "hdl" / "core" / "sbst_core.v").string());
  fs::copy_file(hdltest::boot_hex(), dir.file("boot.hex"));
  fs::copy_file(hdltest::boot_elf(), dir.file("boot.elf"));
}

testutil::Result run_block(const testutil::TempDir& dir, const std::string& block, const fs::path& pkgconfig) {
  std::ofstream(dir.file("commands.sh")) << block;
  return testutil::run("cd " + dir.path().string() + " && env PKG_CONFIG_PATH=" + pkgconfig.string() +
                       " bash -e commands.sh");
}

void expect_lockstep_pass(const testutil::Result& r) {
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("sbst_lockstep: agree: no divergence: 32,038 commits agree"), std::string::npos) << r.out << r.err;
  EXPECT_NE(r.out.find("sbst_tb: PASSED: 20 of 20 tests"), std::string::npos) << r.out;
}

struct Where {
  const char* name;
  const char* sim;
  const char* needle;   // the README command
  bool install;
};

void PrintTo(const Where& w, std::ostream* os) { *os << w.name; }

class HdlReadmeCommands : public ::testing::TestWithParam<Where> {};

TEST_P(HdlReadmeCommands, RunLockStepOnTheReferenceCoreAsWritten) {
  const Where& w = GetParam();
  SBST_REQUIRE_SIM(w.sim);
  SBST_REQUIRE_PKG_CONFIG();
  SBST_REQUIRE_PLAIN_BUILD();
  const std::string block = readme_block(w.needle);
  ASSERT_FALSE(block.empty()) << "README has no command with " << w.needle;
  if (std::string(w.sim) == "icarus" && !fs::exists(hdltest::cosim_vpi())) GTEST_SKIP() << "no VPI module built (needs iverilog's vpi_user.h)";
  testutil::TempDir dir;
  user_folder(dir);
  const fs::path pc = w.install ? installed() / "lib" / "pkgconfig" : hdltest::build_dir() / "lib" / "pkgconfig";
  if (w.install) {
    // The kit's Verilog comes from the install, not from the source tree.
    const testutil::Result v = testutil::run("env PKG_CONFIG_PATH=" + pc.string() + " pkg-config --variable=hdldir sbst-cosim");
    EXPECT_EQ(v.out.rfind(installed().string(), 0), 0u) << v.out;
    EXPECT_EQ(v.out.find("//"), std::string::npos) << "a doubled slash: " << v.out;
  }
  expect_lockstep_pass(run_block(dir, block, pc));
  // Everything it made is in its own folder.
  EXPECT_TRUE(fs::exists(dir.path() / "commit.log"));
}

// README's commands for a bench of one's own without the checker: the kit's
// files from the build tree, the run to test_finish, the log in the folder.
class HdlReadmePlainCommands : public ::testing::TestWithParam<Where> {};

TEST_P(HdlReadmePlainCommands, RunTheReferenceCoreAsWritten) {
  const Where& w = GetParam();
  SBST_REQUIRE_SIM(w.sim);
  SBST_REQUIRE_PKG_CONFIG();
  const std::string block = readme_block(w.needle);
  ASSERT_FALSE(block.empty()) << "README has no command with " << w.needle;
  EXPECT_EQ(block.find("lockstep"), std::string::npos) << block;
  testutil::TempDir dir;
  user_folder(dir, false);
  const testutil::Result r = run_block(dir, block, hdltest::build_dir() / "lib" / "pkgconfig");
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("sbst_tb: PASSED: 20 of 20 tests"), std::string::npos) << r.out << r.err;
  EXPECT_EQ(r.out.find("sbst_lockstep"), std::string::npos) << r.out;
  const testutil::Result diff = testutil::run(std::string(SBST_BINARY) + " diff " + dir.file("commit.log") + " " +
                                              dir.file("boot.elf"));
  EXPECT_EQ(diff.status, 0) << diff.out << diff.err;
}

INSTANTIATE_TEST_SUITE_P(
    Simulators, HdlReadmePlainCommands,
    ::testing::Values(Where{"icarus", "icarus", "iverilog -g2001 -o my_tb_plain.vvp", false},
                      Where{"verilator", "verilator", "verilator --binary --top-module my_tb -Mdir obj_plain", false}),
    [](const ::testing::TestParamInfo<Where>& i) { return std::string(i.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Places, HdlReadmeCommands,
    ::testing::Values(Where{"verilator_install", "verilator", "verilator --binary --top-module my_tb +incdir", true},
                      Where{"verilator_build_tree", "verilator", "verilator --binary --top-module my_tb +incdir", false},
                      Where{"icarus_install", "icarus", "iverilog -o my_tb.vvp", true},
                      Where{"icarus_build_tree", "icarus", "iverilog -o my_tb.vvp", false}),
    [](const ::testing::TestParamInfo<Where>& i) { return std::string(i.param.name); });

// README's own-core commands (section "Attaching your core"), as written, in
// a folder with a copy of the reference core and of its direct glue: from
// the build tree and from an install, plain and in lock-step under both
// simulators, each run's verdict PASSED and its log in the folder.
class HdlReadmeOwnCore : public ::testing::TestWithParam<bool> {};

TEST_P(HdlReadmeOwnCore, RunAsWritten) {
  SBST_REQUIRE_SIM("icarus");
  SBST_REQUIRE_SIM("verilator");
  SBST_REQUIRE_PKG_CONFIG();
  SBST_REQUIRE_PLAIN_BUILD();
  if (!fs::exists(hdltest::cosim_vpi())) GTEST_SKIP() << "no VPI module built (needs iverilog's vpi_user.h)";
  const std::string block = readme_block("--attach my_attach.vh --rtl my_core.v --top sbst_core --build sim-icarus ");
  ASSERT_FALSE(block.empty()) << "README has no own-core commands";
  testutil::TempDir dir;
  user_folder(dir, false);
  fs::copy_file(hdltest::repo_root() / "hdl" / "core" / "attach_direct.vh", dir.path() / "my_attach.vh");
  const fs::path pc = GetParam() ? installed() / "lib" / "pkgconfig" : hdltest::build_dir() / "lib" / "pkgconfig";
  const testutil::Result r = run_block(dir, block, pc);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  std::size_t passed = 0;
  for (std::size_t at = r.out.find("sbst_tb: PASSED: 20 of 20 tests"); at != std::string::npos;
       at = r.out.find("sbst_tb: PASSED: 20 of 20 tests", at + 1))
    ++passed;
  EXPECT_EQ(passed, 3u) << r.out;
  EXPECT_NE(r.out.find("sbst_lockstep: agree: no divergence"), std::string::npos) << r.out;
  const testutil::Result diff = testutil::run(std::string(SBST_BINARY) + " diff " + dir.file("commit.log") + " " + dir.file("boot.elf"));
  EXPECT_EQ(diff.status, 0) << diff.out << diff.err;
}

INSTANTIATE_TEST_SUITE_P(Places, HdlReadmeOwnCore, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "install" : "build_tree"; });

// The installed files: the HDL kit as it is in the tree, and sim.sh run from
// the install finds the installed checker by itself.
TEST(HdlInstalledKit, HoldsTheKitAndItsSimShRunsLockStepFromThere) {
  const fs::path hdl = installed() / "share" / "sbst" / "hdl";
  for (const char* f : {"sbst_memsys.v", "sbst_board.v", "sbst_commit_log.v", "sbst_ack_adapter.v", "sbst_ready_adapter.v",
                        "sbst_store_queue.v", "sbst_retire_shadow.v", "sbst_lockstep.sv", "sbst_lockstep.v", "sim.sh", "core/sbst_core.v",
                        "core/sbst_tb.v", "core/attach_ack.vh"}) {
    SCOPED_TRACE(f);
    ASSERT_TRUE(fs::exists(hdl / f));
    EXPECT_EQ(testutil::slurp((hdl / f).string()), testutil::slurp((hdltest::repo_root() / "hdl" / f).string()));
  }
  for (const char* f : {"lib/libsbst_cosim.a", "include/sbst/sbst_cosim.h", "include/sbst/sbst_cosim.svh", "include/sbst/dpi.h",
                        "lib/pkgconfig/sbst-cosim.pc", "lib/cmake/sbst/sbstConfig.cmake", "lib/cmake/sbst/sbstTargets.cmake"})
    EXPECT_TRUE(fs::exists(installed() / f)) << f;
  EXPECT_EQ(fs::status(hdl / "sim.sh").permissions() & fs::perms::owner_exec, fs::perms::owner_exec);

  SBST_REQUIRE_SIM("icarus");
  if (!fs::exists(installed() / "lib" / "sbst" / "sbst_cosim.vpi")) GTEST_SKIP() << "no VPI module built (needs iverilog's vpi_user.h)";
  testutil::TempDir dir;
  const testutil::Result r = testutil::run("cd " + dir.path().string() + " && " + (hdl / "sim.sh").string() + " --build b --log c.log --lockstep " +
                                           hdltest::boot_elf() + " --preload '" + hdltest::sanitizer_preload() + "' " +
                                           hdltest::boot_hex());
  expect_lockstep_pass(r);
}

// A Verilator build folder outlives the kit that made it: once the install
// moves (a newer kit, another prefix) the same --build folder builds again
// from the new paths, where the last build's dependency files name headers
// that are gone.
TEST(HdlInstalledKit, AVerilatorBuildFolderBuildsAgainAfterTheKitMoves) {
  SBST_REQUIRE_PLAIN_BUILD();
  SBST_REQUIRE_SIM("verilator");
  testutil::TempDir dir;
  fs::copy(installed(), dir.path() / "one", fs::copy_options::recursive);
  auto run_from = [&](const char* prefix) {
    return testutil::run("cd " + dir.path().string() + " && " + (dir.path() / prefix / "share" / "sbst" / "hdl" / "sim.sh").string() +
                         " --sim verilator --build b --log c.log --lockstep " + hdltest::boot_elf() + " " + hdltest::boot_hex());
  };
  expect_lockstep_pass(run_from("one"));
  fs::rename(dir.path() / "one", dir.path() / "two");
  const testutil::Result again = run_from("two");
  EXPECT_EQ(again.err.find("No rule to make target"), std::string::npos) << again.err;
  expect_lockstep_pass(again);
}

// A C testbench (C, not C++: the package says what else it links) built
// against the install with pkg-config alone and with CMake's package alone.
TEST(HdlInstalledKit, ACBenchBuildsWithPkgConfigAndWithFindPackage) {
  if (!hdltest::have("cc")) GTEST_SKIP() << "needs cc (Debian package gcc)";
  testutil::TempDir dir;
  std::ofstream(dir.file("bench.c")) << R"(#include <sbst/sbst_cosim.h>
#include <stdio.h>
int main(int argc, char** argv) {
  char err[256];
  sbst_cosim* c = sbst_cosim_open(argc > 1 ? argv[1] : NULL, 1, 1, err, sizeof err);
  if (!c) { fprintf(stderr, "%s\n", err); return 2; }
  uint32_t pc, value, addr; unsigned rd; int store;
  if (sbst_cosim_expected(c, &pc, &rd, &value, &store, &addr) != 1 || store) return 3;
  if (sbst_cosim_write(c, pc, rd, value) != SBST_COSIM_MATCH) return 4;
  if (sbst_cosim_expected(c, &pc, &rd, &value, &store, &addr) != 1 || store) return 5;
  if (sbst_cosim_write(c, pc, rd, value ^ 1) != SBST_COSIM_MISMATCH) return 6;
  fputs(sbst_cosim_report(c), stdout);
  sbst_cosim_close(c);
  return 0;
}
)";
  auto expect_report = [&](const std::string& exe) {
    const testutil::Result r = testutil::run(exe + " " + hdltest::boot_elf());
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    // A wrong second commit comes before the first store: the report opens by saying so.
    EXPECT_EQ(r.out.rfind("compared on register writes so far: the divergence comes before the first store (", 0), 0u) << r.out;
    EXPECT_NE(r.out.find(")\ndivergence at RTL commit 2 "), std::string::npos) << r.out;
  };
  if (hdltest::have("pkg-config")) {
    const testutil::Result cc = testutil::run("cd " + dir.path().string() + " && env PKG_CONFIG_PATH=" +
                                              (installed() / "lib" / "pkgconfig").string() +
                                              " sh -c 'cc " + hdltest::kSanitizerFlags +
                                              " -o bench-pc bench.c $(pkg-config --cflags --libs sbst-cosim)'");
    ASSERT_EQ(cc.status, 0) << cc.out << cc.err;
    expect_report(dir.file("bench-pc"));
  }
  std::ofstream(dir.file("CMakeLists.txt")) << "cmake_minimum_required(VERSION 3.20)\nproject(bench C)\n"
                                               "find_package(sbst REQUIRED)\nadd_executable(bench bench.c)\n"
                                               "target_link_libraries(bench PRIVATE sbst::cosim)\n"
                                               "if(NOT EXISTS \"${SBST_HDL_DIR}/sbst_memsys.v\")\n"
                                               "  message(FATAL_ERROR \"SBST_HDL_DIR ${SBST_HDL_DIR}\")\nendif()\n";
  const testutil::Result cm = testutil::run("cmake -S " + dir.path().string() + " -B " + dir.file("b") +
                                            " -DCMAKE_PREFIX_PATH=" + installed().string() + " '-DCMAKE_C_FLAGS=" + hdltest::kSanitizerFlags +
                                            "' && cmake --build " +
                                            dir.file("b"));
  ASSERT_EQ(cm.status, 0) << cm.out << cm.err;
  expect_report(dir.file("b/bench"));
}

// A project of one's own that finds the install with CMake and adds its
// core's run as a ctest test (sbst_add_core_test): the good core's test
// passes, the one built with a bug fails, by the runner's exit status.
TEST(HdlInstalledKit, ACMakeProjectRunsItsCoreAsACtestTest) {
  SBST_REQUIRE_SIM("icarus");
  if (!hdltest::have("cmake") || !hdltest::have("ctest")) GTEST_SKIP() << tools::needs("cmake");
  testutil::TempDir dir;
  user_folder(dir, false);
  fs::copy_file(hdltest::repo_root() / "hdl" / "core" / "attach_direct.vh", dir.path() / "my_attach.vh");
  std::ofstream(dir.file("CMakeLists.txt"))
      << "cmake_minimum_required(VERSION 3.20)\nproject(mine NONE)\nfind_package(sbst REQUIRED)\nenable_testing()\n"
         "sbst_add_core_test(good ATTACH ${CMAKE_SOURCE_DIR}/my_attach.vh RTL ${CMAKE_SOURCE_DIR}/my_core.v TOP sbst_core\n"
         "  ROM ${CMAKE_SOURCE_DIR}/boot.hex)\n"
         "sbst_add_core_test(slt ATTACH ${CMAKE_SOURCE_DIR}/my_attach.vh RTL ${CMAKE_SOURCE_DIR}/my_core.v\n"
         "  DEFINES SBST_BUG_SLT_UNSIGNED ROM ${CMAKE_SOURCE_DIR}/boot.hex)\n";
  const testutil::Result cm = testutil::run("cmake -S " + dir.path().string() + " -B " + dir.file("b") +
                                            " -DCMAKE_PREFIX_PATH=" + installed().string());
  ASSERT_EQ(cm.status, 0) << cm.out << cm.err;
  const testutil::Result ct = testutil::run("ctest --test-dir " + dir.file("b") + " -j 2 --output-on-failure");
  EXPECT_NE(ct.status, 0) << ct.out;
  EXPECT_NE(ct.out.find("50% tests passed, 1 tests failed out of 2"), std::string::npos) << ct.out;
  EXPECT_NE(ct.out.find("sbst_tb: FAILED: test 8 (slt): 19 of 20 tests passed"), std::string::npos) << ct.out;
  EXPECT_TRUE(fs::exists(dir.path() / "b" / "sbst-good.log"));
  const testutil::Result diff = testutil::run(std::string(SBST_BINARY) + " diff " + dir.file("b/sbst-good.log") + " " +
                                              dir.file("boot.elf"));
  EXPECT_EQ(diff.status, 0) << diff.out << diff.err;
}

// A test binary run by hand from another folder writes nothing there and
// nothing into the source tree: here this binary itself, on tests that
// build and run the simulators (a bus access row on each interface, each
// sim.sh error, both simulators and a whole image). The tests' own build
// folder may sit inside the tree under a name .gitignore does not cover
// (cmake -B b), where the tests running beside this one write: what is under
// it is not the tree's.
std::string tree_status(const std::string& git) {
  const testutil::Result r = testutil::run(git);
  if (r.status != 0) return {};
  std::error_code ec;
  const fs::path root = fs::weakly_canonical(hdltest::repo_root(), ec);
  const fs::path build = fs::weakly_canonical(hdltest::build_dir(), ec);
  std::string rel = build.lexically_relative(root).generic_string();
  const bool inside = !rel.empty() && rel != "." && rel.rfind("..", 0) != 0;
  std::istringstream in(r.out);
  std::string kept;
  for (std::string line; std::getline(in, line);) {
    const std::string path = line.size() > 3 ? line.substr(3) : line;
    if (inside && (path == rel || path.rfind(rel + "/", 0) == 0)) continue;
    kept += line + "\n";
  }
  return kept;
}

TEST(HdlCleanTree, ATestBinaryRunFromAnotherFolderLeavesItAndTheTreeAsTheyWere) {
  SBST_REQUIRE_SIM("icarus");
  const std::string git = "git -C " + hdltest::repo_root().string() + " status --porcelain --untracked-files=all";
  const testutil::Result probe = testutil::run(git);
  const std::string before = tree_status(git);
  testutil::TempDir dir;
  const testutil::Result r = testutil::run("cd " + dir.path().string() + " && " + fs::read_symlink("/proc/self/exe").string() +
                                           " --gtest_filter='*HdlBus.*/StoreIntoRom*:HdlScript.*:HdlVerdict.ARom*:Cores/HdlVerdict.*/GOOD'");
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("[  PASSED  ]"), std::string::npos) << r.out;
  EXPECT_TRUE(fs::is_empty(dir.path())) << "the test wrote into the folder it ran from";
  if (probe.status == 0) {
    EXPECT_EQ(tree_status(git), before) << "the source tree changed";
  }
}

}  // namespace
