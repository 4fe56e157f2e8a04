// The exact words of the delay-slot units and the register-jump placeholders.
// The slot instruction words below were encoded by hand from the MIPS-I
// formats (R: op rs rt rd sa funct; I: op rs rt imm16), each with its text;
// the templates are written out word by word, with every branch offset
// counted from the branch's delay slot to its target.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "image/include/image.hpp"
#include "image/include/tests.hpp"
#include "image/include/procedure.hpp"
#include "image/inst/delay_slot.hpp"
#include "isa/isa.hpp"

namespace delay_slot_words_test {
namespace {

namespace isa = sbst::isa;
namespace img = sbst::image;
using isa::Op;

// The j and jal words built below contain this address, so the units have to be linked at the same
// base for the comparison to hold.
constexpr std::uint32_t kWordsBase = 0xBFC40000;
// This is addu $zero, $zero, $zero: it changes no register, yet its word differs from the all-zero
// nop, so the templates can tell the two fillers apart.
constexpr std::uint32_t kSpacer = 0x00000021;
constexpr std::uint32_t kNop = 0x00000000;

// One instruction under test with its copies, which differ from it only in the field that names R.
// addu $t3, $t1, $t2 is 0x012A5821 and becomes 0x012AB021 when $s6 (22) replaces $t3 (11). For sw
// that field is the stored register, so its copies read $s6 or $s7 instead of writing them.
struct SlotRow {
  const char* text;
  Op kind;
  unsigned r;
  std::uint32_t word;   // writing R
  std::uint32_t ref;    // the reference copy, writing $s6
  std::uint32_t taken;  // the taken-branch copy, writing $s7 (conditional-branch units only)
};

// clang-format off
const std::vector<SlotRow> kBeqDs = {
    {"lui $t0, 0x8002",          Op::LUI,   isa::t0, 0x3C088002, 0x3C168002, 0x3C178002},
    {"addiu $t1, $t0, -0x7EDD",  Op::ADDIU, isa::t1, 0x25098123, 0x25168123, 0x25178123},
    {"sw $t1, -0x7120($t0)",     Op::SW,    isa::t1, 0xAD098EE0, 0xAD168EE0, 0xAD178EE0},
    {"lw $t2, -0x7120($t0)",     Op::LW,    isa::t2, 0x8D0A8EE0, 0x8D168EE0, 0x8D178EE0},
    {"addu $t3, $t1, $t2",       Op::ADDU,  isa::t3, 0x012A5821, 0x012AB021, 0x012AB821},
    {"or $t4, $s1, $s2",         Op::OR,    isa::t4, 0x02326025, 0x0232B025, 0x0232B825},
    {"slt $t5, $s2, $s3",        Op::SLT,   isa::t5, 0x0253682A, 0x0253B02A, 0x0253B82A},
    {"slti $t6, $s2, -0x7FEF",   Op::SLTI,  isa::t6, 0x2A4E8011, 0x2A568011, 0x2A578011},
    {"sltiu $t4, $s2, -0x7FEF",  Op::SLTIU, isa::t4, 0x2E4C8011, 0x2E568011, 0x2E578011},
    {"sll $t8, $s2, 17",         Op::SLL,   isa::t8, 0x0012C440, 0x0012B440, 0x0012BC40},
};
// The order of rows matters, because later ones use earlier results: lui gives $a0 = 0x80020000,
// addiu makes $a1 = 0x80018123, sw and lw carry that through address 0x80020120 into $a2, and addu
// wraps the sum to 0x00030246.
const std::vector<SlotRow> kBneDs = {
    {"lui $a0, 0x8002",          Op::LUI,   isa::a0, 0x3C048002, 0x3C168002, 0x3C178002},
    {"addiu $a1, $a0, -0x7EDD",  Op::ADDIU, isa::a1, 0x24858123, 0x24968123, 0x24978123},
    {"sw $a1, 0x120($a0)",       Op::SW,    isa::a1, 0xAC850120, 0xAC960120, 0xAC970120},
    {"lw $a2, 0x120($a0)",       Op::LW,    isa::a2, 0x8C860120, 0x8C960120, 0x8C970120},
    {"addu $a3, $a1, $a2",       Op::ADDU,  isa::a3, 0x00A63821, 0x00A6B021, 0x00A6B821},
    {"or $t1, $s1, $s2",         Op::OR,    isa::t1, 0x02324825, 0x0232B025, 0x0232B825},
    {"slt $t2, $s2, $s3",        Op::SLT,   isa::t2, 0x0253502A, 0x0253B02A, 0x0253B82A},
    {"slti $t3, $s2, -0x7FEF",   Op::SLTI,  isa::t3, 0x2A4B8011, 0x2A568011, 0x2A578011},
    {"sltiu $t4, $s2, -0x7FEF",  Op::SLTIU, isa::t4, 0x2E4C8011, 0x2E568011, 0x2E578011},
    {"sll $t5, $s2, 17",         Op::SLL,   isa::t5, 0x00126C40, 0x0012B440, 0x0012BC40},
};
// The last column is 0 because a jump case has no taken-branch copy; nothing reads it for tests 18
// and 19.
const std::vector<SlotRow> kJDs = {
    {"lui $t0, 0x8002",          Op::LUI,   isa::t0, 0x3C088002, 0x3C168002, 0},
    {"addiu $t1, $t0, -0x7EDD",  Op::ADDIU, isa::t1, 0x25098123, 0x25168123, 0},
    {"sw $t1, 0x7120($t0)",      Op::SW,    isa::t1, 0xAD097120, 0xAD167120, 0},
    {"lw $t2, 0x7120($t0)",      Op::LW,    isa::t2, 0x8D0A7120, 0x8D167120, 0},
    {"addu $t3, $t1, $t2",       Op::ADDU,  isa::t3, 0x012A5821, 0x012AB021, 0},
    {"or $t9, $s1, $s2",         Op::OR,    isa::t9, 0x0232C825, 0x0232B025, 0},
    {"slt $t8, $s2, $s3",        Op::SLT,   isa::t8, 0x0253C02A, 0x0253B02A, 0},
    {"slti $t7, $s2, -0x7FEF",   Op::SLTI,  isa::t7, 0x2A4F8011, 0x2A568011, 0},
    {"sltiu $t4, $s2, -0x7FEF",  Op::SLTIU, isa::t4, 0x2E4C8011, 0x2E568011, 0},
    {"sll $t5, $s2, 17",         Op::SLL,   isa::t5, 0x00126C40, 0x0012B440, 0},
};
// The base is $a3 here, and the sw and lw rows have to keep the same offset so that the load finds
// the stored word, at 0x80020000 - 0x6120 = 0x80019EE0.
const std::vector<SlotRow> kJalDs = {
    {"lui $a3, 0x8002",          Op::LUI,   isa::a3, 0x3C078002, 0x3C168002, 0},
    {"addiu $a2, $a3, -0x7EDD",  Op::ADDIU, isa::a2, 0x24E68123, 0x24F68123, 0},
    {"sw $a2, -0x6120($a3)",     Op::SW,    isa::a2, 0xACE69EE0, 0xACF69EE0, 0},
    {"lw $a1, -0x6120($a3)",     Op::LW,    isa::a1, 0x8CE59EE0, 0x8CF69EE0, 0},
    {"addu $a0, $a2, $a1",       Op::ADDU,  isa::a0, 0x00C52021, 0x00C5B021, 0},
    {"or $t4, $s1, $s2",         Op::OR,    isa::t4, 0x02326025, 0x0232B025, 0},
    {"slt $t5, $s2, $s3",        Op::SLT,   isa::t5, 0x0253682A, 0x0253B02A, 0},
    {"slti $t6, $s2, -0x7FEF",   Op::SLTI,  isa::t6, 0x2A4E8011, 0x2A568011, 0},
    {"sltiu $t4, $s2, -0x7FEF",  Op::SLTIU, isa::t4, 0x2E4C8011, 0x2E568011, 0},
    {"sll $t8, $s2, 17",         Op::SLL,   isa::t8, 0x0012C440, 0x0012B440, 0},
};
// clang-format on

const std::vector<SlotRow>& rows_of(int test) {
  // Callers pass 16 to 19, so the default is test 19.
  switch (test) {
    case 16: return kBeqDs;
    case 17: return kBneDs;
    case 18: return kJDs;
    default: return kJalDs;
  }
}

// ---------------------------------------------------------------- the tables

class SlotTables : public ::testing::TestWithParam<int> {};

// Compares the unit generator's table with the hand-encoded rows before any template is involved,
// so a wrong instruction shows up here by case and text rather than as a differing word somewhere
// in a unit.
TEST_P(SlotTables, EachRowIsTheInstructionAndItsCopies) {
  const int test = GetParam();
  const auto& table = img::ds::slot_table(test);
  const auto& rows = rows_of(test);
  for (int k = 0; k < img::ds::kCases; ++k) {
    const SlotRow& want = rows[static_cast<std::size_t>(k)];
    const auto& got = table[static_cast<std::size_t>(k)];
    SCOPED_TRACE("case " + std::to_string(k + 1) + ": " + want.text);
    EXPECT_EQ(got.kind, want.kind);
    EXPECT_EQ(got.r, want.r);
    EXPECT_EQ(got.word(), want.word);
    EXPECT_EQ(got.copy(isa::s6), want.ref);
    // Only the conditional-branch units run the instruction a third time, into $s7.
    if (test <= 17) {
      EXPECT_EQ(got.copy(isa::s7), want.taken);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Units, SlotTables, ::testing::Values(16, 17, 18, 19));

// Probes the numbers on either side of the valid range, both of which belong to placeholder units.
TEST(SlotTables, OnlyTestsSixteenToNineteenHaveOne) {
  EXPECT_THROW(img::ds::slot_table(15), img::BuildError);
  EXPECT_THROW(img::ds::slot_table(20), img::BuildError);
}

// ---------------------------------------------------------------- whole units

std::vector<std::uint32_t> prologue(int test) {
  // lui $s0 with the test number in the upper byte, then addiu $s2, $zero, 0. Test 16 gives
  // 0x3C101000, which leaves $s0 = 0x10000000.
  return {0x3C100000u | (static_cast<std::uint32_t>(test) << 8), 0x24120000};
}

// Appends the six epilogue words and the seven words of inst_error, which follows directly so that
// the epilogue falls into it.
void append_frame_end(std::vector<std::uint32_t>& w) {
  // bne $s2, $zero skips to inst_error: its slot is word 1, and 1 + 5 = 6 is the first word after
  // the epilogue. Otherwise addiu adds 1 to $s3, and three spacers put the next read of $s3 four
  // slots after that write.
  for (std::uint32_t x : {0x16400005u, kNop, 0x26730001u, kSpacer, kSpacer, kSpacer}) w.push_back(x);
  // or $t0, $s0, $s3 joins test number and pass counter, sw stores the result at the address in
  // $s1, and jr $ra returns. A branch from a failed check enters at the or and so skips the
  // increment.
  for (std::uint32_t x : {0x02134025u, kSpacer, kSpacer, kSpacer, 0xAE280000u, 0x03E00008u, kNop}) w.push_back(x);
}

// A branch word with the offset from its delay slot (at index at + 1) to `to`.
std::uint32_t branch_to(std::uint32_t high, std::uint32_t at, std::uint32_t to) {
  // Offsets count words, not bytes. The first branch of test 16 sits at index 6 and aims at 16, so
  // it gets 16 - 7 = 9 and the word 0x12A00009. The mask keeps a negative offset from spilling
  // into the register fields.
  return high | (static_cast<std::uint32_t>(static_cast<std::int32_t>(to) - static_cast<std::int32_t>(at + 1)) & 0xFFFF);
}
// Register 22 is $s6; for $t0 (8) the result is 0x15160000, with the offset still to be filled in.
std::uint32_t bne_r_s6(unsigned r) { return 0x14000000u | (r << 21) | (22u << 16); }

// Tests 16 and 17: 21 words a case; inst_error follows the 10 cases and the
// six epilogue words.
std::vector<std::uint32_t> branch_ds_unit(int test) {
  const bool beq = test == 16;
  const std::uint32_t not_taken = beq ? 0x12A00000 /* beq $s5, $zero */ : 0x16B50000 /* bne $s5, $s5 */;
  const std::uint32_t taken = beq ? 0x12B50000 /* beq $s5, $s5 */ : 0x16A00000 /* bne $s5, $zero */;
  // Index of inst_error, 218 here. It has to agree with the number of words each case pushes
  // below, or every branch to it is encoded wrongly.
  const std::uint32_t err = 2 + 10 * 21 + 6;
  std::vector<std::uint32_t> w = prologue(test);
  for (const SlotRow& row : rows_of(test)) {
    const std::uint32_t c = static_cast<std::uint32_t>(w.size());
    w.push_back(0x24150001);  // addiu $s5, $zero, 1
    // Three fillers put the branch four slots after the write of $s5 that it reads.
    w.insert(w.end(), 3, kSpacer);
    // With $s5 = 1 neither form can branch on a correct core. If it does, it lands on the failure
    // jump at c + 14.
    w.push_back(branch_to(not_taken, c + 4, c + 14));  // to the failure jump
    w.push_back(row.word);
    // Runs outside any delay slot and computes the same result into $s6, so a lost or altered slot
    // instruction shows as R differing from $s6.
    w.push_back(row.ref);
    w.insert(w.end(), 3, kSpacer);
    w.push_back(branch_to(bne_r_s6(row.r), c + 10, err));
    w.push_back(kNop);
    // Always taken on a correct core; if it falls through, execution reaches the failure jump
    // right after the slot.
    w.push_back(branch_to(taken, c + 12, c + 16));  // over the failure jump
    w.push_back(row.taken);
    w.push_back(branch_to(0x10000000 /* b */, c + 14, err));
    w.push_back(kNop);
    // The target of the taken branch. The slot at c + 13 is followed directly by these three
    // words, so $s7 is read four executed slots after its write although six words separate them.
    w.insert(w.end(), 3, kSpacer);
    w.push_back(branch_to(0x16F60000 /* bne $s7, $s6 */, c + 19, err));
    w.push_back(kNop);
  }
  append_frame_end(w);
  return w;
}

std::uint32_t jump_to(std::uint32_t op_bits, std::uint32_t index) {
  // The field holds address bits 27 to 2, and the top four bits come from the delay slot's address
  // at run time. Index 7 gives 0x03F10007, so a j to it is 0x0BF10007.
  return op_bits | (((kWordsBase + 4 * index) >> 2) & 0x03FFFFFF);
}

std::vector<std::uint32_t> j_ds_unit() {
  const std::uint32_t err = 2 + 10 * 10 + 6;
  std::vector<std::uint32_t> w = prologue(18);
  for (const SlotRow& row : kJDs) {
    const std::uint32_t c = static_cast<std::uint32_t>(w.size());
    // The reference copy comes before the jump here, leaving the slot instruction as the last one
    // to write before the comparison.
    w.push_back(row.ref);
    w.push_back(jump_to(0x08000000 /* j */, c + 5));
    w.push_back(row.word);
    // Reached only if j falls through, because the jump lands two words further on, at c + 5.
    w.push_back(branch_to(0x10000000, c + 3, err));
    w.push_back(kNop);
    w.insert(w.end(), 3, kSpacer);
    w.push_back(branch_to(bne_r_s6(row.r), c + 8, err));
    w.push_back(kNop);
  }
  append_frame_end(w);
  return w;
}

std::vector<std::uint32_t> jal_ds_unit() {
  const std::uint32_t err = 2 + 10 * 12 + 6;
  std::vector<std::uint32_t> w = prologue(19);
  for (const SlotRow& row : kJalDs) {
    const std::uint32_t c = static_cast<std::uint32_t>(w.size());
    // jal overwrites $ra, which still holds the way back to the caller, so it is kept in $s7 for
    // the length of the case.
    w.push_back(0x001FB821);  // addu $s7, $zero, $ra
    w.push_back(row.ref);
    w.push_back(jump_to(0x0C000000 /* jal */, c + 6));
    w.push_back(row.word);
    w.push_back(branch_to(0x10000000, c + 4, err));
    // The failure jump restores $ra in its delay slot, so that a jal that
    // links without jumping still returns to the sequencer.
    w.push_back(0x0017F821);  // addu $ra, $zero, $s7
    // Two spacers and the restore after them fill the three slots between the jal's slot
    // instruction and the comparison that reads R.
    w.insert(w.end(), 2, kSpacer);
    w.push_back(0x0017F821);
    w.push_back(branch_to(bne_r_s6(row.r), c + 9, err));
    // This spacer, sitting in the comparison's delay slot, and the nop after it put the next
    // case's read of $ra four slots after the restore at c + 8.
    w.push_back(kSpacer);
    w.push_back(kNop);
  }
  append_frame_end(w);
  return w;
}

// A placeholder case is three fillers without any branch, so the only transfers in such a unit are
// the two in its frame.
std::vector<std::uint32_t> placeholder_unit(int test, int cases) {
  std::vector<std::uint32_t> w = prologue(test);
  for (int k = 0; k < cases; ++k)
    for (std::uint32_t x : {kSpacer, kSpacer, kNop}) w.push_back(x);
  append_frame_end(w);
  return w;
}

// The expected size is given apart from the expected words, so a template that loses or gains a
// word is caught even if the generated unit has the same mistake.
struct UnitCase {
  int test;
  std::size_t words;  // prologue 2 + cases + epilogue 6 + inst_error 7
  // A plain function pointer, which is why the builders that take arguments are wrapped in lambdas
  // without captures.
  std::vector<std::uint32_t> (*expected)();
};

class UnitWords : public ::testing::TestWithParam<UnitCase> {};

TEST_P(UnitWords, LinkedUnitIsTheTemplateWordForWord) {
  const UnitCase& p = GetParam();
  const img::Unit u = img::make_test_unit(p.test, 1);
  EXPECT_EQ(u.words().size(), p.words);
  const img::Image linked = img::link({u}, 1, kWordsBase);
  const std::vector<std::uint32_t> want = p.expected();
  // Stops here on a wrong length, since the loop below indexes both vectors by the same position.
  ASSERT_EQ(want.size(), p.words);
  for (std::size_t i = 0; i < want.size(); ++i)
    ASSERT_EQ(linked.text.at(i), want[i]) << "test " << p.test << ", word " << i << ": "
                                          << isa::disassemble(linked.text.at(i), kWordsBase + 4 * static_cast<std::uint32_t>(i));
  // Zero padding up to the next 16-byte boundary and nothing else.
  for (std::size_t i = want.size(); i < linked.text.size(); ++i) EXPECT_EQ(linked.text[i], kNop);
  // At most three words of padding: the 225 words of test 16 are filled up to 228.
  EXPECT_LT(linked.text.size() - want.size(), 4u);
}

INSTANTIATE_TEST_SUITE_P(
    Units, UnitWords,
    ::testing::Values(UnitCase{15, 2 + 200 * 3 + 13, [] { return placeholder_unit(15, 200); }},
                      UnitCase{16, 2 + 10 * 21 + 13, [] { return branch_ds_unit(16); }},
                      UnitCase{17, 2 + 10 * 21 + 13, [] { return branch_ds_unit(17); }},
                      UnitCase{18, 2 + 10 * 10 + 13, j_ds_unit},
                      UnitCase{19, 2 + 10 * 12 + 13, jal_ds_unit},
                      UnitCase{20, 2 + 10 * 3 + 13, [] { return placeholder_unit(20, 10); }}),
    [](const auto& info) { return "test" + std::to_string(info.param.test); });

// The units take no vectors from the seed: every seed gives the same words.
TEST(UnitWords, DoNotDependOnTheSeed) {
  // Compares the units before linking, so no base address enters into it.
  for (int test = 15; test <= 20; ++test)
    EXPECT_EQ(img::make_test_unit(test, 1).words(), img::make_test_unit(test, 0x5EED5EED).words()) << test;
}

}  // namespace
}  // namespace delay_slot_words_test
