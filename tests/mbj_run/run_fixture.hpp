// What the memory, branch and jump tests do on the reference core, end to
// end: the built image run from reset (or one procedure entered as the
// sequencer enters it), with or without a fault, and what a run must show
// when exactly the predicted tests fail at the predicted cases.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "image/include/frame.hpp"
#include "image/include/image.hpp"
#include "isa/isa.hpp"
#include "sim/machine.hpp"
#include "sim/report.hpp"

namespace mbjrun {

using namespace sbst;

inline const image::Image& built_image() {
  static const image::Image img = image::build_image(image::kDefaultSeed);
  return img;
}

inline const sim::Program& program() {
  static const sim::Program p = sim::Program::from_image(built_image());
  return p;
}

inline sim::Fault fault(std::string_view text) { return sim::parse_fault(text, program()); }

// A passing run from reset takes fewer than 100,000 instructions with the
// pauses skipped; a faulty core that loops is stopped well after that.
inline constexpr std::uint64_t kShortLimit = 400'000;

struct Outcome {
  sim::RunResult result;
  sim::Report report;
};

inline sim::RunOptions options(std::vector<sim::Fault> faults = {}, sim::Pipeline p = sim::Pipeline::NoForwarding,
                               std::uint64_t limit = sim::kDefaultMaxInstructions) {
  sim::RunOptions o;
  o.pipeline = p;
  o.faults = std::move(faults);
  o.max_instructions = limit;
  return o;
}

inline Outcome run_image(const sim::RunOptions& o) {
  Outcome out;
  out.result = sim::run_program(program(), o);
  out.report = sim::make_report(program(), o, out.result);
  return out;
}

inline Outcome run_image(std::vector<sim::Fault> faults = {}, sim::Pipeline p = sim::Pipeline::NoForwarding,
                         std::uint64_t limit = sim::kDefaultMaxInstructions) {
  return run_image(options(std::move(faults), p, limit));
}

// The same run, with the taken branches into the word before each
// inst_error recorded as well as those into inst_error: a core whose
// branches land one word early reaches inst_error through that word (the
// pass epilogue's last spacer), and the report can then still name the
// failing check.
inline Outcome run_image_early_landings(const sim::RunOptions& o) {
  sim::Machine m(program(), o);
  std::vector<std::uint32_t> watched = program().inst_errors();
  for (std::uint32_t a : program().inst_errors()) watched.push_back(a - 4);
  m.core().set_watched(watched);
  Outcome out;
  out.result = m.run();
  out.report = sim::make_report(program(), o, out.result);
  return out;
}

// The address a driven procedure returns to: a word in the start unit's
// zero region, which no working path ever fetches.
inline constexpr std::uint32_t kReturn = 0xBFC00040;

// One procedure, entered as inst_test enters it: $ra, $s1 and $s3 set.
inline sim::RunResult drive(int test, sim::RunOptions o, std::uint32_t passes_before) {
  sim::Machine m(program(), std::move(o));
  m.core().add_stop(kReturn);
  m.core().set_reg(isa::ra, kReturn);
  m.core().set_reg(image::role::kProgressAddr, image::board::kProgress);
  m.core().set_reg(image::role::kPassCount, passes_before);
  m.core().set_pc(built_image().symbol(image::procedure_name(test)));
  return m.run();
}

// The link inst_test's jal to test N leaves: four words per call pair.
inline std::uint32_t sequencer_link(int test) {
  return built_image().symbol("inst_test") + static_cast<std::uint32_t>((test - 1) * 16 + 8);
}

// Address of word w of case `index` of a test.
inline std::uint32_t case_word(int test, int index, int w) {
  const image::CaseRecord* c = built_image().find_case(test, index);
  if (!c) throw std::logic_error("no such case");
  return c->begin + static_cast<std::uint32_t>(4 * w);
}

// 1-based index of the first row that meets pred, 0 if none does.
template <class Row, class Pred>
int first_case(const std::vector<Row>& table, Pred pred) {
  for (std::size_t i = 0; i < table.size(); ++i)
    if (pred(table[i])) return static_cast<int>(i + 1);
  return 0;
}

// A test that is to fail, where and why.
struct Failure {
  Failure() = default;
  Failure(int t, int c, std::string what, std::optional<std::uint32_t> g = {}, std::optional<std::uint32_t> e = {})
      : test(t), case_index(c), check(std::move(what)), got(g), expected(e) {}
  int test = 0;
  int case_index = 0;
  std::string check;
  // The two operands of the check as the core read them, when predicted.
  std::optional<std::uint32_t> got, expected;
};

inline std::string describe(const std::vector<Failure>& fs) {
  std::string s;
  for (const auto& f : fs)
    s += (s.empty() ? "" : "; ") + ("test " + std::to_string(f.test) + " case " + std::to_string(f.case_index) +
                                     " " + f.check);
  return s.empty() ? "no failure" : s;
}

// A run that reaches test_finish with every test reporting once, in order,
// exactly the given tests failing (at the given case and check) and all the
// others passing; the lamps, done_reg and the verdict follow from the count.
// Each pause reads skip_delay_reg once.
inline void expect_run(const Outcome& o, const std::vector<Failure>& failures, std::uint64_t skip_reads = 20) {
  SCOPED_TRACE("expected: " + describe(failures));
  const sim::Report& r = o.report;
  ASSERT_EQ(o.result.end, sim::End::Finished) << sim::end_name(o.result.end) << " at 0x" << std::hex << o.result.pc;
  ASSERT_EQ(r.progress.size(), 21u) << "locate's word and one word per test";
  EXPECT_EQ(r.progress[0].word, 0u);
  std::uint32_t passes = 0;
  for (int n = 1; n <= image::kTestCount; ++n) {
    const sim::ProgressLine& line = r.progress[static_cast<std::size_t>(n)];
    SCOPED_TRACE("test " + std::to_string(n));
    const Failure* f = nullptr;
    for (const auto& x : failures)
      if (x.test == n) f = &x;
    if (!f) ++passes;
    EXPECT_EQ(line.word, (static_cast<std::uint32_t>(n) << 24) | passes);
    EXPECT_EQ(line.passed, f == nullptr);
    if (f) {
      ASSERT_TRUE(line.why.has_value());
      EXPECT_EQ(line.why->test, n);
      EXPECT_EQ(line.why->case_index, f->case_index) << line.why->text;
      EXPECT_EQ(line.why->check, f->check) << line.why->text;
      EXPECT_EQ(line.why->failure_jump, f->check == "failure jump");
      if (f->got) {
        EXPECT_EQ(line.why->got, *f->got) << line.why->text;
      }
      if (f->expected) {
        EXPECT_EQ(line.why->expected, *f->expected) << line.why->text;
      }
    } else {
      EXPECT_FALSE(line.why.has_value()) << line.why->text;
    }
  }
  const bool all = failures.empty();
  EXPECT_EQ(r.verdict, all ? "passed" : "failed");
  EXPECT_EQ(r.lamps, all ? "passed" : "failed");
  EXPECT_TRUE(r.lamps_agree) << r.lamps_note;
  EXPECT_EQ(r.exit_status, all ? 0 : 1);
  EXPECT_TRUE(r.board.done_written);
  EXPECT_EQ(r.board.done, 0xFFu);
  EXPECT_EQ(r.skip_reads, skip_reads) << "one read of skip_delay_reg per pause";
  EXPECT_EQ(o.result.hazard_count, 0u);
}

}  // namespace mbjrun
