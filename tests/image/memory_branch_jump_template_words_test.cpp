// Each template's words for one vector. The expected words are the template
// tables written out as assembly (tests/data/templates/*.S) and assembled with
// GNU as when the test runs, so every branch offset comes from that
// assembler's labels, not from our builder. The vectors are sample rows of the
// kind the tables draw.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "image/inst/branch_templates.hpp"
#include "image/inst/jump_templates.hpp"
#include "image/inst/memory_templates.hpp"
#include "isa/isa.hpp"
#include "tests/image/memory_branch_jump_probe.hpp"
#include "tests/support/process.hpp"
#include "tests/support/tools.hpp"

namespace memory_branch_jump_template_words_test {
namespace {

using namespace sbst::image;
namespace isa = sbst::isa;
using memory_branch_jump::Probe;
using memory_branch_jump::probe;

// A equals B, so the branch goes and the expected results, the last two fields, repeat the tags.
const BranchVector kBeqRow{0x4030DAEE, 0x489FACA0, 0x55A95B10, 0x55A95B10, 0x4030DAEE, 0x489FACA0};
// A differs from B, which is what makes bne go, and again the tags are the expected results.
const BranchVector kBneRow{0x235FDE00, 0xDD597DDE, 0xBCAABD27, 0x82A77A9D, 0x235FDE00, 0xDD597DDE};
// Data, base, offset and expected value. The expected value equals the data because the word must
// come back unchanged.
const MemoryVector kLwRow{0xC822C7E8, 0x800234C0, 0x66A8, 0xC822C7E8};
const MemoryVector kSwRow{0x61754443, 0x800277A0, 0x7B14, 0x61754443};
// With bit 15 set the lui half is one higher than the tag's top half, here 0xFC35 for tag A.
// Between them the two rows put that carry into either tag.
const TagPair kJRow{0xFC34D5D0, 0x47107652};   // tag A has bit 15 set
const TagPair kJalRow{0x8C3E1EFA, 0xEB2BD57C};  // tag B has bit 15 set

struct WordsRow {
  const char* name;  // and its source, tests/data/templates/NAME.S
  std::function<Probe()> make;
};

void PrintTo(const WordsRow& r, std::ostream* os) { *os << r.name; }

// Ten characters and the terminating zero fit into the 12 bytes.
std::string hex(std::uint32_t w) {
  char b[12];
  std::snprintf(b, sizeof b, "0x%08X", w);
  return b;
}

// The words GNU as makes of the template's source: the .text of the object,
// assembled at address 0 (a jump's target is its word index there).
std::vector<std::uint32_t> assembled(const std::string& name) {
  namespace fs = std::filesystem;
  // The path is derived from this source file: up from tests/image to tests, then down into
  // data/templates. The source tree must therefore still be in place when the test runs.
  const fs::path source = fs::path(__FILE__).parent_path().parent_path() / "data" / "templates" / (name + ".S");
  sbst::testutil::TempDir d;
  const std::string object = d.file("t.o"), text = d.file("t.bin");
  // -EL selects little-endian output, which the byte order in the read loop below relies on, and
  // -mips1 limits the assembler to the first MIPS instruction set.
  const auto as = sbst::testutil::run(sbst::tools::path("mipsel-linux-gnu-as") + " -EL -mips1 -o " + object + " " +
                                      source.string());
  // ASSERT needs a function that returns void, so a failure here is only recorded and the function
  // goes on. The word list then comes back empty, and the size check in the caller stops the test.
  EXPECT_EQ(as.status, 0) << as.err;
  // Copies the bare bytes of .text, without headers, so that word k of the template sits at byte 4
  // * k of the file.
  const auto copy = sbst::testutil::run(sbst::tools::path("mipsel-linux-gnu-objcopy") + " -O binary -j .text " +
                                        object + " " + text);
  EXPECT_EQ(copy.status, 0) << copy.err;
  std::ifstream f(text, std::ios::binary);
  std::vector<std::uint32_t> words;
  // Builds each word from its bytes, so the result does not depend on the host's byte order. A
  // rest of fewer than four bytes ends the loop. The cast keeps the shift by 24 out of the sign
  // bit of an int.
  for (unsigned char b[4]; f.read(reinterpret_cast<char*>(b), 4);)
    words.push_back(b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<std::uint32_t>(b[3]) << 24));
  return words;
}

class TemplateWords : public ::testing::TestWithParam<WordsRow> {};

TEST_P(TemplateWords, MatchTheAssembledTemplate) {
  SBST_REQUIRE_TOOL("mipsel-linux-gnu-as");
  SBST_REQUIRE_TOOL("mipsel-linux-gnu-objcopy");
  const Probe p = GetParam().make();
  // Only the case's own words, without the nop and the inst_error word that the probe adds.
  const std::vector<std::uint32_t> got = p.words();
  const std::vector<std::uint32_t> want = assembled(GetParam().name);
  // The object holds the word after the case and the section's padding too.
  ASSERT_GE(want.size(), got.size());
  // Compares word by word, as text, so that a mismatch shows its index, both hex values and both
  // disassemblies. The address 4 * k lets branch and jump targets appear as places in the case.
  for (std::size_t k = 0; k < got.size(); ++k)
    EXPECT_EQ(hex(got[k]), hex(want[k])) << "word " << k << ": " << isa::disassemble(got[k], 4 * k) << ", as made "
                                         << isa::disassemble(want[k], 4 * k);
  for (std::size_t k = got.size(); k < want.size(); ++k) EXPECT_EQ(want[k], 0u) << "word " << k << " after the case";
}

// The row's name also selects the assembly source, so a renamed row needs a renamed .S file. The
// numbers and labels in that source must match the vector constants above.
INSTANTIATE_TEST_SUITE_P(
    Templates, TemplateWords,
    ::testing::Values(WordsRow{"beq", [] { return probe(4, [](Unit& u) { case_beq(u, kBeqRow); }); }},
                      WordsRow{"bne", [] { return probe(5, [](Unit& u) { case_bne(u, kBneRow); }); }},
                      WordsRow{"lw", [] { return probe(6, [](Unit& u) { case_lw(u, kLwRow); }); }},
                      WordsRow{"sw", [] { return probe(12, [](Unit& u) { case_sw(u, kSwRow); }); }},
                      WordsRow{"j", [] { return probe(13, [](Unit& u) { case_j(u, kJRow); }); }},
                      WordsRow{"jal", [] { return probe(14, [](Unit& u) { case_jal(u, kJalRow); }); }}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- case records

struct WantCheck {
  // The branch itself is meant, not its delay slot. got and want are register numbers, not values.
  std::uint32_t at;  // word index in the case
  unsigned got, want;
  const char* what;
};

struct RecordRow {
  const char* name;
  std::function<Probe()> make;
  const char* tmpl;
  // Fields and checks are compared in the order in which the template records them, while iut must
  // be listed in ascending order.
  std::vector<VectorField> fields;
  std::vector<std::uint32_t> iut;  // word indices in the case
  std::vector<WantCheck> checks;
};

void PrintTo(const RecordRow& r, std::ostream* os) { *os << r.name; }

class CaseRecords : public ::testing::TestWithParam<RecordRow> {};

// Compares what the template says about itself with the row, then compares the recorded checks
// with the emitted words, so a record cannot drift away from the code it describes.
TEST_P(CaseRecords, NameTheVectorTheWordsUnderTestAndTheChecks) {
  const RecordRow& row = GetParam();
  const Probe p = row.make();
  const CaseRecord& c = p.rec;
  EXPECT_EQ(c.tmpl, row.tmpl);
  EXPECT_EQ(c.index, 1);
  // The probe is linked at address 0 and holds a single case, so the case begins at 0 and its end
  // is its size in bytes.
  EXPECT_EQ(c.begin, 0u);
  EXPECT_EQ(c.end, 4 * p.size);

  // A wrong count has to stop the test here, because the loop indexes both lists.
  ASSERT_EQ(c.vector.size(), row.fields.size());
  for (std::size_t k = 0; k < row.fields.size(); ++k) {
    EXPECT_EQ(c.vector[k].name, row.fields[k].name);
    EXPECT_EQ(hex(c.vector[k].value), hex(row.fields[k].value)) << row.fields[k].name;
    EXPECT_EQ(c.vector[k].reg, row.fields[k].reg) << row.fields[k].name;
  }

  std::vector<std::uint32_t> iut;
  for (std::uint32_t a : c.iut) iut.push_back(a / 4);
  // A template records the words under test as it emits or names them, and that order is not part
  // of what is checked. Sorting leaves only the set of words to compare.
  std::sort(iut.begin(), iut.end());
  EXPECT_EQ(iut, row.iut);

  ASSERT_EQ(c.checks.size(), row.checks.size());
  for (std::size_t k = 0; k < row.checks.size(); ++k) {
    const Check& ch = c.checks[k];
    EXPECT_EQ(ch.kind, Check::Kind::Compare);
    EXPECT_EQ(ch.at, 4 * row.checks[k].at) << row.checks[k].what;
    EXPECT_EQ(ch.got, row.checks[k].got) << row.checks[k].what;
    EXPECT_EQ(ch.want, row.checks[k].want) << row.checks[k].what;
    EXPECT_EQ(ch.what, row.checks[k].what);
    // The recorded word is the bne that compares these registers.
    const std::uint32_t w = p.img.text[row.checks[k].at];
    EXPECT_EQ(isa::decode(w), isa::Op::BNE);
    // The order of the operands counts: the actual value must be in rs and the expected one in rt,
    // so a bne with the two swapped fails here although it would branch alike.
    EXPECT_EQ(isa::rs(w), row.checks[k].got);
    EXPECT_EQ(isa::rt(w), row.checks[k].want);
  }
}

using namespace isa;
// A register of -1 marks a field that no register holds: the offset of lw and sw goes into the
// immediates. In the j row word 12 is absent because the entry branch is not under test, while jal
// lists its entry at 13. The jal case compares against the tag registers directly, with $v0
// against tag B and $v1 against tag A.
INSTANTIATE_TEST_SUITE_P(
    Templates, CaseRecords,
    ::testing::Values(
        RecordRow{"beq",
                  [] { return probe(4, [](Unit& u) { case_beq(u, kBeqRow); }); },
                  "case_beq",
                  {{"tag A", 0x4030DAEE, t4},
                   {"tag B", 0x489FACA0, t5},
                   {"A", 0x55A95B10, t0},
                   {"B", 0x55A95B10, t1},
                   {"expected $v0", 0x4030DAEE, s5},
                   {"expected $v1", 0x489FACA0, s6}},
                  {19, 37},
                  {{57, v0, s5, "first comparison"}, {61, v1, s6, "second comparison"}}},
        RecordRow{"bne",
                  [] { return probe(5, [](Unit& u) { case_bne(u, kBneRow); }); },
                  "case_bne",
                  {{"tag A", 0x235FDE00, t4},
                   {"tag B", 0xDD597DDE, t5},
                   {"A", 0xBCAABD27, t0},
                   {"B", 0x82A77A9D, t1},
                   {"expected $v0", 0x235FDE00, s5},
                   {"expected $v1", 0xDD597DDE, s6}},
                  {19, 37},
                  {{57, v0, s5, "first comparison"}, {61, v1, s6, "second comparison"}}},
        RecordRow{"lw",
                  [] { return probe(6, [](Unit& u) { case_lw(u, kLwRow); }); },
                  "case_lw",
                  {{"data", 0xC822C7E8, t1}, {"base", 0x800234C0, t0}, {"offset", 0x66A8, -1}, {"expected", 0xC822C7E8, v1}},
                  {22},  // the target load
                  {{26, v0, v1, "comparison"}}},
        RecordRow{"sw",
                  [] { return probe(12, [](Unit& u) { case_sw(u, kSwRow); }); },
                  "case_sw",
                  {{"data", 0x61754443, t1}, {"base", 0x800277A0, t0}, {"offset", 0x7B14, -1}, {"expected", 0x61754443, v1}},
                  {15},  // the target store
                  {{26, v0, v1, "comparison"}}},
        RecordRow{"j",
                  [] { return probe(13, [](Unit& u) { case_j(u, kJRow); }); },
                  "case_j",
                  {{"tag A", 0xFC34D5D0, t4}, {"tag B", 0x47107652, t5}},
                  {19, 24},
                  {{44, v0, s5, "first comparison"}, {48, v1, s6, "second comparison"}}},
        RecordRow{"jal",
                  [] { return probe(14, [](Unit& u) { case_jal(u, kJalRow); }); },
                  "case_jal",
                  {{"tag A", 0x8C3E1EFA, t4}, {"tag B", 0xEB2BD57C, t5}},
                  {13, 23, 31},
                  {{55, v0, t5, "first comparison"}, {58, v1, t4, "second comparison"}, {62, a2, a1, "link-distance check"}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MemoryTemplate, RefusesAnOffsetThatIsNotAWordOrDoesNotFitTheImmediate) {
  // 0x66A9 is not a multiple of 4. 0x8000 is one, but lies just past 0x7FFF, the largest positive
  // immediate, and 0xFFFC would be sign-extended to -4 and address a word below the base.
  for (std::uint32_t off : {0x66A9u, 0x8000u, 0xFFFCu}) {
    // A new unit for each offset, so that nothing left from a refused case reaches the next one.
    Unit u("probe", 6);
    EXPECT_THROW(case_lw(u, MemoryVector{1, 0x80020000, off, 1}), BuildError) << hex(off);
  }
}

}  // namespace
}  // namespace memory_branch_jump_template_words_test
