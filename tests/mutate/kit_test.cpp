// The kit's manifest, hdl/kit.txt: the one list of the kit's files and build
// flags. sbst mutate reads it, hdl/sim.sh reads it, the install copies what it
// names; none of them keeps a list of its own, and it names every file there.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

#include "mutate/mutate.hpp"
#include "support/process.hpp"

namespace {

namespace fs = std::filesystem;
using sbst::testutil::run;
using sbst::testutil::TempDir;

const fs::path kTree = fs::path(__FILE__).parent_path().parent_path().parent_path();
const fs::path kHdl = kTree / "hdl";

std::set<std::string> named(const sbst::mutate::Kit& k) {
  std::set<std::string> out;
  for (const auto* list : {&k.modules, &k.bench, &k.attach, &k.core, &k.checker_sv, &k.checker_v, &k.scripts, &k.docs})
    for (const std::string& f : *list) EXPECT_TRUE(out.insert(fs::relative(f, kHdl).string()).second) << f << " named twice";
  return out;
}

std::set<std::string> files_under(const fs::path& dir) {
  std::set<std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (e.is_regular_file()) out.insert(fs::relative(e.path(), dir).string());
  return out;
}

TEST(KitManifest, NamesEveryFileOfTheKitAndTheToolsKeepNoListOfTheirOwn) {
  const sbst::mutate::Kit k = sbst::mutate::read_kit(kHdl.string());
  std::set<std::string> all = files_under(kHdl);
  ASSERT_EQ(all.erase("kit.txt"), 1u);
  EXPECT_EQ(named(k), all) << "a file of hdl/ the manifest does not name, or one it names that is not there";
  ASSERT_EQ(k.bench.size(), 1u);
  EXPECT_EQ(fs::path(k.bench[0]).filename(), "sbst_tb.v");
  EXPECT_NE(std::find(k.verilator_flags.begin(), k.verilator_flags.end(), "--timing"), k.verilator_flags.end());
  // What would be a second list: a kit file's name in the runner, in mutate's
  // sources or in the install rules.
  std::vector<fs::path> readers = {kHdl / "sim.sh", kTree / "cmake" / "install.cmake"};
  for (const auto& e : fs::directory_iterator(kTree / "mutate")) readers.push_back(e.path());
  for (const fs::path& r : readers) {
    const std::string text = sbst::testutil::slurp(r.string());
    for (const auto* list : {&k.modules, &k.checker_sv, &k.checker_v})
      for (const std::string& f : *list)
        EXPECT_EQ(text.find(fs::path(f).filename().string()), std::string::npos) << r << " names " << f;
    EXPECT_EQ(text.find("--x-initial"), std::string::npos) << r << " holds a Verilator flag of the kit's";
  }
  EXPECT_NE(sbst::testutil::slurp((kHdl / "sim.sh").string()).find("kit.txt"), std::string::npos);
  EXPECT_NE(sbst::testutil::slurp((kTree / "cmake" / "install.cmake").string()).find("hdl/kit.txt"), std::string::npos);
}

// The install copies what the manifest names, the programs executable; the
// installed kit reads as the tree's.
TEST(KitManifest, TheInstalledKitIsWhatTheManifestNames) {
  if (run("command -v cmake").status != 0) GTEST_SKIP() << "needs cmake (Debian package cmake)";
  TempDir d;
  const fs::path build = fs::path(SBST_BINARY).parent_path();
  if (!fs::exists(build / "cmake_install.cmake")) GTEST_SKIP() << "sbst was not built by this tree's CMake";
  const auto r = run("cmake --install '" + build.string() + "' --prefix '" + d.file("p") + "'");
  ASSERT_EQ(r.status, 0) << r.err;
  const fs::path hdl = d.path() / "p" / "share" / "sbst" / "hdl";
  std::set<std::string> want = named(sbst::mutate::read_kit(kHdl.string()));
  want.insert("kit.txt");
  // Beside the bench, the test names the build writes from the image's test table.
  std::set<std::string> got = files_under(hdl);
  ASSERT_EQ(got.erase("core/sbst_test_names.hex"), 1u) << "the bench's test names are not installed beside it";
  EXPECT_EQ(got, want);
  EXPECT_EQ(sbst::testutil::slurp((hdl / "core" / "sbst_test_names.hex").string()),
            sbst::testutil::slurp((build / "hdl" / "sbst_test_names.hex").string()));
  for (const std::string& f : want) EXPECT_EQ(sbst::testutil::slurp((hdl / f).string()), sbst::testutil::slurp((kHdl / f).string())) << f;
  const sbst::mutate::Kit installed = sbst::mutate::read_kit(hdl.string());
  for (const std::string& s : installed.scripts)
    EXPECT_EQ(fs::status(s).permissions() & fs::perms::owner_exec, fs::perms::owner_exec) << s;
  EXPECT_EQ(installed.verilator_flags, sbst::mutate::read_kit(kHdl.string()).verilator_flags);
}

TEST(KitManifest, ABadManifestIsOneLineNamingItsLine) {
  struct Row {
    std::string manifest, says;
  };
  const std::string good = "module m.v\nbench tb.v\nchecker-sv c.sv\nverilator --cc\n";
  const Row rows[] = {
      {"", "no kit (it names no module"},
      {good + "module absent.v\n", "kit.txt:5: "},
      {good + "modul m.v\n", "kit.txt:5: no kind of kit file 'modul'"},
      {good + "module m.v tb.v\n", "kit.txt:5: 'module' names one file, not 2"},
      {"module m.v\nchecker-sv c.sv\nverilator --cc\n", "not one bench"},
      {"module m.v\nbench tb.v\nchecker-sv c.sv\n", "no Verilator flags"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.manifest);
    TempDir d;
    for (const char* f : {"m.v", "tb.v", "c.sv"}) std::ofstream(d.file(f)) << "\n";
    std::ofstream(d.file("kit.txt")) << row.manifest;
    try {
      (void)sbst::mutate::read_kit(d.path().string());
      ADD_FAILURE() << "read";
    } catch (const sbst::mutate::MutateError& e) {
      EXPECT_EQ(e.status(), 65);
      EXPECT_NE(std::string(e.what()).find(row.says), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(d.file("kit.txt")), std::string::npos) << e.what();
    }
  }
  TempDir none;
  const auto r = run(std::string(SBST_BINARY) + " mutate --tests 8 --kit " + none.path().string() + " --cache " + none.file("c"));
  EXPECT_EQ(r.status, 65) << r.err;
  EXPECT_NE(r.err.find(none.file("kit.txt")), std::string::npos) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
}

// Which benches run the full suite: one that tests SBST_TB_EXC_HANDLER (it
// then lets the image's handler resume the program) around a core that takes
// exceptions. The others run the seed image, and the reason names the file.
TEST(BenchHandler, TheFullSuiteRunsWhereTheBenchTestsTheHandlerAndTheCoreTakesExceptions) {
  TempDir d;
  auto slurp = [](const fs::path& p) {
    std::ifstream in(p);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  auto file = [&](const std::string& name, const std::string& text) {
    fs::create_directories(fs::path(d.file(name)).parent_path());
    std::ofstream(d.file(name)) << text;
    return d.file(name);
  };
  const std::string kit_tb = slurp(kHdl / "core" / "sbst_tb.v");
  // The kit's bench as it was before the handler: its run ends at the vector.
  std::string no_handler = kit_tb;
  {
    const std::size_t at = no_handler.find("`ifdef SBST_TB_EXC_HANDLER");
    const std::size_t other = no_handler.find("`else", at), end = no_handler.find("`endif", at);
    ASSERT_TRUE(at != std::string::npos && other < end && end != std::string::npos);
    no_handler = no_handler.substr(0, at) + no_handler.substr(other + 5, end - other - 5) + no_handler.substr(end + 6);
  }
  const std::string tb = "module tb; initial $finish; endmodule\n";
  struct Row {
    std::vector<std::string> bench;
    std::string says;  // empty: the full suite runs
  };
  const Row rows[] = {
      {{}, ""},  // the kit's own bench
      {{(kHdl / "core" / "sbst_tb.v").string()}, ""},
      // Another designer's bench and attach file: no handler, and a core with no exception port.
      {{(kTree / "tests" / "hdl" / "other_core" / "p5_tb.v").string()}, "attach_p5.vh defines SBST_NO_EXCEPTIONS"},
      {{file("old/sbst_tb.v", no_handler)}, "the bench (sbst_tb.v) never tests SBST_TB_EXC_HANDLER"},
      {{file("said/tb.v", "// `ifdef SBST_TB_EXC_HANDLER is what the kit's bench has\n" + tb)}, "the bench (tb.v) never tests"},
      {{file("not/tb.v", "`ifndef SBST_TB_EXC_HANDLER\n`endif\n" + tb)}, ""},
      // The kit's bench around the m4 core's glue (its attach file in the bench's folder).
      {{file("m4/sbst_tb.v", kit_tb), file("m4/attach_direct.vh", slurp(kTree / "tests" / "hdl" / "m4_core" / "attach_m4.vh"))},
       "attach_direct.vh defines SBST_NO_EXCEPTIONS"},
      // The test in an include file of the bench's folder.
      {{file("inc/tb.v", "`include \"glue.vh\"\n" + tb), file("inc/glue.vh", "  `elsif SBST_TB_EXC_HANDLER  // resumes\n")}, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.bench.empty() ? std::string("the kit's bench") : row.bench.front());
    const std::string why = sbst::mutate::bench_without_handler(row.bench, kHdl.string());
    if (row.says.empty()) EXPECT_EQ(why, "");
    else EXPECT_NE(why.find(row.says), std::string::npos) << why;
  }
  try {
    (void)sbst::mutate::bench_without_handler({d.file("absent.v")}, kHdl.string());
    ADD_FAILURE() << "a bench that is not there was read";
  } catch (const sbst::mutate::MutateError& e) {
    EXPECT_EQ(e.status(), 65);
    EXPECT_NE(std::string(e.what()).find(d.file("absent.v")), std::string::npos) << e.what();
  }
}

}  // namespace
