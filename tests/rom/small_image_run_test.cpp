// A small image (--tests) as ROM files: run without its cases.tsv, a failure
// says to pass the table; run with it, the failure names the case with its
// operands, as for the ELF that carries the records.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/process.hpp"

namespace small_image_run {

using sbst::testutil::run;
using sbst::testutil::TempDir;

const std::string kSbst = SBST_BINARY;

// The line under test 8's progress line.
std::string why_test_8_failed(const std::string& out) {
  const std::size_t at = out.find("test  8 slt");
  if (at == std::string::npos) return "(no line for test 8)";
  const std::size_t begin = out.find('\n', at) + 1;
  return out.substr(begin, out.find('\n', begin) - begin);
}

TEST(SmallImageRom, AFailureSaysWhichTableNamesTheCaseAndTheTableGivesTheOperands) {
  TempDir d;
  const std::string dir = d.file("small");
  ASSERT_EQ(run(kSbst + " build --tests 8 -q -o " + dir + "/ --format elf,bin,hex,cases").status, 0);
  const std::string fault = " --fault slt-unsigned";
  const auto elf = run(kSbst + " run " + dir + "/boot.elf" + fault);
  ASSERT_EQ(elf.status, 1) << elf.err;
  const std::string named = why_test_8_failed(elf.out);
  ASSERT_NE(named.find("failed at case 1: slt $v0, $t0, $t1 at "), std::string::npos) << named;
  ASSERT_NE(named.find(" with $t0 = 0x"), std::string::npos) << named;

  // A copy of the ROM files away from their table has no records; beside
  // it, the table is found; named, it is taken from anywhere.
  const std::string apart = d.file("apart");
  std::filesystem::create_directory(apart);
  for (const char* rom : {"boot.bin", "boot.hex"}) {
    const std::string file = apart + "/" + rom;
    std::filesystem::copy_file(dir + "/" + rom, file);
    const auto bare = run(kSbst + " run " + file + fault);
    EXPECT_EQ(bare.status, 1) << rom << ": " << bare.err;
    EXPECT_EQ(why_test_8_failed(bare.out),
              "         test 8 (slt) failed; " + file +
                  " has no case records to name the case (it is not the image of seed 1): pass --cases " + apart +
                  "/cases.tsv, the table sbst build wrote with it")
        << rom;
    const auto beside = run(kSbst + " run " + dir + "/" + rom + fault);
    EXPECT_EQ(beside.status, 1) << rom << ": " << beside.err;
    EXPECT_EQ(why_test_8_failed(beside.out), named) << rom << ": the table beside it, found";
    const auto with = run(kSbst + " run " + file + " --cases " + dir + "/cases.tsv" + fault);
    EXPECT_EQ(with.status, 1) << rom << ": " << with.err;
    EXPECT_EQ(why_test_8_failed(with.out), named) << rom << ": the same words as for the ELF";
  }
}

}  // namespace small_image_run
