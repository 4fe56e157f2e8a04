// The delay-slot tests and the complete image on the reference core: the
// built image run from reset, or one procedure entered as the sequencer
// enters it, and what a finished run must show when exactly the predicted
// tests fail at the predicted cases.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "image/include/frame.hpp"
#include "image/include/image.hpp"
#include "isa/isa.hpp"
#include "sim/machine.hpp"
#include "sim/report.hpp"

namespace dsrun {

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

// A passing run takes under 100,000 instructions with the pauses skipped; a
// core that never leaves a loop is stopped well after that.
inline constexpr std::uint64_t kShortLimit = 400'000;

inline sim::RunOptions options(std::vector<std::string> faults = {}, sim::Pipeline p = sim::Pipeline::NoForwarding,
                               std::uint64_t limit = sim::kDefaultMaxInstructions) {
  sim::RunOptions o;
  o.pipeline = p;
  for (const auto& f : faults) o.faults.push_back(fault(f));
  o.max_instructions = limit;
  return o;
}

struct Outcome {
  sim::RunResult result;
  sim::Report report;
};

inline Outcome run_image(const sim::RunOptions& o) {
  Outcome out;
  out.result = sim::run_program(program(), o);
  out.report = sim::make_report(program(), o, out.result);
  return out;
}

using Registers = std::array<std::uint32_t, 32>;

inline Registers registers(const sim::Core& c) {
  Registers r{};
  for (unsigned i = 0; i < 32; ++i) r[i] = c.reg(i);
  return r;
}

// The registers as they stand when the run from reset first reaches test
// N's procedure, under the same options.
inline Registers entry_registers(int test, sim::RunOptions o) {
  sim::Machine m(program(), std::move(o));
  m.core().add_stop(built_image().symbol(image::procedure_name(test)));
  const sim::RunResult r = m.run();
  if (r.end != sim::End::Stopped) throw std::logic_error("the run never reached " + image::procedure_name(test));
  return registers(m.core());
}

// Where a driven procedure returns to: a word in the start unit's zero
// region, which no working path ever fetches.
inline constexpr std::uint32_t kReturn = 0xBFC00040;

struct Driven {
  sim::RunResult result;
  Registers regs{};
  std::vector<std::uint32_t> ram;  // the words asked for, after the run
};

// One procedure entered as inst_test enters it: $ra, $s1 and $s3 set, every
// other register as reset leaves it.
inline Driven drive(int test, sim::RunOptions o, std::uint32_t passes_before,
                    const std::vector<std::uint32_t>& ram_words = {}) {
  sim::Machine m(program(), std::move(o));
  m.core().add_stop(kReturn);
  m.core().set_reg(isa::ra, kReturn);
  m.core().set_reg(image::role::kProgressAddr, image::board::kProgress);
  m.core().set_reg(image::role::kPassCount, passes_before);
  m.core().set_pc(built_image().symbol(image::procedure_name(test)));
  Driven d;
  d.result = m.run();
  d.regs = registers(m.core());
  for (std::uint32_t a : ram_words) {
    std::uint32_t v = 0;
    if (!m.bus().load(a, 4, v, {})) throw std::logic_error("no RAM word there");
    d.ram.push_back(v);
  }
  return d;
}

// Address of word w of case `index` of a test.
inline std::uint32_t case_word(int test, int index, int w) {
  const image::CaseRecord* c = built_image().find_case(test, index);
  if (!c) throw std::logic_error("no such case");
  return c->begin + static_cast<std::uint32_t>(4 * w);
}

// A test that is to fail, where and at which check.
struct Failure {
  int test = 0;
  int case_index = 0;
  std::string check;
};

inline std::string describe(const std::vector<Failure>& fs) {
  std::string s;
  for (const auto& f : fs)
    s += (s.empty() ? "" : "; ") + ("test " + std::to_string(f.test) + " case " + std::to_string(f.case_index) +
                                     ", " + f.check);
  return s.empty() ? "no failure" : s;
}

// The progress line of test n must say it failed there, or that it passed.
inline void expect_line(const sim::ProgressLine& line, int n, const Failure* f) {
  SCOPED_TRACE("test " + std::to_string(n));
  EXPECT_EQ(line.test, n);
  EXPECT_EQ(line.passed, f == nullptr);
  if (f) {
    ASSERT_TRUE(line.why.has_value());
    EXPECT_EQ(line.why->test, n);
    EXPECT_EQ(line.why->case_index, f->case_index) << line.why->text;
    EXPECT_EQ(line.why->check, f->check) << line.why->text;
    EXPECT_EQ(line.why->failure_jump, f->check == "failure jump") << line.why->text;
  } else {
    EXPECT_FALSE(line.why.has_value()) << line.why->text;
  }
}

// A run that reaches test_finish with every test reporting once, in order,
// exactly the given tests failing (at the given case and check) and all the
// others passing; the verdict and done_reg follow from the count.
inline void expect_run(const Outcome& o, const std::vector<Failure>& failures) {
  SCOPED_TRACE("expected: " + describe(failures));
  const sim::Report& r = o.report;
  ASSERT_EQ(o.result.end, sim::End::Finished) << sim::end_name(o.result.end) << " at 0x" << std::hex << o.result.pc;
  EXPECT_EQ(o.result.pc, built_image().symbol("test_finish"));
  ASSERT_EQ(r.progress.size(), 21u) << "locate's word and one word per test";
  EXPECT_EQ(r.progress[0].word, 0u);
  std::uint32_t passes = 0;
  for (int n = 1; n <= image::kTestCount; ++n) {
    const sim::ProgressLine& line = r.progress[static_cast<std::size_t>(n)];
    const Failure* f = nullptr;
    for (const auto& x : failures)
      if (x.test == n) f = &x;
    if (!f) ++passes;
    EXPECT_EQ(line.word, (static_cast<std::uint32_t>(n) << 24) | passes) << "test " << n;
    expect_line(line, n, f);
  }
  const bool all = failures.empty();
  EXPECT_EQ(r.verdict, all ? "passed" : "failed");
  EXPECT_EQ(r.exit_status, all ? 0 : 1);
  EXPECT_TRUE(r.lamps_agree) << r.lamps_note;
  EXPECT_EQ(r.lamps, all ? "passed" : "failed");
  EXPECT_EQ(r.board.mask, all ? 0x0000FFFFu : 0u);
  EXPECT_EQ(r.board.a, all ? 1u : 2u);
  EXPECT_EQ(r.board.b, all ? 1u : 2u);
  EXPECT_TRUE(r.board.done_written);
  EXPECT_EQ(r.board.done, 0xFFu);
  EXPECT_EQ(r.skip_reads, 20u) << "one read of skip_delay_reg per pause";
  EXPECT_EQ(o.result.hazard_count, 0u);
  EXPECT_FALSE(o.result.exception.has_value());
}

}  // namespace dsrun
