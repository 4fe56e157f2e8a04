// The sbst binary's front door: build, help, version, and bad command lines.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "elf/elf.hpp"
#include "image/include/image.hpp"
#include "rom/rom.hpp"
#include "support/process.hpp"
#include "util/file.hpp"

namespace {

using namespace sbst;
using testutil::run;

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
  for (const auto& e : std::filesystem::directory_iterator(d.path())) files += e.is_regular_file();
  EXPECT_EQ(files, 1u);
}

TEST(CliBuild, SeedsWrittenInHexAndDecimalAgree) {
  testutil::TempDir d;
  ASSERT_EQ(run(kSbst + " build -q --seed 255 -o " + d.file("a.elf")).status, 0);
  ASSERT_EQ(run(kSbst + " build -q --seed=0xff -o " + d.file("b.elf")).status, 0);
  EXPECT_EQ(util::read_file(d.file("a.elf")), util::read_file(d.file("b.elf")));
}

struct BadLine {
  std::string args;
  int status;
  std::string message;
};

TEST(CliBuild, BadCommandLinesFailWithOneLine) {
  testutil::TempDir d;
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
    if (r.status != 64 || !r.args.empty()) {
      EXPECT_EQ(std::count(res.err.begin(), res.err.end(), '\n'), 1) << r.args << ": " << res.err;
    }
  }
  EXPECT_FALSE(std::filesystem::exists(d.file("no/such/dir")));
}

TEST(CliBuild, UnwritableOutputLeavesTheOldFileAlone) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only directories";
  testutil::TempDir d;
  const std::string out = d.file("ro");
  std::filesystem::create_directory(out);
  util::write_file_atomic(out + "/boot.elf", std::string("old"));
  std::filesystem::permissions(out, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  const auto r = run(kSbst + " build -o " + out + "/boot.elf");
  std::filesystem::permissions(out, std::filesystem::perms::owner_all);
  EXPECT_EQ(r.status, 73);
  EXPECT_EQ(testutil::slurp(out + "/boot.elf"), "old");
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
  EXPECT_EQ(r.out.rfind("sbst ", 0), 0u);
}

}  // namespace
