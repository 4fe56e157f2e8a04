// The six units as built into the image: their sizes, where their cases
// stand, the fixed branch offsets inside every case, the reach of the
// comparisons to inst_error, and the filler words the templates ask for.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "image/include/frame.hpp"
#include "image/include/procedure.hpp"
#include "image/include/image.hpp"
#include "image/include/tests.hpp"
#include "isa/isa.hpp"

namespace memory_branch_jump_units_test {
namespace {

using namespace sbst::image;
namespace isa = sbst::isa;

// The static local is built on the first call and then shared by the tests here, so they must only
// read it.
const Image& image() {
  static const Image img = build_image(kDefaultSeed);
  return img;
}

// The columns are tied by unit_words = 2 + cases * case_words + 13. For beq that is 2 + 301 * 63 +
// 13 = 18978, so a template that grows by one word changes both word counts.
struct UnitRow {
  int test;
  const char* tmpl;
  int cases;
  std::uint32_t case_words;
  std::uint32_t unit_words;
};

void PrintTo(const UnitRow& r, std::ostream* os) { *os << "test " << r.test; }

// Prologue 2 words, the cases, pass epilogue and inst_error 13 words.
const std::vector<UnitRow> kUnits = {
    {4, "case_beq", 301, 63, 18978}, {5, "case_bne", 301, 63, 18978}, {6, "case_lw", 48, 28, 1359},
    {12, "case_sw", 48, 28, 1359},   {13, "case_j", 200, 50, 10015},  {14, "case_jal", 200, 64, 12815},
};

class UnitLayout : public ::testing::TestWithParam<UnitRow> {};

TEST_P(UnitLayout, CasesStandBackToBackBetweenPrologueAndEpilogue) {
  const UnitRow& row = GetParam();
  const PlacedUnit* pu = image().unit_for_test(row.test);
  ASSERT_NE(pu, nullptr);
  EXPECT_EQ((pu->end - pu->begin) / 4, row.unit_words);
  // Seven words from the end leave six of the 13 closing words to the pass epilogue. Its first
  // word, 0x16400005, is a bne of $s2 against $zero with offset 5, which lands six words on,
  // exactly at inst_error.
  EXPECT_EQ(pu->inst_error, pu->end - 7 * 4);
  const std::vector<const CaseRecord*> cases = image().cases_of(row.test);
  ASSERT_EQ(cases.size(), static_cast<std::size_t>(row.cases));
  for (int k = 0; k < row.cases; ++k) {
    const CaseRecord& c = *cases[k];
    EXPECT_EQ(c.index, k + 1);
    EXPECT_EQ(c.tmpl, row.tmpl);
    // The 2 skips the prologue. Case 2 of beq, k = 1, starts at word 2 + 63 = 65, byte 260 of the
    // unit.
    EXPECT_EQ(c.begin, pu->begin + 4 * (2 + k * row.case_words)) << "case " << k + 1;
    EXPECT_EQ(c.end, c.begin + 4 * row.case_words) << "case " << k + 1;
  }
  // The pass epilogue follows the last case directly.
  EXPECT_EQ(image().word_at(cases.back()->end), 0x16400005u);
}

TEST_P(UnitLayout, EveryCheckBranchesToItsOwnInstError) {
  const PlacedUnit* pu = image().unit_for_test(GetParam().test);
  for (const CaseRecord* c : image().cases_of(GetParam().test))
    for (const Check& ch : c->checks) {
      const std::uint32_t w = image().word_at(ch.at);
      EXPECT_EQ(isa::decode(w), isa::Op::BNE);
      EXPECT_EQ(isa::branch_target(ch.at, w), pu->inst_error) << "case " << c->index << " " << ch.what;
    }
}

TEST_P(UnitLayout, EveryDelaySlotHoldsANop) {
  const PlacedUnit* pu = image().unit_for_test(GetParam().test);
  for (std::uint32_t a = pu->begin; a < pu->end; a += 4)
    if (isa::is_control_transfer(image().word_at(a))) {
      EXPECT_EQ(image().word_at(a + 4), isa::kNop) << std::hex << "delay slot at " << a + 4;
      // Steps over the slot just checked; the loop's own step then moves on to the word behind it.
      a += 4;
    }
}

INSTANTIATE_TEST_SUITE_P(Units, UnitLayout, ::testing::ValuesIn(kUnits),
                         [](const auto& info) { return "test" + std::to_string(info.param.test); });

// ---------------------------------------------------------------- fixed offsets

struct FixedTransfer {
  std::uint32_t at;      // word index in the case
  isa::Op op;
  std::uint32_t target;  // word index in the case
  // Equals target - at - 1, since a branch counts from its delay slot: 24 - 12 - 1 = 11. It is not
  // read for j and jal, whose rows give 0.
  std::int32_t offset;   // the offset field of a branch, from the template table
};

void expect_transfers(int test, const std::vector<FixedTransfer>& table) {
  for (const CaseRecord* c : image().cases_of(test))
    for (const FixedTransfer& f : table) {
      const std::uint32_t pc = c->begin + 4 * f.at;
      const std::uint32_t w = image().word_at(pc);
      SCOPED_TRACE("test " + std::to_string(test) + " case " + std::to_string(c->index) + " word " +
                   std::to_string(f.at));
      ASSERT_EQ(isa::decode(w), f.op);
      if (f.op == isa::Op::J || f.op == isa::Op::JAL) {
        // A jump field holds an absolute word address, which differs from case to case, so the
        // resolved target is compared instead.
        EXPECT_EQ(isa::jump_target(pc, w), c->begin + 4 * f.target);
      } else {
        EXPECT_EQ(isa::simm16(w), f.offset);
        EXPECT_EQ(isa::branch_target(pc, w), c->begin + 4 * f.target);
      }
    }
}

TEST(FixedOffsets, BranchCases) {
  const std::vector<FixedTransfer> table = {
      {12, isa::Op::BEQ, 24, 11},   // b to the operand block
      {21, isa::Op::BEQ, 47, 25},   // b to the check block
      {39, isa::Op::BEQ, 47, 7},    // b to the check block
  };
  expect_transfers(4, table);
  expect_transfers(5, table);
  // Word 37 runs before word 19, so a case that goes branches backward and then forward. Its path
  // is words 0-13, 24-38, 14-20 and 42-62, 57 in all. When the condition fails, word 37 falls
  // through to the b at 39, word 19 is never reached, and 47 words run.
  expect_transfers(4, {{19, isa::Op::BEQ, 42, 22}, {37, isa::Op::BEQ, 14, -24}});
  expect_transfers(5, {{19, isa::Op::BNE, 42, 22}, {37, isa::Op::BNE, 14, -24}});
}

TEST(FixedOffsets, JumpCases) {
  // On a correct core the b at 12 leads to the j at 24, which goes back to 14, and the j at 19
  // goes on to 29. The b words at 21 and 26 stand behind the delay slots of the two j and run only
  // if a jump fails to go.
  expect_transfers(13, {{12, isa::Op::BEQ, 24, 11},
                        {19, isa::Op::J, 29, 0},
                        {21, isa::Op::BEQ, 34, 12},
                        {24, isa::Op::J, 14, 0},
                        {26, isa::Op::BEQ, 34, 7}});
}

TEST(FixedOffsets, JalCases) {
  // The jal words run in the order 13, 31, 23: to 28, back to 15, on to 36. Their links point at
  // words 15, 33 and 25. The last two hold a b to 44, so a jal that falls through there skips to
  // the closing part.
  expect_transfers(14, {{13, isa::Op::JAL, 28, 0},
                        {23, isa::Op::JAL, 36, 0},
                        {25, isa::Op::BEQ, 44, 18},
                        {31, isa::Op::JAL, 15, 0},
                        {33, isa::Op::BEQ, 44, 10}});
}

// ---------------------------------------------------------------- reach

struct ReachRow {
  int test;
  // In test 4 inst_error is word 18978 - 7 = 18971 of the unit and the delay slot of the first
  // comparison is word 60, so the distance is (18971 - 60) * 4 = 75644 bytes.
  std::uint32_t bytes;  // from the first comparison of case 1 to inst_error
  bool from_delay_slot;  // counted from the delay slot rather than the branch
};

void PrintTo(const ReachRow& r, std::ostream* os) { *os << "test " << r.test; }

class FarthestComparison : public ::testing::TestWithParam<ReachRow> {};

TEST_P(FarthestComparison, IsTheFirstOfCaseOneAndResolves) {
  const ReachRow& row = GetParam();
  const PlacedUnit* pu = image().unit_for_test(row.test);
  const CaseRecord* first = image().find_case(row.test, 1);
  ASSERT_NE(first, nullptr);
  const Check& ch = first->checks.at(0);
  EXPECT_EQ(ch.what, "first comparison");
  const std::uint32_t from = ch.at + (row.from_delay_slot ? 4 : 0);
  EXPECT_EQ(pu->inst_error - from, row.bytes);
  const std::uint32_t w = image().word_at(ch.at);
  EXPECT_EQ(isa::simm16(w), static_cast<std::int32_t>((pu->inst_error - ch.at - 4) / 4));
  // 32767 is the largest forward offset a signed 16-bit field can hold. Test 4 uses 75644 / 4 =
  // 18911 of it; a unit grown past the limit could not reach inst_error with one branch.
  EXPECT_LE((pu->inst_error - ch.at - 4) / 4, 32767u);
  // No other comparison of the unit reaches farther.
  for (const CaseRecord* c : image().cases_of(row.test))
    for (const Check& other : c->checks) EXPECT_GE(other.at, ch.at);
}

INSTANTIATE_TEST_SUITE_P(Units, FarthestComparison,
                         ::testing::Values(ReachRow{4, 75644, true}, ReachRow{5, 75644, true},
                                           ReachRow{13, 39848, false}, ReachRow{14, 51004, false}),
                         [](const auto& info) { return "test" + std::to_string(info.param.test); });

// ---------------------------------------------------------------- filler words

TEST(JalCases, LandingsAreNopsAndTheCapturesFollowThem) {
  for (const CaseRecord* c : image().cases_of(14)) {
    auto word = [&](std::uint32_t k) { return image().word_at(c->begin + 4 * k); };
    // These nops keep the spacing rule: after the jal at 13 come its slot 14, the nops 28 and 29,
    // and the read of $ra at 30, four slots after the write. The captures at 17 and 38 are spaced
    // the same way.
    for (std::uint32_t k : {15u, 16u, 28u, 29u, 36u, 37u})
      EXPECT_EQ(word(k), isa::kNop) << "case " << c->index << " word " << k << " is not a nop";
    EXPECT_EQ(word(17), 0x03E02821u);  // addu $a1, $ra, $zero
    EXPECT_EQ(word(30), 0x03E02021u);  // addu $a0, $ra, $zero
    EXPECT_EQ(word(38), 0x03E03021u);  // addu $a2, $ra, $zero
    // Every jal overwrites $ra, so the return address of the procedure waits in $s7 from word 0
    // until word 44 puts it back. The b words at 25 and 33 land on 44 too, so the failing paths
    // also restore it.
    EXPECT_EQ(word(0), 0x001FB821u);   // addu $s7, $zero, $ra
    EXPECT_EQ(word(44), 0x0017F821u);  // addu $ra, $zero, $s7
  }
}

TEST(GuardWords, AreNopsInEveryCase) {
  struct Row {
    int test;
    std::vector<std::uint32_t> guards;
  };
  // Each guard is the last word before a landing block, behind a b and its delay slot: in the
  // branch units words 21 and 22 come before guard 23, and word 24 opens the operand block.
  for (const Row& row : std::vector<Row>{{4, {23, 41}}, {5, {23, 41}}, {13, {23, 28}}, {14, {27, 35}}})
    for (const CaseRecord* c : image().cases_of(row.test))
      for (std::uint32_t k : row.guards)
        EXPECT_EQ(image().word_at(c->begin + 4 * k), isa::kNop) << "test " << row.test << " case " << c->index;
}

// ---------------------------------------------------------------- the image

TEST(Image, LinksForSeveralSeedsAndUnitsStartOnSixteenBytes) {
  for (std::uint64_t seed : {1ull, 99ull, 0xABCDEFull}) {
    const Image img = build_image(seed);
    for (const UnitRow& row : kUnits) {
      const PlacedUnit* pu = img.unit_for_test(row.test);
      ASSERT_NE(pu, nullptr);
      EXPECT_EQ(pu->begin % 16, 0u);
      EXPECT_EQ(img.symbol(procedure_name(row.test)), pu->begin);
    }
  }
}

TEST(Image, UnitsOfOtherSeedsDifferOnlyInTheirVectors) {
  const Image other = build_image(2);
  for (const UnitRow& row : kUnits) {
    const PlacedUnit* a = image().unit_for_test(row.test);
    const PlacedUnit* b = other.unit_for_test(row.test);
    ASSERT_EQ(a->end - a->begin, b->end - b->begin);
    int differing = 0;
    for (std::uint32_t k = 0; k < (a->end - a->begin) / 4; ++k) {
      // Words are paired by their place in the unit, not by address. Since j and jal hold absolute
      // addresses, a unit that moved with the seed would show differing jumps and fail the opcode
      // check below.
      const std::uint32_t wa = image().word_at(a->begin + 4 * k), wb = other.word_at(b->begin + 4 * k);
      if (wa == wb) continue;
      ++differing;
      // Only the immediates of constant loads and memory accesses carry the vector.
      const isa::Op op = isa::decode(wa);
      EXPECT_TRUE(op == isa::Op::LUI || op == isa::Op::ADDIU || op == isa::Op::SW || op == isa::Op::LW)
          << "test " << row.test << " word " << k << ": " << isa::disassemble(wa, a->begin + 4 * k);
      EXPECT_EQ(isa::decode(wb), op);
    }
    // Without this, a seed that never reached the templates would pass, as the loop would find
    // nothing to check.
    EXPECT_GT(differing, 0) << "test " << row.test;
  }
}

}  // namespace
}  // namespace memory_branch_jump_units_test
