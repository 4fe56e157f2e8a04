// What users see does not change: the ROM files of three seeds (and the
// big-endian, padded set with data files) hash to the sums recorded before,
// and the text and JSON reports of the default run, of ten faulty cores and
// of an ELF file are the recorded ones byte for byte, with the same exit
// codes (a JSON report once its "schema" member, and the members added since,
// are taken out; the wording added since is listed edit by edit). The recorded outputs are in tests/data/pinned (README there).
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "elf/elf.hpp"
#include "image/include/image.hpp"
#include "rom/parse.hpp"
#include "rom/rom.hpp"
#include "support/process.hpp"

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
    std::string bytes = testutil::slurp(dir.file(file));
    if (file.ends_with("cases.tsv")) {
      // The table begins with a comment line that names its image (seed,
      // digest of the text); the rows after it are the recorded ones.
      const std::size_t eol = bytes.find('\n');
      ASSERT_NE(eol, std::string::npos) << file;
      const std::string seed = std::string(b.args).substr(std::string(b.args).find("--seed ") + 7, 1);
      EXPECT_TRUE(bytes.starts_with("# sbst cases.tsv seed=" + seed + " ")) << bytes.substr(0, eol);
      bytes.erase(0, eol + 1);
    }
    EXPECT_EQ(rom::parse::sha256_hex({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}), sum) << file;
  }
  EXPECT_GT(files, 0) << "roms.sha256 lists no file under " << b.prefix;
}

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

// What the reports say on purpose since they were recorded: each failure's
// explanation names the instruction under test with its address, and says in
// words what a branch or jump did. Each edit turns one recorded line or JSON
// "text" into today's; the rest of every report is the recorded one.
struct Edit {
  const char* file;
  const char* was;
  const char* now;
};

