// Finding the tests' external programs on PATH at run time.
#include "support/tools.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "support/process.hpp"

namespace {

namespace fs = std::filesystem;
using sbst::testutil::TempDir;

// A PATH laid out in a temporary folder: dirs a, b, c; files made on demand.
class ToolDirs : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* d : {"a", "b", "c"}) fs::create_directory(root.path() / d);
  }
  std::string dir(const std::string& d) const { return (root.path() / d).string(); }
  std::string make(const std::string& d, const std::string& name, bool executable) const {
    const fs::path p = root.path() / d / name;
    // The temporary stream closes at the end of this statement, so the file exists before chmod,
    // which sets the mode whatever the umask is.
    std::ofstream(p) << "#!/bin/sh\n";
    ::chmod(p.c_str(), executable ? 0755 : 0644);
    return p.string();
  }
  TempDir root;
};

TEST_F(ToolDirs, TheFirstRunnableFileOnThePathWins) {
  const std::string in_b = make("b", "tool", true);
  make("c", "tool", true);
  make("a", "tool", false);                          // not executable: passed over
  // Directories normally carry execute permission, so access() alone would accept this one; the
  // regular-file check makes the search go on to c.
  fs::create_directory(root.path() / "a" / "dirtool");  // a directory is not a program
  const std::string dir_tool = make("c", "dirtool", true);
  const std::string list = dir("a") + ":" + dir("b") + ":" + dir("c");

  EXPECT_EQ(sbst::tools::find_in("tool", list), in_b);
  EXPECT_EQ(sbst::tools::find_in("dirtool", list), dir_tool);
  EXPECT_EQ(sbst::tools::find_in("absent", list), std::nullopt);
  EXPECT_EQ(sbst::tools::find_in("tool", dir("a")), std::nullopt);
  // An empty list still counts as one empty entry, so this looks for ./tool and relies on the
  // current directory having none.
  EXPECT_EQ(sbst::tools::find_in("tool", ""), std::nullopt);
  EXPECT_EQ(sbst::tools::find_in("", list), std::nullopt);
}

TEST_F(ToolDirs, ANameWithASlashIsCheckedAsItStands) {
  const std::string runnable = make("a", "x", true);
  const std::string plain = make("a", "y", false);
  // The list names b while the file is in a: with a slash in the name the list is not consulted.
  EXPECT_EQ(sbst::tools::find_in(runnable, dir("b")), runnable);
  EXPECT_EQ(sbst::tools::find_in(plain, dir("a")), std::nullopt);
  EXPECT_EQ(sbst::tools::find_in("a/x", dir("a")), std::nullopt) << "relative to the current directory, not PATH";
}

TEST_F(ToolDirs, AnEmptyEntryMeansTheCurrentDirectory) {
  make("a", "here", true);
  const fs::path before = fs::current_path();
  fs::current_path(dir("a"));
  // b lacks the file, so the search reaches the empty entry between the two colons before it gets
  // to c.
  const auto found = sbst::tools::find_in("here", dir("b") + "::" + dir("c"));
  const auto leading = sbst::tools::find_in("here", ":" + dir("b"));
  const auto trailing = sbst::tools::find_in("here", dir("b") + ":");
  // The working directory belongs to the whole process, so it is put back before the checks and
  // before the fixture deletes the folder.
  fs::current_path(before);
  EXPECT_EQ(found, "./here");
  EXPECT_EQ(leading, "./here");
  EXPECT_EQ(trailing, "./here");
}

// A tool that appears on PATH after the program started is found on the next
// look-up: nothing is remembered from an earlier miss.
TEST_F(ToolDirs, FindReadsPathAtEachCall) {
  const char* old = std::getenv("PATH");
  // Copied because setenv may invalidate the pointer getenv returned.
  const std::string saved = old ? old : "";
  ::setenv("PATH", (dir("a") + ":" + dir("b")).c_str(), 1);
  // b is already on PATH here and only the file is absent, so the second look-up differs by the
  // new file alone.
  const auto before = sbst::tools::find("late-tool");
  const std::string made = make("b", "late-tool", true);
  const auto after = sbst::tools::find("late-tool");
  const std::string bare = sbst::tools::path("other-tool");
  ::setenv("PATH", saved.c_str(), 1);
  EXPECT_EQ(before, std::nullopt);
  EXPECT_EQ(after, made);
  EXPECT_EQ(bare, "other-tool") << "a missing tool's command keeps its bare name";
}

// Covers a prefix match, exact names and a tool whose package is named differently; an unknown
// tool gets no parenthesis.
TEST(ToolNeeds, NamesTheToolAndItsPackage) {
  EXPECT_EQ(sbst::tools::needs("srec_cat"), "needs srec_cat (Debian package srecord)");
  EXPECT_EQ(sbst::tools::needs("mipsel-linux-gnu-objdump"),
            "needs mipsel-linux-gnu-objdump (Debian package binutils-mipsel-linux-gnu)");
  EXPECT_EQ(sbst::tools::needs("vvp"), "needs vvp (Debian package iverilog)");
  EXPECT_EQ(sbst::tools::needs("frobnicate"), "needs frobnicate");
}

}  // namespace
