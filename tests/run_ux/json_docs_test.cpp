// docs/json.md describes every --json document: each carries "schema" as its
// first member, every member the page lists turns up in real output, and no
// member turns up that the page does not list. Each document is read by
// Python's json module too, where python3 is installed: a reader that is
// not our own.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "json_paths.hpp"
#include "support/process.hpp"
#include "support/tools.hpp"
#include "util/file.hpp"

namespace {

using sbst::testutil::TempDir;

const std::filesystem::path kDocs =
    std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "docs" / "json.md";

// The members each "## sbst-KIND/N" section lists: the first cell of each
// table row, a path in backticks.
std::map<std::string, std::set<std::string>> documented() {
  std::map<std::string, std::set<std::string>> out;
  std::ifstream in(kDocs);
  std::string line, section;
  while (std::getline(in, line)) {
    if (line.starts_with("## ")) {
      section = line.substr(3);
      continue;
    }
    if (section.empty() || !line.starts_with("| `")) continue;
    const std::size_t end = line.find('`', 3);
    if (end == std::string::npos) continue;
    out[section].insert(line.substr(3, end - 3));
  }
  return out;
}

// A tiny ROM program that makes what the image never does: a read one slot
// after its register's write (a hazard), and a progress word out of order
// (test 5 straight after the start), then nops until the limit.
void write_odd_rom(const std::string& path) {
  const std::uint32_t words[] = {
      0x24080001,  // addiu $t0, $zero, 1
      0x01084821,  // addu $t1, $t0, $t0: $t0 read one slot after its write
      0x3C090500,  // lui $t1, 0x0500
      0, 0, 0,
      0xAC09F010,  // sw $t1, -4080($zero): progress_reg = 0x05000000
      0, 0, 0, 0, 0, 0, 0, 0, 0,
  };
  std::ofstream out(path, std::ios::binary);
  for (std::uint32_t w : words)
    for (int b = 0; b < 4; ++b) out.put(static_cast<char>(w >> (8 * b)));
}

struct Kind {
  const char* schema;
  std::vector<std::string> commands;  // run in a temporary folder; their union shows every member
  std::vector<std::string> setup = {};  // run there first, their output ignored
};

class JsonDocs : public ::testing::TestWithParam<Kind> {};

TEST_P(JsonDocs, ListEveryMemberOfRealOutputAndNothingElse) {
  const Kind& k = GetParam();
  const auto docs = documented();
  const auto it = docs.find(k.schema);
  ASSERT_NE(it, docs.end()) << kDocs << " has no section '## " << k.schema << "'";
  const std::set<std::string>& listed = it->second;
  EXPECT_TRUE(listed.contains("schema")) << k.schema;

  TempDir dir;
  write_odd_rom(dir.file("odd.bin"));
  for (const std::string& c : k.setup) {
    const auto r = sbst::testutil::run("cd " + dir.path().string() + " && " + SBST_BINARY + " " + c);
    ASSERT_EQ(r.status, 0) << c << ": " << r.err;
  }
  // A store that differs: good.log with its first store's value changed.
  if (std::filesystem::exists(dir.file("good.log"))) {
    std::ifstream in(dir.file("good.log"));
    std::ofstream out(dir.file("store.log"));
    std::string line;
    bool changed = false;
    while (std::getline(in, line)) {
      if (!changed && line.find(" M ") != std::string::npos) {
        line = line.substr(0, line.rfind(' ')) + " deadbeef";
        changed = true;
      }
      out << line << "\n";
    }
    ASSERT_TRUE(changed) << "good.log holds no store";
    // And one whose 20th line (a register write) logs a value with x and z digits.
    std::ifstream again(dir.file("good.log"));
    std::ofstream unknown(dir.file("unknown.log"));
    for (int n = 1; std::getline(again, line); ++n) {
      if (n == 20) {
        ASSERT_EQ(line.find(" M "), std::string::npos) << line;
        line = line.substr(0, line.rfind(' ')) + " 12xz00f0";
      }
      unknown << line << "\n";
    }
    // And one with a testbench's own message among its commits.
    std::ifstream third(dir.file("good.log"));
    std::ofstream chatter(dir.file("chatter.log"));
    for (int n = 1; std::getline(third, line); ++n) chatter << (n == 30 ? "INFO: reset released\n" : "") << line << "\n";
    // And one that starts late: its first 1,000 lines cut off.
    std::ifstream fourth(dir.file("good.log"));
    std::ofstream late(dir.file("late.log"));
    for (int n = 1; std::getline(fourth, line); ++n)
      if (n > 1000) late << line << "\n";
  }
  std::set<std::string> seen;
  const auto python = sbst::tools::find("python3");
  for (const std::string& c : k.commands) {
    const auto r = sbst::testutil::run("cd " + dir.path().string() + " && " + SBST_BINARY + " " + c);
    ASSERT_TRUE(r.status >= 0 && r.status <= 2) << c << ": " << r.err;
    if (python) {
      std::ofstream(dir.file("doc.json"), std::ios::binary) << r.out;
      const auto py = sbst::testutil::run(*python + " -c 'import json, sys; d = json.load(open(sys.argv[1])); "
                                          "print(next(iter(d)), d[\"schema\"])' " + dir.file("doc.json"));
      EXPECT_EQ(py.status, 0) << c << ": Python's json does not read it: " << py.err;
      EXPECT_EQ(py.out, std::string("schema ") + k.schema + "\n") << c;
    }
    runux::JsonPaths doc(r.out);
    EXPECT_EQ(doc.first_key(), "schema") << c;
    EXPECT_EQ(doc.values("schema"), std::vector<std::string>{k.schema}) << c;
    for (const auto& p : doc.paths()) {
      if (p.ends_with("[]")) continue;  // an array's elements: their members are listed
      seen.insert(p);
      EXPECT_TRUE(listed.contains(p)) << c << " prints '" << p << "', which " << kDocs.filename() << " does not list";
    }
  }
  for (const auto& p : listed)
    EXPECT_TRUE(seen.contains(p)) << kDocs.filename() << " lists '" << p << "', which none of the runs printed";
}

INSTANTIATE_TEST_SUITE_P(
    Schemas, JsonDocs,
    ::testing::Values(
        Kind{"sbst-run/1",
             {"run --json",
              // a failure with its explanation, a skip_delay_reg change, lamps that lie
              "run --json --fault beq-unequal-taken --skip-delay-after 3=0",
              "run --json --fault board-store-exception",  // an exception with a data address
              "run --json --fault jal-link-off",           // a fault that escapes
              "run odd.bin --json --max-instructions 12"}},
        Kind{"sbst-fault-list/1", {"run --list-faults --json"}},
        Kind{"sbst-build/1", {"build --json -o boot.elf", "build --json -o rom/ --rom-words 131072",
                              "build --json -o small/ --tests 4"}},
        // logs of a working core, one cut short, a wrong value in a case, a store lost (a
        // store diverges), a branch not taken (the PCs part), a value of x digits, and
        // of a board whose skip_delay_reg reads 0, cut in the pause
        Kind{"sbst-diff/1",
             {"diff good.log --json", "diff short.log --json", "diff slt.log --json", "diff store.log --json",
              "diff bne.log --json", "diff unknown.log --json", "diff chatter.log --json", "diff late.log --json", "diff zero.log --json"},
             {"trace --writes-only -o good.log", "trace --writes-only --to 1000 -o short.log",
              "trace --writes-only --fault slt-unsigned -o slt.log",
              "trace --writes-only --fault bne-never-taken -o bne.log",
              "trace --writes-only --skip-delay 0 --to 40000 -o zero.log"}},
        // caught faults, escapes that never fired and that fired, and an image without records
        Kind{"sbst-faults/1",
             {"faults --json --filter 'result-bit:s*'", "faults --json --filter 'link:jal:*'"}}),
    [](const auto& i) {
      std::string s = i.param.schema;
      for (char& c : s)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      return s;
    });

}  // namespace

