// What users see does not change: the files of the ROM builds hash to the
// recorded sums (a file of words that does not names the first word that
// differs), the ELF writer without the records section gives the recorded
// bytes, and the text and JSON reports of the default run, of ten faulty
// cores and of an ELF file are the recorded ones byte for byte, with the
// recorded exit codes. The commands are the rows of tests/data/pinned/roms.tsv
// and reports.tsv; scripts/record-pinned.sh records their outputs (README
// there), and the pins this test computes itself by running it with
// SBST_RECORD_PINNED naming the folder to record into.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "elf/elf.hpp"
#include "image/include/image.hpp"
#include "isa/isa.hpp"
#include "rom/formats.hpp"
#include "rom/parse.hpp"
#include "rom/readers.hpp"
#include "rom/rom.hpp"
#include "support/process.hpp"
#include "util/file.hpp"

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

// Recording, not checking: the folder SBST_RECORD_PINNED names, if set.
const char* record_dir() { return std::getenv("SBST_RECORD_PINNED"); }

void record(const std::string& name, const std::string& line) {
  std::ofstream(std::filesystem::path(record_dir()) / name, std::ios::app) << line << "\n";
}

std::string sha256(std::string_view bytes) {
  return rom::parse::sha256_hex({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
}

// The words of a file that holds them (the ELF's text, a ROM file), read as
// sbst reads it; none for any other file.
std::optional<std::vector<std::uint32_t>> words_of(const std::string& file, const std::string& bytes,
                                                   const std::string& args) {
  const std::size_t dot = file.rfind('.');
  const rom::Format* f = dot == std::string::npos ? nullptr : rom::format_for_extension(file.substr(dot + 1));
  if (!f || !f->read) return std::nullopt;
  rom::ReadOptions o;
  if (args.find("--endian big") != std::string::npos) o.endian = rom::Endian::Big;
  return f->read({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, o).words;
}

// A file's words in blocks, each by the first 16 digits of its sum: what
// roms.words records, to find where a file of words first differs.
constexpr std::size_t kBlock = 256;
std::vector<std::string> blocks(const std::vector<std::uint32_t>& w) {
  std::vector<std::string> v;
  for (std::size_t at = 0; at < w.size(); at += kBlock) {
    std::string bytes;
    for (std::size_t i = at; i < std::min(w.size(), at + kBlock); ++i)
      for (int b = 0; b < 4; ++b) bytes += static_cast<char>(w[i] >> (8 * b));
    v.push_back(sha256(bytes).substr(0, 16));
  }
  return v;
}

// roms.words: "FILE WORDS BLOCK..." a line.
std::map<std::string, std::pair<std::size_t, std::vector<std::string>>> recorded_blocks() {
  std::map<std::string, std::pair<std::size_t, std::vector<std::string>>> m;
  std::istringstream in(testutil::slurp((kPinned / "roms.words").string()));
  for (std::string line; std::getline(in, line);) {
    std::istringstream l(line);
    std::string file;
    std::size_t n = 0;
    l >> file >> n;
    std::vector<std::string> b;
    for (std::string d; l >> d;) b.push_back(d);
    m[file] = {n, b};
  }
  return m;
}

std::string word_text(std::size_t i, std::uint32_t w) {
  const std::uint32_t addr = image::kTextBase + 4 * static_cast<std::uint32_t>(i);
  char b[64];
  std::snprintf(b, sizeof b, "word %zu (0x%08X): 0x%08X ", i, addr, w);
  return b + isa::disassemble(w, addr);
}

// Where a file of words that no longer hashes to its sum first differs from
// the recording: the first block that differs, and in it the first word that
// differs from another file of the build whose words still match there.
std::string first_difference(const std::string& file, const std::vector<std::uint32_t>& got,
                             const std::map<std::string, std::vector<std::uint32_t>>& build) {
  const auto all = recorded_blocks();
  const auto it = all.find(file);
  if (it == all.end()) return "roms.words records no words for " + file;
  const auto& [count, want] = it->second;
  const std::vector<std::string> have = blocks(got);
  std::size_t b = 0;
  while (b < want.size() && b < have.size() && want[b] == have[b]) ++b;
  if (b == want.size() && b == have.size()) return "its words are the recorded ones (another byte differs)";
  if (b == want.size() || b == have.size())
    return std::to_string(got.size()) + " words, recorded " + std::to_string(count) + "; the first " +
           std::to_string(std::min(got.size(), count)) + " are the recorded ones";
  for (const auto& [other, words] : build) {
    const auto o = all.find(other);
    if (other == file || o == all.end() || o->second.second.size() <= b || blocks(words).at(b) != o->second.second[b])
      continue;
    for (std::size_t i = b * kBlock; i < std::min(got.size(), (b + 1) * kBlock); ++i)
      if (got[i] != words[i])
        return "the first word that differs is " + word_text(i, got[i]) + "; recorded (as " + other + " still has it) " +
               word_text(i, words[i]);
  }
  return "the first difference lies in words " + std::to_string(b * kBlock) + ".." +
         std::to_string(std::min(got.size(), (b + 1) * kBlock) - 1) + ", which begin " + word_text(b * kBlock, got[b * kBlock]);
}

class PinnedRoms : public ::testing::TestWithParam<Build> {};

TEST_P(PinnedRoms, WriteTheRecordedFilesWithTheRecordedSums) {
  const Build& b = GetParam();
  TempDir dir;
  const auto r = sbst_in(dir, b.args);
  ASSERT_EQ(r.status, 0) << b.args << ": " << r.err;
  std::map<std::string, std::vector<std::uint32_t>> build;  // the files of words, by name
  for (const std::string& file : files_under(dir.path(), b.prefix))
    if (auto w = words_of(file, testutil::slurp(dir.file(file)), b.args)) build[file] = std::move(*w);
  if (record_dir()) {
    for (const auto& [file, words] : build) {
      std::string line = file + " " + std::to_string(words.size());
      for (const std::string& d : blocks(words)) line += " " + d;
      record("roms.words", line);
    }
    return;
  }
  std::istringstream sums(testutil::slurp((kPinned / "roms.sha256").string()));
  std::set<std::string> listed;
  std::string sum, file;
  while (sums >> sum >> file) {
    if (!file.starts_with(b.prefix)) continue;
    listed.insert(file);
    ASSERT_TRUE(std::filesystem::exists(dir.path() / file)) << file << " was not written";
    const std::string bytes = testutil::slurp(dir.file(file));
    if (sha256(bytes) == sum) continue;
    const auto words = build.find(file);
    ADD_FAILURE() << file << " is not the recorded file"
                  << (words == build.end() ? std::string() : ": " + first_difference(file, words->second, build));
  }
  EXPECT_FALSE(listed.empty()) << "roms.sha256 lists no file under " << b.prefix;
  EXPECT_EQ(files_under(dir.path(), b.prefix), listed) << "the files written are not the ones recorded";
}

INSTANTIATE_TEST_SUITE_P(Build, PinnedRoms, ::testing::ValuesIn(builds()));

// The ELF files now carry the case records in a section of their own. Without
// that section the writer gives the bytes recorded before
// (elf_without_records.sha256): the loaded segments, the symbols and the
// layout are the old ones.
TEST(PinnedElf, WithoutTheRecordsSectionIsTheRecordedFile) {
  std::map<std::uint64_t, std::string> recorded;
  {
    std::istringstream in(testutil::slurp((kPinned / "elf_without_records.sha256").string()));
    std::string sum, seed;
    while (in >> sum >> seed) recorded[std::stoull(seed.substr(seed.find('=') + 1))] = sum;
  }
  for (const std::uint64_t seed : {1u, 2u, 3u}) {
    elf::Executable exe = rom::elf_executable(image::build_image(seed));
    ASSERT_FALSE(exe.info.empty()) << "seed " << seed << ": the ELF has no records section";
    exe.info.clear();
    const std::vector<std::uint8_t> bytes = elf::write(exe);
    const std::string sum = rom::parse::sha256_hex(bytes);
    if (record_dir()) {
      record("elf_without_records.sha256", sum + " seed=" + std::to_string(seed));
      continue;
    }
    EXPECT_EQ(sum, recorded[seed]) << "seed " << seed;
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
  if (record_dir()) GTEST_SKIP() << "scripts/record-pinned.sh records the reports itself";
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
