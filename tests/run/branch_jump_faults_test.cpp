// Branch and jump faults on the reference core, and where the branch, jump
// and jump-and-link tests catch them. Each prediction follows the case's path
// under the faulty behaviour, from the template and the unit's vector table,
// to the first case whose check block sees a difference; the run must fail
// exactly there, and in the delay-slot tests that the same fault reaches.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "image/inst/branch_templates.hpp"
#include "image/inst/jump_templates.hpp"
#include "tests/support/image_run.hpp"

namespace branch_jump_faults_test {
namespace {

using namespace sbst;
using namespace sbst::testutil;
using namespace sbst::image;
namespace run = sbst::run;

// The backward jal stands 8 words after the exit jal, so their links are 32 bytes apart.
constexpr std::uint32_t kLinkGap = 32;

// ---------------------------------------------------------------- the case paths under a fault

// A branch case under a branch that goes when `goes` says: backwards with
// (op1, op2) to the tag-A block, and from there, with the operands swapped,
// forwards to the tag-B block; the check block compares $v0, then $v1.
Failure branch_failure(int test, const std::vector<BranchVector>& table, BranchCondition goes) {
  for (std::size_t i = 0; i < table.size(); ++i) {
    const BranchVector& v = table[i];
    const bool back = goes(v.op1, v.op2);
    const bool forward = back && goes(v.op2, v.op1);
    const std::uint32_t v0 = back ? v.tag_a : 0, v1 = forward ? v.tag_b : 0;
    const int index = static_cast<int>(i + 1);
    if (v0 != v.expect_v0) return {test, index, "first comparison", v0, v.expect_v0};
    if (v1 != v.expect_v1) return {test, index, "second comparison", v1, v.expect_v1};
  }
  return {};
}

constexpr bool never(std::uint32_t, std::uint32_t) { return false; }
constexpr bool always(std::uint32_t, std::uint32_t) { return true; }

// The first case whose check block compares (v0, v1) against (tag A, tag B)
// and finds a difference.
Failure tag_failure(int test, const std::vector<TagPair>& table,
                    const std::function<std::pair<std::uint32_t, std::uint32_t>(const TagPair&)>& got) {
  for (std::size_t i = 0; i < table.size(); ++i) {
    const auto [v0, v1] = got(table[i]);
    const int index = static_cast<int>(i + 1);
    if (v0 != table[i].tag_a) return {test, index, "first comparison", v0, table[i].tag_a};
    if (v1 != table[i].tag_b) return {test, index, "second comparison", v1, table[i].tag_b};
  }
  return {};
}

// A j that falls through: the backward j comes first, so neither tag is
// picked up.
Failure j_falls_through() {
  return tag_failure(13, j_table(kDefaultSeed), [](const TagPair&) { return std::pair{0u, 0u}; });
}

// Every jal of a case falls through (after writing its link): the entry jal
// runs on into the tag-A block, the exit jal into its fall-through branch,
// so $v0 has tag A and $v1 is still clear.
Failure jals_fall_through() {
  return tag_failure(14, jal_table(kDefaultSeed), [](const TagPair& t) { return std::pair{t.tag_a, 0u}; });
}

// The delay-slot tests that a branch fault reaches through their own
// branches under test: case 1's first branch decision goes wrong, and after
// its slot the case runs into its failure jump.
Failure failure_jump_in_case_1(int test) { return {test, 1, "failure jump"}; }

// ---------------------------------------------------------------- faults that each test catches where predicted

struct FaultRow {
  const char* name;
  std::function<run::Fault()> fault;
  std::function<std::vector<Failure>()> failures;
};

void PrintTo(const FaultRow& r, std::ostream* os) { *os << r.name; }

run::Fault named(const char* text) { return fault(text); }

// jal-no-jump on the entry jal of every case only.
run::Fault entry_jal_no_jump() {
  run::Fault f;
  f.alias = faults::find_alias("jal-no-jump");
  f.scope.kind = run::Scope::Kind::Iut;
  for (const CaseRecord* c : built_image().cases_of(14)) f.scope.words.insert(c->begin + 13 * 4);
  return f;
}

std::vector<FaultRow> fault_rows() {
  const std::uint64_t seed = kDefaultSeed;
  return {
      // beq not taken on equal registers: case 101, the first with equal
      // operands; test 16's taken beq falls through into its failure jump.
      {"beq_equal_not_taken_iut", [] { return named("beq-equal-not-taken@iut"); },
       [=] { return std::vector{branch_failure(4, beq_table(seed), never), failure_jump_in_case_1(16)}; }},
      // The whole core: b (beq $zero, $zero) still branches and test_end's beq
      // does not go with fewer than 20 passes anyway, so nothing else changes.
      {"beq_equal_not_taken_core", [] { return named("beq-equal-not-taken@core"); },
       [=] { return std::vector{branch_failure(4, beq_table(seed), never), failure_jump_in_case_1(16)}; }},
      {"beq_equal_not_taken_n4", [] { return named("beq-equal-not-taken@unit:n4_beq"); },
       [=] { return std::vector{branch_failure(4, beq_table(seed), never)}; }},
      // beq taken on unequal registers: case 1 already; test 16's not-taken
      // beq goes to its failure jump.
      {"beq_unequal_taken_iut", [] { return named("beq-unequal-taken@iut"); },
       [=] { return std::vector{branch_failure(4, beq_table(seed), always), failure_jump_in_case_1(16)}; }},
      {"beq_unequal_taken_n4", [] { return named("beq-unequal-taken@unit:n4_beq"); },
       [=] { return std::vector{branch_failure(4, beq_table(seed), always)}; }},
      // bne taken on equal registers: test 5 at its first equal pair; test
      // 17's not-taken bne goes to its failure jump.
      {"bne_always_taken_iut", [] { return named("bne-always-taken@iut"); },
       [=] { return std::vector{branch_failure(5, bne_table(seed), always), failure_jump_in_case_1(17)}; }},
      // j falls through: test 13 at case 1; test 18's j runs into its failure jump.
      {"j_not_taken_iut", [] { return named("j-not-taken@iut"); },
       [] { return std::vector{j_falls_through(), failure_jump_in_case_1(18)}; }},
      {"j_not_taken_n13", [] { return named("j-not-taken@unit:n13_j"); }, [] { return std::vector{j_falls_through()}; }},
      // jal writes its link but stays: with all three jals of a case falling
      // through, the exit jal's fall-through branch reaches the check block
      // without tag B.
      {"jal_no_jump_n14", [] { return named("jal-no-jump@unit:n14_jal"); },
       [] { return std::vector{jals_fall_through()}; }},
      // With every jal under test staying, test 19's jal too runs into its
      // failure jump, whose delay slot puts $ra back: the procedure still
      // returns to the sequencer and the run goes on.
      {"jal_no_jump_iut", [] { return named("jal-no-jump@iut"); },
       [] { return std::vector{jals_fall_through(), failure_jump_in_case_1(19)}; }},
      // Only the entry jal stays: the exit jal still goes, and $a1 holds the
      // entry jal's own link (word 15), so only the link distance is wrong.
      {"entry_jal_no_jump", entry_jal_no_jump,
       [] {
         return std::vector{Failure{14, 1, "link-distance check", case_word(14, 1, 25) + kLinkGap,
                                    case_word(14, 1, 15)}};
       }},
      // jal jumps without a link: every capture holds the procedure's return
      // address, so the exit jal's "link" plus 32 misses the backward one's.
      // Test 19 never reads its jal's link and passes.
      {"jal_no_link_iut", [] { return named("jal-no-link@iut"); },
       [] {
         return std::vector{Failure{14, 1, "link-distance check", sequencer_link(14) + kLinkGap,
                                    sequencer_link(14)}};
       }},
  };
}

class BranchJumpCaughtWherePredicted : public ::testing::TestWithParam<FaultRow> {};

TEST_P(BranchJumpCaughtWherePredicted, FailsExactlyThoseTestsAtThoseCases) {
  const FaultRow& row = GetParam();
  const std::vector<Failure> expected = row.failures();
  for (const auto& f : expected) ASSERT_NE(f.case_index, 0) << "the prediction found no failing case";
  expect_run(run_image({row.fault()}), expected);
}

INSTANTIATE_TEST_SUITE_P(BranchJump, BranchJumpCaughtWherePredicted, ::testing::ValuesIn(fault_rows()),
                         [](const auto& info) { return std::string(info.param.name); });

// The failing cases read off the tables: beq not taken on
// equal registers first shows at case 101 (the first equal pair), beq taken
// on unequal ones at case 1; a j that falls through fails case 1.
TEST(BranchFaultCases, AreTheFirstCasesOfTheirBlocks) {
  const auto beq = beq_table(kDefaultSeed);
  const Failure not_taken = branch_failure(4, beq, never);
  EXPECT_EQ(not_taken.case_index, kEqualFirst);
  EXPECT_EQ(not_taken.check, "first comparison");
  const Failure taken = branch_failure(4, beq, always);
  EXPECT_EQ(taken.case_index, kUnequalFirst);
  EXPECT_EQ(taken.check, "first comparison");
  EXPECT_EQ(j_falls_through().case_index, 1);
  EXPECT_EQ(branch_failure(5, bne_table(kDefaultSeed), always).case_index, kEqualFirst);
}

// ---------------------------------------------------------------- what the whole core does with them

// beq taken on unequal registers also sends test_end down its pass path: the
// lamps show a pass that the progress word contradicts.
TEST(BranchJumpWholeCore, BeqUnequalTakenLightsThePassLampsOverAFailedRun) {
  const Outcome o = run_image({fault("beq-unequal-taken@core")});
  ASSERT_EQ(o.result.end, run::End::Finished);
  const auto& r = o.report;
  ASSERT_EQ(r.progress.size(), 21u);
  const Failure t4 = branch_failure(4, beq_table(kDefaultSeed), always);
  ASSERT_TRUE(r.progress[4].why.has_value());
  EXPECT_EQ(r.progress[4].why->case_index, t4.case_index);
  EXPECT_EQ(r.progress[4].why->check, t4.check);
  ASSERT_TRUE(r.progress[16].why.has_value());
  EXPECT_TRUE(r.progress[16].why->failure_jump);
  EXPECT_EQ(r.progress[16].why->case_index, 1);
  EXPECT_EQ(r.board.progress, 0x14000012u) << "18 of 20 passed";
  EXPECT_EQ(r.lamps, run::Lamps::Passed);
  EXPECT_EQ(r.board.a, 1u);
  EXPECT_EQ(r.board.b, 1u);
  EXPECT_EQ(r.board.mask, 0x0000FFFFu);
  EXPECT_FALSE(r.lamps_agree);
  EXPECT_EQ(r.verdict, run::Verdict::Failed) << "the report goes by the progress word";
}

// The reset jump is a j: falling through it runs the first guard block, the
// zero words and the second guard block straight into test_finish, 64 words
// in all, with no board register ever written.
TEST(BranchJumpWholeCore, JNotTakenFallsThroughTheResetJumpIntoTestFinish) {
  const Outcome o = run_image({fault("j-not-taken@core")});
  EXPECT_EQ(o.result.end, run::End::Finished);
  EXPECT_EQ(o.result.instructions, 0x100u / 4);
  EXPECT_TRUE(o.result.accesses.empty());
  EXPECT_EQ(o.report.lamps, run::Lamps::Dark);
  EXPECT_EQ(o.report.verdict, run::Verdict::Failed);
  EXPECT_FALSE(o.report.lamps_agree);
}

// Without links the sequencer's first call leaves $ra as reset left it, 0:
// test 1 runs and passes, and its return fetches from address 0, where
// nothing is mapped.
TEST(BranchJumpWholeCore, JalNoLinkReturnsFromTest1ToAddressZero) {
  const Outcome o = run_image({fault("jal-no-link@core")}, run::Pipeline::NoForwarding, kShortLimit);
  ASSERT_EQ(o.result.end, run::End::Exception);
  ASSERT_TRUE(o.result.exception.has_value());
  EXPECT_TRUE(o.result.exception->fetch);
  EXPECT_EQ(o.result.exception->pc, 0u);
  ASSERT_EQ(o.report.progress.size(), 2u);
  EXPECT_EQ(o.report.progress[1].word, 0x01000001u);
  EXPECT_EQ(o.report.verdict, run::Verdict::None);
}

// A jal that never jumps: inst_test runs through all forty calls without
// entering a procedure and test_end finds no pass.
TEST(BranchJumpWholeCore, JalNoJumpCallsNoProcedure) {
  const Outcome o = run_image({fault("jal-no-jump@core")});
  ASSERT_EQ(o.result.end, run::End::Finished);
  ASSERT_EQ(o.report.progress.size(), 1u) << "only locate's word";
  EXPECT_EQ(o.report.lamps, run::Lamps::Failed);
  EXPECT_EQ(o.report.verdict, run::Verdict::Failed);
  EXPECT_EQ(o.result.skip_reads, 0u);
  // Reset 2, locate 40, inst_test 80 and test_end's fail path 53.
  EXPECT_EQ(o.result.instructions, 2u + 40 + 80 + 53);
}

}  // namespace
}  // namespace branch_jump_faults_test
