// The built image on the reference core, as every test that runs it uses it:
// the image and program per seed, faults given by name, a run from reset with
// its report (and one that also watches the word before each inst_error), the
// registers a run carries into a procedure, one procedure entered as the
// sequencer enters it, and what a finished run must show when exactly the
// predicted tests fail at the predicted cases. Small programs of a few words
// are in support/mini.hpp.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <map>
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
#include "run/machine.hpp"
#include "run/report.hpp"

namespace sbst::testutil {

// ---------------------------------------------------------------- the image and its program

// Built once per seed and kept for the whole binary.
inline const image::Image& image_for(std::uint64_t seed) {
  static std::map<std::uint64_t, std::unique_ptr<image::Image>> cache;
  auto& slot = cache[seed];
  if (!slot) slot = std::make_unique<image::Image>(image::build_image(seed));
  return *slot;
}

inline const run::Program& program_for(std::uint64_t seed) {
  static std::map<std::uint64_t, std::unique_ptr<run::Program>> cache;
  auto& slot = cache[seed];
  if (!slot) slot = std::make_unique<run::Program>(run::Program::from_image(image_for(seed)));
  return *slot;
}

inline const image::Image& built_image() { return image_for(image::kDefaultSeed); }
inline const run::Program& program() { return program_for(image::kDefaultSeed); }

inline run::Fault fault(std::string_view text) { return run::parse_fault(text, program()); }

// A fault as a test names it: already parsed, or its text, parsed against the
// default image's program.
struct FaultArg {
  run::Fault value;
  FaultArg(run::Fault f) : value(std::move(f)) {}
  FaultArg(const char* text) : value(fault(text)) {}
  FaultArg(const std::string& text) : value(fault(text)) {}
};

// ---------------------------------------------------------------- runs from reset

// A passing run takes under 100,000 instructions with the pauses skipped; a
// core that never leaves a loop is stopped well after that.
inline constexpr std::uint64_t kShortLimit = 400'000;

inline run::RunOptions options(std::vector<FaultArg> faults = {}, run::Pipeline p = run::Pipeline::NoForwarding,
                               std::uint64_t limit = run::kDefaultMaxInstructions) {
  run::RunOptions o;
  o.pipeline = p;
  for (auto& f : faults) o.faults.push_back(std::move(f.value));
  o.max_instructions = limit;
  return o;
}

struct Outcome {
  run::RunResult result;
  run::Report report;
};

inline Outcome run_image(const run::Program& prog, const run::RunOptions& o) {
  Outcome out;
  out.result = run::run_program(prog, o);
  out.report = run::make_report(prog, o, out.result);
  return out;
}

inline Outcome run_image(const run::RunOptions& o) { return run_image(program(), o); }

inline Outcome run_image(std::vector<FaultArg> faults = {}, run::Pipeline p = run::Pipeline::NoForwarding,
                         std::uint64_t limit = run::kDefaultMaxInstructions) {
  return run_image(options(std::move(faults), p, limit));
}

// The same run, with the taken branches into the word before each
// inst_error recorded as well as those into inst_error: a core whose
// branches land one word early reaches inst_error through that word (the
// pass epilogue's last spacer), and the report can then still name the
// failing check.
inline Outcome run_image_early_landings(const run::RunOptions& o) {
  run::Machine m(program(), o);
  std::vector<std::uint32_t> watched = program().inst_errors();
  for (std::uint32_t a : program().inst_errors()) watched.push_back(a - 4);
  m.core().set_watched(watched);
  Outcome out;
  out.result = m.run();
  out.report = run::make_report(program(), o, out.result);
  return out;
}

// ---------------------------------------------------------------- one procedure

// Where a driven procedure of the built image returns to: a word in the
// start unit's zero region, which no working path ever fetches.
inline constexpr std::uint32_t kReturn = 0xBFC00040;

// The link inst_test's jal to test N leaves: four words per call pair.
inline std::uint32_t sequencer_link(int test) {
  return built_image().symbol("inst_test") + static_cast<std::uint32_t>((test - 1) * 16 + 8);
}

// Sets a machine up as inst_test's jal leaves it at a procedure's first
// word: $ra, $s1 and $s3 set, every other register as reset leaves it; the
// run stops when the procedure returns.
inline void enter_procedure(run::Machine& m, std::uint32_t entry, std::uint32_t passes_before,
                            std::uint32_t return_to = kReturn) {
  m.core().add_stop(return_to);
  m.core().set_reg(isa::ra, return_to);
  m.core().set_reg(image::role::kProgressAddr, image::board::kProgress);
  m.core().set_reg(image::role::kPassCount, passes_before);
  m.core().set_pc(entry);
}

using Registers = std::array<std::uint32_t, 32>;

inline Registers registers(const run::Core& c) {
  Registers r{};
  for (unsigned i = 0; i < 32; ++i) r[i] = c.reg(i);
  return r;
}

struct Driven {
  run::RunResult result;
  Registers regs{};
  std::vector<std::uint32_t> ram;  // the words asked for, after the run
};

// The registers as they stand when the run from reset first reaches test
// N's procedure, under the same options.
inline Registers entry_registers(int test, run::RunOptions o) {
  run::Machine m(program(), std::move(o));
  m.core().add_stop(built_image().symbol(image::procedure_name(test)));
  const run::RunResult r = m.run();
  if (r.end != run::End::Stopped) throw std::logic_error("the run never reached " + image::procedure_name(test));
  return registers(m.core());
}

// The procedure at entry of a program, entered as inst_test enters it after
// passes passing tests: what the run did until it returned.
inline run::RunResult run_procedure(const run::Program& prog, std::uint32_t entry, std::uint32_t passes,
                                    run::RunOptions o = {}) {
  run::Machine m(prog, std::move(o));
  enter_procedure(m, entry, passes);
  return m.run();
}

// Test N's procedure of the built image, entered as inst_test enters it.
inline Driven drive(int test, run::RunOptions o, std::uint32_t passes_before,
                    const std::vector<std::uint32_t>& ram_words = {}) {
  run::Machine m(program(), std::move(o));
  enter_procedure(m, built_image().symbol(image::procedure_name(test)), passes_before);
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

// 1-based index of the first row of a vector table that meets pred, 0 if none does.
template <class Row, class Pred>
int first_case(const std::vector<Row>& table, Pred pred) {
  for (std::size_t i = 0; i < table.size(); ++i)
    if (pred(table[i])) return static_cast<int>(i + 1);
  return 0;
}

// ---------------------------------------------------------------- what a finished run shows

// A test that is to fail, where and at which check.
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
                                     ", " + f.check);
  return s.empty() ? "no failure" : s;
}

