// sbst run takes the ROM files sbst build writes as well as the ELF: each
// format runs the image and passes, with the case records of the image for
// the seed; --cases gives them from cases.tsv and is refused, exit 65 with
// one line naming both files, when the table does not describe the words.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "json_paths.hpp"
#include "support/process.hpp"

namespace {

using sbst::testutil::Result;
using sbst::testutil::TempDir;

int lines(const std::string& s) {
  int n = 0;
  for (char c : s) n += c == '\n';
  return n;
}

// The ROM files of seeds 1 and 2 (seed 1 also padded to 131072 words), built once.
class RomRun : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    for (const char* args : {"build -q --seed 1 -o s1/", "build -q --seed 2 -o s2/",
                             "build -q --seed 1 -o pad/ --rom-words 131072 --format bin,hex,coe,mif",
                             "build -q --seed 1 -o small/ --tests 4"}) {
      const Result r = in_dir(args);
      ASSERT_EQ(r.status, 0) << args << ": " << r.err;
    }
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  static Result in_dir(const std::string& args) {
    return sbst::testutil::run("cd " + dir_->path().string() + " && " + SBST_BINARY + " " + args);
  }
  static std::string file(const std::string& name) { return dir_->file(name); }
  static void write(const std::string& name, const std::string& bytes) {
    std::ofstream(file(name), std::ios::binary) << bytes;
  }
  static TempDir* dir_;
};
TempDir* RomRun::dir_ = nullptr;

TEST_F(RomRun, EveryRomFormatRunsThePassingImageWithItsCaseRecords) {
  for (const char* f : {"s1/boot.bin", "s1/boot.hex", "s1/boot.coe", "s1/boot.mif", "pad/boot.bin", "pad/boot.hex",
                        "pad/boot.coe", "pad/boot.mif"}) {
    const Result r = in_dir(std::string("run ") + f + " --json");
    EXPECT_EQ(r.status, 0) << f << ": " << r.err;
    runux::JsonPaths doc(r.out);
    EXPECT_EQ(doc.values("verdict"), std::vector<std::string>{"passed"}) << f;
    EXPECT_EQ(doc.values("image.case_records"), std::vector<std::string>{"true"}) << f;
    EXPECT_EQ(doc.values("image.source"), std::vector<std::string>{f});
    EXPECT_EQ(doc.values("passes"), std::vector<std::string>{"20"}) << f;
  }
}

TEST_F(RomRun, AFaultInARomFileIsExplainedFromTheRecordsOfTheSeed) {
  // The same run from the ELF and from the hex file: the same report but its source.
  const Result elf = in_dir("run s2/boot.elf --seed 2 --fault slt-unsigned@iut:n8_slt");
  const Result hex = in_dir("run s2/boot.hex --seed 2 --fault slt-unsigned@iut:n8_slt");
  const Result table = in_dir("run s2/boot.hex --cases s2/cases.tsv --fault slt-unsigned@iut:n8_slt");
  EXPECT_EQ(hex.status, 1) << hex.err;
  EXPECT_EQ(table.status, 1) << table.err;
  auto body = [](const std::string& s) { return s.substr(s.find('\n')); };
  EXPECT_NE(hex.out.find("test 8 (slt) failed at case "), std::string::npos) << hex.out;
  EXPECT_EQ(body(hex.out), body(elf.out));
  EXPECT_EQ(body(table.out), body(elf.out));
}

// The words of seed 2 run with the seed's default of 1: the cases.tsv beside
// them gives their records; away from it, or beside the table of another
// build, they run without.
TEST_F(RomRun, ARomFileOfAnotherSeedRunsWithTheTableBesideItOrWithoutCaseRecords) {
  std::filesystem::create_directories(file("bare"));
  std::filesystem::create_directories(file("mixed"));
  std::filesystem::copy_file(file("s2/boot.bin"), file("bare/boot.bin"), std::filesystem::copy_options::skip_existing);
  std::filesystem::copy_file(file("s2/boot.bin"), file("mixed/boot.bin"), std::filesystem::copy_options::skip_existing);
  std::filesystem::copy_file(file("s1/cases.tsv"), file("mixed/cases.tsv"), std::filesystem::copy_options::skip_existing);
  const struct {
    const char* file;
    const char* records;
  } rows[] = {{"s2/boot.bin", "true"}, {"bare/boot.bin", "false"}, {"mixed/boot.bin", "false"}};
  for (const auto& row : rows) {
    const Result r = in_dir(std::string("run ") + row.file + " --json");
    EXPECT_EQ(r.status, 0) << row.file << ": " << r.err;
    EXPECT_EQ(runux::JsonPaths(r.out).values("image.case_records"), std::vector<std::string>{row.records}) << row.file;
  }
  // and a fault that needs the records is refused as a usage error, naming the file
  const Result f = in_dir("run bare/boot.bin --fault slt-unsigned@iut");
  EXPECT_EQ(f.status, 64);
  EXPECT_NE(f.err.find("bare/boot.bin has none"), std::string::npos) << f.err;
}

