// The complete image on a working reference core: it passes in both pipeline
// models without a read inside any write's three-slot shadow, takes the
// instruction count its parts add up to, and the delay-slot procedures run
// the paths of their templates whatever the pass counter holds.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "image/inst/delay_slot.hpp"
#include "tests/support/image_run.hpp"

namespace delay_slot_run_test {
namespace {

using namespace sbst;
using namespace sbst::testutil;
using sbst::run::Pipeline;
namespace ds = sbst::image::ds;

// ---------------------------------------------------------------- what a passing run adds up to

// The start unit's executed parts on a passing run: the reset jump and its
// slot; locate, seven five-word loads, the lui and four stores; inst_test,
// twenty call pairs of four words; one pause with the register non-zero;
// test_end's pass path: the load of 20, three spacers, beq and slot, three
// loads and two spacers and two stores, then the common end of two loads,
// three spacers, the done store, the jump and its slot.
constexpr std::uint64_t kReset = 2;
constexpr std::uint64_t kLocate = 7 * 5 + 1 + 4;
constexpr std::uint64_t kInstTest = 20 * 4;
constexpr std::uint64_t kPause = 29;
constexpr std::uint64_t kTestEnd = (5 + 3 + 2) + (3 * 5 + 2 + 2) + (2 * 5 + 3 + 1 + 2);
static_assert(kLocate == 40 && kTestEnd == 45);

// What the twenty procedures execute when they pass, in test order.
constexpr std::array<std::uint64_t, 20> kProcedureCounts = {1'948, 6'336,  4'831, 15'172, 16'162, 1'359, 6'336,
                                                            6'336, 4'831,  4'831, 4'831,  1'359,  8'815, 11'615,
                                                            615,   205,    205,   95,     115,    45};

constexpr std::uint64_t passing_run() {
  std::uint64_t n = kReset + kLocate + kInstTest + 20 * kPause + kTestEnd;
  for (std::uint64_t c : kProcedureCounts) n += c;
  return n;
}
static_assert(passing_run() == 96'789);

// A pause with skip_delay_reg reading zero: the lui that sets the count runs,
// and the six-slot loop 0x200001 times instead of once.
constexpr std::uint64_t kPauseExtra = 1 + (0x200001 - 1) * 6;
static_assert(kPauseExtra == 12'582'913);
static_assert(passing_run() + 20 * kPauseExtra == 251'755'049);

// The frame: prologue 2, pass epilogue 6, inst_error 7.
constexpr std::uint64_t kFrame = 2 + 6 + 7;

// The executed words of one passing case of each template. case_beq_ds and
// case_bne_ds: $s5 <- 1, three spacers, the falling-through branch and its
// slot, the reference copy, three spacers, the first comparison and its slot,
// the taken branch and its slot, then (over the two-word failure jump) three
// spacers and the second comparison with its slot. case_j_ds: words 0-2 and
// 5-9. case_jal_ds: words 0-3 and 6-11.
constexpr std::uint64_t kBranchDsPath = 1 + 3 + 2 + 1 + 3 + 2 + 2 + 3 + 2;
constexpr std::uint64_t kJDsPath = 3 + 5;
constexpr std::uint64_t kJalDsPath = 4 + 6;
static_assert(kBranchDsPath + 2 == ds::kBranchDsWords && kJDsPath + 2 == ds::kJDsWords &&
              kJalDsPath + 2 == ds::kJalDsWords);

std::uint64_t derived_count(int test) {
  const std::uint64_t per_case = test <= 17 ? kBranchDsPath : test == 18 ? kJDsPath : kJalDsPath;
  return kFrame + ds::kCases * per_case;
}

// ---------------------------------------------------------------- the whole image

class DelaySlotWholeImage : public ::testing::TestWithParam<Pipeline> {};

TEST_P(DelaySlotWholeImage, PassesEveryTestInOrderWithNoHazardAndTakesTheCountItsPartsAddUpTo) {
  const Outcome o = run_image(options({}, GetParam()));
  expect_run(o, {});
  for (int n = 1; n <= 20; ++n)
    EXPECT_EQ(o.report.progress[static_cast<std::size_t>(n)].word, static_cast<std::uint32_t>((n << 24) | n));
  EXPECT_EQ(o.result.board.progress, 0x14000014u);
  EXPECT_EQ(o.result.instructions, passing_run()) << "reset to the first fetch of test_finish";
  EXPECT_EQ(o.result.pc, built_image().symbol("test_finish"));
}

// The delay-slot procedures measured inside the run, between the stores to
// progress_reg: after test N-1's store come the two words of its return, the
// call of wait_1s with its slot, the pause, the call of test N with its slot,
// and test N up to its own store, which is its third-last instruction.
TEST_P(DelaySlotWholeImage, EachDelaySlotProcedureRunsTheWordsOfItsTemplatePaths) {
  const Outcome o = run_image(options({}, GetParam()));
  ASSERT_EQ(o.report.progress.size(), 21u);
  for (int n = 16; n <= 19; ++n) {
    SCOPED_TRACE("test " + std::to_string(n));
    EXPECT_EQ(derived_count(n), kProcedureCounts[static_cast<std::size_t>(n - 1)])
        << "the template paths do not add up to the documented count";
    const std::uint64_t between = o.report.progress[static_cast<std::size_t>(n)].at -
                                  o.report.progress[static_cast<std::size_t>(n - 1)].at;
    EXPECT_EQ(between - (2 + 2 + kPause + 2) + 2, derived_count(n));
  }
}

INSTANTIATE_TEST_SUITE_P(Pipelines, DelaySlotWholeImage, ::testing::Values(Pipeline::NoForwarding, Pipeline::Ideal),
                         [](const auto& info) {
                           return std::string(info.param == Pipeline::Ideal ? "ideal" : "no_forwarding");
                         });

// The one full-length run: every pause counts down from 0x200001.
TEST(PausedRun, TwentyFullPausesAddTheirCountAndTheRunStillPasses) {
  sbst::run::RunOptions o = options();
  o.skip_delay = 0;
  const Outcome out = run_image(o);
  expect_run(out, {});
  EXPECT_EQ(out.result.instructions, passing_run() + 20 * kPauseExtra);
  EXPECT_EQ(out.result.instructions, 251'755'049u);
}

// ---------------------------------------------------------------- one procedure, driven directly

struct DriveCase {
  int test;
  std::uint32_t passes_before;  // $s3 on entry
  Pipeline pipeline;
};

class DelaySlotProcedure : public ::testing::TestWithParam<DriveCase> {};

// Case 7 (slt $s2, $s3) gives 1 once a test has passed and 0 when none has;
// its copies agree either way, so the procedure passes both times.
TEST_P(DelaySlotProcedure, PassesWithAnyPassCountAndLeavesEachSlotResultInItsRegister) {
  const auto [test, before, pipeline] = GetParam();
  const ds::SlotTable& table = ds::slot_table(test);

  // Case 3 stores at the address case 1 built, plus the store's offset.
  const std::uint32_t ram_word = ds::slot_result(1, before) + sbst::isa::imm16_sext(table[2].word());
  const Driven d = drive(test, options({}, pipeline), before, {ram_word});
  const auto& r = d.result;
  ASSERT_EQ(r.end, sbst::run::End::Stopped) << sbst::run::end_name(r.end);
  EXPECT_EQ(r.pc, kReturn) << "the procedure did not return to its caller";
  EXPECT_EQ(r.instructions, derived_count(test));
  EXPECT_EQ(r.hazard_count, 0u);
  EXPECT_FALSE(r.exception.has_value());
  ASSERT_EQ(r.accesses.size(), 1u) << "one store to progress_reg and nothing else on the board";
  EXPECT_EQ(r.accesses[0].addr, sbst::image::board::kProgress);
  EXPECT_EQ(r.board.progress, (static_cast<std::uint32_t>(test) << 24) | (before + 1));
  EXPECT_EQ(d.regs[sbst::image::role::kPassCount], before + 1);

  // Every slot instruction's result is still in its register unless a later
  // case writes that register again (a store's register is only read), or
  // it is $t0, where inst_error forms the progress word.
  auto writes = [&](int k) { return table[static_cast<std::size_t>(k - 1)].kind != sbst::isa::Op::SW; };
  for (int k = 1; k <= ds::kCases; ++k) {
    const unsigned reg = table[static_cast<std::size_t>(k - 1)].r;
    bool rewritten = reg == sbst::isa::t0;
    for (int later = k + 1; later <= ds::kCases; ++later)
      rewritten = rewritten || (writes(later) && table[static_cast<std::size_t>(later - 1)].r == reg);
    if (!rewritten) {
      EXPECT_EQ(d.regs[reg], ds::slot_result(k, before)) << "case " << k << ", " << sbst::isa::reg_name(reg);
    }
  }
  EXPECT_EQ(d.regs[sbst::isa::t0], r.board.progress);
  EXPECT_EQ(d.regs[table[6].r], before > 0 ? 1u : 0u) << "case 7's slt";
  EXPECT_EQ(d.ram[0], ds::slot_result(2, before)) << "case 3's word";
}

std::vector<DriveCase> drive_cases() {
  std::vector<DriveCase> v;
  for (int t = 16; t <= 19; ++t)
    for (std::uint32_t before : {0u, 5u})
      for (Pipeline p : {Pipeline::NoForwarding, Pipeline::Ideal}) v.push_back({t, before, p});
  return v;
}

INSTANTIATE_TEST_SUITE_P(Tests16To19, DelaySlotProcedure, ::testing::ValuesIn(drive_cases()), [](const auto& info) {
  return "test" + std::to_string(info.param.test) + "_s3_" + std::to_string(info.param.passes_before) + "_" +
         (info.param.pipeline == Pipeline::Ideal ? "ideal" : "no_forwarding");
});

}  // namespace
}  // namespace delay_slot_run_test
