// Reading inputs that may be anything: the kind of file is checked first, a
// regular file's size before a byte is read, and a stream only up to the cap.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "tests/util/fs_support.hpp"
#include "util/file.hpp"

namespace sbst {
namespace {

using testutil::TempDir;

std::string as_string(const std::vector<std::uint8_t>& v) { return std::string(v.begin(), v.end()); }

// The message of the InputError that reading throws, or "" when it reads.
std::string read_error(const std::string& path, std::size_t cap = util::kDefaultInputCap) {
  try {
    util::read_file(path, cap);
  } catch (const util::InputError& e) {
    return e.what();
  }
  return "";
}

TEST(ReadFile, RegularFilesUpToTheCapReadWhole) {
  // Sizes around the cap and around the 64 KiB read chunk, where an
  // off-by-one in the growing buffer would lose or repeat bytes.
  struct Row {
    std::size_t size, cap;
  };
  const Row rows[] = {{0, 16}, {1, 1}, {16, 16}, {65535, 65536}, {65536, 65536}, {65537, 1u << 20},
                      {200000, 200000}};
  TempDir d;
  for (const Row& r : rows) {
    const std::string bytes = testutil::pattern(r.size, static_cast<unsigned>(r.size));
    const std::string path = testutil::make_file(d.file("in"), bytes);
    EXPECT_EQ(as_string(util::read_file(path, r.cap)), bytes) << r.size << " bytes, cap " << r.cap;
  }
}

TEST(ReadFile, ARegularFileOverTheCapIsRefusedByItsSize) {
  TempDir d;
  const std::string path = testutil::make_file(d.file("in"), std::string(4097, 'x'));
  EXPECT_EQ(read_error(path, 4096), path + ": 4097 bytes, more than the 4 KiB an input file may hold");
  // A sparse file of a gigabyte: refused from its size (the message gives it),
  // not after reading a gigabyte of zeros.
  const std::string sparse = d.file("sparse.elf");
  const int fd = ::open(sparse.c_str(), O_WRONLY | O_CREAT, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::ftruncate(fd, 1ll << 30), 0);
  ::close(fd);
  EXPECT_EQ(read_error(sparse), sparse + ": 1073741824 bytes, more than the 64 MiB an input file may hold");
}

TEST(ReadFile, DirectoriesAndMissingFilesSayWhatTheyAre) {
  TempDir d;
  EXPECT_EQ(read_error(d.path().string()), d.path().string() + ": is a directory");
  EXPECT_EQ(read_error(d.file("nope")), d.file("nope") + ": cannot open: No such file or directory");
}

// A FIFO has no size: it is read as a stream, and the cap ends it.
TEST(ReadFile, AStreamIsReadUpToTheCapAndNoFurther) {
  TempDir d;
  const std::string fifo = d.file("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // The writer outlives the reader when the cap stops reading early.
  struct sigaction ignore {}, old {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, &old);
  const std::size_t cap = 150000;
  for (const std::size_t size : {cap, cap + 1, 10 * cap}) {
    const std::string bytes = testutil::pattern(size, 7);
    std::thread writer([&] {
      const int fd = ::open(fifo.c_str(), O_WRONLY);
      std::size_t off = 0;
      while (fd >= 0 && off < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + off, bytes.size() - off);
        if (n <= 0) break;
        off += static_cast<std::size_t>(n);
      }
      if (fd >= 0) ::close(fd);
    });
    if (size <= cap) {
      EXPECT_EQ(as_string(util::read_file(fifo, cap)), bytes);
    } else {
      EXPECT_EQ(read_error(fifo, cap), fifo + ": more than the " + util::size_text(cap) + " an input file may hold")
          << size;
    }
    writer.join();
  }
  sigaction(SIGPIPE, &old, nullptr);
}

// An endless device (a zero device made in the test's own folder) ends at the cap.
TEST(ReadFile, AnEndlessDeviceEndsAtTheCap) {
  TempDir d;
  const auto zero = testutil::char_device(d, "zero", 1, 5);
  if (!zero) GTEST_SKIP() << "needs root for mknod (device nodes are made in the test's own folder)";
  EXPECT_EQ(read_error(*zero, 1 << 20), *zero + ": more than the 1 MiB an input file may hold");
  EXPECT_EQ(read_error(*zero), *zero + ": more than the 64 MiB an input file may hold");
}

// An input looked at in place holds what read_file reads, and refuses what
// it refuses with the same words: mapped when it is a regular file, read as
// a stream when it is not.
std::string input_error(const std::string& path, std::size_t cap = util::kDefaultInputCap) {
  try {
    const util::InputFile f(path, cap);
  } catch (const util::InputError& e) {
    return e.what();
  }
  return "";
}

TEST(InputFile, HoldsWhatReadFileReads) {
  TempDir d;
  for (const std::size_t size : {0, 1, 4095, 4096, 4097, 200000}) {
    const std::string bytes = testutil::pattern(size, static_cast<unsigned>(size) + 3);
    const std::string path = testutil::make_file(d.file("in"), bytes);
    const util::InputFile f(path, 1u << 20);
    EXPECT_EQ(std::string(f.bytes().begin(), f.bytes().end()), bytes) << size << " bytes";
  }
  // A FIFO has no size to map: it is read through.
  const std::string fifo = d.file("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string bytes = testutil::pattern(70000, 9);
  std::thread writer([&] {
    const int fd = ::open(fifo.c_str(), O_WRONLY);
    if (fd >= 0) {
      EXPECT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
      ::close(fd);
    }
  });
  {
    const util::InputFile f(fifo);
    EXPECT_EQ(std::string(f.bytes().begin(), f.bytes().end()), bytes);
  }
  writer.join();
}

TEST(InputFile, RefusesWhatReadFileRefuses) {
  TempDir d;
  const std::string big = testutil::make_file(d.file("big"), std::string(4097, 'x'));
  const std::string missing = d.file("nope");
  const std::string dir = d.path().string();
  for (const std::string& path : {big, missing, dir}) EXPECT_EQ(input_error(path, 4096), read_error(path, 4096)) << path;
  EXPECT_EQ(input_error(big, 4096), big + ": 4097 bytes, more than the 4 KiB an input file may hold");
  EXPECT_EQ(input_error(dir), dir + ": is a directory");
}

TEST(SizeText, NamesWholeUnits) {
  EXPECT_EQ(util::size_text(64 * util::kMiB), "64 MiB");
  EXPECT_EQ(util::size_text(12 * util::kKiB), "12 KiB");
  EXPECT_EQ(util::size_text(1536), "1536 bytes");  // not a whole KiB
  EXPECT_EQ(util::size_text(1), "1 byte");
  EXPECT_EQ(util::size_text(0), "0 bytes");
}

}  // namespace
}  // namespace sbst

namespace sbst {
namespace {

// A message shows a name with control bytes or broken UTF-8 as \xNN, and
// well-formed text as it is.
TEST(Printable, ControlBytesAndBrokenUtf8AreShownEscaped) {
  const std::pair<std::string, std::string> rows[] = {
      {"plain/path.elf", "plain/path.elf"},
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
      {"a\nb\tc\rd", "a\\x0Ab\\x09c\\x0Dd"},
      {"\x1B[2J\x7F", "\\x1B[2J\\x7F"},
      {"\xFF\xC3", "\\xFF\\xC3"},            // a lone lead byte at the end
      {"\xC2\x9B" "1m", "\\xC2\\x9B1m"},     // a C1 control (CSI) in UTF-8
      {"\xC0\xAF", "\\xC0\\xAF"},            // an overlong '/'
      {"back\\slash", "back\\slash"},
  };
  for (const auto& [in, want] : rows) EXPECT_EQ(util::printable(in), want) << in;
  // A text of many lines (a report) keeps its line ends and tabs, and no more.
  EXPECT_EQ(util::printable("a\nb\tc\rd\x1B[2J\xFF", util::Breaks::Keep), "a\nb\tc\\x0Dd\\x1B[2J\\xFF");
  EXPECT_STREQ(util::InputError("x\ny: bad").what(), "x\\x0Ay: bad");
  EXPECT_STREQ(util::OutputError("x\x1B: full").what(), "x\\x1B: full");
}

}  // namespace
}  // namespace sbst
