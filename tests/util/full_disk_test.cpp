// A disk that fills up, and a rename that the file system refuses, in the
// middle of a set: in a child process with its own mount namespace and a
// small tmpfs (as root; skipped otherwise), never on the machine's own disks.
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/util/fs_support.hpp"
#include "util/file.hpp"

namespace sbst {
namespace {

using testutil::names_in;
using testutil::slurp;
using testutil::TempDir;

// "" when got == want, else a line saying how they differ.
template <typename T>
std::string expect_eq(const T& got, const T& want, const std::string& what) {
  return got == want ? "" : what + " differs\n";
}

std::string listing(const std::vector<std::string>& names) {
  std::string s;
  for (const auto& n : names) s += n + " ";
  return s;
}

void check_child(const std::string& out) {
  if (out.rfind("skip: ", 0) == 0) GTEST_SKIP() << out;
  EXPECT_EQ(out, "");
}

const std::vector<std::string> kOldSet = {"boot.bin", "boot.coe", "boot.elf", "boot.hex", "boot.mif"};

// The set in the order the build writes it; boot.elf first, so that it is
// the file a loop of single writes would have replaced before the disk filled.
std::vector<util::OutputFile> new_set(const std::string& dir, const std::vector<std::string>& contents) {
  const char* names[] = {"boot.elf", "boot.bin", "boot.hex", "boot.coe", "boot.mif"};
  std::vector<util::OutputFile> files;
  for (std::size_t i = 0; i < contents.size(); ++i) files.push_back({dir + "/" + names[i], contents[i]});
  return files;
}

TEST(FullDisk, ASetThatDoesNotFitLeavesTheOldSetWhole) {
  TempDir d;
  const std::string dir = d.path().string();
  // 256 KiB of disk; the old set is small, the new one has a file that
  // cannot fit after the first two.
  const std::vector<std::string> contents = {testutil::pattern(64 * 1024), testutil::pattern(64 * 1024, 1),
                                             testutil::pattern(200 * 1024, 2), "coe", "mif"};
  check_child(testutil::in_private_tmpfs(dir, "256k", [&] {
    for (const auto& n : kOldSet) testutil::make_file(dir + "/" + n, "old " + n);
    std::string msg;
    try {
      util::write_files_atomic(new_set(dir, contents));
    } catch (const util::OutputError& e) {
      msg = e.what();
    }
    std::string out = expect_eq(msg, dir + "/boot.hex: cannot write: No space left on device", "the message '" + msg + "'");
    for (const auto& n : kOldSet) out += expect_eq(slurp(dir + "/" + n), "old " + n, n);
    out += expect_eq(names_in(dir), kOldSet, "the folder " + listing(names_in(dir)));
    // With the space back, the same set goes in whole.
    std::filesystem::remove(dir + "/boot.mif");
    std::vector<std::string> small = contents;
    small[2] = "hex";
    util::write_files_atomic(new_set(dir, small));
    for (std::size_t i = 0; i < small.size(); ++i)
      out += expect_eq(slurp(new_set(dir, small)[i].path), small[i], "rewritten file " + std::to_string(i));
    return out;
  }));
}

TEST(FullDisk, AFileThatDoesNotFitKeepsTheOldOne) {
  TempDir d;
  const std::string dir = d.path().string();
  check_child(testutil::in_private_tmpfs(dir, "64k", [&] {
    testutil::make_file(dir + "/boot.elf", "old");
    std::string msg;
    try {
      util::write_file_atomic(dir + "/boot.elf", testutil::pattern(100 * 1024));
    } catch (const util::OutputError& e) {
      msg = e.what();
    }
    return expect_eq(msg, dir + "/boot.elf: cannot write: No space left on device", "the message '" + msg + "'") +
           expect_eq(slurp(dir + "/boot.elf"), std::string("old"), "boot.elf") +
           expect_eq(names_in(dir), std::vector<std::string>{"boot.elf"}, "the folder " + listing(names_in(dir)));
  }));
}

// A file that is a mount point cannot be renamed over (EBUSY): the files of
// the set already swapped in are swapped back.
TEST(FullDisk, ARenameThatFailsSwapsTheEarlierFilesBack) {
  TempDir d;
  const std::string dir = d.path().string();
  check_child(testutil::in_private_tmpfs(dir, "1m", [&] {
    for (const auto& n : kOldSet) testutil::make_file(dir + "/" + n, "old " + n);
    testutil::make_file(dir + "/cover", "old boot.coe");
    if (::mount((dir + "/cover").c_str(), (dir + "/boot.coe").c_str(), nullptr, MS_BIND, nullptr) != 0)
      return std::string("bind mount failed");
    std::string msg;
    try {
      util::write_files_atomic(new_set(dir, {"new elf", "new bin", "new hex", "new coe", "new mif"}));
    } catch (const util::OutputError& e) {
      msg = e.what();
    }
    std::string out = expect_eq(msg, dir + "/boot.coe: cannot write: Device or resource busy", "the message '" + msg + "'");
    for (const auto& n : kOldSet) out += expect_eq(slurp(dir + "/" + n), "old " + n, n);
    std::vector<std::string> want = kOldSet;
    want.push_back("cover");
    out += expect_eq(names_in(dir), want, "the folder " + listing(names_in(dir)));
    return out;
  }));
}

}  // namespace
}  // namespace sbst
