// The layers: every include between the source folders points down, faults/
// sits on core/, isa/ and util/ alone, and the graph is stated once
// (scripts/layers.sh): README's "Source tree" shows it as the script prints
// it, and CMake links each folder's library to the folders it includes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "tests/support/process.hpp"

namespace layers_test {
namespace {

// Runs the layer script as a child process and checks its exit status and text, first on the real
// tree and then on a small temporary one with a forbidden include. Its output then serves as the
// reference for the graph in README.md and for the link lists that regular expressions pull out of
// CMakeLists.txt. The root comes from this source's own path, so the files read are those of the
// tree the test was compiled from.
const std::filesystem::path kRoot = std::filesystem::path(__FILE__).parent_path().parent_path().parent_path();
const std::string kScript = (kRoot / "scripts" / "layers.sh").string();

TEST(Layers, EveryIncludeOfTheTreePointsDown) {
  const auto r = sbst::testutil::run(kScript);
  EXPECT_EQ(r.status, 0) << r.err;
  // The newlines on both sides pin a whole line, so an extra folder after isa would fail the
  // check.
  EXPECT_NE(r.out.find("\ncore -> isa\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\nfaults -> core isa util\n"), std::string::npos) << r.out;
}

// core and run include each other here, and only core's include is reported. The graph is still
// printed although the script exits with 1.
TEST(Layers, AnUpwardIncludeIsNamed) {
  sbst::testutil::TempDir dir;
  for (const char* d : {"core", "run", "isa"}) std::filesystem::create_directories(dir.path() / d);
  std::ofstream(dir.file("isa/isa.hpp")) << "#pragma once\n";
  std::ofstream(dir.file("run/machine.hpp")) << "#include \"core/core.hpp\"\n";
  // The upward include is deliberately on the second line, which the expected "core/core.hpp:2:"
  // relies on. Each temporary stream closes at the end of its statement, before the script reads
  // the tree.
  std::ofstream(dir.file("core/core.hpp")) << "#include \"isa/isa.hpp\"\n#include \"run/machine.hpp\"\n";
  const auto r = sbst::testutil::run(kScript + " " + dir.path().string());
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("core/ includes run/"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("core/core.hpp:2:"), std::string::npos) << r.err;
  EXPECT_NE(r.out.find("run -> core\n"), std::string::npos) << r.out;
}

// An unreadable file yields an empty string, which the callers' ASSERTs on its contents then
// catch.
std::string slurp(const std::filesystem::path& p) {
  std::ifstream f(p);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

std::set<std::string> words(const std::string& text) {
  std::istringstream in(text);
  std::set<std::string> w;
  for (std::string x; in >> x;) w.insert(x);
  return w;
}

TEST(Layers, TheReadmeShowsTheGraphTheScriptHolds) {
  const auto rules = sbst::testutil::run(kScript + " --rules");
  ASSERT_EQ(rules.status, 0) << rules.err;
  ASSERT_NE(rules.out.find("\ncore: isa\n"), std::string::npos) << rules.out;
  const std::string readme = slurp(kRoot / "README.md");
  const std::size_t section = readme.find("\n## Source tree\n");
  ASSERT_NE(section, std::string::npos);
  // Takes the first fenced block after the heading; the 4 skips the three backticks and the
  // newline.
  const std::size_t open = readme.find("```\n", section), close = readme.find("```\n", open + 4);
  ASSERT_NE(close, std::string::npos);
  EXPECT_EQ(readme.substr(open + 4, close - open - 4), rules.out)
      << "README.md's layer graph is not the one scripts/layers.sh --rules prints";
  EXPECT_LT(section, readme.size() / 5) << "the source tree is described near the top";
}

TEST(Layers, EachLibraryLinksTheFoldersItIncludesAndNoOthers) {
  const auto graph = sbst::testutil::run(kScript);
  ASSERT_EQ(graph.status, 0) << graph.err;
  std::map<std::string, std::set<std::string>> includes;
  std::istringstream lines(graph.out);
  for (std::string line; std::getline(lines, line);) {
    const std::size_t arrow = line.find(" -> ");
    if (arrow != std::string::npos) includes[line.substr(0, arrow)] = words(line.substr(arrow + 4));
  }
  const std::string cmake = slurp(kRoot / "CMakeLists.txt");
  std::map<std::string, std::set<std::string>> links;
  // Keeps only the project's own libraries, without the sbst_ prefix, so keywords and outside
  // libraries do not count as folders.
  auto folders = [](const std::string& libs) {
    std::set<std::string> f;
    for (const std::string& l : words(libs))
      if (l.starts_with("sbst_")) f.insert(l.substr(5));
    return f;
  };
  // Group 1 is the folder and group 2 everything up to the closing parenthesis, which may span
  // several lines.
  const std::regex library("\nsbst_library\\(sbst_[a-z]+ ([a-z]+)([^)]*)\\)");
  for (auto it = std::sregex_iterator(cmake.begin(), cmake.end(), library); it != std::sregex_iterator(); ++it)
    links[(*it)[1]] = folders((*it)[2]);
  const std::regex tool("target_link_libraries\\(sbst PRIVATE([^)]*)\\)");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(cmake, m, tool));
  links["cli"] = folders(m[1]);
  // Must come before the loop, where links[folder] would insert missing folders. It also catches a
  // library whose folder the graph lacks, which the loop never visits.
  EXPECT_EQ(links.size(), includes.size());
  for (const auto& [folder, inc] : includes) EXPECT_EQ(links[folder], inc) << folder << "/";
}

}  // namespace
}  // namespace layers_test
