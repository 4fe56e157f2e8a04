// The exact words of each arithmetic and logic case template for one vector,
// written out by hand from the template tables: li_spaced halves (with the
// high half one up when bit 15 of the value is set), the instruction word
// under test, the spacers and the compare with its nop. Each case is wrapped
// in a frame of its own and linked, so the compare's offset is resolved: the
// pass epilogue (6 words) stands between the case and inst_error, so every
// compare branches 7 words past its delay slot.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "image/include/frame.hpp"
#include "image/include/procedure.hpp"
#include "image/include/image.hpp"
#include "image/inst/alu.hpp"
#include "tests/image/hex.hpp"

namespace sbst::image {
namespace alu_template_words_test {
namespace {

constexpr std::uint32_t S = 0x00000021;  // spacer

struct Field {
  const char* name;
  std::uint32_t value;
  int reg;
};

struct TemplateRow {
  const char* label;
  int test;
  std::function<void(Unit&)> emit;
  std::vector<std::uint32_t> words;
  int iut_word;  // 1-based
  const char* tmpl;
  std::vector<Field> fields;
  unsigned got, want;  // registers of the compare
};

struct LinkedCase {
  std::vector<std::uint32_t> words;
  CaseRecord record;
  std::uint32_t inst_error = 0;
};

// prologue, the one case, pass epilogue, inst_error; linked at the reset address.
LinkedCase link_one_case(int test, const std::function<void(Unit&)>& emit) {
  Unit u = begin_test_unit(test);
  emit(u);
  end_test_unit(u);
  std::vector<Unit> units;
  units.push_back(std::move(u));
  const Image img = link(std::move(units), 1);
  EXPECT_EQ(img.cases.size(), 1u);
  LinkedCase lc;
  lc.record = img.cases.at(0);
  for (std::uint32_t a = lc.record.begin; a < lc.record.end; a += 4) lc.words.push_back(img.word_at(a));
  lc.inst_error = img.units.at(0).inst_error;
  return lc;
}

using alutest::hex;

const std::vector<TemplateRow>& rows() {
  using namespace isa;
  static const std::vector<TemplateRow> r = {
      // Three-register template: A into $t0 (0x3C08.., 0x2508..), B into $t1
      // (0x3C09.., 0x2529..), E into $v1 (0x3C03.., 0x2463..).
      {"addu, negative operands wrap, A's low half has bit 15 set", 2,
       [](Unit& u) { case_addu(u, {0x9674EA60, 0xAB475792, 0x41BC41F2}); },
       {0x3C089675, S, S, S, 0x2508EA60, 0x3C09AB47, S, S, S, 0x25295792,
        0x3C0341BC, S, S, S, 0x246341F2, 0x01091021, S, S, S, 0x14430007, 0x00000000},
       16, "case_addu", {{"A", 0x9674EA60, t0}, {"B", 0xAB475792, t1}, {"E", 0x41BC41F2, v1}}, v0, v1},
      {"addu, first-zero block: A loads as lui 0, addiu 0", 2,
       [](Unit& u) { case_addu(u, {0, 0x9AB876F5, 0x9AB876F5}); },
       {0x3C080000, S, S, S, 0x25080000, 0x3C099AB8, S, S, S, 0x252976F5,
        0x3C039AB8, S, S, S, 0x246376F5, 0x01091021, S, S, S, 0x14430007, 0x00000000},
       16, "case_addu", {{"A", 0, t0}, {"B", 0x9AB876F5, t1}, {"E", 0x9AB876F5, v1}}, v0, v1},
      {"or, B and E have bit 15 set", 7,
       [](Unit& u) { case_or(u, {0x50E41484, 0xAD35EA94, 0xFDF5FE94}); },
       {0x3C0850E4, S, S, S, 0x25081484, 0x3C09AD36, S, S, S, 0x2529EA94,
        0x3C03FDF6, S, S, S, 0x2463FE94, 0x01091025, S, S, S, 0x14430007, 0x00000000},
       16, "case_or", {{"A", 0x50E41484, t0}, {"B", 0xAD35EA94, t1}, {"E", 0xFDF5FE94, v1}}, v0, v1},
      {"slt, expected 1 loads as lui 0, addiu 1", 8,
       [](Unit& u) { case_slt(u, {0xF0633384, 0x38E4CA32, 1}); },
       {0x3C08F063, S, S, S, 0x25083384, 0x3C0938E5, S, S, S, 0x2529CA32,
        0x3C030000, S, S, S, 0x24630001, 0x0109102A, S, S, S, 0x14430007, 0x00000000},
       16, "case_slt", {{"A", 0xF0633384, t0}, {"B", 0x38E4CA32, t1}, {"E", 1, v1}}, v0, v1},
      {"slt, low half zero and B zero", 8,
       [](Unit& u) { case_slt(u, {0x80000000, 0, 1}); },
       {0x3C088000, S, S, S, 0x25080000, 0x3C090000, S, S, S, 0x25290000,
        0x3C030000, S, S, S, 0x24630001, 0x0109102A, S, S, S, 0x14430007, 0x00000000},
       16, "case_slt", {{"A", 0x80000000, t0}, {"B", 0, t1}, {"E", 1, v1}}, v0, v1},
      // Immediate template: A into $t0, E into $v1, the immediate in word 11.
      {"addiu, borrow from the upper half", 3,
       [](Unit& u) { case_addiu(u, {0xDB650604, 0xA9EF, 0xDB64AFF3}); },
       {0x3C08DB65, S, S, S, 0x25080604, 0x3C03DB65, S, S, S, 0x2463AFF3,
        0x2502A9EF, S, S, S, 0x14430007, 0x00000000},
       11, "case_addiu", {{"A", 0xDB650604, t0}, {"I", 0xA9EF, -1}, {"E", 0xDB64AFF3, v1}}, v0, v1},
      {"addiu, first-zero block: E = 0xFFFFDE9E loads as lui 0, addiu 0xDE9E", 3,
       [](Unit& u) { case_addiu(u, {0, 0xDE9E, 0xFFFFDE9E}); },
       {0x3C080000, S, S, S, 0x25080000, 0x3C030000, S, S, S, 0x2463DE9E,
        0x2502DE9E, S, S, S, 0x14430007, 0x00000000},
       11, "case_addiu", {{"A", 0, t0}, {"I", 0xDE9E, -1}, {"E", 0xFFFFDE9E, v1}}, v0, v1},
      {"slti, expected 0 loads as lui 0, addiu 0", 9,
       [](Unit& u) { case_slti(u, {0, 0xCAC4, 0}); },
       {0x3C080000, S, S, S, 0x25080000, 0x3C030000, S, S, S, 0x24630000,
        0x2902CAC4, S, S, S, 0x14430007, 0x00000000},
       11, "case_slti", {{"A", 0, t0}, {"I", 0xCAC4, -1}, {"E", 0, v1}}, v0, v1},
      {"sltiu, negative immediate", 10,
       [](Unit& u) { case_sltiu(u, {0xC254E3D8, 0xF469, 1}); },
       {0x3C08C255, S, S, S, 0x2508E3D8, 0x3C030000, S, S, S, 0x24630001,
        0x2D02F469, S, S, S, 0x14430007, 0x00000000},
       11, "case_sltiu", {{"A", 0xC254E3D8, t0}, {"I", 0xF469, -1}, {"E", 1, v1}}, v0, v1},
      // Shift template: sll $v0, $t0, sa is 0x00081000 + sa * 64.
      {"sll by 1, E has bit 15 set", 11,
       [](Unit& u) { case_sll(u, {0x47994E5E, 1, 0x8F329CBC}); },
       {0x3C084799, S, S, S, 0x25084E5E, 0x3C038F33, S, S, S, 0x24639CBC,
        0x00081040, S, S, S, 0x14430007, 0x00000000},
       11, "case_sll", {{"A", 0x47994E5E, t0}, {"sa", 1, -1}, {"E", 0x8F329CBC, v1}}, v0, v1},
      {"sll by 21, E's low half zero", 11,
       [](Unit& u) { case_sll(u, {0xC1B258A0, 21, 0x14000000}); },
       {0x3C08C1B2, S, S, S, 0x250858A0, 0x3C031400, S, S, S, 0x24630000,
        0x00081540, S, S, S, 0x14430007, 0x00000000},
       11, "case_sll", {{"A", 0xC1B258A0, t0}, {"sa", 21, -1}, {"E", 0x14000000, v1}}, v0, v1},
      {"sll by 0 is 0x00081000, not a nop", 11,
       [](Unit& u) { case_sll(u, {0xB6F7D1CC, 0, 0xB6F7D1CC}); },
       {0x3C08B6F8, S, S, S, 0x2508D1CC, 0x3C03B6F8, S, S, S, 0x2463D1CC,
        0x00081000, S, S, S, 0x14430007, 0x00000000},
       11, "case_sll", {{"A", 0xB6F7D1CC, t0}, {"sa", 0, -1}, {"E", 0xB6F7D1CC, v1}}, v0, v1},
      {"sll by 31, A = 0x0000FFFF loads as lui 1, addiu 0xFFFF", 11,
       [](Unit& u) { case_sll(u, {0x0000FFFF, 31, 0x80000000}); },
       {0x3C080001, S, S, S, 0x2508FFFF, 0x3C038000, S, S, S, 0x24630000,
        0x000817C0, S, S, S, 0x14430007, 0x00000000},
       11, "case_sll", {{"A", 0x0000FFFF, t0}, {"sa", 31, -1}, {"E", 0x80000000, v1}}, v0, v1},
      // Upper-immediate template: lui $a0, B; lui $t0, V; addu $a0, $a0, $t1;
      // addu $t1, $t1, $t2; bne $t0, $a0.
      {"lui, first case of group 8", 1,
       [](Unit& u) { case_lui(u, {0x8060, 0x8060}); },
       {0x3C048060, 0x3C088060, S, S, 0x00892021, 0x012A4821, S, S, 0x15040007, 0x00000000},
       2, "case_lui", {{"V", 0x8060, -1}, {"B", 0x8060, -1}, {"expected", 0x80600000, -1}}, t0, a0},
      {"lui, last case", 1,
       [](Unit& u) { case_lui(u, {0xF0A0, 0xF0AF}); },
       {0x3C04F0A0, 0x3C08F0AF, S, S, 0x00892021, 0x012A4821, S, S, 0x15040007, 0x00000000},
       2, "case_lui", {{"V", 0xF0AF, -1}, {"B", 0xF0A0, -1}, {"expected", 0xF0AF0000, -1}}, t0, a0},
  };
  return r;
}

TEST(AluTemplate, WordsForOneVector) {
  for (const TemplateRow& row : rows()) {
    SCOPED_TRACE(row.label);
    const LinkedCase lc = link_one_case(row.test, row.emit);
    ASSERT_EQ(lc.words.size(), row.words.size());
    for (std::size_t i = 0; i < row.words.size(); ++i)
      EXPECT_EQ(hex(lc.words[i]), hex(row.words[i])) << "word " << i + 1;
  }
}

TEST(AluTemplate, CaseRecordNamesTheVectorAndTheWordUnderTest) {
  for (const TemplateRow& row : rows()) {
    SCOPED_TRACE(row.label);
    const LinkedCase lc = link_one_case(row.test, row.emit);
    const CaseRecord& c = lc.record;
    EXPECT_EQ(c.test, row.test);
    EXPECT_EQ(c.index, 1);
    EXPECT_EQ(c.tmpl, row.tmpl);
    ASSERT_EQ(c.vector.size(), row.fields.size());
    for (std::size_t i = 0; i < row.fields.size(); ++i) {
      EXPECT_EQ(c.vector[i].name, row.fields[i].name);
      EXPECT_EQ(hex(c.vector[i].value), hex(row.fields[i].value)) << row.fields[i].name;
      EXPECT_EQ(c.vector[i].reg, row.fields[i].reg) << row.fields[i].name;
    }
    ASSERT_EQ(c.iut.size(), 1u);
    EXPECT_EQ(c.iut[0], c.begin + static_cast<std::uint32_t>(row.iut_word - 1) * 4);
    ASSERT_EQ(c.checks.size(), 1u);
    const Check& k = c.checks[0];
    EXPECT_EQ(k.kind, Check::Kind::Compare);
    EXPECT_EQ(k.what, "comparison");
    EXPECT_EQ(k.got, row.got);
    EXPECT_EQ(k.want, row.want);
    EXPECT_EQ(k.at, c.end - 8);  // the compare, then its delay slot ends the case
    EXPECT_EQ(isa::branch_target(k.at, lc.words[(k.at - c.begin) / 4]), lc.inst_error);
  }
}

}  // namespace
}  // namespace alu_template_words_test
}  // namespace sbst::image
