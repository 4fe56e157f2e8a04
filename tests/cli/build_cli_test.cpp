// The sbst binary's front door: build, help, version, and bad command lines.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "image/include/image.hpp"
#include "run/machine.hpp"
#include "run/program.hpp"
#include "elf/elf.hpp"
#include "image/include/image.hpp"
#include "rom/rom.hpp"
#include "support/process.hpp"
#include "util/file.hpp"

namespace {

using namespace sbst;
using testutil::run;

// Runs the sbst binary through the shell and judges it by its exit status, what it prints and the
// files it leaves. Where an expected value depends on the image, it comes from the library linked
// into the test (image::build_image, rom::elf_bytes, run::run_program), so binary and library are
// held to each other. Tests that write files do so in a TempDir of their own and share no state
// beyond this path. The two summary tests read the build's printed summary through summary_line.
const std::string kSbst = SBST_BINARY;

TEST(CliBuild, WritesTheSameBytesAsTheLibrary) {
  testutil::TempDir d;
  const auto r = run(kSbst + " build --seed 7 -o " + d.file("x.elf"));
  ASSERT_EQ(r.status, 0) << r.err;
  const auto bytes = util::read_file(d.file("x.elf"));
  EXPECT_EQ(bytes, rom::elf_bytes(image::build_image(7)));
  EXPECT_NE(r.out.find("seed 7"), std::string::npos);
  EXPECT_NE(r.out.find("n14_jal"), std::string::npos) << "summary lists the units";
  // No temporary file is left beside the output.
  std::size_t files = 0;
  // is_regular_file() adds 0 or 1, and the iterator does not descend into subfolders.
  for (const auto& e : std::filesystem::directory_iterator(d.path())) files += e.is_regular_file();
  EXPECT_EQ(files, 1u);
}

// The two runs also cover both ways to attach a value: after a space and after an equals sign.
TEST(CliBuild, SeedsWrittenInHexAndDecimalAgree) {
  testutil::TempDir d;
  ASSERT_EQ(run(kSbst + " build -q --seed 255 -o " + d.file("a.elf")).status, 0);
  ASSERT_EQ(run(kSbst + " build -q --seed=0xff -o " + d.file("b.elf")).status, 0);
  EXPECT_EQ(util::read_file(d.file("a.elf")), util::read_file(d.file("b.elf")));
}

// One failing command line: the arguments after the binary's name, the exact exit status, and a
// fragment that stderr must contain.
struct BadLine {
  std::string args;
  int status;
  std::string message;
};

TEST(CliBuild, BadCommandLinesFailWithOneLine) {
  testutil::TempDir d;
  // Status 64 goes with a command line that is wrong in itself, 73 with a valid one whose output
  // cannot be created.
  const BadLine rows[] = {
      {"build --seed", 64, "needs a value"},
      {"build --seed abc", 64, "not a number"},
      {"build --seed 99999999999999999999999", 64, "too large"},
      {"build --colour", 64, "unknown option"},
      {"build extra", 64, "unexpected argument"},
      {"frobnicate", 64, "unknown command"},
      {"", 64, "usage"},
      {"build -o " + d.file("no/such/dir/boot.elf"), 73, "cannot write"},
  };
  for (const auto& r : rows) {
    const auto res = run(kSbst + " " + r.args);
    EXPECT_EQ(res.status, r.status) << r.args;
    EXPECT_NE(res.err.find(r.message), std::string::npos) << r.args << ": " << res.err;
    // The row with no arguments gets the usage text, so it alone is exempt from the one-newline
    // rule.
    if (r.status != 64 || !r.args.empty()) {
      EXPECT_EQ(std::count(res.err.begin(), res.err.end(), '\n'), 1) << r.args << ": " << res.err;
    }
  }
  // A failed build must not create the missing parent folders either.
  EXPECT_FALSE(std::filesystem::exists(d.file("no/such/dir")));
}

// Root writes into any folder: as root, sbst runs as the unprivileged user
// nobody here (through setpriv), for whom the folder is read-only.
TEST(CliBuild, UnwritableOutputLeavesTheOldFileAlone) {
  // Stays empty for an ordinary user, so the command below then runs sbst directly.
  std::string as = "";
  if (::geteuid() == 0) {
    if (run("command -v setpriv").status != 0)
      GTEST_SKIP() << "the read-only folder test, as root (who writes into any folder), runs sbst as nobody and "
                      "needs setpriv "
                      "(Debian package util-linux)";
    as = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
  }
  testutil::TempDir d;
  const std::string out = d.file("ro");
  std::filesystem::create_directory(out);
  util::write_file_atomic(out + "/boot.elf", std::string("old"));
  // The user sbst runs as must be able to pass through the parent folder to reach the read-only
  // one.
  std::filesystem::permissions(d.path(), std::filesystem::perms::owner_all | std::filesystem::perms::others_read |
                                             std::filesystem::perms::others_exec);
  // No write bit for anyone: no new file can be created in the folder and no entry replaced.
  const auto read_only = std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec |
                         std::filesystem::perms::others_read | std::filesystem::perms::others_exec;
  std::filesystem::permissions(out, read_only);
  const auto r = run(as + kSbst + " build -o " + out + "/boot.elf");
  // Write permission comes back before the checks, since deleting boot.elf needs it on the folder.
  std::filesystem::permissions(out, std::filesystem::perms::owner_all);
  EXPECT_EQ(r.status, 73) << r.err;
  EXPECT_EQ(r.err, "sbst build: " + out + "/boot.elf: cannot write: Permission denied\n");
  EXPECT_EQ(testutil::slurp(out + "/boot.elf"), "old");
}

// A stray ROM option once wrote the nine ROM files into the current directory.
TEST(CliBuild, RomOptionsWithoutADirectoryWriteNothing) {
  // Each row pairs the arguments with the one option the message must name. The last row gives
  // --data-file first yet expects --endian, so the message does not simply name the first option
  // given.
  const char* rows[][2] = {
      {"--endian big", "--endian"}, {"--format hex", "--format"},
      {"--rom-words 131072", "--rom-words"}, {"--data-file", "--data-file"},
      {"--seed 2 --data-file --endian big", "--endian"},
  };
  for (const auto& [args, option] : rows) {
    testutil::TempDir d;
    // Stray files would land in the current directory, so sbst is started inside the empty one.
    // kSbst must be an absolute path for this, as a relative one would not resolve after the cd.
    const auto r = run("cd " + d.path().string() + " && " + kSbst + " build " + args);
    EXPECT_EQ(r.status, 64) << args;
    EXPECT_EQ(r.err, "sbst build: " + std::string(option) +
                         " shapes the ROM files, which go into a directory: give -o DIR/\n")
        << args;
    EXPECT_TRUE(std::filesystem::is_empty(d.path())) << args << ": files were written";
  }
}

// The line of the summary that starts with `key`, or "".
std::string summary_line(const std::string& out, const std::string& key) {
  // The key must follow a newline and exactly two spaces, so the first line of the output never
  // matches. Adding 3 skips those characters. If no newline ends the line, the count passed to
  // substr is huge and is clamped to the end of the text.
  std::size_t p = out.find("\n  " + key);
  if (p == std::string::npos) return "";
  p += 3;
  return out.substr(p, out.find('\n', p) - p);
}

TEST(CliBuild, SummaryGivesTheRomDepthAndTheWidthOfItsAddress) {
  struct Row {
    std::string args;  // besides -o DIR/
    std::string rom;   // the "rom:" line
  };
  // The runs below give no --seed, so this depth holds only while the default build has as many
  // text words as seed 1.
  const std::string words = std::to_string(image::build_image(1).text.size());
  // The width is the number of bits that index every word: 131072 is 2^17 and needs 17, one word
  // more needs 18. The low two address bits select a byte within a word, so width 17 reads
  // addr[18:2].
  const Row rows[] = {
      {"", "rom: " + words + " words, address width 17: addr[18:2] (widthad_a=17)"},
      {"--rom-words 131072", "rom: 131072 words (the text's " + words +
                                 ", zero-padded), address width 17: addr[18:2] (widthad_a=17)"},
      {"--rom-words 131073", "rom: 131073 words (the text's " + words +
                                 ", zero-padded), address width 18: addr[19:2] (widthad_a=18)"},
      {"--rom-words 1048576", "rom: 1048576 words (the text's " + words +
                                  ", zero-padded), address width 20: addr[21:2] (widthad_a=20)"},
  };
  for (const auto& row : rows) {
    testutil::TempDir d;
    const auto r = run(kSbst + " build --format hex " + row.args + " -o " + d.path().string() + "/");
    ASSERT_EQ(r.status, 0) << row.args << ": " << r.err;
    EXPECT_EQ(summary_line(r.out, "rom:"), row.rom) << row.args;
  }
  // The ELF alone: the same depth and width, which a memory generator needs too.
  testutil::TempDir d;
  const auto r = run(kSbst + " build -o " + d.file("boot.elf"));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(summary_line(r.out, "rom:"), rows[0].rom);
}

// The RAM the summary names is what the image needs: the reference core runs
// it to the end with exactly that much RAM from physical 0, and takes a bus
// error with one word less.
TEST(CliBuild, SummaryGivesTheRamTheImageNeeds) {
  testutil::TempDir d;
  const auto r = run(kSbst + " build -o " + d.file("boot.elf"));
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string ram = summary_line(r.out, "ram:");
  ASSERT_TRUE(ram.starts_with("ram: ")) << r.out;
  // The prefix is asserted first because stoul throws when no digits follow. It stops at the space
  // before "bytes".
  const unsigned long need = std::stoul(ram.substr(5));
  EXPECT_NE(ram.find(" bytes (0x"), std::string::npos) << ram;
  // The steps of 4 below are whole words only if the figure is a multiple of 4.
  EXPECT_EQ(need % 4, 0u) << ram;
  auto status = [&](unsigned long bytes) {
    return run(kSbst + " run " + d.file("boot.elf") + " --ram-size " + std::to_string(bytes)).status;
  };
  EXPECT_EQ(status(need), 0) << ram;
  // Below the figure sbst run refuses before running, naming it ...
  const auto small = run(kSbst + " run " + d.file("boot.elf") + " --ram-size " + std::to_string(need - 4));
  EXPECT_EQ(small.status, 64) << small.err;
  EXPECT_NE(small.err.find("smaller than the " + std::to_string(need) + " bytes"), std::string::npos) << small.err;
  // ... and the figure is exact: 4 bytes less and the core takes a bus error.
  run::RunOptions o;
  // Calling the library directly gets past the command line's refusal, so the image really runs
  // with too little RAM.
  o.ram_size = static_cast<std::uint32_t>(need - 4);
  const run::RunResult res = run::run_program(run::Program::from_image(image::build_image(1)), o);
  EXPECT_EQ(res.end, run::End::Exception);
}

TEST(Cli, HelpAndVersion) {
  auto r = run(kSbst + " --help");
  EXPECT_EQ(r.status, 0);
  for (const char* c : {"build", "run", "disasm"}) EXPECT_NE(r.out.find(c), std::string::npos);
  r = run(kSbst + " build --help");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("--seed"), std::string::npos);
  r = run(kSbst + " --version");
  EXPECT_EQ(r.status, 0);
  // rfind with position 0 can match only at the start, which makes this a prefix test.
  EXPECT_EQ(r.out.rfind("sbst ", 0), 0u);
}

}  // namespace
