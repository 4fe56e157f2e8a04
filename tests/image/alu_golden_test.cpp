// The golden rules of the arithmetic and logic tests on known rows: the
// sample rows of the vector tables and the edges where a wrong rule (an
// unsigned compare, a zero-extended immediate, a rotate) gives another answer.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "image/inst/alu.hpp"
#include "tests/image/hex.hpp"

namespace sbst::image {
namespace alu_golden_test {
namespace {

using alutest::hex;

using Rule = std::uint32_t (*)(std::uint32_t, std::uint32_t);

// Gives sll_expected the signature of Rule, so the shift rows can sit in kRows beside the other
// instructions and run through the same loop. The second word is the shift amount, not a register
// value.
std::uint32_t sll_rule(std::uint32_t a, std::uint32_t sa) { return sll_expected(a, static_cast<unsigned>(sa)); }

// One call of a golden rule: x and y go in, e is the literal answer it must give. For the
// immediate instructions y is the raw 16-bit field, with its upper half 0, so the extension is
// left to the rule under test. The text in why is only printed on a failure.
struct GoldenRow {
  const char* rule_name;
  Rule rule;
  std::uint32_t x, y, e;
  const char* why;
};

// The answers are literals, so no row leans on the code it checks. In the first addiu row 0xEC96
// extends to 0xFFFFEC96, and 0xFB263D10 + 0xFFFFEC96 is 0xFB2629A6 once the carry out of bit 31 is
// dropped; a zero-extended immediate would give 0xFB2729A6. In the sll row with sa = 4, 0x80000001
// gives 0x10, where a rotate would bring bit 31 round to bit 3 and give 0x18. A new edge needs
// only a new row here.
const std::vector<GoldenRow> kRows = {
    {"addu", addu_expected, 0x1ADEF300, 0x51DD58DE, 0x6CBC4BDE, "first case of test 2"},
    {"addu", addu_expected, 0x9674EA60, 0xAB475792, 0x41BC41F2, "two negatives wrap to a positive sum"},
    {"addu", addu_expected, 0xD47DD056, 0, 0xD47DD056, "second operand 0"},
    {"addu", addu_expected, 0, 0x9AB876F5, 0x9AB876F5, "first operand 0"},
    {"addu", addu_expected, 0xFFFFFFFF, 1, 0, "carry out of bit 31 is dropped"},
    {"addu", addu_expected, 0x7FFFFFFF, 1, 0x80000000, "signed overflow, no trap"},
    {"addu", addu_expected, 0, 0, 0, "all zero"},
    {"or", or_expected, 0x50E41484, 0xAD35EA94, 0xFDF5FE94, "first case of test 7"},
    {"or", or_expected, 0, 0, 0, "all zero"},
    {"slt", slt_expected, 0x7245316A, 0x783506F0, 1, "both positive"},
    {"slt", slt_expected, 0x47974516, 0xB8FD4D1C, 0, "positive A, negative B: unsigned would say 1"},
    {"slt", slt_expected, 0xF0633384, 0x38E4CA32, 1, "negative A, positive B: unsigned would say 0"},
    {"slt", slt_expected, 0x80000000, 0, 1, "negative A against 0"},
    {"slt", slt_expected, 0, 0x7FFFFFFF, 1, "0 against a positive B"},
    {"slt", slt_expected, 0, 0x80000000, 0, "0 against a negative B"},
    {"slt", slt_expected, 0x12345678, 0x12345678, 0, "equal operands"},
    {"slt", slt_expected, 0, 0, 0, "all zero"},
    {"addiu", addiu_expected, 0xFB263D10, 0xEC96, 0xFB2629A6, "negative immediate"},
    {"addiu", addiu_expected, 0x7EC10538, 0x0996, 0x7EC10ECE, "positive immediate"},
    {"addiu", addiu_expected, 0xDB650604, 0xA9EF, 0xDB64AFF3, "borrow from the upper half"},
    {"addiu", addiu_expected, 0xC330D268, 0x6912, 0xC3313B7A, "carry into the upper half"},
    {"addiu", addiu_expected, 0xB22F7ACC, 0, 0xB22F7ACC, "immediate 0"},
    {"addiu", addiu_expected, 0, 0xDE9E, 0xFFFFDE9E, "A = 0 gives sext(I)"},
    {"addiu", addiu_expected, 0, 0x7FFF, 0x00007FFF, "A = 0, positive I stays as it is"},
    {"addiu", addiu_expected, 0x7FFFFFFF, 0x0001, 0x80000000, "signed overflow, no trap"},
    {"addiu", addiu_expected, 0, 0, 0, "all zero"},
    {"slti", slti_expected, 0xD9D129B5, 0x0988, 1, "negative A"},
    {"slti", slti_expected, 0, 0x7EF6, 1, "0 below a positive I"},
    {"slti", slti_expected, 0, 0xCAC4, 0, "0 is not below a negative I"},
    {"slti", slti_expected, 0xFFFF8000, 0x8001, 1, "-32768 < -32767"},
    {"slti", slti_expected, 0xFFFF8001, 0x8000, 0, "-32767 is not below -32768"},
    {"slti", slti_expected, 0, 0, 0, "all zero"},
    {"sltiu", sltiu_expected, 0xC254E3D8, 0xF469, 1, "compared with 0xFFFFF469"},
    {"sltiu", sltiu_expected, 0x7A56334C, 0x02F5, 0, "positive immediate"},
    {"sltiu", sltiu_expected, 0x5A887B40, 0, 0, "nothing is below 0 unsigned"},
    {"sltiu", sltiu_expected, 0, 0xB625, 1, "0 is below every nonzero immediate"},
    {"sltiu", sltiu_expected, 0xFFFF8000, 0x8000, 0, "equal after sign extension"},
    {"sltiu", sltiu_expected, 0xFFFF7FFF, 0x8000, 1, "just below 0xFFFF8000"},
    {"sltiu", sltiu_expected, 0x00009000, 0x8000, 1, "zero extension would give 0"},
    {"sltiu", sltiu_expected, 0, 0, 0, "all zero"},
    {"sll", sll_rule, 0x47994E5E, 1, 0x8F329CBC, "bit 30 moves into bit 31"},
    {"sll", sll_rule, 0x482AC578, 9, 0x558AF000, "upper bits shifted out"},
    {"sll", sll_rule, 0xC1B258A0, 21, 0x14000000, "last random case of the sample table"},
    {"sll", sll_rule, 0xB6F7D1CC, 0, 0xB6F7D1CC, "sa = 0 copies A"},
    {"sll", sll_rule, 0x00000003, 31, 0x80000000, "sa = 31 keeps bit 0 only, odd A"},
    {"sll", sll_rule, 0xFFFFFFFE, 31, 0, "sa = 31, even A"},
    {"sll", sll_rule, 0x80000001, 4, 0x00000010, "no rotation: bit 31 is lost"},
    {"sll", sll_rule, 0, 23, 0, "A = 0"},
    {"sll", sll_rule, 0, 0, 0, "all zero"},
};

// The check is an EXPECT, so a wrong row does not stop the loop and one run shows every row that
// fails.
TEST(AluGolden, SampleRows) {
  for (const GoldenRow& r : kRows) {
    // Rows of one instruction differ only in their operands, so the trace carries the rule, both
    // inputs and the reason for the row.
    SCOPED_TRACE(std::string(r.rule_name) + " " + hex(r.x) + ", " + hex(r.y) + ": " + r.why);
    EXPECT_EQ(hex(r.rule(r.x, r.y)), hex(r.e));
  }
}

// Lui takes no register operand, so its rule has one parameter and does not fit Rule or kRows. The
// immediate lands in bits 16 to 31 and the lower half is 0: 0x8060 gives 0x80600000, which also
// sets bit 31.
TEST(AluGolden, LuiPutsTheImmediateInTheUpperHalf) {
  struct Row {
    std::uint32_t v, e;
  };
  for (const Row& r : std::vector<Row>{{0x0000, 0x00000000},
                                       {0x0001, 0x00010000},
                                       {0x1010, 0x10100000},
                                       {0x8060, 0x80600000},
                                       {0xF0AF, 0xF0AF0000}})
    EXPECT_EQ(hex(lui_expected(r.v)), hex(r.e)) << hex(r.v);
}

// Bit 15 decides: 0x7FFF is the largest immediate that stays positive, and 0x8000, one above it,
// becomes -32768. 0xFFFF becomes -1, all ones.
TEST(AluGolden, SignExtension) {
  EXPECT_EQ(sext16(0x7FFF), 0x00007FFFu);
  EXPECT_EQ(sext16(0x8000), 0xFFFF8000u);
  EXPECT_EQ(sext16(0xFFFF), 0xFFFFFFFFu);
  EXPECT_EQ(sext16(0), 0u);
}

}  // namespace
}  // namespace alu_golden_test
}  // namespace sbst::image
