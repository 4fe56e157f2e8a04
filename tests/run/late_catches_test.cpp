// What the image catches only late, or not at all, pinned on the reference
// core so that a change that starts or stops catching it shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "image/inst/branch_templates.hpp"
#include "tests/support/image_run.hpp"

namespace late_catches_test {
namespace {

using namespace sbst;
using namespace sbst::testutil;
using namespace sbst::image;
namespace run = sbst::run;

struct LateRow {
  const char* name;
  const char* fault;
  std::function<std::vector<Failure>()> failures;
  std::uint64_t instructions;  // reset to test_finish; 0: not pinned
};

void PrintTo(const LateRow& r, std::ostream* os) { *os << r.fault; }

// A passing run takes this many instructions.
constexpr std::uint64_t kPassingRun = 96'789;
// inst_test calls twenty procedures and twenty pauses.
constexpr std::uint64_t kReturns = 40;
// A branch case whose branch goes runs the tag-A block (5 words), the
// swapped branch (2) and the tag-B block (5) where one whose branch stays
// runs the branch to the check block (2).
constexpr std::uint64_t kBranchPathDifference = 5 + 2 + 5 - 2;

// The first case of a branch unit whose operands make the branch under test
// go (or stay), and the first comparison it then fails on when the branch
// does the opposite.
Failure first_case_where(int test, const std::vector<BranchVector>& table, BranchCondition cond, bool goes) {
  const int index = first_case(table, [&](const BranchVector& v) { return cond(v.op1, v.op2) == goes; });
  const BranchVector& v = table.at(static_cast<std::size_t>(index - 1));
  return {test, index, "first comparison", goes ? 0u : v.tag_a, v.expect_v0};
}

std::vector<LateRow> late_rows() {
  const std::uint64_t seed = kDefaultSeed;
  const std::vector<BranchVector> bne = bne_table(seed);
  const auto bne_goes = static_cast<std::uint64_t>(
      std::count_if(bne.begin(), bne.end(), [](const BranchVector& v) { return bne_taken(v.op1, v.op2); }));
  return {
      // Every check of tests 1-16 is a bne taken only on a difference, and
      // the pass epilogue's bnez is never taken anyway; so even test 5, whose
      // bne under test never goes, passes. The pause's first bnez stays and
      // lets the lui set the full count, but the loop's bnez stays as well,
      // so the loop still ends after one pass. The first branch the image
      // needs taken is the taken bne of test 17's case 1, which falls
      // through into its failure jump.
      // Against a passing run: test 5's cases whose bne should go take the
      // short path; each pause runs its lui; test 17 stops after 25 of its
      // 205 words (prologue 2, case 1 up to its failure jump 16, inst_error
      // 7); and test_end takes its fail path, 8 words longer than the pass path.
      {"bne_never_taken_core", "bne-never-taken@core", [] { return std::vector{Failure{17, 1, "failure jump"}}; },
       kPassingRun - kBranchPathDifference * bne_goes + 20 - (205 - 25) + 8},
      // Confined to the words under test, the checks work: test 5 fails at
      // its first unequal pair, and test 17 as above.
      {"bne_never_taken_iut", "bne-never-taken@iut",
       [=] {
         return std::vector{first_case_where(5, bne_table(seed), bne_taken, true), Failure{17, 1, "failure jump"}};
       },
       0},
      // Within the bne unit alone its checks are bne too: it passes, each
      // case on the short path of a branch that stays.
      {"bne_never_taken_n5", "bne-never-taken@unit:n5_bne", [] { return std::vector<Failure>{}; },
       kPassingRun - kBranchPathDifference * bne_goes},
      // A link of PC + 4 is the jal's own delay slot. Test 14 compares link
      // with link and passes; test 19 never reads its link; and each of the
      // sequencer's forty returns lands on its call's delay-slot nop, runs it
      // again and goes on with the next call: one extra word per return.
      {"jal_link_off_core", "jal-link-off@core", [] { return std::vector<Failure>{}; }, kPassingRun + kReturns},
      {"jal_link_off_iut", "jal-link-off@iut", [] { return std::vector<Failure>{}; }, kPassingRun},
  };
}

class LateOrNever : public ::testing::TestWithParam<LateRow> {};

TEST_P(LateOrNever, PinsWhereTheRunFails) {
  const LateRow& row = GetParam();
  const Outcome o = run_image({fault(row.fault)});
  expect_run(o, row.failures());
  if (row.instructions) {
    EXPECT_EQ(o.result.instructions, row.instructions);
  }
}

INSTANTIATE_TEST_SUITE_P(Faults, LateOrNever, ::testing::ValuesIn(late_rows()),
                         [](const auto& info) { return std::string(info.param.name); });

// A link of PC + 12 returns from each procedure into the delay slot of the
// call to wait_1s: no pause is ever made, skip_delay_reg is never read, and
// nothing in the image notices.
TEST(LateOrNever, JalLinkOff12SkipsEveryPauseUnnoticed) {
  const Outcome o = run_image({fault("jal-link-off=12@core")});
  expect_run(o, {}, /*skip_reads=*/0);
  // Each return skips the jal to wait_1s and the 29 words of the pause.
  EXPECT_EQ(o.result.instructions, kPassingRun - 20 * (1 + 29));
}

// bne taken on equal registers, on the whole core: test 1's first check
// already goes to inst_error, and then the pause loop's bnez goes for ever.
TEST(LateOrNever, BneAlwaysTakenOnTheCoreFailsTest1AndNeverLeavesThePause) {
  const Outcome o = run_image({fault("bne-always-taken@core")}, run::Pipeline::NoForwarding, kShortLimit);
  EXPECT_EQ(o.result.end, run::End::Limit);
  const auto& r = o.report;
  ASSERT_EQ(r.progress.size(), 2u);
  EXPECT_EQ(r.progress[1].word, 0x01000000u);
  ASSERT_TRUE(r.progress[1].why.has_value());
  const CaseRecord* c1 = built_image().find_case(1, 1);
  ASSERT_NE(c1, nullptr);
  ASSERT_FALSE(c1->checks.empty());
  EXPECT_EQ(r.progress[1].why->case_index, 1);
  EXPECT_EQ(r.progress[1].why->check, c1->checks.front().what);
  const std::uint32_t wait = built_image().symbol("wait_1s");
  EXPECT_GE(o.result.pc, wait);
  EXPECT_LT(o.result.pc, wait + 30 * 4);
  EXPECT_EQ(r.verdict, run::Verdict::None);
}

// Conditional branches that land one word early. The forward branch to the
// check block then lands on the last word of the tag-B block, addiu $v1,
// $v1, lo: a not-taken case arrives with $v1 = the sign-extended low half of
// tag B instead of 0 and fails its second comparison. Every other landing is
// a nop or a spacer: the branch tests fail, nothing else does; but the pause
// loop's bnez, taken though the pause is skipped, lands on the lui that makes
// the full count, so every pause runs 0x200001 passes. The checks' branches
// reach inst_error through the word before it, so the run is watched there.
Failure early_failure(int test, const std::vector<BranchVector>& table, BranchCondition taken) {
  const int i = first_case(table, [&](const BranchVector& v) { return !taken(v.op1, v.op2) && (v.tag_b & 0xFFFF); });
  const std::uint32_t lo = table.at(static_cast<std::size_t>(i - 1)).tag_b & 0xFFFFu;
  return {test, i, "second comparison", static_cast<std::uint32_t>(static_cast<std::int16_t>(lo)), 0u};
}

TEST(LateOrNever, BranchTargetEarlyFailsBothBranchTestsAndMakesEveryPauseFull) {
  const Outcome o = run_image_early_landings(options({fault("branch-target-early@core")}));
  ASSERT_EQ(o.result.end, run::End::Finished);
  const auto& r = o.report;
  ASSERT_EQ(r.progress.size(), 21u);
  const Failure t4 = early_failure(4, beq_table(kDefaultSeed), beq_taken);
  const Failure t5 = early_failure(5, bne_table(kDefaultSeed), bne_taken);
  for (const Failure& f : {t4, t5}) {
    SCOPED_TRACE("test " + std::to_string(f.test));
    const auto& line = r.progress[static_cast<std::size_t>(f.test)];
    ASSERT_TRUE(line.why.has_value());
    EXPECT_EQ(line.why->case_index, f.case_index) << line.why->text;
    EXPECT_EQ(line.why->check, f.check);
    EXPECT_EQ(line.why->got, *f.got);
    EXPECT_EQ(line.why->expected, 0u);
  }
  EXPECT_EQ(r.board.progress, 0x14000012u);
  EXPECT_EQ(r.verdict, run::Verdict::Failed);
  EXPECT_EQ(o.result.skip_reads, 20u);
  // Six or seven slots a pass, 0x200001 passes, twenty pauses.
  EXPECT_GT(o.result.instructions, 20ull * 6 * 0x200001);
}

// The same fault in the beq unit alone.
TEST(LateOrNever, BranchTargetEarlyInTheBeqUnit) {
  expect_run(run_image_early_landings(options({fault("branch-target-early@unit:n4_beq")})),
             {early_failure(4, beq_table(kDefaultSeed), beq_taken)});
}

}  // namespace
}  // namespace late_catches_test
