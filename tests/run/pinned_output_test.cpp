// What users see does not change: the ROM files of three seeds (and the
// big-endian, padded set with data files) hash to the sums recorded before,
// and the text and JSON reports of the default run, of ten faulty cores and
// of an ELF file are the recorded ones byte for byte, with the same exit
// codes. The recorded outputs are in tests/data/pinned (README there).
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/process.hpp"
#include "support/sha256.hpp"

namespace {

using namespace sbst;
using testutil::TempDir;

const std::filesystem::path kPinned = std::filesystem::path(__FILE__).parent_path().parent_path() / "data" / "pinned";

testutil::Result sbst_in(const TempDir& dir, const std::string& args) {
  return testutil::run("cd " + dir.path().string() + " && " + SBST_BINARY + " " + args);
}

// One command of the recorded ones and the files it writes: the sums file
// lists them under the command's output path.
struct Build {
  const char* args;
  const char* prefix;  // of the files' names in roms.sha256
};

void PrintTo(const Build& b, std::ostream* os) { *os << b.args; }

class PinnedRoms : public ::testing::TestWithParam<Build> {};

TEST_P(PinnedRoms, HashToTheRecordedSums) {
  const Build& b = GetParam();
  TempDir dir;
  const auto r = sbst_in(dir, b.args);
  ASSERT_EQ(r.status, 0) << b.args << ": " << r.err;
  std::istringstream sums(testutil::slurp((kPinned / "roms.sha256").string()));
  std::string sum, file;
  int files = 0;
  while (sums >> sum >> file) {
    if (!file.starts_with(b.prefix)) continue;
    ++files;
    ASSERT_TRUE(std::filesystem::exists(dir.path() / file)) << file << " was not written";
    EXPECT_EQ(testutil::sha256(testutil::slurp(dir.file(file))), sum) << file;
  }
  EXPECT_GT(files, 0) << "roms.sha256 lists no file under " << b.prefix;
}

INSTANTIATE_TEST_SUITE_P(Build, PinnedRoms,
                         ::testing::Values(Build{"build --seed 1 -o seed1/", "seed1/"},
                                           Build{"build --seed 2 -o seed2/", "seed2/"},
                                           Build{"build --seed 3 -o seed3/", "seed3/"},
                                           Build{"build --seed 1 -o be/ --endian big --rom-words 131072 --data-file",
                                                 "be/"},
                                           Build{"build --seed 1 -o elfonly.elf", "elfonly.elf"}));

struct Report {
  const char* args;
  const char* file;  // under tests/data/pinned
  int status;
};

void PrintTo(const Report& r, std::ostream* os) { *os << r.args; }

class PinnedReport : public ::testing::TestWithParam<Report> {};

TEST_P(PinnedReport, IsTheRecordedOneByteForByte) {
  const Report& p = GetParam();
  TempDir dir;
  if (std::string(p.args).find("seed1/") != std::string::npos) {
    ASSERT_EQ(sbst_in(dir, "build --seed 1 -o seed1/").status, 0);
  }
  const auto r = sbst_in(dir, p.args);
  EXPECT_EQ(r.status, p.status) << r.err;
  EXPECT_EQ(r.out, testutil::slurp((kPinned / p.file).string())) << "sbst " << p.args;
}

INSTANTIATE_TEST_SUITE_P(
    Run, PinnedReport,
    ::testing::Values(Report{"run --json", "run_default.json", 0}, Report{"run", "run_default.txt", 0},
                      Report{"run --json --fault slt-unsigned@iut:n8_slt", "run_fault1.json", 1},
                      Report{"run --fault slt-unsigned@iut:n8_slt", "run_fault1.txt", 1},
                      Report{"run --json --fault bne-never-taken", "run_fault2.json", 1},
                      Report{"run --json --fault jal-no-link", "run_fault3.json", 1},
                      Report{"run --json --fault addr-bit2-ignored", "run_fault4.json", 1},
                      Report{"run --json --fault no-delay-slot-taken", "run_fault5.json", 1},
                      Report{"run --json --fault imm-zero-extend@iut", "run_fault6.json", 1},
                      Report{"run --json --fault beq-unequal-taken", "run_fault7.json", 1},
                      Report{"run --json --fault sll-rotate", "run_fault8.json", 1},
                      Report{"run --json --fault jal-link-off=12", "run_fault9.json", 0},
                      Report{"run --json --fault store-lost", "run_fault10.json", 1},
                      Report{"run seed1/boot.elf --json", "run_elf_seed1.json", 0}));

}  // namespace