namespace {

// A file name is bytes: one holding 0xFF, an escape sequence and a newline
// gives JSON that is valid UTF-8 and holds no control byte but its line
// ends, the name's bytes written as \xNN text, as every message shows them
// (the newline as JSON writes it, \n).
TEST(JsonDocsBytes, AFileNameThatIsNoUtf8IsEscapedInEveryDocument) {
  TempDir dir;
  const std::string odd = "b\xFF\x1B[31m\n";  // 0xFF, ESC [31m, a newline
  const std::string shown = "b\\\\xFF\\\\x1B[31m\\n";  // as the document holds it: the newline by name
  struct Row {
    std::string setup, command;
  };
  const std::string d = dir.path().string() + "/";
  const Row rows[] = {
      {"", "build --json -o '" + d + odd + ".elf'"},
      {"", "build --json -o '" + d + odd + "/' --format elf,hex"},
      {"build -q -o '" + d + odd + "run.elf'", "run --json '" + d + odd + "run.elf'"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.command);
    if (!row.setup.empty()) {
      ASSERT_EQ(sbst::testutil::run(std::string(SBST_BINARY) + " " + row.setup).status, 0) << row.setup;
    }
    const auto r = sbst::testutil::run(std::string(SBST_BINARY) + " " + row.command);
    ASSERT_FALSE(r.out.empty()) << r.err;
    EXPECT_EQ(sbst::util::printable(r.out, sbst::util::Breaks::Keep), r.out) << "not UTF-8 text alone: " << r.out;
    EXPECT_NE(r.out.find(shown), std::string::npos) << r.out;
  }
}

}  // namespace
