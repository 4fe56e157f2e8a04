// The executed paths of the delay-slot and placeholder procedures: how many
// instructions a passing procedure runs, which words of each case it runs,
// the spacing rule along the way, what the slot instructions leave behind,
// and where a core that mishandles delay slots or branch decisions leaves.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tests/image/delay_slot_walker.hpp"
#include "image/include/image.hpp"
#include "image/include/tests.hpp"
#include "image/include/procedure.hpp"
#include "isa/isa.hpp"

namespace delay_slot_path_test {
namespace {

namespace isa = sbst::isa;
namespace img = sbst::image;
using delay_slot_walk::kReturnAddress;
using delay_slot_walk::Misbehaviour;
using delay_slot_walk::walk;

constexpr std::uint32_t kBase = 0xBFC40000;

img::Image linked(int test) { return img::link({img::make_test_unit(test, 1)}, 1, kBase); }

std::uint32_t progress_word(int test, std::uint32_t passes) {
  return (static_cast<std::uint32_t>(test) << 24) | passes;
}

std::string joined(const std::vector<std::string>& v) {
  std::string s;
  for (const auto& x : v) s += x + "\n";
  return s;
}

struct PathCase {
  int test;
  std::uint64_t executed;             // instructions of a passing procedure, frame included
  std::vector<std::uint32_t> words;   // the words of one case that run, by index in the case
};

// Frame: prologue 2, pass epilogue 6, inst_error 7. A conditional-branch case
// runs steps 1-8 and 10-11 (19 words, the failure jump skipped), a j case its
// words 0-2 and 5-9 (8), a jal case words 0-3 and 6-11 (10), a placeholder case
// all three words.
const std::vector<PathCase> kPaths = {
    {15, 2 + 200 * 3 + 13, {0, 1, 2}},
    {16, 2 + 10 * 19 + 13, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 16, 17, 18, 19, 20}},
    {17, 2 + 10 * 19 + 13, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 16, 17, 18, 19, 20}},
    {18, 2 + 10 * 8 + 13, {0, 1, 2, 5, 6, 7, 8, 9}},
    {19, 2 + 10 * 10 + 13, {0, 1, 2, 3, 6, 7, 8, 9, 10, 11}},
    {20, 2 + 10 * 3 + 13, {0, 1, 2}},
};

class PassingPath : public ::testing::TestWithParam<PathCase> {};

TEST_P(PassingPath, RunsTheTemplatesPathAndCountsAPass) {
  const PathCase& p = GetParam();
  const img::Image im = linked(p.test);
  // The slt case reads the pass counter: the procedure passes with none and
  // with some tests passed before it.
  for (std::uint32_t before : {0u, 1u, static_cast<std::uint32_t>(p.test - 1)}) {
    SCOPED_TRACE("passes before: " + std::to_string(before));
    const delay_slot_walk::Walk w = walk(im, p.test, before);
    ASSERT_TRUE(w.returned);
    EXPECT_EQ(w.return_to, kReturnAddress);
    EXPECT_EQ(w.path.size(), p.executed);
    EXPECT_EQ(w.left_from, 0u) << delay_slot_walk::exit_reason(im, w);
    ASSERT_TRUE(w.progress.has_value());
    EXPECT_EQ(*w.progress, progress_word(p.test, before + 1));
    EXPECT_EQ(w.pass_count, before + 1);
    EXPECT_TRUE(w.spacing.empty()) << joined(w.spacing);

    std::map<const img::CaseRecord*, std::vector<std::uint32_t>> ran;
    for (std::uint32_t a : w.path)
      if (const img::CaseRecord* c = im.case_at(a)) ran[c].push_back((a - c->begin) / 4);
    ASSERT_EQ(ran.size(), im.cases_of(p.test).size());
    for (const auto& [c, words] : ran) EXPECT_EQ(words, p.words) << "case " << c->index;
  }
}

INSTANTIATE_TEST_SUITE_P(Units, PassingPath, ::testing::ValuesIn(kPaths),
                         [](const auto& info) { return "test" + std::to_string(info.param.test); });

