// What users see does not change: the files of the ROM builds hash to the
// recorded sums, and the text and JSON reports of the default run, of ten
// faulty cores and of an ELF file are the recorded ones byte for byte, with
// the recorded exit codes. The commands are the rows of
// tests/data/pinned/roms.tsv and reports.tsv; scripts/record-pinned.sh
// records their outputs (README there).
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "elf/elf.hpp"
#include "image/include/image.hpp"
#include "rom/parse.hpp"
#include "rom/rom.hpp"
#include "support/process.hpp"

namespace pinned_output_test {
namespace {

using namespace sbst;
using testutil::TempDir;

const std::filesystem::path kPinned = std::filesystem::path(__FILE__).parent_path().parent_path() / "data" / "pinned";

testutil::Result sbst_in(const TempDir& dir, const std::string& args) {
  return testutil::run("cd " + dir.path().string() + " && " + SBST_BINARY + " " + args);
}

// The rows of a table of tests/data/pinned, split at its tabs; comments and
// blank lines aside.
std::vector<std::vector<std::string>> table(const char* name) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream in(testutil::slurp((kPinned / name).string()));
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line.front() == '#') continue;
    std::vector<std::string> cells;
    for (std::size_t at = 0;;) {
      const std::size_t tab = line.find('\t', at);
      cells.push_back(line.substr(at, tab == std::string::npos ? std::string::npos : tab - at));
      if (tab == std::string::npos) break;
      at = tab + 1;
    }
    rows.push_back(std::move(cells));
  }
  return rows;
}

// A build of roms.tsv: the prefix of its files' names in roms.sha256, and its arguments.
struct Build {
  std::string prefix, args;
};

void PrintTo(const Build& b, std::ostream* os) { *os << b.args; }

std::vector<Build> builds() {
  std::vector<Build> v;
  for (const auto& row : table("roms.tsv")) v.push_back({row.at(0), row.at(1)});
  return v;
}

// Every file under dir, by its path relative to dir.
std::set<std::string> files_under(const std::filesystem::path& dir, const std::string& prefix) {
  std::set<std::string> out;
  const std::filesystem::path top = dir / prefix;
  if (std::filesystem::is_regular_file(top)) out.insert(prefix);
  if (std::filesystem::is_directory(top))
    for (const auto& e : std::filesystem::recursive_directory_iterator(top))
      if (e.is_regular_file()) out.insert(std::filesystem::relative(e.path(), dir).string());
  return out;
}

class PinnedRoms : public ::testing::TestWithParam<Build> {};

TEST_P(PinnedRoms, WriteTheRecordedFilesWithTheRecordedSums) {
  const Build& b = GetParam();
  TempDir dir;
  const auto r = sbst_in(dir, b.args);
  ASSERT_EQ(r.status, 0) << b.args << ": " << r.err;
  std::istringstream sums(testutil::slurp((kPinned / "roms.sha256").string()));
  std::set<std::string> listed;
  std::string sum, file;
  while (sums >> sum >> file) {
    if (!file.starts_with(b.prefix)) continue;
    listed.insert(file);
    ASSERT_TRUE(std::filesystem::exists(dir.path() / file)) << file << " was not written";
    const std::string bytes = testutil::slurp(dir.file(file));
    EXPECT_EQ(rom::parse::sha256_hex({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}), sum) << file;
  }
  EXPECT_FALSE(listed.empty()) << "roms.sha256 lists no file under " << b.prefix;
  EXPECT_EQ(files_under(dir.path(), b.prefix), listed) << "the files written are not the ones recorded";
}

INSTANTIATE_TEST_SUITE_P(Build, PinnedRoms, ::testing::ValuesIn(builds()));

// The ELF files now carry the case records in a section of their own. Without
// that section the writer gives the bytes recorded before: the loaded
// segments, the symbols and the layout are the old ones.
TEST(PinnedElf, WithoutTheRecordsSectionIsTheRecordedFile) {
  const std::pair<std::uint64_t, const char*> recorded[] = {
      {1, "4173ef717ca0000a46847fbb4a1b5031fbcb72a99893b6c7faac8293b2fcab99"},
      {2, "c46b53d6260990eb90bc8981431e78de0b0be7dadf82646e5ac5bfeb7e91f686"},
      {3, "0d4289198d1b2c54be8b898d578c0f0107e421f255d56c0388b3874b4887338b"},
  };
  for (const auto& [seed, sum] : recorded) {
    elf::Executable exe = rom::elf_executable(image::build_image(seed));
    ASSERT_FALSE(exe.info.empty()) << "seed " << seed << ": the ELF has no records section";
    exe.info.clear();
    const std::vector<std::uint8_t> bytes = elf::write(exe);
    EXPECT_EQ(rom::parse::sha256_hex(bytes), sum)
        << "seed " << seed;
  }
}

// A report of reports.tsv: the file that holds it, the exit status, the arguments.
struct Report {
  std::string file;
  int status = 0;
  std::string args;
};

void PrintTo(const Report& r, std::ostream* os) { *os << r.args; }

std::vector<Report> reports() {
  std::vector<Report> v;
  for (const auto& row : table("reports.tsv")) v.push_back({row.at(0), std::stoi(row.at(1)), row.at(2)});
  return v;
}

class PinnedReport : public ::testing::TestWithParam<Report> {};

TEST_P(PinnedReport, IsTheRecordedOneWithTheRecordedExitStatus) {
  const Report& p = GetParam();
  TempDir dir;
  if (p.args.find("seed1/") != std::string::npos) {
    ASSERT_EQ(sbst_in(dir, "build --seed 1 -o seed1/").status, 0);
  }
  const auto r = sbst_in(dir, p.args);
  EXPECT_EQ(r.status, p.status) << r.err;
  EXPECT_EQ(r.out, testutil::slurp((kPinned / p.file).string())) << "sbst " << p.args;
}

INSTANTIATE_TEST_SUITE_P(Run, PinnedReport, ::testing::ValuesIn(reports()));

}  // namespace
}  // namespace pinned_output_test