const Edit kEdits[] = {
    {"run_fault1.json", "test 8 (slt) failed at case 1: slt $v0, $t0, $t1 with $t0 = 0x44B3CD00, $t1 = 0xFD0DAF11: expected 0x00000000, got 0x00000001",
     "test 8 (slt) failed at case 1: slt $v0, $t0, $t1 at 0xBFC4E454 with $t0 = 0x44B3CD00, $t1 = 0xFD0DAF11: expected 0x00000000, got 0x00000001"},
    {"run_fault1.txt", "test 8 (slt) failed at case 1: slt $v0, $t0, $t1 with $t0 = 0x44B3CD00, $t1 = 0xFD0DAF11: expected 0x00000000, got 0x00000001",
     "test 8 (slt) failed at case 1: slt $v0, $t0, $t1 at 0xBFC4E454 with $t0 = 0x44B3CD00, $t1 = 0xFD0DAF11: expected 0x00000000, got 0x00000001"},
    {"run_fault2.json", "test 17 (bne_ds) failed at case 1: reached the failure jump (b bfc10808 at 0xBFC104E0), so the control transfer under test went wrong: bne $s5, $s5, bfc104e0 or bnez $s5, bfc104e8",
     "test 17 (bne_ds) failed at case 1: reached the failure jump (b bfc10808 at 0xBFC104E0), so the control transfer under test went wrong: either bne $s5, $s5, bfc104e0 at 0xBFC104B8, whose target is the failure jump, was taken, or bnez $s5, bfc104e8 at 0xBFC104D8 was not taken and fell through to the failure jump"},
    {"run_fault3.json", "test 14 (jal) failed at case 1, link-distance check: jal bfc5aa88: expected 0xBFC00504, got 0xBFC00524",
     "test 14 (jal) failed at case 1, link-distance check: the link is wrong: jal bfc5aa54 at 0xBFC5AA94 linked 0xBFC00504, not 0xBFC5AA9C, and jal bfc5aaa8 at 0xBFC5AA74 linked 0xBFC00504, not 0xBFC5AA7C (the check expected 0xBFC00504, got 0xBFC00524)"},
    {"run_fault4.json", "test 6 (lw) failed at case 3: lw $v0, 16252($t0) with $t0 = 0x80029164: expected 0x2064AD48, got 0x80029168",
     "test 6 (lw) failed at case 3: lw $v0, 16252($t0) at 0xBFC19300 with $t0 = 0x80029164: expected 0x2064AD48, got 0x80029168"},
    {"run_fault4.json", "test 12 (sw) failed at case 1: sw $t1, 23020($t0) with $t1 = 0x50469BE2, $t0 = 0x80020CF0: expected 0x50469BE2, got 0x80020CEC",
     "test 12 (sw) failed at case 1: sw $t1, 23020($t0) at 0xBFC15E54 with $t1 = 0x50469BE2, $t0 = 0x80020CF0: expected 0x50469BE2, got 0x80020CEC"},
    {"run_fault5.json", "test 16 (beq_ds) failed at case 1, second comparison: lui $s7, 0x8002: expected 0x80020000, got 0xBFC00504",
     "test 16 (beq_ds) failed at case 1, second comparison: lui $s7, 0x8002 at 0xBFC1014C: expected 0x80020000, got 0xBFC00504"},
    {"run_fault5.json", "test 17 (bne_ds) failed at case 1, second comparison: lui $s7, 0x8002: expected 0x80020000, got 0xBFC00504",
     "test 17 (bne_ds) failed at case 1, second comparison: lui $s7, 0x8002 at 0xBFC104DC: expected 0x80020000, got 0xBFC00504"},
    {"run_fault5.json", "test 18 (j_ds) failed at case 1: lui $t0, 0x8002: expected 0x80020000, got 0x00000000",
     "test 18 (j_ds) failed at case 1: lui $t0, 0x8002 at 0xBFC2D1C0: expected 0x80020000, got 0x00000000"},
    {"run_fault5.json", "test 19 (jal_ds) failed at case 1: lui $a3, 0x8002: expected 0x80020000, got 0x80030004",
     "test 19 (jal_ds) failed at case 1: lui $a3, 0x8002 at 0xBFC2CFA4: expected 0x80020000, got 0x80030004"},
    {"run_fault6.json", "test 3 (addiu) failed at case 2: addiu $v0, $t0, -18360 with $t0 = 0xA8C37028: expected 0xA8C32870, got 0xA8C42870",
     "test 3 (addiu) failed at case 2: addiu $v0, $t0, -18360 at 0xBFC11300 with $t0 = 0xA8C37028: expected 0xA8C32870, got 0xA8C42870"},
    {"run_fault6.json", "test 9 (slti) failed at case 254: slti $v0, $t0, -13463 with $t0 = 0x00000000: expected 0x00000000, got 0x00000001",
     "test 9 (slti) failed at case 254: slti $v0, $t0, -13463 at 0xBFC0A980 with $t0 = 0x00000000: expected 0x00000000, got 0x00000001"},
    {"run_fault6.json", "test 10 (sltiu) failed at case 3: sltiu $v0, $t0, -29526 with $t0 = 0x23276B40: expected 0x00000001, got 0x00000000",
     "test 10 (sltiu) failed at case 3: sltiu $v0, $t0, -29526 at 0xBFC3FCC0 with $t0 = 0x23276B40: expected 0x00000001, got 0x00000000"},
    {"run_fault6.json", "test 16 (beq_ds) failed at case 2, first comparison: addiu $t1, $t0, -32477: expected 0x80018123, got 0x80028123",
     "test 16 (beq_ds) failed at case 2, first comparison: addiu $t1, $t0, -32477 at 0xBFC10180: expected 0x80018123, got 0x80028123"},
    {"run_fault6.json", "test 17 (bne_ds) failed at case 2, first comparison: addiu $a1, $a0, -32477: expected 0x80018123, got 0x80028123",
     "test 17 (bne_ds) failed at case 2, first comparison: addiu $a1, $a0, -32477 at 0xBFC10510: expected 0x80018123, got 0x80028123"},
    {"run_fault6.json", "test 18 (j_ds) failed at case 2: addiu $t1, $t0, -32477: expected 0x80018123, got 0x80028123",
     "test 18 (j_ds) failed at case 2: addiu $t1, $t0, -32477 at 0xBFC2D1E8: expected 0x80018123, got 0x80028123"},
    {"run_fault6.json", "test 19 (jal_ds) failed at case 2: addiu $a2, $a3, -32477: expected 0x80018123, got 0x80028123",
     "test 19 (jal_ds) failed at case 2: addiu $a2, $a3, -32477 at 0xBFC2CFD4: expected 0x80018123, got 0x80028123"},
    {"run_fault7.json", "test 4 (beq) failed at case 1, first comparison: beq $t1, $t0, bfc2d430 with $t0 = 0x7567206C, $t1 = 0x5010DBE4: expected 0x00000000, got 0x786E20AA",
     "test 4 (beq) failed at case 1, first comparison: beq $t0, $t1, bfc2d3c0 at 0xBFC2D41C was taken on unequal operands ($t0 = 0x7567206C, $t1 = 0x5010DBE4): $v0 holds the tag 0x786E20AA that only its target block loads (the check expected 0x00000000, got 0x786E20AA)"},
    {"run_fault7.json", "test 16 (beq_ds) failed at case 1: reached the failure jump (b bfc10478 at 0xBFC10150), so the control transfer under test went wrong: beqz $s5, bfc10150 or beq $s5, $s5, bfc10158",
     "test 16 (beq_ds) failed at case 1: reached the failure jump (b bfc10478 at 0xBFC10150), so the control transfer under test went wrong: either beqz $s5, bfc10150 at 0xBFC10128, whose target is the failure jump, was taken, or beq $s5, $s5, bfc10158 at 0xBFC10148 was not taken and fell through to the failure jump"},
    {"run_fault8.json", "test 11 (sll) failed at case 1: sll $v0, $t0, 0xa with $t0 = 0x5A36F080: expected 0xDBC20000, got 0xDBC20168",
     "test 11 (sll) failed at case 1: sll $v0, $t0, 0xa at 0xBFC0B5C0 with $t0 = 0x5A36F080: expected 0xDBC20000, got 0xDBC20168"},
    {"run_fault10.json", "test 6 (lw) failed at case 1: lw $v0, 1840($t0) with $t0 = 0x8002B2D4: expected 0xACE67848, got 0x00000000",
     "test 6 (lw) failed at case 1: lw $v0, 1840($t0) at 0xBFC19220 with $t0 = 0x8002B2D4: expected 0xACE67848, got 0x00000000"},
    {"run_fault10.json", "test 12 (sw) failed at case 1: sw $t1, 23020($t0) with $t1 = 0x50469BE2, $t0 = 0x80020CF0: expected 0x50469BE2, got 0x00000000",
     "test 12 (sw) failed at case 1: sw $t1, 23020($t0) at 0xBFC15E54 with $t1 = 0x50469BE2, $t0 = 0x80020CF0: expected 0x50469BE2, got 0x00000000"},
};

