// The case records of the delay-slot and placeholder units, the delay-slot
// rule over their words, and their place in the whole image.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "image/include/frame.hpp"
#include "image/include/procedure.hpp"
#include "image/include/image.hpp"
#include "image/include/tests.hpp"
#include "isa/isa.hpp"

namespace delay_slot_records_test {
namespace {

namespace isa = sbst::isa;
namespace img = sbst::image;
using Kind = img::Check::Kind;

constexpr std::uint32_t kRecordsBase = 0xBFC40000;

img::Image linked_test(int test) { return img::link({img::make_test_unit(test, 1)}, 1, kRecordsBase); }

// R of each case, in case order.
const std::vector<unsigned> kR16 = {isa::t0, isa::t1, isa::t1, isa::t2, isa::t3, isa::t4, isa::t5, isa::t6, isa::t4, isa::t8};
const std::vector<unsigned> kR17 = {isa::a0, isa::a1, isa::a1, isa::a2, isa::a3, isa::t1, isa::t2, isa::t3, isa::t4, isa::t5};
const std::vector<unsigned> kR18 = {isa::t0, isa::t1, isa::t1, isa::t2, isa::t3, isa::t9, isa::t8, isa::t7, isa::t4, isa::t5};
const std::vector<unsigned> kR19 = {isa::a3, isa::a2, isa::a2, isa::a1, isa::a0, isa::t4, isa::t5, isa::t6, isa::t4, isa::t8};

// What R holds after each case on a correct core; case 7 depends on the pass counter.
const std::vector<std::optional<std::uint32_t>> kValue = {
    0x80020000, 0x80018123, 0x80018123, 0x80018123, 0x00030246, 0xFFFFF010, std::nullopt, 0, 1, 0};

struct CheckWant {
  Kind kind;
  std::uint32_t word;  // word index in the case
  int got = -1;        // -1: R
  unsigned want = 0;
  std::string what;
};

struct RecordCase {
  int test;
  std::string tmpl;
  std::uint32_t words;
  const std::vector<unsigned>* r;
  std::vector<std::uint32_t> iut;  // word indices in the case
  std::vector<CheckWant> checks;   // in address order
};

class DelaySlotRecords : public ::testing::TestWithParam<RecordCase> {};

TEST_P(DelaySlotRecords, NameTheTemplateSlotIutAndChecks) {
  const RecordCase& p = GetParam();
  const img::Image im = linked_test(p.test);
  const auto cases = im.cases_of(p.test);
  ASSERT_EQ(cases.size(), 10u);
  std::uint32_t at = kRecordsBase + 8;  // after the prologue
  for (int k = 0; k < 10; ++k) {
    const img::CaseRecord& c = *cases[static_cast<std::size_t>(k)];
    const unsigned r = (*p.r)[static_cast<std::size_t>(k)];
    SCOPED_TRACE("case " + std::to_string(k + 1));
    EXPECT_EQ(c.test, p.test);
    EXPECT_EQ(c.index, k + 1);
    EXPECT_EQ(c.tmpl, p.tmpl);
    EXPECT_EQ(c.begin, at);
    EXPECT_EQ(c.end, at + 4 * p.words);

    // The slot field is the word under test in the jump's (or the first
    // branch's) delay slot, with R; expected is R's value when constant.
    ASSERT_GE(c.vector.size(), 1u);
    EXPECT_EQ(c.vector[0].name, "slot");
    EXPECT_EQ(c.vector[0].reg, static_cast<int>(r));
    EXPECT_EQ(c.vector[0].value, im.word_at(c.begin + 4 * p.iut[1]));
    const auto& value = kValue[static_cast<std::size_t>(k)];
    if (value) {
      ASSERT_EQ(c.vector.size(), 2u);
      EXPECT_EQ(c.vector[1].name, "expected");
      EXPECT_EQ(c.vector[1].value, *value);
      EXPECT_EQ(c.vector[1].reg, -1);
    } else {
      EXPECT_EQ(c.vector.size(), 1u);
    }

    std::vector<std::uint32_t> iut;
    for (std::uint32_t i : p.iut) iut.push_back(c.begin + 4 * i);
    EXPECT_EQ(c.iut, iut);

    ASSERT_EQ(c.checks.size(), p.checks.size());
    for (std::size_t j = 0; j < p.checks.size(); ++j) {
      const CheckWant& w = p.checks[j];
      const img::Check& got = c.checks[j];
      EXPECT_EQ(got.kind, w.kind) << w.what;
      EXPECT_EQ(got.at, c.begin + 4 * w.word) << w.what;
      EXPECT_EQ(got.what, w.what);
      if (w.kind == Kind::Compare) {
        EXPECT_EQ(got.got, w.got < 0 ? r : static_cast<unsigned>(w.got)) << w.what;
        EXPECT_EQ(got.want, w.want) << w.what;
      }
      // Every check leaves for the unit's inst_error.
      const std::uint32_t bw = im.word_at(got.at);
      EXPECT_EQ(isa::branch_target(got.at, bw), im.unit_for_test(p.test)->inst_error) << w.what;
    }
    at = c.end;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Units, DelaySlotRecords,
    ::testing::Values(
        RecordCase{16, "case_beq_ds", 21, &kR16, {4, 5, 12, 13},
                   {{Kind::Compare, 10, -1, isa::s6, "first comparison"},
                    {Kind::FailureJump, 14, 0, 0, "failure jump"},
                    {Kind::Compare, 19, isa::s7, isa::s6, "second comparison"}}},
        RecordCase{17, "case_bne_ds", 21, &kR17, {4, 5, 12, 13},
                   {{Kind::Compare, 10, -1, isa::s6, "first comparison"},
                    {Kind::FailureJump, 14, 0, 0, "failure jump"},
                    {Kind::Compare, 19, isa::s7, isa::s6, "second comparison"}}},
        RecordCase{18, "case_j_ds", 10, &kR18, {1, 2},
                   {{Kind::FailureJump, 3, 0, 0, "failure jump"}, {Kind::Compare, 8, -1, isa::s6, "comparison"}}},
        RecordCase{19, "case_jal_ds", 12, &kR19, {2, 3},
                   {{Kind::FailureJump, 4, 0, 0, "failure jump"}, {Kind::Compare, 9, -1, isa::s6, "comparison"}}}),
    [](const auto& info) { return "test" + std::to_string(info.param.test); });

TEST(PlaceholderRecords, AreBareThreeWordCases) {
  for (const auto& [test, tmpl, count] : std::vector<std::tuple<int, std::string, std::size_t>>{
           {15, "case_jr", 200}, {20, "case_jr_ds", 10}}) {
    const img::Image im = linked_test(test);
    const auto cases = im.cases_of(test);
    ASSERT_EQ(cases.size(), count) << test;
    std::uint32_t at = kRecordsBase + 8;
    for (const img::CaseRecord* c : cases) {
      EXPECT_EQ(c->tmpl, tmpl);
      EXPECT_EQ(c->begin, at);
      EXPECT_EQ(c->end, at + 12);
      EXPECT_TRUE(c->vector.empty());
      EXPECT_TRUE(c->iut.empty());
      EXPECT_TRUE(c->checks.empty());
      at = c->end;
    }
  }
}

// Every branch and jump is followed by one delay slot that is no branch, and
// that slot is a nop unless it holds an instruction under test, the spacer
// after case_jal_ds's comparison, or that case's return-address restore after
// its failure jump.
TEST(DelaySlotRule, SlotsHoldNopsExceptTheRecordedOnes) {
  for (int test = 15; test <= 20; ++test) {
    SCOPED_TRACE("test " + std::to_string(test));
    const img::Image im = linked_test(test);
    const img::PlacedUnit& pu = *im.unit_for_test(test);
    std::set<std::uint32_t> under_test;
    std::set<std::uint32_t> spacer_slots, restore_slots;
    for (const img::CaseRecord* c : im.cases_of(test)) {
      under_test.insert(c->iut.begin(), c->iut.end());
      if (test == 19)
        for (const auto& ch : c->checks)
          (ch.kind == Kind::Compare ? spacer_slots : restore_slots).insert(ch.at + 4);
    }
    int transfers = 0;
    for (std::uint32_t a = pu.begin; a < pu.end; a += 4) {
      if (!isa::is_control_transfer(im.word_at(a))) continue;
      ++transfers;
      ASSERT_LT(a + 4, pu.end);
      const std::uint32_t slot = im.word_at(a + 4);
      EXPECT_FALSE(isa::is_control_transfer(slot)) << std::hex << a;
      if (under_test.count(a + 4)) {
        EXPECT_NE(slot, isa::kNop) << std::hex << a;
        EXPECT_NE(slot, isa::kSpacer) << std::hex << a;
      } else if (spacer_slots.count(a + 4)) {
        EXPECT_EQ(slot, isa::kSpacer) << std::hex << a;
      } else if (restore_slots.count(a + 4)) {
        EXPECT_EQ(slot, 0x0017F821u) << std::hex << a;  // addu $ra, $zero, $s7
      } else {
        EXPECT_EQ(slot, isa::kNop) << std::hex << a;
      }
      a += 4;  // the slot itself is no branch
    }
    // The frame's two (epilogue bne, inst_error jr) plus the cases' own: two
    // branches under test and three checks in 16 and 17, the jump and two
    // checks in 18 and 19, none in the placeholders.
    const int per_case = (test == 16 || test == 17) ? 5 : (test == 18 || test == 19) ? 3 : 0;
    EXPECT_EQ(transfers, 2 + 10 * per_case);
  }
}

// In the whole image the units link, keep their words wherever they are
// placed, and carry their case records.
TEST(WholeImage, PlacesTheUnitsWithTheirCases) {
  for (std::uint64_t seed : {std::uint64_t{1}, std::uint64_t{0xC0FFEE}}) {
    const img::Image im = img::build_image(seed);
    for (int test = 15; test <= 20; ++test) {
      SCOPED_TRACE("seed " + std::to_string(seed) + ", test " + std::to_string(test));
      const img::PlacedUnit* pu = im.unit_for_test(test);
      ASSERT_NE(pu, nullptr);
      EXPECT_EQ(pu->begin % 16, 0u);
      EXPECT_EQ(im.symbol(img::procedure_name(test)), pu->begin);
      const img::Image alone = img::link({img::make_test_unit(test, seed)}, seed, pu->begin);
      ASSERT_EQ(pu->end - pu->begin, alone.units[0].end - alone.units[0].begin);
      for (std::uint32_t a = pu->begin; a < pu->end; a += 4) ASSERT_EQ(im.word_at(a), alone.word_at(a)) << std::hex << a;
      EXPECT_EQ(im.cases_of(test).size(), test == 15 ? 200u : 10u);
      EXPECT_EQ(pu->inst_error, pu->end - 28);
    }
  }
}

}  // namespace
}  // namespace delay_slot_records_test
