// Every command that takes an IMAGE takes what run takes: the small image's
// ROM files, with the cases.tsv sbst build wrote beside them, give diff,
// trace, explain and faults the reports its ELF gives, but for the file's
// name; a ROM file without its table still runs, and says what it lacks.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/commits.hpp"
#include "util/file.hpp"

namespace sbst {
namespace image_kinds_test {

// The report with the image's path written as IMAGE.
std::string named(std::string text, const std::string& path) {
  for (std::size_t at = text.find(path); at != std::string::npos; at = text.find(path, at + 5))
    text.replace(at, path.size(), "IMAGE");
  return text;
}

struct Folder {
  testutil::TempDir dir;
  std::string out, log;
  Folder() {
    out = dir.file("t8");
    log = dir.file("t8.log");
    const auto b = testutil::run(testutil::sbst() + " build -q --tests 8 -o " + out + "/");
    if (b.status != 0) throw std::runtime_error("sbst build: " + b.err);
    // The log of a core whose slt compares unsigned, as the reference core with that fault writes it.
    const auto t = testutil::run(testutil::sbst() + " trace --writes-only --fault slt-unsigned -o " + log + " " + out + "/boot.elf");
    if (t.status != 0) throw std::runtime_error("sbst trace: " + t.err);
  }
};

const Folder& folder() {
  static const Folder f;
  return f;
}

class RomImage : public ::testing::TestWithParam<const char*> {};

TEST_P(RomImage, GivesTheReportsTheElfGives) {
  const Folder& f = folder();
  const std::string elf = f.out + "/boot.elf", rom = f.out + "/boot." + GetParam();
  ASSERT_TRUE(std::filesystem::exists(rom)) << rom;
  const std::string commands[] = {
      "diff " + f.log + " IMAGE",
      "diff --json " + f.log + " IMAGE",
      "trace --to 600 IMAGE",
      "trace --writes-only IMAGE",
      "explain 0xBFC00CA4 IMAGE",
      "explain 08000007 IMAGE",
      "faults --json --filter 'result-bit:slt*' IMAGE",
  };
  for (const std::string& c : commands) {
    const auto with = [&](const std::string& image) {
      std::string cmd = c;
      cmd.replace(cmd.find("IMAGE"), 5, image);
      return testutil::run(testutil::sbst() + " " + cmd);
    };
    const auto a = with(elf), b = with(rom);
    EXPECT_EQ(a.status, b.status) << c << "\n" << b.err;
    EXPECT_TRUE(b.err.empty()) << c << "\n" << b.err;
    EXPECT_FALSE(a.out.empty()) << c;
    EXPECT_EQ(named(a.out, elf), named(b.out, rom)) << c;
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, RomImage, ::testing::Values("hex", "bin", "mif", "coe"),
                         [](const auto& i) { return std::string(i.param); });

TEST(RomImage, WithoutItsTableItRunsAndSaysWhatItLacks) {
  const Folder& f = folder();
  testutil::TempDir lone;
  const std::string hex = lone.file("boot.hex");
  std::filesystem::copy_file(f.out + "/boot.hex", hex);
  const auto r = testutil::run(testutil::sbst() + " diff " + f.log + " " + hex);
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.out.find("divergence at RTL commit 120 "), std::string::npos) << r.out.substr(0, 600);
  EXPECT_NE(r.out.find("(no case records)"), std::string::npos) << r.out.substr(0, 600);
  EXPECT_NE(r.out.find("the cases.tsv sbst build wrote beside it"), std::string::npos) << r.out.substr(0, 1200);
  EXPECT_EQ(r.out.find("not under test here"), std::string::npos) << r.out.substr(0, 1200);
}

}  // namespace image_kinds_test
}  // namespace sbst