// The pieces the matcher below reads, each at json[i]: advances i past what
// it matched, or returns false (i is then of no further use).
bool skip_text(const std::string& json, std::size_t& i, std::string_view lit) {
  if (json.compare(i, lit.size(), lit) != 0) return false;
  i += lit.size();
  return true;
}
bool skip_quoted(const std::string& json, std::size_t& i) {  // "..." up to the next quote, as written
  if (!skip_text(json, i, "\"")) return false;
  const std::size_t close = json.find('"', i);
  if (close == std::string::npos) return false;
  i = close + 1;
  return true;
}
bool skip_hex32(const std::string& json, std::size_t& i) {  // "0x" and eight upper-case hex digits, quoted
  if (!skip_text(json, i, "\"0x") || json.size() < i + 9) return false;
  for (std::size_t k = 0; k < 8; ++k)
    if (!std::isdigit(static_cast<unsigned char>(json[i + k])) && (json[i + k] < 'A' || json[i + k] > 'F')) return false;
  i += 8;
  return skip_text(json, i, "\"");
}

// The members the run report has gained since the recording: the
// instruction under test of an explanation, what a transfer did, whether
// the faults escaped, and the squashed delay slots. docs/json.md describes them and tests/run_ux checks
// their values; here they are taken out before the comparison.
// added_at gives the length of such a piece starting at json[at], or 0:
//   , "iut_pc": null|"0x...", "iut": "...", "what_happened": "..."
//   "faults_escaped": true|false, "escape_note": "...",<space>
//   , "squashed_slots": N
std::size_t added_at(const std::string& json, std::size_t at) {
  std::size_t i = at;
  if (skip_text(json, i, ", \"squashed_slots\": ")) {
    const std::size_t digits = i;
    while (i < json.size() && std::isdigit(static_cast<unsigned char>(json[i]))) ++i;
    return i > digits ? i - at : 0;
  }
  if (skip_text(json, i, ", \"iut_pc\": ")) {
    if (!skip_text(json, i, "null") && !skip_hex32(json, i)) return 0;
    if (!skip_text(json, i, ", \"iut\": ") || !skip_quoted(json, i)) return 0;
    if (!skip_text(json, i, ", \"what_happened\": ") || !skip_quoted(json, i)) return 0;
    return i - at;
  }
  if (skip_text(json, i, "\"faults_escaped\": ")) {
    if (!skip_text(json, i, "true") && !skip_text(json, i, "false")) return 0;
    if (!skip_text(json, i, ", \"escape_note\": ") || !skip_quoted(json, i) || !skip_text(json, i, ", ")) return 0;
    return i - at;
  }
  return 0;
}

std::string without_new_members(std::string json) {
  std::string out;
  for (std::size_t i = 0; i < json.size();) {
    if (const std::size_t n = added_at(json, i)) {
      i += n;
    } else {
      out += json[i++];
    }
  }
  return out;
}

class PinnedReport : public ::testing::TestWithParam<Report> {};

TEST_P(PinnedReport, IsTheRecordedOneApartFromItsSchemaAndTheNewWording) {
  const Report& p = GetParam();
  TempDir dir;
  if (std::string(p.args).find("seed1/") != std::string::npos) {
    ASSERT_EQ(sbst_in(dir, "build --seed 1 -o seed1/").status, 0);
  }
  const auto r = sbst_in(dir, p.args);
  EXPECT_EQ(r.status, p.status) << r.err;
  std::string want = testutil::slurp((kPinned / p.file).string());
  for (const Edit& e : kEdits) {
    if (std::string_view(e.file) != p.file) continue;
    const std::size_t at = want.find(e.was);
    ASSERT_NE(at, std::string::npos) << p.file << " does not hold: " << e.was;
    ASSERT_EQ(want.find(e.was, at + 1), std::string::npos) << p.file << " holds more than once: " << e.was;
    want.replace(at, std::string_view(e.was).size(), e.now);
  }
  std::string got = r.out;
  if (std::string_view(p.file).ends_with(".json")) {
    // The schema is the document's first member; without it the bytes are the recorded ones.
    const std::string schema = "{\"schema\": \"sbst-run/1\", ";
    ASSERT_TRUE(got.starts_with(schema)) << got.substr(0, 80);
    got = "{" + without_new_members(got.substr(schema.size()));
  }
  EXPECT_EQ(got, want) << "sbst " << p.args;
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