// The progress line of test n must say it failed there, or that it passed.
inline void expect_line(const run::ProgressLine& line, int n, const Failure* f) {
  SCOPED_TRACE("test " + std::to_string(n));
  EXPECT_EQ(line.test, n);
  EXPECT_EQ(line.passed, f == nullptr);
  if (f) {
    ASSERT_TRUE(line.why.has_value());
    EXPECT_EQ(line.why->test, n);
    EXPECT_EQ(line.why->case_index, f->case_index) << line.why->text;
    EXPECT_EQ(line.why->check, f->check) << line.why->text;
    EXPECT_EQ(line.why->failure_jump, f->check == "failure jump") << line.why->text;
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

// A run that reaches test_finish with every test reporting once, in order,
// exactly the given tests failing (at the given case and check) and all the
// others passing; the verdict, the lamps and done_reg follow from the count.
// Each pause reads skip_delay_reg once.
inline void expect_run(const Outcome& o, const std::vector<Failure>& failures, std::uint64_t skip_reads = 20) {
  SCOPED_TRACE("expected: " + describe(failures));
  const run::Report& r = o.report;
  ASSERT_EQ(o.result.end, run::End::Finished) << run::end_name(o.result.end) << " at 0x" << std::hex << o.result.pc;
  EXPECT_EQ(o.result.pc, built_image().symbol("test_finish"));
  ASSERT_EQ(r.progress.size(), 21u) << "locate's word and one word per test";
  EXPECT_EQ(r.progress[0].word, 0u);
  std::uint32_t passes = 0;
  for (int n = 1; n <= image::kTestCount; ++n) {
    const run::ProgressLine& line = r.progress[static_cast<std::size_t>(n)];
    const Failure* f = nullptr;
    for (const auto& x : failures)
      if (x.test == n) f = &x;
    if (!f) ++passes;
    EXPECT_EQ(line.word, (static_cast<std::uint32_t>(n) << 24) | passes) << "test " << n;
    expect_line(line, n, f);
  }
  const bool all = failures.empty();
  EXPECT_EQ(r.verdict, all ? run::Verdict::Passed : run::Verdict::Failed);
  EXPECT_EQ(r.exit_status, all ? 0 : 1);
  EXPECT_TRUE(r.lamps_agree) << r.lamps_note;
  EXPECT_EQ(r.lamps, all ? run::Lamps::Passed : run::Lamps::Failed);
  EXPECT_EQ(r.board.mask, all ? 0x0000FFFFu : 0u);
  EXPECT_EQ(r.board.a, all ? 1u : 2u);
  EXPECT_EQ(r.board.b, all ? 1u : 2u);
  EXPECT_TRUE(r.board.done_written);
  EXPECT_EQ(r.board.done, 0xFFu);
  EXPECT_EQ(r.skip_reads, skip_reads) << "one read of skip_delay_reg per pause";
  EXPECT_EQ(o.result.hazard_count, 0u);
  EXPECT_FALSE(o.result.exception.has_value());
}

}  // namespace sbst::testutil