// A table of an image the words are not: exit 65, one line that names the
// table and the ROM file, and nothing on stdout.
TEST_F(RomRun, CasesThatDoNotDescribeTheWordsAreRefused) {
  const std::string tsv = sbst::testutil::slurp(file("s1/cases.tsv"));
  write("cut.tsv", tsv.substr(0, tsv.size() / 2));  // a last line without its newline
  std::string hex = sbst::testutil::slurp(file("s1/boot.hex"));
  write("short.hex", hex.substr(0, hex.size() / 2 - (hex.size() / 2) % 9));  // whole lines, half the words
  std::string padded = sbst::testutil::slurp(file("pad/boot.hex"));
  padded.replace(padded.size() - 9, 8, "00000001");  // the last padding word not zero
  write("dirty.hex", padded);
  struct Bad {
    std::string args;
    std::vector<std::string> says;
  };
  const std::vector<Bad> bad = {
      {"run s1/boot.hex --cases s2/cases.tsv",
       {"s2/cases.tsv describes the image of seed 2", "s1/boot.hex is the image of seed 1"}},
      {"run s1/boot.mif --cases s2/cases.tsv", {"s2/cases.tsv", "seed 2", "s1/boot.mif", "seed 1"}},
      {"run s1/boot.elf --cases s2/cases.tsv", {"s2/cases.tsv", "seed 2", "s1/boot.elf", "seed 1"}},
      {"run s1/boot.hex --cases cut.tsv", {"cut.tsv", "cut short"}},
      {"run short.hex --cases s1/cases.tsv", {"s1/cases.tsv", "short.hex holds", "another depth"}},
      {"run dirty.hex --cases s1/cases.tsv", {"dirty.hex holds more", "word 131071 is not zero padding"}},
      {"run s1/cases.tsv", {"s1/cases.tsv", "holds no ROM words"}},
      {"run s1/boot.hex --cases missing.tsv", {"missing.tsv"}},
  };
  for (const Bad& b : bad) {
    const Result r = in_dir(b.args);
    EXPECT_EQ(r.status, 65) << b.args << ": " << r.err;
    EXPECT_EQ(lines(r.err), 1) << b.args << ": " << r.err;
    for (const auto& s : b.says) EXPECT_NE(r.err.find(s), std::string::npos) << b.args << ": " << r.err;
    EXPECT_TRUE(r.out.empty()) << b.args;
  }
  const Result usage = in_dir("run --cases s1/cases.tsv");
  EXPECT_EQ(usage.status, 64) << usage.err;
}

// An image of --tests is not the one sbst builds for the seed: only its
// cases.tsv tells what its words are, and it explains a failure as well.
TEST_F(RomRun, CasesGiveTheRecordsOfAnImageTheSeedDoesNotRebuild) {
  std::filesystem::create_directories(file("small-bare"));
  std::filesystem::copy_file(file("small/boot.bin"), file("small-bare/boot.bin"),
                             std::filesystem::copy_options::skip_existing);
  const Result none = in_dir("run small-bare/boot.bin --json");
  EXPECT_EQ(runux::JsonPaths(none.out).values("image.case_records"), std::vector<std::string>{"false"});
  const Result r = in_dir("run small-bare/boot.bin --cases small/cases.tsv --json --fault beq-unequal-taken@iut:4");
  EXPECT_EQ(r.status, 1) << r.err;
  runux::JsonPaths doc(r.out);
  EXPECT_EQ(doc.values("image.case_records"), std::vector<std::string>{"true"});
  const auto cases = doc.values("progress[].explanation.case");
  ASSERT_EQ(cases, std::vector<std::string>{"1"}) << r.out;
  const auto happened = doc.values("progress[].explanation.what_happened");
  ASSERT_EQ(happened.size(), 1u);
  EXPECT_NE(happened[0].find("was taken on unequal operands"), std::string::npos) << happened[0];
  // the same words as the ELF, which carries its own records, says
  const Result elf = in_dir("run small/boot.elf --json --fault beq-unequal-taken@iut:4");
  EXPECT_EQ(runux::JsonPaths(elf.out).values("progress[].explanation.iut_pc"),
            doc.values("progress[].explanation.iut_pc"));
}

// Every command that takes an IMAGE loads it one way: the hex file of a small
// image, whose cases.tsv lies beside it, gives the reports the ELF gives
// (the small image rebuilt from the seed and the tests its table holds).
TEST_F(RomRun, EveryCommandReportsOnARomFileWithItsTableAsOnTheElf) {
  const Result log = in_dir("trace --writes-only small/boot.elf --fault beq-unequal-taken@iut:4 -o small/fault.log");
  ASSERT_EQ(log.status, 0) << log.err;
  for (const char* args : {"explain 0xBFC00500 F", "explain 0xBFC00C68 F", "diff small/fault.log F",
                           "faults F --filter operand:beq:rs:*", "trace F --fault beq-unequal-taken@iut:4"}) {
    auto with = [&](const std::string& image) {
      std::string a = args;
      a.replace(a.find(" F") + 1, 1, image);
      Result r = in_dir(a);
      for (std::size_t at; (at = r.out.find(image)) != std::string::npos;) r.out.replace(at, image.size(), "IMAGE");
      for (std::size_t at; (at = r.err.find(image)) != std::string::npos;) r.err.replace(at, image.size(), "IMAGE");
      return r;
    };
    const Result elf = with("small/boot.elf"), hex = with("small/boot.hex");
    EXPECT_EQ(hex.status, elf.status) << args << ": " << hex.err;
    EXPECT_EQ(hex.out, elf.out) << args;
    EXPECT_EQ(hex.err, elf.err) << args;
    EXPECT_FALSE(elf.out.empty()) << args;
  }
}

}  // namespace
