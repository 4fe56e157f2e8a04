// The jal test on the reference core: the run is stopped inside a case, and
// the link registers must hold the addresses of the words after each jal's
// delay slot, so that the exit jal's link plus 32 is the backward jal's link.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "image/inst/jump_templates.hpp"
#include "tests/support/image_run.hpp"

namespace jal_links_test {
namespace {

using namespace sbst;
using namespace sbst::testutil;
using namespace sbst::image;
using sbst::run::Pipeline;
namespace isa = sbst::isa;

constexpr int kJalTest = 14;
// Word numbers in case_jal.
constexpr int kEntryJal = 13, kExitJal = 23, kBackwardJal = 31;
constexpr int kAddition = 57, kLinkCheck = 62;
// The backward jal stands 8 words after the exit jal, so their links are 32 bytes apart.
constexpr std::uint32_t kLinksGap = 32;

// Runs from reset up to the first fetch of `stop`.
struct Stopped {
  sbst::run::RunResult result;
  std::uint32_t regs[32] = {};
};

Stopped run_to(std::uint32_t stop, Pipeline p) {
  sbst::run::Machine m(program(), options({}, p));
  m.core().add_stop(stop);
  Stopped s;
  s.result = m.run();
  for (unsigned r = 0; r < 32; ++r) s.regs[r] = m.core().reg(r);
  return s;
}

struct LinkCase {
  int index;
  Pipeline pipeline;
};

class JalLinks : public ::testing::TestWithParam<LinkCase> {};

TEST_P(JalLinks, HoldTheWordsAfterEachDelaySlot) {
  const auto [index, pipeline] = GetParam();
  const TagPair tags = jal_table(kDefaultSeed).at(static_cast<std::size_t>(index - 1));
  // The three jal words are where the template puts them.
  for (int w : {kEntryJal, kExitJal, kBackwardJal})
    ASSERT_EQ(isa::decode(built_image().word_at(case_word(kJalTest, index, w))), isa::Op::JAL) << "word " << w;

  const Stopped before = run_to(case_word(kJalTest, index, kAddition), pipeline);
  ASSERT_EQ(before.result.end, sbst::run::End::Stopped);
  EXPECT_EQ(before.result.hazard_count, 0u);
  // Each link is its jal's address plus 8.
  EXPECT_EQ(before.regs[isa::a0], case_word(kJalTest, index, kEntryJal + 2));
  EXPECT_EQ(before.regs[isa::a1], case_word(kJalTest, index, kBackwardJal + 2));
  EXPECT_EQ(before.regs[isa::a2], case_word(kJalTest, index, kExitJal + 2));
  EXPECT_EQ(before.regs[isa::a2] + kLinksGap, before.regs[isa::a1]);
  // The tags came through the jump landings, and $ra is the sequencer's again.
  EXPECT_EQ(before.regs[isa::v0], tags.tag_a);
  EXPECT_EQ(before.regs[isa::v1], tags.tag_b);
  EXPECT_EQ(before.regs[isa::ra], sequencer_link(kJalTest));
  EXPECT_EQ(before.regs[role::kSavedRa], sequencer_link(kJalTest));

  // At the link-distance check both operands are the backward jal's link.
  const Stopped at_check = run_to(case_word(kJalTest, index, kLinkCheck), pipeline);
  ASSERT_EQ(at_check.result.end, sbst::run::End::Stopped);
  const std::uint32_t check = built_image().word_at(case_word(kJalTest, index, kLinkCheck));
  ASSERT_EQ(isa::decode(check), isa::Op::BNE);
  ASSERT_EQ(isa::rs(check), static_cast<unsigned>(isa::a2));
  ASSERT_EQ(isa::rt(check), static_cast<unsigned>(isa::a1));
  EXPECT_EQ(at_check.regs[isa::a2], at_check.regs[isa::a1]);
  EXPECT_EQ(at_check.regs[isa::a2], case_word(kJalTest, index, kBackwardJal + 2));
}

std::vector<LinkCase> link_cases() {
  std::vector<LinkCase> v;
  for (int index : {1, 2, 137, kJumpCases})
    for (Pipeline p : {Pipeline::NoForwarding, Pipeline::Ideal}) v.push_back({index, p});
  return v;
}

INSTANTIATE_TEST_SUITE_P(Cases, JalLinks, ::testing::ValuesIn(link_cases()), [](const auto& info) {
  return "case" + std::to_string(info.param.index) + "_" +
         (info.param.pipeline == Pipeline::Ideal ? "ideal" : "no_forwarding");
});

}  // namespace
}  // namespace jal_links_test
