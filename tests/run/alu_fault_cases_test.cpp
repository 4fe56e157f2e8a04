// Faulty reference cores against the arithmetic and logic procedures. For
// each fault the case that first goes wrong is worked out here from the
// unit's vector table, twice: by a small model of the faulty instruction (the
// first vector where its result differs from the expected one), and by the
// plain description of which vectors such a core gets wrong. The run report
// must name that test and that case, with the expected value and the value
// the faulty instruction gives, and every other test must still pass.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "image/include/frame.hpp"
#include "image/inst/alu.hpp"
#include "isa/isa.hpp"
#include "core/core.hpp"
#include "tests/run/alu_support.hpp"

namespace alu_fault_cases_test {
namespace {

using namespace alu_cases;
namespace img = sbst::image;
namespace run = sbst::run;

// The run ended the way a fault in the target test alone predicts: that test
// fails at the predicted case (or traps there) and every other test passes.
void expect_only_target_fails(const Row& row, std::uint64_t seed, const Outcome& out) {
  const Prediction p = predict(row, seed);
  ASSERT_GT(p.index, 0) << "the table holds no vector the fault gets wrong";
  const auto& rep = out.report;
  if (p.faulty.traps) {
    // Overflow in the case under test: the exception loop, no verdict, and
    // progress_reg keeps the word of the test before.
    ASSERT_EQ(out.result.end, run::End::Exception);
    ASSERT_TRUE(out.result.exception.has_value());
    EXPECT_EQ(out.result.exception->code, run::exc::kOv);
    EXPECT_EQ(out.result.exception->pc, iut_address(seed, row.test, p.index));
    EXPECT_EQ(out.result.board.progress, progress_word(row.test - 1, static_cast<std::uint32_t>(row.test - 1)));
    EXPECT_EQ(out.result.progress_count, static_cast<std::uint64_t>(row.test));  // locate's word and tests before
    EXPECT_FALSE(out.result.board.done_written);
    EXPECT_EQ(rep.verdict, run::Verdict::None);
    EXPECT_EQ(rep.exit_status, 2);
    const std::string where = "in test " + std::to_string(row.test) + " (" + std::string(img::mnemonic(row.test)) +
                              "), case " + std::to_string(p.index) + " with $t0 = " + hex(p.vec.x) +
                              ", $t1 = " + hex(p.vec.y);
    EXPECT_NE(rep.exception_text.find("Overflow"), std::string::npos) << rep.exception_text;
    EXPECT_NE(rep.exception_text.find(where), std::string::npos) << rep.exception_text;
    return;
  }
  ASSERT_EQ(out.result.end, run::End::Finished);
  EXPECT_EQ(rep.verdict, run::Verdict::Failed);
  EXPECT_EQ(rep.passes, 19u);
  ASSERT_EQ(rep.progress.size(), 21u);
  for (int n = 1; n <= 20; ++n) {
    const auto passes = static_cast<std::uint32_t>(n < row.test ? n : n - 1);
    EXPECT_EQ(rep.progress[static_cast<std::size_t>(n)].word, progress_word(n, passes)) << "test " << n;
  }
  const auto failed = failed_lines(rep);
  ASSERT_EQ(failed.size(), 1u);
  const auto& line = *failed.front();
  EXPECT_EQ(line.test, row.test);
  ASSERT_TRUE(line.why.has_value());
  EXPECT_EQ(line.why->case_index, p.index);
  EXPECT_EQ(line.why->tmpl, "case_" + std::string(img::mnemonic(row.test)));
  EXPECT_EQ(line.why->check, "comparison");
  EXPECT_EQ(line.why->expected, p.vec.e);
  EXPECT_EQ(line.why->got, p.faulty.value);
  EXPECT_EQ(line.why->text, explanation_text(row.test, p.index, p.vec, p.faulty.value, seed));
}

struct Param {
  Row row;
  std::uint64_t seed;
};

void PrintTo(const Param& p, std::ostream* os) { *os << p.row.fault << " in test " << p.row.test << ", seed " << p.seed; }

class FaultRow : public ::testing::TestWithParam<Param> {};

// The model of the faulty instruction and the plain description agree on the
// case, whatever the seed.
TEST_P(FaultRow, TheFaultyModelAndTheDescriptionNameTheSameCase) {
  const auto& [row, seed] = GetParam();
  const Prediction p = predict(row, seed);
  EXPECT_GT(p.index, 0);
  EXPECT_EQ(p.index, row.stated(row.table(seed)));
  // A low-half lui passes case 1 (V = 0) and fails case 2 (V = 0x0001).
  if (row.test == 1) {
    EXPECT_EQ(p.index, 2);
  }
}

TEST_P(FaultRow, FailsAtThePredictedCaseAtTheInstructionUnderTest) {
  const auto& [row, seed] = GetParam();
  const auto out = run_image(program_for(seed), options({fault_at_iut_of(row.fault, row.test, seed)}));
  expect_only_target_fails(row, seed, out);
}

// The catalogue's iut scope also reaches the delay-slot tests, which run lui,
// addiu and sltiu in a slot and compare them with a copy outside it: the
// target still fails at the predicted case; any other test that fails holds
// a word under test the fault changes.
TEST_P(FaultRow, FailsAtThePredictedCaseAtEveryInstructionUnderTest) {
  const auto& [row, seed] = GetParam();
  const auto& prog = program_for(seed);
  const run::Fault f = run::parse_fault(std::string(row.fault) + "@iut", prog);
  const auto out = run_image(program_for(seed), options({f}));
  const Prediction p = predict(row, seed);
  if (p.faulty.traps) {
    ASSERT_EQ(out.result.end, run::End::Exception);
    EXPECT_EQ(out.result.exception->pc, iut_address(seed, row.test, p.index));
    return;
  }
  ASSERT_EQ(out.result.end, run::End::Finished);
  std::set<int> targets;
  for (const Row& r : rows())
    if (std::string(r.fault) == row.fault) targets.insert(r.test);
  const run::FaultSet applied(std::vector<run::Fault>{f});
  bool seen = false;
  for (const auto* line : failed_lines(out.report)) {
    if (line->test == row.test) {
      seen = true;
      ASSERT_TRUE(line->why.has_value());
      EXPECT_EQ(line->why->case_index, p.index);
      EXPECT_EQ(line->why->got, p.faulty.value);
      continue;
    }
    if (targets.count(line->test)) continue;
    std::size_t changed = 0;
    for (const auto* c : image_for(seed).cases_of(line->test))
      for (std::uint32_t a : c->iut) changed += applied.words_changed(f, a, {image_for(seed).word_at(a)});
    EXPECT_GT(changed, 0u) << "test " << line->test << " failed without a word the fault changes";
  }
  EXPECT_TRUE(seen) << "test " << row.test << " did not fail";
}

std::vector<Param> params() {
  std::vector<Param> v;
  for (std::uint64_t seed : {1, 5})
    for (const Row& r : rows()) v.push_back({r, seed});
  return v;
}

INSTANTIATE_TEST_SUITE_P(Faults, FaultRow, ::testing::ValuesIn(params()), [](const auto& i) {
  return row_name(i.param.row) + "_seed" + std::to_string(i.param.seed);
});

// ---------------------------------------------------------------- the same faults in the whole core

// Applied to the whole core these faults end the run as they do at the
// instruction under test: slt stands nowhere else; sll elsewhere is only the
// nop, 0 shifted into $zero; or elsewhere only joins the disjoint halves of
// the progress word, where xor gives the same; sltiu elsewhere stands in the
// delay-slot pairs, whose two copies go wrong alike; addu elsewhere is the
// spacer and copies from $zero, which cannot overflow.
class SameInTheWholeCore : public ::testing::TestWithParam<Row> {};

TEST_P(SameInTheWholeCore, EndsTheRunAsTheFaultAtTheInstructionUnderTestDoes) {
  const Row& row = GetParam();
  const auto out =
      run_image(program_for(1), options({run::parse_fault(std::string(row.fault) + "@core", program_for(1))}));
  expect_only_target_fails(row, 1, out);
}

std::vector<Row> whole_core_rows() {
  std::vector<Row> v;
  for (const Row& r : rows())
    if (r.same_at_core) v.push_back(r);
  return v;
}

INSTANTIATE_TEST_SUITE_P(Faults, SameInTheWholeCore, ::testing::ValuesIn(whole_core_rows()),
                         [](const auto& i) { return row_name(i.param); });

// li_spaced as a core that zero-extends immediates executes it: lui, then an
// addiu that adds the low half without its sign.
constexpr std::uint32_t zero_extended_load(std::uint32_t v) { return (img::li_hi(v) << 16) + img::li_lo(v); }

TEST(AluWholeCore, ZeroExtendedImmediatesBreakTheFirstBoardStoreInLocate) {
  const auto& image = image_for(1);
  const auto out = run_image(program_for(1), options({run::parse_fault("imm-zero-extend@core", program_for(1))}));
  ASSERT_EQ(out.result.end, run::End::Exception);
  ASSERT_TRUE(out.result.exception.has_value());
  const auto& e = *out.result.exception;
  // The board addresses have bit 15 set: loaded without the sign of their low
  // half they point into kuseg, where nothing answers.
  EXPECT_EQ(e.code, run::exc::kDBE);
  ASSERT_TRUE(e.has_address);
  std::set<std::uint32_t> wrong;
  for (std::uint32_t r : {img::board::kIndicatorA, img::board::kIndicatorB, img::board::kIndicatorMask,
                          img::board::kProgress})
    wrong.insert(zero_extended_load(r));
  EXPECT_TRUE(wrong.count(e.address)) << hex(e.address);
  EXPECT_GE(e.pc, image.symbol("locate"));
  EXPECT_LT(e.pc, image.symbol("inst_test"));
  // Nothing reached the board: no progress word, no lamp.
  EXPECT_EQ(out.result.access_count, 0u);
  EXPECT_EQ(out.report.lamps, run::Lamps::Dark);
  EXPECT_EQ(out.report.verdict, run::Verdict::None);
}

// The pause counts $t0 down with addiu $t0, $t0, -1. Without the carry out of
// bit 15, 1 - 1 gives 0xFFFF0000, and from there the two halves step down
// together and are never both 0: the first pause never ends.
TEST(AluWholeCore, AnAdderWithoutTheCarryFromBit15NeverLeavesTheFirstPause) {
  const auto& image = image_for(1);
  const auto out = run_image(program_for(1), options({run::parse_fault("addiu-no-carry@core", program_for(1))},
                                                     run::Pipeline::NoForwarding, 300'000));
  ASSERT_EQ(out.result.end, run::End::Limit);
  const auto* wait = image.find_symbol("wait_1s");
  ASSERT_NE(wait, nullptr);
  EXPECT_GE(out.result.pc, wait->addr);
  EXPECT_LT(out.result.pc, wait->addr + wait->size);
  // Test 1 has no addiu that carries: it passed and is the last word written.
  EXPECT_EQ(out.result.progress_count, 2u);
  EXPECT_EQ(out.result.board.progress, progress_word(1, 1));
  EXPECT_EQ(out.result.skip_reads, 1u);
  EXPECT_EQ(out.report.verdict, run::Verdict::None);
}

// li_spaced as a core whose lui writes the low half executes it.
constexpr std::uint32_t low_half_load(std::uint32_t v) { return img::li_hi(v) + sext(img::li_lo(v)); }

std::uint32_t field(const img::CaseRecord& c, const char* name) {
  for (const auto& f : c.vector)
    if (f.name == name) return f.value;
  ADD_FAILURE() << c.tmpl << " has no field " << name;
  return 0;
}

// The first case of a test whose comparison a low-half lui breaks, 0 if none.
template <class Fails>
int first_broken_case(const img::Image& image, int test, Fails fails) {
  for (const auto* c : image.cases_of(test))
    if (fails(*c)) return c->index;
  return 0;
}

TEST(AluWholeCore, ALowHalfLuiMovesTheTestNumberAndFailsTheLoadsOfLaterTests) {
  const auto& image = image_for(1);
  const auto out = run_image(program_for(1), options({run::parse_fault("lui-low-half@core", program_for(1))}));

  // Test 1 builds its reference with lui too, so both sides agree and it
  // passes. Tests 2 and 3 compare the sum of two faulty loads (or of one and
  // a correctly extended immediate) with a faulty load of the sum.
  const int fail2 = first_broken_case(image, 2, [](const img::CaseRecord& c) {
    return low_half_load(field(c, "A")) + low_half_load(field(c, "B")) != low_half_load(field(c, "E"));
  });
  const int fail3 = first_broken_case(image, 3, [](const img::CaseRecord& c) {
    return low_half_load(field(c, "A")) + sext(field(c, "I")) != low_half_load(field(c, "E"));
  });
  ASSERT_GT(fail2, 0);
  ASSERT_GT(fail3, 0);
  // Tests 4 and 5 only compare loaded values for equality; the faulty load
  // keeps every equality and inequality of their operands.
  for (int t : {4, 5})
    for (const auto* c : image.cases_of(t))
      ASSERT_EQ(low_half_load(field(*c, "A")) == low_half_load(field(*c, "B")), field(*c, "A") == field(*c, "B"))
          << "test " << t << " case " << c->index;

  // The prologue's lui $s0, N << 8 leaves N << 8: every progress word carries
  // the test number in bits 15..8.
  std::vector<std::uint32_t> words;
  for (const auto& a : out.result.accesses)
    if (a.store && a.addr == img::board::kProgress) words.push_back(a.value);
  const std::vector<std::uint32_t> want = {0, (1u << 8) | 1, (2u << 8) | 1, (3u << 8) | 1, (4u << 8) | 2, (5u << 8) | 3};
  EXPECT_EQ(words, want);

  // Which case of tests 2 and 3 took the branch: the watched branch before
  // their progress stores.
  ASSERT_GE(out.result.progress_branches.size(), 4u);
  const auto* c2 = image.case_at(run::canonical(out.result.progress_branches[2].pc));
  const auto* c3 = image.case_at(run::canonical(out.result.progress_branches[3].pc));
  ASSERT_NE(c2, nullptr);
  ASSERT_NE(c3, nullptr);
  EXPECT_EQ(c2->test, 2);
  EXPECT_EQ(c2->index, fail2);
  EXPECT_EQ(c3->test, 3);
  EXPECT_EQ(c3->index, fail3);

  // Test 6 stores to base + offset with a faulty base: far below RAM.
  ASSERT_EQ(out.result.end, run::End::Exception);
  const auto& e = *out.result.exception;
  const auto* first_lw = image.find_case(6, 1);
  ASSERT_NE(first_lw, nullptr);
  const std::uint32_t addr = low_half_load(field(*first_lw, "base")) + field(*first_lw, "offset");
  EXPECT_EQ(e.code, (addr & 3) ? run::exc::kAdES : run::exc::kDBE);
  EXPECT_EQ(e.address, addr);
  EXPECT_GE(e.pc, first_lw->begin);
  EXPECT_LT(e.pc, first_lw->end);
  EXPECT_EQ(out.report.verdict, run::Verdict::None);
}

}  // namespace
}  // namespace alu_fault_cases_test
