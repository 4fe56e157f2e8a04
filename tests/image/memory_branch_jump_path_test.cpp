// The executed path of each template on a correct core, walked over the
// emitted words: which words run, in which order, with the spacing rule held
// on the way. Then what each template does when one of its control transfers
// or its memory misbehaves: the check that must catch it, or none.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "image/inst/branch_templates.hpp"
#include "image/inst/jump_templates.hpp"
#include "image/inst/memory_templates.hpp"
#include "tests/image/memory_branch_jump_probe.hpp"

namespace memory_branch_jump_path_test {
namespace {

using namespace sbst::image;
namespace isa = sbst::isa;
using memory_branch_jump::Probe;
using memory_branch_jump::probe;
using memory_branch_jump::ranges;
using memory_branch_jump::Walk;
using memory_branch_jump::WalkFaults;

// Operands that make each branch go, and ones that make it stay.
const BranchVector kEqual{0x4030DAEE, 0x489FACA0, 0x55A95B10, 0x55A95B10, 0, 0};
// The fields are tag A, tag B, operand A, operand B and the two expected results. The expectations
// stay 0 here because with_expectation fills them in.
const BranchVector kUnequal{0x0FB16A80, 0xDF225DDC, 0x52919078, 0x81468400, 0, 0};

// A branch that goes leaves the two tags in $v0 and $v1, and one that stays leaves zeros. v is a
// copy, so the shared constants keep their values.
BranchVector with_expectation(BranchVector v, bool taken) {
  v.expect_v0 = taken ? v.tag_a : 0;
  v.expect_v1 = taken ? v.tag_b : 0;
  return v;
}

// The ranges include both ends and stand in execution order. Word 12 branches to 24 with its delay
// slot at 13, the backward branch at 37 leads to 14, and the forward branch at 19 leads to 42.
// Each range that ends in a transfer therefore includes the delay slot after it.
const std::vector<std::uint32_t> kBranchTaken = ranges({{0, 13}, {24, 38}, {14, 20}, {42, 62}});
// Here the branch at word 37 stays, so words 39 and 40, a transfer and its delay slot, leave for
// word 47. The blocks at 14 and 42 never run.
const std::vector<std::uint32_t> kBranchNotTaken = ranges({{0, 13}, {24, 40}, {47, 62}});

// make builds the probe inside the test, not while the parameter table is set up.
struct PathRow {
  const char* name;
  std::function<Probe()> make;
  std::vector<std::uint32_t> path;
};

// gtest finds this by argument lookup and prints the name in place of the raw bytes of the row.
void PrintTo(const PathRow& r, std::ostream* os) { *os << r.name; }

class TemplatePath : public ::testing::TestWithParam<PathRow> {};

TEST_P(TemplatePath, RunsTheseWordsInThisOrderAndPasses) {
  const Probe p = GetParam().make();
  const Walk w = memory_branch_jump::walk_probe(p);
  EXPECT_EQ(w.end, Walk::End::Stop) << "the case did not fall through to the next one";
  EXPECT_EQ(w.path, GetParam().path);
  // gtest evaluates the streamed message only when the expectation fails, so front() is never
  // called on an empty list.
  EXPECT_TRUE(w.spacing.empty()) << w.spacing.front();
}

// The last argument turns each row's name into the test's name, so names must be unique and use
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Templates, TemplatePath,
    ::testing::Values(
        PathRow{"beq_taken", [] { return probe(4, [](Unit& u) { case_beq(u, with_expectation(kEqual, true)); }); },
                kBranchTaken},
        PathRow{"beq_not_taken",
                [] { return probe(4, [](Unit& u) { case_beq(u, with_expectation(kUnequal, false)); }); },
                kBranchNotTaken},
        PathRow{"bne_taken", [] { return probe(5, [](Unit& u) { case_bne(u, with_expectation(kUnequal, true)); }); },
                kBranchTaken},
        PathRow{"bne_not_taken",
                [] { return probe(5, [](Unit& u) { case_bne(u, with_expectation(kEqual, false)); }); },
                kBranchNotTaken},
        PathRow{"lw", [] { return probe(6, [](Unit& u) { case_lw(u, {0xC822C7E8, 0x800234C0, 0x66A8, 0xC822C7E8}); }); },
                ranges({{0, 27}})},
        PathRow{"sw", [] { return probe(12, [](Unit& u) { case_sw(u, {0x61754443, 0x800277A0, 0x7B14, 0x61754443}); }); },
                ranges({{0, 27}})},
        PathRow{"j", [] { return probe(13, [](Unit& u) { case_j(u, {0x42EA6EDF, 0x24071BA8}); }); },
                ranges({{0, 13}, {24, 25}, {14, 20}, {29, 49}})},
        PathRow{"jal", [] { return probe(14, [](Unit& u) { case_jal(u, {0x8C3E1EFA, 0xEB2BD57C}); }); },
                ranges({{0, 14}, {28, 32}, {15, 24}, {36, 63}})}),
    [](const auto& info) { return std::string(info.param.name); });

// Reads the registers after the walk, which ties the expectations that with_expectation writes to
// what the case really leaves behind.
TEST(TemplatePath, BranchCaseLeavesTheTagsOnlyWhenTheBranchGoes) {
  const Walk taken = memory_branch_jump::walk_probe(probe(4, [](Unit& u) { case_beq(u, with_expectation(kEqual, true)); }));
  EXPECT_EQ(taken.r[isa::v0], kEqual.tag_a);
  EXPECT_EQ(taken.r[isa::v1], kEqual.tag_b);
  const Walk stays = memory_branch_jump::walk_probe(probe(4, [](Unit& u) { case_beq(u, with_expectation(kUnequal, false)); }));
  EXPECT_EQ(stays.r[isa::v0], 0u);
  EXPECT_EQ(stays.r[isa::v1], 0u);
}

TEST(TemplatePath, JalCaseKeepsTheLinksAndRestoresTheReturnAddress) {
  // Differs from the default of walk_probe, so the last two checks cannot pass on a value that the
  // walker supplied by itself.
  const std::uint32_t ra = 0xBFC00468;
  const Probe p = probe(14, [](Unit& u) { case_jal(u, {0x8C3E1EFA, 0xEB2BD57C}); });
  const Walk w = memory_branch_jump::walk_probe(p, {}, ra);
  ASSERT_EQ(w.end, Walk::End::Stop);
  // A link is the address after the delay slot: the entry jal is word 13, so its link is word 15,
  // and the backward jal at word 31 links to 33. The exit jal at word 23 links to 25, and 32 bytes
  // more make 33, so a correct core ends with $a1 equal to $a2.
  EXPECT_EQ(w.r[isa::a0], 4u * 15);  // entry jal's link
  EXPECT_EQ(w.r[isa::a1], 4u * 33);  // backward jal's link
  EXPECT_EQ(w.r[isa::a2], 4u * 33);  // exit jal's link, word 25, plus 32
  EXPECT_EQ(w.r[isa::s7], ra);
  EXPECT_EQ(w.r[isa::ra], ra);
}

TEST(TemplatePath, MemoryCaseLeavesTheDataAndBothNeighbours) {
  struct Row {
    std::function<Probe()> make;
    // target is base plus offset, for example 0x800234C0 + 0x66A8 = 0x80029B68. lower_distance
    // says how far below it the lower neighbour lies.
    std::uint32_t target, lower_distance, base;
  };
  const std::vector<Row> rows = {
      {[] { return probe(6, [](Unit& u) { case_lw(u, {0xC822C7E8, 0x800234C0, 0x66A8, 0xC822C7E8}); }); },
       0x80029B68, 8, 0x800234C0},
      {[] { return probe(12, [](Unit& u) { case_sw(u, {0x61754443, 0x800277A0, 0x7B14, 0x61754443}); }); },
       0x8002F2B4, 4, 0x800277A0},
  };
  for (const Row& row : rows) {
    const Walk w = memory_branch_jump::walk_probe(row.make());
    ASSERT_EQ(w.end, Walk::End::Stop);
    // Exactly three words are touched: the target and one neighbour on each side.
    ASSERT_EQ(w.mem.size(), 3u);
    // Each neighbour holds the base moved by the neighbour's own distance. In the lw row
    // 0x80029B6C holds 0x800234C4 and 0x80029B60 holds 0x800234B8, so the three cells stay
    // distinguishable.
    EXPECT_EQ(w.mem.at(row.target + 4), row.base + 4);
    EXPECT_EQ(w.mem.at(row.target - row.lower_distance), row.base - row.lower_distance);
    EXPECT_NE(w.mem.at(row.target), 0u);
  }
}

// ---------------------------------------------------------------- what the checks catch

struct FaultRow {
  const char* name;
  std::function<Probe()> make;
  WalkFaults faults;
  const char* caught_by;  // the check that leaves for inst_error, or nullptr: the case passes
};

void PrintTo(const FaultRow& r, std::ostream* os) { *os << r.name; }

class TemplateFault : public ::testing::TestWithParam<FaultRow> {};

// The walk applies the row's faults to unchanged words. A row without a check pins down that the
// case passes in spite of the fault, so a template change that starts to catch it shows up here
// too.
TEST_P(TemplateFault, IsCaughtByThisCheckOrPasses) {
  const FaultRow& row = GetParam();
  const Probe p = row.make();
  const Walk w = memory_branch_jump::walk_probe(p, row.faults);
  if (!row.caught_by) {
    EXPECT_EQ(w.end, Walk::End::Stop) << "the case should pass";
    return;
  }
  ASSERT_EQ(w.end, Walk::End::Error) << "the case should fail";
  const Check* hit = nullptr;
  // The probe is linked at address 0, so a check's address divided by 4 is the word index that the
  // walk reports.
  for (const Check& c : p.rec.checks)
    if (c.at / 4 == w.error_branch) hit = &c;
  // A walk can also reach inst_error from a word that no check recorded, and then hit stays null.
  ASSERT_NE(hit, nullptr) << "inst_error reached from word " << w.error_branch << ", not from a recorded check";
  EXPECT_EQ(hit->what, row.caught_by);
}

// These builders are plain functions, so several fault rows can share one case.
Probe beq_equal() { return probe(4, [](Unit& u) { case_beq(u, with_expectation(kEqual, true)); }); }
Probe beq_unequal() { return probe(4, [](Unit& u) { case_beq(u, with_expectation(kUnequal, false)); }); }
Probe bne_unequal() { return probe(5, [](Unit& u) { case_bne(u, with_expectation(kUnequal, true)); }); }
Probe j_case() { return probe(13, [](Unit& u) { case_j(u, {0x42EA6EDF, 0x24071BA8}); }); }
Probe jal_case() { return probe(14, [](Unit& u) { case_jal(u, {0x8C3E1EFA, 0xEB2BD57C}); }); }
// Targets 0x80029B68 (bit 2 clear, bit 3 set) and 0x80029B64 (bit 2 set, bit 3 clear).
Probe lw_bit3_set() { return probe(6, [](Unit& u) { case_lw(u, {0xC822C7E8, 0x800234C0, 0x66A8, 0xC822C7E8}); }); }
// With bit 2 ignored the target 0x80029B64 folds to ...60, the upper neighbour stays at ...68 and
// the lower one goes to ...58. Nothing collides and the case passes. With the target at ...68 the
// upper neighbour ...6C folds onto it.
Probe lw_bit2_set() { return probe(6, [](Unit& u) { case_lw(u, {0xC822C7E8, 0x800234C0, 0x66A4, 0xC822C7E8}); }); }
Probe sw_bit2_set() { return probe(12, [](Unit& u) { case_sw(u, {0x61754443, 0x800277A0, 0x7B14, 0x61754443}); }); }
// The target is 0x8002F2B8 and its upper neighbour ...BC folds onto it when bit 2 is ignored. In
// the case above, the target ...B4 and its lower neighbour ...B0 meet at ...B0.
Probe sw_bit2_clear() { return probe(12, [](Unit& u) { case_sw(u, {0x61754443, 0x800277A0, 0x7B18, 0x61754443}); }); }

// The numbers are word indices of branches or jumps in the case. The first list of WalkFaults
// holds transfers that never go, the second those that go whatever their operands are.
WalkFaults falls_through(std::initializer_list<std::uint32_t> words) { return WalkFaults{words, {}}; }
WalkFaults always_goes(std::initializer_list<std::uint32_t> words) { return WalkFaults{{}, words}; }
// The mask names the address bits that are kept, so ~4u drops bit 2.
WalkFaults mask(std::uint32_t m) {
  WalkFaults f;
  f.address_mask = m;
  return f;
}
// offset shifts each link that a jal writes. With -4 both sides of the link-distance check move
// together: $a1 becomes 132 - 4 = 128 and $a2 becomes 96 + 32 = 128, so the case still passes.
WalkFaults links(bool writes, std::int32_t offset) {
  WalkFaults f;
  f.jal_writes_link = writes;
  f.link_offset = offset;
  return f;
}

// When the entry jal at word 13 falls through, the walk runs on into word 15 and leaves by the
// exit jal, so the backward jal at word 31 never supplies its link. A template whose words move
// needs new indices in these rows.
INSTANTIATE_TEST_SUITE_P(
    Templates, TemplateFault,
    ::testing::Values(
        // The backward branch under test is word 37, the swapped forward one word 19.
        FaultRow{"beq_stays_on_equal", beq_equal, falls_through({37}), "first comparison"},
        FaultRow{"beq_forward_stays", beq_equal, falls_through({19}), "second comparison"},
        FaultRow{"beq_goes_on_unequal", beq_unequal, always_goes({19, 37}), "first comparison"},
        FaultRow{"bne_stays_on_unequal", bne_unequal, falls_through({37}), "first comparison"},
        // Word 12 is the plain branch into the operand block: skipping it
        // runs the tag-A block early, which the case cannot tell apart.
        FaultRow{"j_backward_falls_through", j_case, falls_through({24}), "first comparison"},
        FaultRow{"j_forward_falls_through", j_case, falls_through({19}), "second comparison"},
        FaultRow{"j_case_entry_branch_falls_through", j_case, falls_through({12}), nullptr},
        FaultRow{"jal_backward_falls_through", jal_case, falls_through({31}), "first comparison"},
        FaultRow{"jal_exit_falls_through", jal_case, falls_through({23}), "second comparison"},
        FaultRow{"jal_entry_falls_through", jal_case, falls_through({13}), "link-distance check"},
        FaultRow{"jal_writes_no_link", jal_case, links(false, 0), "link-distance check"},
        FaultRow{"jal_link_off_by_four", jal_case, links(true, -4), nullptr},
        // A memory that ignores an address bit: the lower neighbour lies 8
        // below in the lw case, so bit 3 matters there; 4 below in sw.
        FaultRow{"lw_ignores_bit2_target_bit2_clear", lw_bit3_set, mask(~4u), "comparison"},
        FaultRow{"lw_ignores_bit3_target_bit3_set", lw_bit3_set, mask(~8u), "comparison"},
        FaultRow{"lw_ignores_bit2_target_bit2_set", lw_bit2_set, mask(~4u), nullptr},
        FaultRow{"lw_ignores_bit3_target_bit3_clear", lw_bit2_set, mask(~8u), nullptr},
        FaultRow{"sw_ignores_bit2_target_bit2_set", sw_bit2_set, mask(~4u), "comparison"},
        FaultRow{"sw_ignores_bit2_target_bit2_clear", sw_bit2_clear, mask(~4u), "comparison"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace memory_branch_jump_path_test
