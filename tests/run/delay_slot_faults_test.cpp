// Delay-slot faults on the reference core, and where tests 16 to 19 catch
// them. Each prediction follows the case template under the faulty behaviour
// from the unit's slot table and the values a correct core computes, to the
// first case whose check sees a difference or whose branch goes the wrong
// way; the run must fail exactly there and nowhere else.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "image/inst/delay_slot.hpp"
#include "tests/support/image_run.hpp"

namespace delay_slot_faults_test {
namespace {

using namespace sbst;
using namespace sbst::testutil;
namespace ds = sbst::image::ds;
namespace run = sbst::run;
namespace isa = sbst::isa;
using run::Pipeline;

// ---------------------------------------------------------------- predictions

// Where a test fails, worked out from the registers the procedure is entered
// with (the faulty run's own, up to the procedure's first word).
struct Prediction {
  int test;
  std::string check;
  std::function<std::optional<int>(const Registers& entry)> where;  // empty: the model cannot say
};

// A delay slot whose result is lost leaves the compared register as the
// procedure found it. Case 1's slot instruction is a lui, whose result
// depends on no register, so case 1 shows the loss unless that register
// already held 0x80020000; past case 1 the reference copies would read
// registers the fault left stale too, and the model stops there.
std::optional<int> lost_in_case_1(unsigned compared, const Registers& entry) {
  if (entry[compared] != ds::slot_result(1, entry[sbst::image::role::kPassCount])) return 1;
  return std::nullopt;
}

// The slot instruction's own register R: not-taken slots in tests 16 and 17,
// the jump's slot in tests 18 and 19.
Prediction lost_slot(int test, std::string check) {
  return {test, std::move(check),
          [test](const Registers& e) { return lost_in_case_1(ds::slot_table(test)[0].r, e); }};
}

// The taken branch's copy, which writes $s7 (tests 16 and 17).
Prediction lost_taken_copy(int test) {
  return {test, "second comparison", [](const Registers& e) { return lost_in_case_1(isa::s7, e); }};
}

// A branch decision that differs from the correct one leads to the failure
// jump: the falling-through branch jumps there, the taken one falls into
// it. The branches under test compare $s5, which each case sets to 1, with
// itself or with $zero.
using Decision = std::function<bool(isa::Op op, std::uint32_t a, std::uint32_t b)>;

Prediction wrong_branch(int test, Decision faulty) {
  return {test, "failure jump", [test, faulty](const Registers&) -> std::optional<int> {
            for (const sbst::image::CaseRecord* c : built_image().cases_of(test)) {
              for (std::uint32_t at : c->iut) {
                const std::uint32_t w = built_image().word_at(at);
                const isa::Op op = isa::decode(w);
                if (op != isa::Op::BEQ && op != isa::Op::BNE) continue;
                auto value = [](unsigned r) -> std::optional<std::uint32_t> {
                  if (r == isa::zero) return 0u;
                  if (r == isa::s5) return 1u;
                  return std::nullopt;
                };
                const auto a = value(isa::rs(w)), b = value(isa::rt(w));
                if (!a || !b) return std::nullopt;
                const bool correct = op == isa::Op::BEQ ? *a == *b : *a != *b;
                if (faulty(op, *a, *b) != correct) return c->index;
              }
            }
            return std::nullopt;
          }};
}

// A jal that links without jumping falls into the failure jump behind its slot.
Prediction jal_stays(int test) {
  return {test, "failure jump", [test](const Registers&) -> std::optional<int> {
            for (const sbst::image::CaseRecord* c : built_image().cases_of(test))
              for (std::uint32_t at : c->iut)
                if (isa::decode(built_image().word_at(at)) == isa::Op::JAL) return c->index;
            return std::nullopt;
          }};
}

bool beq_always(isa::Op op, std::uint32_t a, std::uint32_t b) { return op == isa::Op::BEQ || a != b; }
bool bne_never(isa::Op op, std::uint32_t a, std::uint32_t b) { return op == isa::Op::BEQ && a == b; }

// ---------------------------------------------------------------- runs that finish

struct FaultRow {
  const char* name;
  const char* fault;
  Pipeline pipeline;
  std::vector<Prediction> failures;
};

void PrintTo(const FaultRow& r, std::ostream* os) { *os << r.name; }

std::vector<FaultRow> fault_rows() {
  return {
      // The not-taken slot is lost: R keeps what it held, the reference
      // copy in $s6 has the value, and the first comparison differs.
      {"no_slot_not_taken_unit16", "no-delay-slot-not-taken@unit:n16_beq_ds", Pipeline::NoForwarding,
       {lost_slot(16, "first comparison")}},
      {"no_slot_not_taken_unit17", "no-delay-slot-not-taken@unit:n17_bne_ds", Pipeline::NoForwarding,
       {lost_slot(17, "first comparison")}},
      // The taken slot is lost: in 16 and 17 the first comparison still
      // agrees and $s7 misses its copy; in 18 and 19 R misses the jump's.
      {"no_slot_taken_unit16", "no-delay-slot-taken@unit:n16_beq_ds", Pipeline::NoForwarding,
       {lost_taken_copy(16)}},
      {"no_slot_taken_unit17", "no-delay-slot-taken@unit:n17_bne_ds", Pipeline::NoForwarding,
       {lost_taken_copy(17)}},
      {"no_slot_taken_unit18", "no-delay-slot-taken@unit:n18_j_ds", Pipeline::NoForwarding,
       {lost_slot(18, "comparison")}},
      {"no_slot_taken_unit19", "no-delay-slot-taken@unit:n19_jal_ds", Pipeline::NoForwarding,
       {lost_slot(19, "comparison")}},
      // On the whole core a lost slot holding a nop changes nothing (its
      // slot still passes, as a bubble): only the delay-slot tests fail, in
      // both pipeline models.
      {"no_slot_not_taken_core", "no-delay-slot-not-taken@core", Pipeline::NoForwarding,
       {lost_slot(16, "first comparison"), lost_slot(17, "first comparison")}},
      {"no_slot_not_taken_core_ideal", "no-delay-slot-not-taken@core", Pipeline::Ideal,
       {lost_slot(16, "first comparison"), lost_slot(17, "first comparison")}},
      {"no_slot_taken_core", "no-delay-slot-taken@core", Pipeline::NoForwarding,
       {lost_taken_copy(16), lost_taken_copy(17), lost_slot(18, "comparison"), lost_slot(19, "comparison")}},
      {"no_slot_taken_core_ideal", "no-delay-slot-taken@core", Pipeline::Ideal,
       {lost_taken_copy(16), lost_taken_copy(17), lost_slot(18, "comparison"), lost_slot(19, "comparison")}},
      // Wrong branch decisions in the delay-slot tests.
      {"beq_unequal_taken_unit16", "beq-unequal-taken@unit:n16_beq_ds", Pipeline::NoForwarding,
       {wrong_branch(16, beq_always)}},
      {"bne_unequal_not_taken_unit17", "bne-unequal-not-taken@unit:n17_bne_ds", Pipeline::NoForwarding,
       {wrong_branch(17, bne_never)}},
      // On the whole core every comparison of the image is a bne taken on a
      // difference, and none is taken any more: no check can fail but test
      // 17's failure jump, a beq, which its falling-through bne reaches.
      {"bne_never_taken_core", "bne-never-taken@core", Pipeline::NoForwarding, {wrong_branch(17, bne_never)}},
      // The mend: the failure jump's slot puts $ra back from $s7, so the
      // procedure returns to the sequencer, the run goes on to test 20 and
      // ends with the failed verdict.
      {"jal_no_jump_unit19", "jal-no-jump@unit:n19_jal_ds", Pipeline::NoForwarding, {jal_stays(19)}},
      // Tests 16 to 19 compare registers only, and case 4 loads the word the
      // reference copy of case 3 stored: a lost delay-slot store passes.
      {"delay_slot_store_lost_core", "delay-slot-store-lost@core", Pipeline::NoForwarding, {}},
  };
}

class DelaySlotCaughtWherePredicted : public ::testing::TestWithParam<FaultRow> {};

TEST_P(DelaySlotCaughtWherePredicted, FailsExactlyThoseTestsAtThoseCases) {
  const FaultRow& row = GetParam();
  const run::RunOptions o = options({row.fault}, row.pipeline);
  std::vector<Failure> expected;
  for (const auto& p : row.failures) {
    const auto index = p.where(entry_registers(p.test, o));
    ASSERT_TRUE(index.has_value()) << "no prediction for test " << p.test;
    expected.push_back({p.test, *index, p.check});
  }
  expect_run(run_image(o), expected);
}

INSTANTIATE_TEST_SUITE_P(DelaySlot, DelaySlotCaughtWherePredicted, ::testing::ValuesIn(fault_rows()),
                         [](const auto& info) { return std::string(info.param.name); });

// What the models above rest on: the registers the jump tests find.
// wait_1s leaves $t0 at 0 and test 17's case 5 leaves $a3 at 0x00030246; the
// pass counter holds the earlier passes, and $s7 the sequencer's link that
// test 14 saved last.
TEST(EntryRegisters, AreWhatEarlierCodeLeavesThere) {
  const run::RunOptions o = options();
  const Registers at18 = entry_registers(18, o);
  EXPECT_EQ(at18[isa::t0], 0u);
  EXPECT_EQ(at18[sbst::image::role::kPassCount], 17u);
  const Registers at19 = entry_registers(19, o);
  EXPECT_EQ(at19[isa::a3], ds::slot_result(5, 18));
  const Registers at16 = entry_registers(16, o);
  EXPECT_EQ(at16[isa::s7], built_image().symbol("inst_test") + 13 * 16 + 8) << "the link of the call of test 14";
}

// The lost store fault reaches exactly the stores in delay slots: case 3's
// two slots in tests 16 and 17, its one slot in tests 18 and 19.
TEST(DelaySlotStoreLost, ChangesOnlyTheStoresInDelaySlots) {
  const Outcome o = run_image(options({"delay-slot-store-lost@core"}));
  ASSERT_EQ(o.report.faults.size(), 1u);
  EXPECT_EQ(o.report.faults[0].words, 2u + 2 + 1 + 1);
  EXPECT_EQ(o.result.instructions, 96'789u) << "a passing run's count";
}

// Test 19's progress word is written on the way from its first case's
// failure jump, and test 20's word follows it: the procedure returned to the
// sequencer.
TEST(JalNoJump, Test19ReturnsThroughTheFailureJumpToTheSequencer) {
  const Outcome o = run_image(options({"jal-no-jump@unit:n19_jal_ds"}));
  ASSERT_EQ(o.report.progress.size(), 21u);
  const auto& line = o.report.progress[19];
  ASSERT_TRUE(line.why.has_value());
  EXPECT_EQ(line.why->branch_pc, case_word(19, 1, 4)) << "the failure jump of case 1";
  EXPECT_EQ(line.word, 0x13000000u | 18);
  EXPECT_EQ(o.report.progress[20].word, 0x14000000u | 19);
  EXPECT_EQ(o.report.board.progress, 0x14000013u);
  EXPECT_EQ(o.report.verdict, run::Verdict::Failed);
}

// Without the restore in the failure jump's slot the same core never gets
// back: inst_error returns to the failure jump, which goes to inst_error
// again, and test 19's word is written over and over.
TEST(JalNoJump, WithoutTheRestoreInTheFailureJumpsSlotTheRunNeverEnds) {
  sbst::image::Image img = built_image();
  const std::uint32_t restore = isa::r_type(isa::Op::ADDU, isa::ra, isa::zero, sbst::image::role::kSavedRa);
  for (const sbst::image::CaseRecord* c : img.cases_of(19)) {
    const std::uint32_t slot = c->begin + 5 * 4;
    ASSERT_EQ(img.word_at(slot), restore) << "case " << c->index;
    img.text[(slot - img.text_base) / 4] = isa::kNop;
  }
  const run::Program p = run::Program::from_image(img);
  run::RunOptions o;
  o.max_instructions = kShortLimit;
  o.faults.push_back(run::parse_fault("jal-no-jump@unit:n19_jal_ds", p));
  const run::RunResult r = run::run_program(p, o);
  EXPECT_EQ(r.end, run::End::Limit);
  EXPECT_GT(r.progress_count, 21u);
  EXPECT_FALSE(r.board.done_written);
  EXPECT_EQ(r.board.progress, 0x13000012u);
}

}  // namespace
}  // namespace delay_slot_faults_test
