// The bench's names for the tests in its verdict: the file the build writes
// from the image's test table, one name per test of either suite, and the
// bench taking its names from the file it is given (none given: numbers).
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "image/include/tests.hpp"
#include "tests/hdl/hdl_fixture.hpp"

namespace sbst {
// Named: the test sources of a folder may be built as one unit.
namespace hdl_test_names_test {

// The file as $readmemh reads it: "@N" and a 128-bit word, the name's
// ASCII right-aligned.
std::map<int, std::string> read_names(const std::string& path, std::string* why) {
  std::ifstream in(path);
  std::map<int, std::string> names;
  if (!in) {
    *why = path + ": cannot read";
    return names;
  }
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line.rfind("//", 0) == 0) continue;
    std::istringstream w(line);
    std::string at, word;
    w >> at >> word;
    if (at.size() < 2 || at[0] != '@' || word.size() != 32) {
      *why = "not an address and a 128-bit word: " + line;
      return {};
    }
    std::string name;
    for (std::size_t i = 0; i < word.size(); i += 2) {
      const auto c = static_cast<char>(std::stoul(word.substr(i, 2), nullptr, 16));
      if (c != 0) name += c;
      else if (!name.empty()) {
        *why = "a name with a NUL inside it: " + line;
        return {};
      }
    }
    const int n = static_cast<int>(std::stoul(at.substr(1), nullptr, 16));
    if (names.contains(n)) *why = "test " + std::to_string(n) + " named twice";
    names[n] = name;
  }
  return names;
}

std::map<int, std::string> table_names(image::TestTable t) {
  std::map<int, std::string> m;
  for (const auto& d : t) m[d.number] = std::string(d.mnemonic);
  return m;
}

TEST(HdlTestNames, TheBuildsFileNamesEveryTestOfBothSuitesAsTheTableDoes) {
  std::string why;
  const std::map<int, std::string> names = read_names(hdltest::test_names().string(), &why);
  ASSERT_TRUE(why.empty()) << why;
  // The full suite: every test, and nothing else.
  EXPECT_EQ(names, table_names(image::kSuiteTests));
  // The boot image's tests by their numbers there.
  for (const auto& [n, name] : table_names(image::kTests)) {
    SCOPED_TRACE(n);
    ASSERT_TRUE(names.contains(n));
    EXPECT_EQ(names.at(n), name);
  }
}

// The bench's names come from the file it is given: its own names, a file
// that names other words, and none. The run is the sim.sh build's, run by
// hand as a flow of one's own runs it.
TEST(HdlTestNames, TheVerdictNamesTheFailedTestFromTheGivenFileOrNumbersIt) {
  SBST_REQUIRE_SIM("verilator");
  testutil::TempDir dir;
  // Made (or found, as another test made it) by sim.sh.
  hdltest::SimOptions o;
  o.sim = "verilator";
  o.defines = {"SBST_BUG_SLT_UNSIGNED"};
  const hdltest::SimRun made = hdltest::simulate(hdltest::boot_hex(), o);
  ASSERT_EQ(made.verdict, "FAILED: test 8 (slt): 19 of 20 tests passed") << made.out << made.err;
  std::ofstream(dir.file("other.hex")) << "// names of one's own\n@8 0000000000000000000000006d696e65\n";
  const std::string bench = (hdltest::sim_build_root() / "verilator-SBST_BUG_SLT_UNSIGNED" / "obj" / "Vsbst_tb").string();
  struct Case {
    const char* name;
    std::string plusarg;
    const char* verdict;
  };
  const Case cases[] = {
      {"the build's file", " +test_names=" + hdltest::test_names().string(), "sbst_tb: FAILED: test 8 (slt): 19 of 20 tests passed\n"},
      {"a file of one's own", " +test_names=" + dir.file("other.hex"), "sbst_tb: FAILED: test 8 (mine): 19 of 20 tests passed\n"},
      {"no file", "", "sbst_tb: FAILED: test 8: 19 of 20 tests passed\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const testutil::Result r = testutil::run("cd " + dir.path().string() + " && " + bench + " +rom=" + hdltest::boot_hex() +
                                             " +commit_log=" + dir.file("c.log") + c.plusarg);
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_NE(r.out.find(c.verdict), std::string::npos) << r.out;
  }
}

}  // namespace hdl_test_names_test
}  // namespace sbst