// What the slot instructions leave in their registers and in RAM. The stored
// word is 0x80020000 + the unit's offset; inst_error reuses $t0 for the
// progress word, so $t0 is not in the lists.
struct ResultCase {
  int test;
  std::map<unsigned, std::uint32_t> regs;
  unsigned slt_reg;  // case 7: 1 once a test has passed
  std::uint32_t ram_word;
};

class SlotResults : public ::testing::TestWithParam<ResultCase> {};

TEST_P(SlotResults, AreTheValuesACorrectCoreComputes) {
  const ResultCase& p = GetParam();
  const img::Image im = linked(p.test);
  for (std::uint32_t before : {0u, 3u}) {
    const delay_slot_walk::Walk w = walk(im, p.test, before);
    for (const auto& [r, v] : p.regs) EXPECT_EQ(w.regs[r], v) << "$" << isa::reg_name(r);
    EXPECT_EQ(w.regs[p.slt_reg], before > 0 ? 1u : 0u) << "passes before: " << before;
    std::map<std::uint32_t, std::uint32_t> ram = {{p.ram_word, 0x80018123},
                                                  {0xFFFFF010, progress_word(p.test, before + 1)}};
    EXPECT_EQ(w.ram, ram);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Units, SlotResults,
    ::testing::Values(
        ResultCase{16,
                   {{isa::t1, 0x80018123}, {isa::t2, 0x80018123}, {isa::t3, 0x00030246},
                    {isa::t4, 1}, {isa::t6, 0}, {isa::t8, 0}, {isa::s6, 0}, {isa::s7, 0}},
                   isa::t5, 0x80018EE0},
        ResultCase{17,
                   {{isa::a0, 0x80020000}, {isa::a1, 0x80018123}, {isa::a2, 0x80018123}, {isa::a3, 0x00030246},
                    {isa::t1, 0xFFFFF010}, {isa::t3, 0}, {isa::t4, 1}, {isa::t5, 0}},
                   isa::t2, 0x80020120},
        ResultCase{18,
                   {{isa::t1, 0x80018123}, {isa::t2, 0x80018123}, {isa::t3, 0x00030246},
                    {isa::t9, 0xFFFFF010}, {isa::t7, 0}, {isa::t4, 1}, {isa::t5, 0}},
                   isa::t8, 0x80027120},
        ResultCase{19,
                   {{isa::a3, 0x80020000}, {isa::a2, 0x80018123}, {isa::a1, 0x80018123}, {isa::a0, 0x00030246},
                    {isa::t4, 1}, {isa::t6, 0}, {isa::t8, 0},
                    {isa::s7, kReturnAddress}, {isa::ra, kReturnAddress}},
                   isa::t5, 0x80019EE0}),
    [](const auto& info) { return "test" + std::to_string(info.param.test); });

// The placeholders' cases change nothing: only the frame's registers differ
// from what the procedure was entered with.
TEST(Placeholders, ChangeNoRegisterAndNoMemory) {
  for (int test : {15, 20}) {
    const delay_slot_walk::Walk w = walk(linked(test), test, 4);
    for (unsigned r = 1; r < 32; ++r) {
      if (r == isa::s0 || r == isa::s2 || r == isa::s3 || r == isa::t0) continue;
      const std::uint32_t entered =
          r == isa::s1 ? 0xFFFFF010u : r == isa::ra ? kReturnAddress : (delay_slot_walk::kDebris | r);
      EXPECT_EQ(w.regs[r], entered) << test << " $" << isa::reg_name(r);
    }
    EXPECT_EQ(w.ram, (std::map<std::uint32_t, std::uint32_t>{{0xFFFFF010, progress_word(test, 5)}}));
  }
}

// ---------------------------------------------------------------- faults

struct FaultCase {
  std::string name;
  int test;
  Misbehaviour m;
  std::string exit;  // where the procedure leaves for inst_error; empty: it passes
};

const std::vector<FaultCase> kFaults = {
    {"no_slot_not_taken_16", 16, {.skip_not_taken_slot = true}, "case 1, first comparison"},
    {"no_slot_not_taken_17", 17, {.skip_not_taken_slot = true}, "case 1, first comparison"},
    {"no_slot_taken_16", 16, {.skip_taken_slot = true}, "case 1, second comparison"},
    {"no_slot_taken_17", 17, {.skip_taken_slot = true}, "case 1, second comparison"},
    {"no_slot_taken_18", 18, {.skip_taken_slot = true}, "case 1, comparison"},
    {"no_slot_taken_19", 19, {.skip_taken_slot = true}, "case 1, comparison"},
    {"beq_taken_unequal_16", 16, {.beq_always_taken = true}, "case 1, failure jump"},
    {"bne_not_taken_unequal_17", 17, {.bne_never_taken = true}, "case 1, failure jump"},
    {"j_falls_through_18", 18, {.jumps_fall_through = true}, "case 1, failure jump"},
    // The jal links without jumping; the failure jump's delay slot restores
    // $ra, so inst_error still returns to the caller.
    {"jal_falls_through_19", 19, {.jumps_fall_through = true}, "case 1, failure jump"},
    // A lost delay-slot store goes unnoticed: the stored registers do not
    // change, and the reference copy already wrote the word that case 4 loads.
    {"lost_slot_store_16", 16, {.lose_slot_stores = true}, ""},
    {"lost_slot_store_17", 17, {.lose_slot_stores = true}, ""},
    {"lost_slot_store_18", 18, {.lose_slot_stores = true}, ""},
    {"lost_slot_store_19", 19, {.lose_slot_stores = true}, ""},
};

class Faults : public ::testing::TestWithParam<FaultCase> {};

TEST_P(Faults, LeaveWhereTheTemplateCatchesThem) {
  const FaultCase& p = GetParam();
  const img::Image im = linked(p.test);
  const std::uint32_t before = 6;
  const delay_slot_walk::Walk w = walk(im, p.test, before, p.m);
  ASSERT_TRUE(w.returned) << "never returned";
  EXPECT_EQ(w.return_to, kReturnAddress);
  ASSERT_TRUE(w.progress.has_value());
  if (p.exit.empty()) {
    EXPECT_EQ(w.left_from, 0u) << delay_slot_walk::exit_reason(im, w);
    EXPECT_EQ(*w.progress, progress_word(p.test, before + 1));
  } else {
    EXPECT_EQ(delay_slot_walk::exit_reason(im, w), p.exit);
    EXPECT_EQ(*w.progress, progress_word(p.test, before));
    EXPECT_EQ(w.pass_count, before);
  }
}

INSTANTIATE_TEST_SUITE_P(Misbehaviours, Faults, ::testing::ValuesIn(kFaults),
                         [](const auto& info) { return info.param.name; });

// Without the restore in the failure jump's delay slot, a jal that links
// without jumping would send inst_error's jr back into the case, onto the
// failure jump, which leads to inst_error again: the run would never end.
TEST(JalDsFailureJump, WithoutTheRestoreInstErrorReturnsIntoTheCase) {
  img::Image im = linked(19);
  const img::CaseRecord& c1 = *im.cases_of(19).at(0);
  const std::uint32_t restore = c1.checks.at(0).at + 4;
  ASSERT_EQ(im.word_at(restore), 0x0017F821u);
  im.text[(restore - im.text_base) / 4] = isa::kNop;
  const delay_slot_walk::Walk w = walk(im, 19, 0, {.jumps_fall_through = true});
  ASSERT_TRUE(w.returned);
  EXPECT_EQ(w.return_to, c1.begin + 16);  // the jal's link: the failure jump
}

// The walker's spacing check does find a read that stands too close: move
// case 1's write of $s5 next to the branch that reads it.
TEST(SpacingCheck, FindsAReadTooCloseToItsWrite) {
  img::Image im = linked(16);
  const img::CaseRecord& c1 = *im.cases_of(16).at(0);
  const std::size_t first = (c1.begin - im.text_base) / 4;
  std::swap(im.text[first], im.text[first + 3]);  // spacer, spacer, addiu $s5, beq
  const delay_slot_walk::Walk w = walk(im, 16, 0);
  ASSERT_EQ(w.spacing.size(), 1u) << joined(w.spacing);
  EXPECT_NE(w.spacing[0].find("$s5 1 slots"), std::string::npos) << w.spacing[0];
}

}  // namespace
}  // namespace delay_slot_path_test
