// sbst on hostile inputs and outputs: directories, huge and endless inputs,
// device nodes, FIFOs and links as outputs. Every refusal is one line on
// stderr with a documented exit status, and no output name is replaced by
// anything but the file it should be.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/util/fs_support.hpp"
#include "util/file.hpp"

namespace sbst {
namespace {

using testutil::run;
using testutil::TempDir;

const std::string kSbst = SBST_BINARY;

struct Row {
  std::string args;
  int status;
  std::string message;  // part of the one line on stderr
};

void expect_rows(const std::vector<Row>& rows) {
  for (const Row& r : rows) {
    const auto res = run(kSbst + " " + r.args);
    EXPECT_EQ(res.status, r.status) << r.args << ": " << res.err;
    EXPECT_NE(res.err.find(r.message), std::string::npos) << r.args << ": " << res.err;
    EXPECT_EQ(std::count(res.err.begin(), res.err.end(), '\n'), 1) << r.args << ": " << res.err;
  }
}

// Every test has a one-word ROM file to list, as the smallest input disasm takes.
class CliFiles : public ::testing::Test {
 protected:
  void SetUp() override { testutil::make_file(rom(), std::string(4, '\0')); }
  std::string rom() const { return dir_.file("one-word.bin"); }
  TempDir dir_;
};

TEST_F(CliFiles, ADirectoryAsInputIsBadInput) {
  TempDir d;
  const std::string dir = d.path().string();
  expect_rows({
      {"run " + dir, 65, dir + ": is a directory"},
      {"disasm " + dir, 65, dir + ": is a directory"},
      {"disasm " + rom() + " --cases " + dir, 65, dir + ": is a directory"},
  });
}

TEST_F(CliFiles, InputsLargerThanAnyImageAreRefusedAtOnce) {
  TempDir d;
  const std::string sparse = d.file("huge.elf");
  const int fd = ::open(sparse.c_str(), O_WRONLY | O_CREAT, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::ftruncate(fd, 2ll << 30), 0);
  ::close(fd);
  std::vector<Row> rows = {
      {"run " + sparse, 65, sparse + ": 2147483648 bytes, more than the 64 MiB an input file may hold"},
      {"disasm " + sparse, 65, sparse + ": 2147483648 bytes, more than the 64 MiB"},
      {"disasm " + rom() + " --cases " + sparse, 65, sparse + ": 2147483648 bytes, more than the 64 MiB"},
  };
  // An endless device, made in the test's own folder.
  if (const auto zero = testutil::char_device(d, "zero", 1, 5))
    rows.push_back({"run " + *zero, 65, *zero + ": more than the 64 MiB an input file may hold"});
  expect_rows(rows);
}

TEST_F(CliFiles, DeviceOutputsAreWrittenInPlace) {
  TempDir d;
  const auto null = testutil::char_device(d, "null", 1, 3);
  const auto full = testutil::char_device(d, "full", 1, 7);
  if (!null || !full) GTEST_SKIP() << "needs root for mknod (device nodes are made in the test's own folder)";
  EXPECT_EQ(run(kSbst + " build -q -o " + *null).status, 0);
  expect_rows({
      {"build -q -o " + *full, 73, *full + ": cannot write: No space left on device"},
      {"disasm " + rom() + " -o " + *full, 73, *full + ": cannot write: No space left on device"},
  });
  EXPECT_TRUE(S_ISCHR(testutil::mode_of(*null)));
  EXPECT_TRUE(S_ISCHR(testutil::mode_of(*full)));
  EXPECT_EQ(testutil::names_in(d.path().string()), (std::vector<std::string>{"full", "null"}));
}

TEST_F(CliFiles, LinksAndFifosAsOutputsStayWhatTheyAre) {
  TempDir d;
  // A link like /dev/stdout: the listing goes to standard output.
  std::filesystem::create_symlink("/proc/self/fd/1", d.file("stdout"));
  const auto listed = run(kSbst + " disasm " + rom() + " -o " + d.file("stdout"));
  EXPECT_EQ(listed.status, 0) << listed.err;
  EXPECT_EQ(listed.out.rfind("; sbst listing:", 0), 0u) << listed.out.substr(0, 80);
  EXPECT_TRUE(std::filesystem::is_symlink(d.file("stdout")));

  // A link to an earlier image, kept private: the image is replaced, the link and the mode stay.
  testutil::make_file(d.file("old.elf"), "old", 0600);
  std::filesystem::create_symlink("old.elf", d.file("boot.elf"));
  ASSERT_EQ(run(kSbst + " build -q -o " + d.file("boot.elf")).status, 0);
  EXPECT_TRUE(std::filesystem::is_symlink(d.file("boot.elf")));
  EXPECT_EQ(testutil::slurp(d.file("old.elf")).rfind("\x7F" "ELF", 0), 0u);
  EXPECT_EQ(testutil::mode_of(d.file("old.elf")), S_IFREG | 0600);

  ASSERT_EQ(::mkfifo(d.file("fifo").c_str(), 0600), 0);
  std::string got;
  std::thread reader([&] { got = testutil::slurp(d.file("fifo")); });
  EXPECT_EQ(run(kSbst + " build -q -o " + d.file("fifo")).status, 0);
  reader.join();
  EXPECT_EQ(got, testutil::slurp(d.file("old.elf")));  // the same image, through the FIFO
  EXPECT_TRUE(S_ISFIFO(testutil::mode_of(d.file("fifo"))));
  EXPECT_EQ(testutil::names_in(d.path().string()), (std::vector<std::string>{"boot.elf", "fifo", "old.elf", "stdout"}));
}


// sbst build -o DIR/ onto a disk that fills up part way through the set: the
// old set of seed 1 stays whole, byte for byte, and no temporary is left.
TEST(CliFullDisk, ABuildThatDoesNotFitLeavesTheOldSetWhole) {
  TempDir d;
  const std::string dir = d.path().string();
  const std::string out = testutil::in_private_tmpfs(dir, "6m", [&]() -> std::string {
    const std::string fmt = " --format elf,bin,hex,coe,mif -q";
    const auto first = run(kSbst + " build --seed 1 -o " + dir + "/" + fmt);
    if (first.status != 0) return "the first build failed: " + first.err;
    std::vector<std::pair<std::string, std::string>> old;
    for (const auto& e : std::filesystem::directory_iterator(dir))
      old.emplace_back(e.path().filename().string(), testutil::slurp(e.path().string()));
    const auto second = run(kSbst + " build --seed 2 -o " + dir + "/" + fmt);
    std::string why;
    if (second.status != 73) why += "exit " + std::to_string(second.status) + ", not 73: " + second.err + "\n";
    if (std::count(second.err.begin(), second.err.end(), '\n') != 1) why += "not one line: " + second.err;
    std::size_t files = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
      ++files;
      const std::string name = e.path().filename().string();
      const auto it = std::find_if(old.begin(), old.end(), [&](const auto& o) { return o.first == name; });
      if (it == old.end()) why += "left behind: " + name + "\n";
      else if (testutil::slurp(e.path().string()) != it->second) why += "replaced: " + name + "\n";
    }
    if (files != old.size()) why += "the directory holds " + std::to_string(files) + " files\n";
    return why;
  });
  if (out.rfind("skip: ", 0) == 0) GTEST_SKIP() << out;
  EXPECT_EQ(out, "");
}

}  // namespace
}  // namespace sbst
