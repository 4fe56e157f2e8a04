// On a working core the whole image passes in both pipeline models without a
// single read inside the three-slot shadow of a write, and each memory,
// branch and jump procedure executes exactly the words its template's path
// runs: worked out here from the template tables, never from a run.
#include <gtest/gtest.h>

#include <functional>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

#include "image/inst/branch_templates.hpp"
#include "image/inst/jump_templates.hpp"
#include "image/inst/memory_templates.hpp"
#include "tests/support/image_run.hpp"

namespace memory_branch_jump_counts_test {
namespace {

using namespace sbst;
using namespace sbst::testutil;
using namespace sbst::image;
using sbst::run::Pipeline;

// Prologue; pass epilogue and inst_error together.
constexpr std::uint64_t kPrologue = 2;
constexpr std::uint64_t kEpilogueAndError = 6 + 7;

// Executed words of a case, as inclusive word ranges of its template.
std::uint64_t words_in(const std::vector<std::pair<int, int>>& ranges) {
  std::uint64_t n = 0;
  for (const auto& [a, b] : ranges) n += static_cast<std::uint64_t>(b - a + 1);
  return n;
}

// The conditional-branch template, step by step: both paths share the tag
// block (5 + 5), the two clears (1 + 1), the branch to the operand block
// (2), the operand block (5 + 5 + 3) and the branch under test (2), and end
// in the check block (5 + 5 + 2 + 2 + 2). The taken path adds the tag-A block
// (5), the swapped branch (2) and the tag-B block (5); the other path only
// the branch to the check block (2).
constexpr std::uint64_t kBranchShared = 5 + 5 + 1 + 1 + 2 + 5 + 5 + 3 + 2;
constexpr std::uint64_t kBranchCheck = 5 + 5 + 2 + 2 + 2;
constexpr std::uint64_t kBranchTakenPath = kBranchShared + 5 + 2 + 5 + kBranchCheck;
constexpr std::uint64_t kBranchOtherPath = kBranchShared + 2 + kBranchCheck;

std::uint64_t branch_procedure(const std::vector<BranchVector>& table, BranchCondition taken) {
  std::uint64_t n = kPrologue + kEpilogueAndError;
  for (const auto& v : table) n += taken(v.op1, v.op2) ? kBranchTakenPath : kBranchOtherPath;
  return n;
}

std::uint64_t straight_procedure(std::size_t cases, std::uint64_t per_case) {
  return kPrologue + cases * per_case + kEpilogueAndError;
}

struct CountRow {
  int test;
  std::uint64_t stated;  // the count the procedure is documented to execute
  std::function<std::uint64_t()> derive;
};

std::vector<CountRow> count_rows() {
  const std::uint64_t seed = kDefaultSeed;
  return {
      {4, 15'172, [=] { return branch_procedure(beq_table(seed), beq_taken); }},
      {5, 16'162, [=] { return branch_procedure(bne_table(seed), bne_taken); }},
      // Every word of the 28-word memory templates runs.
      {6, 1'359, [=] { return straight_procedure(lw_table(seed).size(), 28); }},
      {12, 1'359, [=] { return straight_procedure(sw_table(seed).size(), 28); }},
      // case_j: words 0-13, the backward j at 24-25, the tag-A block and
      // forward j at 14-20, the tag-B and check blocks at 29-49.
      {13, 8'815,
       [=] { return straight_procedure(j_table(seed).size(), words_in({{0, 13}, {24, 25}, {14, 20}, {29, 49}})); }},
      // case_jal: words 0-14 to the entry jal, its landing 28-32, the
      // backward jal's landing 15-24, the exit jal's landing 36-63.
      {14, 11'615,
       [=] { return straight_procedure(jal_table(seed).size(), words_in({{0, 14}, {28, 32}, {15, 24}, {36, 63}})); }},
      // spacer, spacer, nop: 200 cases as in the jump tests, 10 as in the
      // delay-slot tests.
      {15, 615, [] { return straight_procedure(200, 3); }},
      {20, 45, [] { return straight_procedure(10, 3); }},
  };
}

struct CountCase {
  CountRow row;
  Pipeline pipeline;
};

class ProcedureCount : public ::testing::TestWithParam<CountCase> {};

TEST_P(ProcedureCount, RunsItsTemplatePathsAndCountsAPass) {
  const auto& [row, pipeline] = GetParam();
  const std::uint64_t derived = row.derive();
  EXPECT_EQ(derived, row.stated) << "the template structure does not add up to the documented count";

  // Entered as thirteen earlier tests had passed.
  constexpr std::uint32_t kBefore = 13;
  const sbst::run::RunResult r = drive(row.test, options({}, pipeline), kBefore).result;
  ASSERT_EQ(r.end, sbst::run::End::Stopped);
  EXPECT_EQ(r.pc, kReturn) << "the procedure did not return to its caller";
  EXPECT_EQ(r.instructions, derived);
  EXPECT_EQ(r.hazard_count, 0u);
  EXPECT_FALSE(r.exception.has_value());
  ASSERT_TRUE(r.board.progress_written);
  EXPECT_EQ(r.board.progress, (static_cast<std::uint32_t>(row.test) << 24) | (kBefore + 1));
  // One store to progress_reg and nothing else on the board.
  ASSERT_EQ(r.accesses.size(), 1u);
  EXPECT_EQ(r.accesses[0].addr, board::kProgress);
}

std::vector<CountCase> count_cases() {
  std::vector<CountCase> v;
  for (const auto& row : count_rows())
    for (Pipeline p : {Pipeline::NoForwarding, Pipeline::Ideal}) v.push_back({row, p});
  return v;
}

INSTANTIATE_TEST_SUITE_P(MemoryBranchJump, ProcedureCount, ::testing::ValuesIn(count_cases()),
                         [](const auto& info) {
                           return "test" + std::to_string(info.param.row.test) + "_" +
                                  (info.param.pipeline == Pipeline::Ideal ? "ideal" : "no_forwarding");
                         });

class MemoryBranchJumpWholeImage : public ::testing::TestWithParam<Pipeline> {};

TEST_P(MemoryBranchJumpWholeImage, PassesWithNoHazardAndEachTestCountsOnePass) {
  const Outcome o = run_image({}, GetParam());
  expect_run(o, {});
  EXPECT_EQ(o.result.instructions, 96'789u) << "reset to the first fetch of test_finish";
}

// The procedures of the run itself, measured between the stores of
// progress_reg: after a test's store come the two words of its return, the
// jal to wait_1s and its slot, the 29-word pause, the next jal and its slot,
// and then the next procedure up to its own store (all but its last two words).
TEST_P(MemoryBranchJumpWholeImage, EachProcedureOfTheRunExecutesItsCount) {
  const Outcome o = run_image({}, GetParam());
  ASSERT_EQ(o.report.progress.size(), 21u);
  for (const auto& row : count_rows()) {
    SCOPED_TRACE("test " + std::to_string(row.test));
    const auto& prev = o.report.progress[static_cast<std::size_t>(row.test - 1)];
    const auto& here = o.report.progress[static_cast<std::size_t>(row.test)];
    const std::uint64_t between = here.at - prev.at;
    constexpr std::uint64_t overhead = 2 + 2 + 29 + 2;
    EXPECT_EQ(between - overhead + 2, row.derive());
  }
}

INSTANTIATE_TEST_SUITE_P(Pipelines, MemoryBranchJumpWholeImage, ::testing::Values(Pipeline::NoForwarding, Pipeline::Ideal),
                         [](const auto& info) {
                           return std::string(info.param == Pipeline::Ideal ? "ideal" : "no_forwarding");
                         });

}  // namespace
}  // namespace memory_branch_jump_counts_test
