// The arithmetic and logic procedures on a working reference core: the whole
// image passes in both pipeline models without a hazard, and each of the
// eight procedures executes, from its entry to its return, the count its
// layout gives and writes its progress word.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>

#include "image/include/frame.hpp"
#include "isa/isa.hpp"
#include "tests/run/alu_support.hpp"

namespace alu_passing_run_test {
namespace {

using namespace alu_cases;
using sbst::run::Pipeline;

// Every word of these templates executes on a passing case: straight-line
// code whose only branch is the compare, not taken.
const std::map<std::string, std::uint64_t>& words_per_case() {
  static const std::map<std::string, std::uint64_t> m = {
      {"case_lui", 10},   {"case_addu", 21},  {"case_or", 21},    {"case_slt", 21},
      {"case_addiu", 16}, {"case_slti", 16},  {"case_sltiu", 16}, {"case_sll", 16},
  };
  return m;
}

constexpr std::uint64_t kPrologue = 2;   // lui $s0; addiu $s2, $zero, 0
constexpr std::uint64_t kClosing = 13;   // pass epilogue 6 and inst_error 7

// Entry to return of procedure `test`, worked out from the unit's layout and
// its case records: test 1 also loads its step once and resets its running
// offset at the head of every group (the case whose immediate is its base).
std::uint64_t layout_count(const sbst::image::Image& img, int test) {
  std::uint64_t n = kPrologue + kClosing;
  for (const auto* c : img.cases_of(test)) {
    n += words_per_case().at(c->tmpl);
    if (test == 1) {
      std::uint32_t v = 0, b = 1;
      for (const auto& f : c->vector) {
        if (f.name == "V") v = f.value;
        if (f.name == "B") b = f.value;
      }
      if (v == b) n += 1;  // addiu $t1, $zero, 0 before the group
    }
  }
  if (test == 1) n += 1;  // lui $t2, 0x0001
  return n;
}

// The published counts of the eight procedures.
std::uint64_t published_count(int test) {
  switch (test) {
    case 1: return 1'948;
    case 2: case 7: case 8: return 6'336;
    default: return 4'831;
  }
}

// Where inst_test resumes after calling the procedure at entry: the word after
// the delay slot of its jal.
std::uint32_t return_point(const sbst::image::Image& img, std::uint32_t entry) {
  const auto* start = img.unit_at(img.text_base);
  for (std::uint32_t a = start->begin; a < start->end; a += 4) {
    const std::uint32_t w = img.word_at(a);
    if (sbst::isa::opcode(w) != 3) continue;  // jal
    if ((((a + 4) & 0xF0000000u) | ((w & 0x03FFFFFFu) << 2)) == entry) return a + 8;
  }
  return 0;
}

class AluWholeImage : public ::testing::TestWithParam<Pipeline> {};

TEST_P(AluWholeImage, PassesWithNoHazardAndEveryArithmeticTestCountsItsPass) {
  sbst::run::RunOptions o;
  o.pipeline = GetParam();
  const auto out = run_image(program_for(1), o);
  ASSERT_EQ(out.result.end, sbst::run::End::Finished);
  EXPECT_EQ(out.result.hazard_count, 0u);
  EXPECT_EQ(out.report.verdict, run::Verdict::Passed);
  EXPECT_EQ(out.result.board.progress, progress_word(20, 20));
  EXPECT_EQ(out.result.board.done, 0xFFu);
  // The progress words in order: locate's 0, then (N << 24) | N for every test.
  ASSERT_EQ(out.report.progress.size(), 21u);
  for (int n = 1; n <= 20; ++n) {
    const auto& line = out.report.progress[static_cast<std::size_t>(n)];
    EXPECT_EQ(line.word, progress_word(n, static_cast<std::uint32_t>(n))) << "test " << n;
    EXPECT_TRUE(line.passed) << "test " << n;
  }
}

INSTANTIATE_TEST_SUITE_P(Models, AluWholeImage, ::testing::Values(Pipeline::NoForwarding, Pipeline::Ideal),
                         [](const auto& i) { return i.param == Pipeline::Ideal ? "Ideal" : "NoForwarding"; });

struct ProcedureRow {
  int test;
  Pipeline pipeline;
};

class Procedure : public ::testing::TestWithParam<ProcedureRow> {};

// Two runs of the whole image from reset: one to the procedure's entry, one
// to the word where inst_test resumes after it. The difference is what the
// procedure executed, jr $ra and its delay slot included.
TEST_P(Procedure, ExecutesItsLayoutFromEntryToReturnAndWritesItsProgressWord) {
  const int test = GetParam().test;
  const auto& img = image_for(1);
  const auto& prog = program_for(1);
  const std::uint32_t entry = img.symbol(sbst::image::procedure_name(test));
  const std::uint32_t back = return_point(img, entry);
  ASSERT_NE(back, 0u) << "no jal to " << sbst::image::procedure_name(test) << " in inst_test";

  sbst::run::RunOptions o;
  o.pipeline = GetParam().pipeline;
  sbst::run::Machine to_entry(prog, o);
  to_entry.core().add_stop(entry);
  const auto a = to_entry.run();
  ASSERT_EQ(a.end, sbst::run::End::Stopped);
  ASSERT_EQ(a.pc, entry);
  // Nothing of this test has been reported yet.
  EXPECT_EQ(a.progress_count, static_cast<std::uint64_t>(test));

  sbst::run::Machine to_return(prog, o);
  to_return.core().add_stop(back);
  const auto b = to_return.run();
  ASSERT_EQ(b.end, sbst::run::End::Stopped);
  ASSERT_EQ(b.pc, back);

  const std::uint64_t expected = layout_count(img, test);
  EXPECT_EQ(expected, published_count(test));
  EXPECT_EQ(b.instructions - a.instructions, expected);
  EXPECT_EQ(b.hazard_count, 0u);
  // One more progress word, this test's, with the pass counted.
  EXPECT_EQ(b.progress_count, a.progress_count + 1);
  EXPECT_EQ(b.board.progress, progress_word(test, static_cast<std::uint32_t>(test)));
  // It was written by the procedure, after its entry.
  ASSERT_FALSE(b.accesses.empty());
  const auto& last = b.accesses.back();
  EXPECT_TRUE(last.store);
  EXPECT_EQ(last.addr, sbst::image::board::kProgress);
  EXPECT_GT(last.at, a.instructions);
  const auto* unit = img.unit_for_test(test);
  EXPECT_GE(last.pc, unit->inst_error);
  EXPECT_LT(last.pc, unit->end);
}

std::vector<ProcedureRow> procedure_rows() {
  std::vector<ProcedureRow> v;
  for (Pipeline p : {Pipeline::NoForwarding, Pipeline::Ideal})
    for (int t : alu_tests()) v.push_back({t, p});
  return v;
}

INSTANTIATE_TEST_SUITE_P(EightTests, Procedure, ::testing::ValuesIn(procedure_rows()), [](const auto& i) {
  return "Test" + std::to_string(i.param.test) + (i.param.pipeline == Pipeline::Ideal ? "Ideal" : "NoForwarding");
});

}  // namespace
}  // namespace alu_passing_run_test
