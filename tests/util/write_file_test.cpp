// Writing outputs onto whatever the name is: a new name, a regular file that
// is replaced whole, a symbolic link whose target is replaced, a special file
// written in place, one of our own descriptors. Sets of files are
// all-or-nothing. Special files are made in the test's own folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/util/fs_support.hpp"
#include "util/file.hpp"

namespace sbst {
namespace {

using testutil::names_in;
using testutil::slurp;
using testutil::TempDir;
using Names = std::vector<std::string>;

// The message of the OutputError a write throws, or "" when it succeeds.
std::string write_error(std::vector<util::OutputFile> files) {
  try {
    util::write_files_atomic(files);
  } catch (const util::OutputError& e) {
    return e.what();
  }
  return "";
}

class Umask : public ::testing::Test {
 protected:
  void SetUp() override { old_ = ::umask(022); }
  void TearDown() override { ::umask(old_); }

 private:
  mode_t old_ = 0;
};

using WriteFile = Umask;

TEST_F(WriteFile, ANewFileGetsTheUsualPermissionsAndNoTemporaryRemains) {
  TempDir d;
  util::write_file_atomic(d.file("boot.elf"), std::string("new bytes"));
  EXPECT_EQ(slurp(d.file("boot.elf")), "new bytes");
  EXPECT_EQ(testutil::mode_of(d.file("boot.elf")), S_IFREG | 0644);
  EXPECT_EQ(names_in(d.path().string()), Names{"boot.elf"});
}

TEST_F(WriteFile, AReplacedFileKeepsItsPermissions) {
  TempDir d;
  for (const mode_t mode : {0600, 0640, 0755, 0444}) {
    const std::string path = testutil::make_file(d.file("out"), "old", mode);
    util::write_file_atomic(path, std::string("new"));
    EXPECT_EQ(slurp(path), "new");
    EXPECT_EQ(testutil::mode_of(path), S_IFREG | mode) << std::oct << mode;
  }
  EXPECT_EQ(names_in(d.path().string()), Names{"out"});
}

// A name of 250 characters (255 is the most a name may have) needs a
// temporary name that is short, not the target's name plus a suffix.
TEST_F(WriteFile, LongestLegalNamesCanBeWritten) {
  TempDir d;
  for (const std::size_t len : {250u, 255u}) {
    const std::string name(len, 'n');
    util::write_file_atomic(d.file(name), std::string("x"));
    util::write_file_atomic(d.file(name), std::string("y"));  // and replaced
    EXPECT_EQ(slurp(d.file(name)), "y") << len;
  }
  EXPECT_EQ(names_in(d.path().string()), (Names{std::string(250, 'n'), std::string(255, 'n')}));
}

TEST_F(WriteFile, ASymlinkStaysAndTheFileItNamesIsReplaced) {
  TempDir d;
  std::filesystem::create_directory(d.file("real"));
  const std::string target = testutil::make_file(d.file("real/boot.elf"), "old", 0600);
  // One absolute link, one relative link to it from another folder: a chain.
  std::filesystem::create_symlink(target, d.file("abs"));
  std::filesystem::create_directory(d.file("sub"));
  std::filesystem::create_symlink("../abs", d.file("sub/rel"));
  util::write_file_atomic(d.file("sub/rel"), std::string("through two links"));
  EXPECT_TRUE(std::filesystem::is_symlink(d.file("abs")));
  EXPECT_TRUE(std::filesystem::is_symlink(d.file("sub/rel")));
  EXPECT_EQ(slurp(target), "through two links");
  EXPECT_EQ(testutil::mode_of(target), S_IFREG | 0600);
  EXPECT_EQ(names_in(d.file("real")), Names{"boot.elf"});
  EXPECT_EQ(names_in(d.file("sub")), Names{"rel"});
}

TEST_F(WriteFile, ADanglingSymlinkGetsTheFileItNames) {
  TempDir d;
  std::filesystem::create_symlink("made.bin", d.file("link"));
  util::write_file_atomic(d.file("link"), std::string("made"));
  EXPECT_TRUE(std::filesystem::is_symlink(d.file("link")));
  EXPECT_EQ(slurp(d.file("made.bin")), "made");
}

TEST_F(WriteFile, NamesThatCannotBeWrittenLeaveNothing) {
  TempDir d;
  std::filesystem::create_directory(d.file("dir"));
  std::filesystem::create_symlink("loop2", d.file("loop1"));
  std::filesystem::create_symlink("loop1", d.file("loop2"));
  testutil::make_file(d.file("plain"), "p");
  struct Row {
    std::string path, message;
  };
  const Row rows[] = {
      {d.file("dir"), d.file("dir") + ": is a directory"},
      {d.file("loop1"), d.file("loop1") + ": cannot write: Too many levels of symbolic links"},
      {d.file("missing/boot.elf"), d.file("missing/boot.elf") + ": cannot write: No such file or directory"},
      {d.file("plain/boot.elf"), d.file("plain/boot.elf") + ": cannot write: Not a directory"},
      {"", ": cannot write: No such file or directory"},
  };
  for (const Row& r : rows) EXPECT_EQ(write_error({{r.path, "bytes"}}), r.message);
  EXPECT_EQ(names_in(d.path().string()), (Names{"dir", "loop1", "loop2", "plain"}));
  EXPECT_TRUE(names_in(d.file("dir")).empty());
}

TEST_F(WriteFile, ASetIsWrittenWhole) {
  TempDir d;
  testutil::make_file(d.file("boot.bin"), "old bin", 0600);
  const std::string elf = testutil::pattern(300000), bin = testutil::pattern(1000, 1);
  util::write_files_atomic(std::vector<util::OutputFile>{
      {d.file("boot.elf"), elf}, {d.file("boot.bin"), bin}, {d.file("boot.hex"), ""}});
  EXPECT_EQ(slurp(d.file("boot.elf")), elf);
  EXPECT_EQ(slurp(d.file("boot.bin")), bin);
  EXPECT_EQ(slurp(d.file("boot.hex")), "");
  EXPECT_EQ(testutil::mode_of(d.file("boot.bin")), S_IFREG | 0600);
  EXPECT_EQ(names_in(d.path().string()), (Names{"boot.bin", "boot.elf", "boot.hex"}));
}

// A failure on any file of a set leaves every file of the set as it was.
TEST_F(WriteFile, ASetThatFailsLeavesTheOldSetWhole) {
  TempDir d;
  std::filesystem::create_directory(d.file("boot.hex"));  // a directory where a file goes
  for (const std::string failing : {"boot.hex", "gone/boot.mif"}) {
    testutil::make_file(d.file("boot.elf"), "old elf");
    testutil::make_file(d.file("boot.bin"), "old bin");
    const std::string msg = write_error({{d.file("boot.elf"), "new elf"},
                                         {d.file("boot.bin"), "new bin"},
                                         {d.file(failing), "new"},
                                         {d.file("boot.coe"), "new coe"}});
    EXPECT_EQ(msg.rfind(d.file(failing) + ": ", 0), 0u) << msg;
    EXPECT_EQ(slurp(d.file("boot.elf")), "old elf") << failing;
    EXPECT_EQ(slurp(d.file("boot.bin")), "old bin") << failing;
    EXPECT_EQ(names_in(d.path().string()), (Names{"boot.bin", "boot.elf", "boot.hex"})) << failing;
  }
}

// ---------------------------------------------------------------- special files

TEST_F(WriteFile, AFifoIsWrittenInPlace) {
  TempDir d;
  const std::string fifo = d.file("pipe");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string bytes = testutil::pattern(200000, 3);
  std::string got;
  std::thread reader([&] { got = slurp(fifo); });
  util::write_file_atomic(fifo, bytes);
  reader.join();
  EXPECT_EQ(got, bytes);
  EXPECT_TRUE(S_ISFIFO(testutil::mode_of(fifo)));
  EXPECT_EQ(names_in(d.path().string()), Names{"pipe"});
}

// /dev/stdout is a link to /proc/self/fd/1; here a link in the test's folder
// names our descriptor of a pipe the same way.
TEST_F(WriteFile, ANameOfOurDescriptorWritesToTheDescriptor) {
  TempDir d;
  int p[2];
  ASSERT_EQ(::pipe(p), 0);
  const std::string link = d.file("stdout");
  std::filesystem::create_symlink("/proc/self/fd/" + std::to_string(p[1]), link);
  util::write_file_atomic(link, std::string("to the pipe"));
  ::close(p[1]);
  char buf[64];
  const ssize_t n = ::read(p[0], buf, sizeof buf);
  ::close(p[0]);
  EXPECT_EQ(std::string(buf, n > 0 ? static_cast<std::size_t>(n) : 0), "to the pipe");
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(names_in(d.path().string()), Names{"stdout"});

  // A descriptor open for appending to a regular file: written through the
  // descriptor (appended, as the shell's >> asks), not replaced by a new file.
  const std::string log = testutil::make_file(d.file("log"), "earlier\n");
  const int fd = ::open(log.c_str(), O_WRONLY | O_APPEND);
  ASSERT_GE(fd, 0);
  util::write_file_atomic("/proc/self/fd/" + std::to_string(fd), std::string("listing\n"));
  util::write_file_atomic("/dev/fd/" + std::to_string(fd), std::string("more\n"));
  ::close(fd);
  EXPECT_EQ(slurp(log), "earlier\nlisting\nmore\n");
  EXPECT_EQ(write_error({{"/proc/self/fd/999", "x"}}), "/proc/self/fd/999: cannot write: Bad file descriptor");
}

TEST_F(WriteFile, CharacterDevicesAreWrittenInPlaceAndAFullOneFails) {
  TempDir d;
  const auto null = testutil::char_device(d, "null", 1, 3);
  const auto full = testutil::char_device(d, "full", 1, 7);
  if (!null || !full) GTEST_SKIP() << "needs root for mknod (device nodes are made in the test's own folder)";
  util::write_file_atomic(*null, std::string("gone"));
  EXPECT_TRUE(S_ISCHR(testutil::mode_of(*null)));
  EXPECT_EQ(write_error({{*full, "x"}}), *full + ": cannot write: No space left on device");
  EXPECT_TRUE(S_ISCHR(testutil::mode_of(*full)));
  // In a set, the device that fails keeps the regular files old.
  testutil::make_file(d.file("boot.elf"), "old");
  EXPECT_EQ(write_error({{d.file("boot.elf"), "new"}, {*full, "x"}}),
            *full + ": cannot write: No space left on device");
  EXPECT_EQ(slurp(d.file("boot.elf")), "old");
  EXPECT_EQ(names_in(d.path().string()), (Names{"boot.elf", "full", "null"}));
}

}  // namespace
}  // namespace sbst
