// Spinning blocks in one go: the core's batched passes are the commits the
// traced path gives pass by pass, and the diff engine that compares them as
// a run agrees, diverges and reports exactly as the one that takes every
// commit on its own (the reference built without spinning blocks), at any
// point of a loop: its first pass, the middle, a run's edge, the exit.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>

#include "diff/engine.hpp"
#include "support/commits.hpp"
#include "isa/isa.hpp"

namespace sbst {
namespace {

using isa::Op;
using isa::branch;
using isa::i_type;
using isa::mem;
using isa::r_type;

constexpr unsigned kZero = 0, kA0 = 4, kT0 = 8, kT2 = 10, kT3 = 11, kT4 = 12, kT5 = 13, kT6 = 14, kT7 = 15;
constexpr std::uint32_t kFinish = 0xBFC00100;
constexpr std::uint32_t kLoopA = 0xBFC00024;

// Two loops and the spin loops at test_finish and the exception entry:
//   loop A, passes times: three writes per pass, one of them in the delay
//     slot (a tail write), and the word after it reads that one a slot late;
//   loop B, 1000 passes, whose first pass reads a register written two
//     slots before it (a hazard, so only its later passes spin);
// then two stores and the jump to test_finish.
run::Program spin_program(std::uint32_t passes) {
  std::vector<std::uint32_t> w(0x390 / 4, isa::kNop);
  auto at = [&](std::uint32_t off, std::uint32_t word) { w[off / 4] = word; };
  at(0x000, i_type(Op::LUI, kT0, 0, 0));
  at(0x004, i_type(Op::ORI, kT0, kT0, passes));
  at(0x008, i_type(Op::LUI, kT2, 0, 0));
  at(0x00c, i_type(Op::LUI, kT3, 0, 0));
  at(0x010, i_type(Op::ORI, kT5, kZero, 1000));
  at(0x014, i_type(Op::LUI, kA0, 0, 0x8000));
  at(0x024, i_type(Op::ADDIU, kT0, kT0, 0xFFFF));  // loop A
  at(0x028, i_type(Op::ADDIU, kT2, kT2, 3));
  at(0x034, branch(Op::BNE, kT0, kZero, -5));
  at(0x038, r_type(Op::XOR, kT3, kT2, kT0));  // $t0 five slots after its write
  at(0x03c, r_type(Op::ADDU, kT4, kT3, kT0));  // $t3 one slot after its write
  at(0x040, i_type(Op::ORI, kT6, kZero, 7));
  at(0x044, i_type(Op::ADDIU, kT5, kT5, 0xFFFF));  // loop B
  at(0x048, r_type(Op::ADDU, kT7, kT6, kT6));     // $t6 two slots after its write on the first pass
  at(0x054, branch(Op::BNE, kT5, kZero, -5));
  at(0x064, mem(Op::SW, kT4, 0, kA0));
  at(0x068, mem(Op::SW, kT7, 4, kA0));
  at(0x06c, isa::jump(Op::J, kFinish));
  for (std::uint32_t v : {0x100u, 0x380u}) {
    at(v, i_type(Op::ADDIU, kT0, kT0, 1));
    at(v + 4, branch(Op::BEQ, kZero, kZero, -2));
  }
  run::Program p;
  p.source = "spin test program";
  p.rom = w;
  p.test_finish = kFinish;
  return p;
}

// ---------------------------------------------------------------- the core

// Takes spinning blocks in batches of a few passes and lays them out as the
// traced path reports them one by one.
class Expanding : public core::CommitSink {
 public:
  explicit Expanding(std::uint64_t room, bool go_on) : core::CommitSink(true), room_(room), go_on_(go_on) {}
  std::vector<core::Commit> commits;
  std::uint64_t passes = 0;
  bool commit(const core::Commit& c) override {
    commits.push_back(c);
    return commits.size() % 1000 != 0;  // stop and resume now and then
  }
  std::uint32_t* spin(const core::SpinBlock& s, std::uint64_t& n, bool& stop) override {
    s_ = s;
    values_.assign(room_ * std::max<std::uint32_t>(s.writes, 1), 0);
    n = room_;
    stop = false;
    return values_.data();
  }
  bool spun(std::uint64_t n, bool) override {
    EXPECT_GE(n, 1u);
    EXPECT_LE(n, room_);
    for (std::uint64_t i = 0; i < n; ++i) {
      std::uint32_t k = 0, last = 0;
      for (std::uint32_t p = 0; p < s_.len; ++p) {
        core::Commit c;
        c.slot = s_.slot + i * s_.len + p;
        c.pc = s_.pc + 4 * p;
        c.word = s_.words[p];
        c.rd = s_.rd[p];
        if (c.rd) last = values_[i * s_.writes + k++];
        c.value = last;
        commits.push_back(c);
      }
      EXPECT_EQ(k, s_.writes);
    }
    s_.slot += n * s_.len;
    passes += n;
    return go_on_;
  }

 private:
  std::uint64_t room_;
  bool go_on_;
  core::SpinBlock s_;
  std::vector<std::uint32_t> values_;
};

class Plain : public core::CommitSink {
 public:
  std::vector<core::Commit> commits;
  bool commit(const core::Commit& c) override {
    commits.push_back(c);
    return true;
  }
};

struct CoreCase {
  const char* name;
  bool image;                // the default image (with pauses) or the spin program
  run::Pipeline pipeline;
  std::uint64_t limit;       // instructions
  const char* fault;         // or nullptr
  bool spins;                // spinning blocks are offered at all
};

class SpinCore : public ::testing::TestWithParam<CoreCase> {};

std::string commit_text(const core::Commit& c) {
  char b[128];
  std::snprintf(b, sizeof b, "slot %llu pc %08x word %08x rd %u value %08x mem %d addr %08x data %08x",
                static_cast<unsigned long long>(c.slot), c.pc, c.word, c.rd, c.value, static_cast<int>(c.mem), c.addr,
                c.data);
  return b;
}

TEST_P(SpinCore, BatchedPassesAreTheCommitsOfThePassByPassPath) {
  const CoreCase& k = GetParam();
  const run::Program small = spin_program(300);
  const run::Program& prog = k.image ? testutil::program() : small;
  run::RunOptions o = testutil::options({}, k.pipeline, k.limit);
  if (k.fault) o.faults.push_back(testutil::fault(k.fault));
  o.skip_delay = 0;
  for (std::uint64_t room : {1u, 7u, 5000u}) {
    for (bool go_on : {true, false}) {
      SCOPED_TRACE(std::string(k.name) + " room " + std::to_string(room) + (go_on ? "" : ", stopping after each"));
      run::Machine a(prog, o), b(prog, o);
      Expanding batched(room, go_on);
      Plain plain;
      while (a.core().run_traced(batched) == core::Core::Stop::Sink) {
      }
      while (b.core().run_traced(plain) == core::Core::Stop::Sink) {
      }
      EXPECT_EQ(batched.passes > 0, k.spins);
      ASSERT_EQ(batched.commits.size(), plain.commits.size());
      for (std::size_t i = 0; i < plain.commits.size(); ++i)
        ASSERT_EQ(commit_text(batched.commits[i]), commit_text(plain.commits[i])) << "retired instruction " << i + 1;
      // The state the loops leave: what later reads see, hazards and all.
      EXPECT_EQ(a.core().instructions(), b.core().instructions());
      EXPECT_EQ(a.core().pc(), b.core().pc());
      EXPECT_EQ(a.core().hazard_count(), b.core().hazard_count());
      for (unsigned r = 0; r < 32; ++r) EXPECT_EQ(a.core().reg(r), b.core().reg(r)) << "register " << r;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Runs, SpinCore,
    ::testing::Values(
        CoreCase{"spin_program", false, run::Pipeline::NoForwarding, 100'000, nullptr, true},
        CoreCase{"spin_program_ideal", false, run::Pipeline::Ideal, 100'000, nullptr, true},
        // The limit falls in the middle of a pass of loop A.
        CoreCase{"limit_in_loop", false, run::Pipeline::NoForwarding, 1'003, nullptr, true},
        CoreCase{"image_with_pauses", true, run::Pipeline::NoForwarding, 20'000, nullptr, true},
        // A pipeline fault reads otherwise: nothing is batched.
        CoreCase{"late_writeback", false, run::Pipeline::NoForwarding, 100'000, "pipeline:late-writeback", false}),
    [](const auto& i) { return std::string(i.param.name); });

// ---------------------------------------------------------------- the diff engine

std::vector<cosim::Observed> good_log(const run::Program& prog) {
  std::vector<cosim::Observed> v;
  for (const auto& r : testutil::retired(prog, run::RunOptions{})) {
    if (r.mem == core::Commit::Mem::Store) {
      cosim::Observed o;
      o.pc = r.pc;
      o.store = true;
      o.addr = r.addr;
      o.value = r.data;
      v.push_back(o);
    }
    if (r.rd) {
      cosim::Observed o;
      o.pc = r.pc;
      o.reg = r.rd;
      o.value = r.value;
      v.push_back(o);
    }
  }
  return v;
}

std::string observed_text(const cosim::Observed* o) {
  if (!o) return "none";
  char b[128];
  std::snprintf(b, sizeof b, "ordinal %llu pc %08x store %d reg %u addr %08x value %08x",
                static_cast<unsigned long long>(o->ordinal), o->pc, o->store ? 1 : 0, o->reg, o->addr, o->value);
  return b;
}

struct Outcome {
  std::vector<int> verdicts;
  int finished = -1;  // finish()'s verdict, -1 when the log diverged before its end
  std::string text, json;
  std::uint64_t agreed = 0, runs = 0, run_commits = 0;
  std::vector<std::uint64_t> run_starts;  // commits fed when each run was taken
};

// Feeds the log to an engine, checking expected() before each commit when asked.
Outcome feed(const run::Program& prog, const std::vector<cosim::Observed>& log, bool spins, unsigned context,
             std::uint64_t limit, std::vector<std::string>* expected) {
  cosim::DiffOptions o;
  o.context = context;
  o.max_instructions = limit;
  o.run.loop_kernels = spins;
  cosim::DiffEngine e(prog, o);
  Outcome out;
  bool diverged = false;
  for (std::size_t i = 0; i < log.size(); ++i) {
    if (expected) expected->push_back(observed_text(e.expected()));
    cosim::Observed c = log[i];
    c.line = i + 1;
    const std::uint64_t runs = e.runs();
    const auto v = e.feed(c);
    if (e.runs() != runs) out.run_starts.push_back(i);
    out.verdicts.push_back(v == cosim::DiffEngine::Verdict::Match ? 0 : 1);
    if (v != cosim::DiffEngine::Verdict::Match) {
      diverged = true;
      break;
    }
  }
  if (!diverged) out.finished = e.finish() == cosim::DiffEngine::Verdict::Match ? 0 : 1;
  out.text = e.report_text();
  out.json = e.report_json();
  out.agreed = e.agreed();
  out.runs = e.runs();
  out.run_commits = e.run_commits();
  return out;
}

void expect_same(const run::Program& prog, const std::vector<cosim::Observed>& log, const std::string& what,
                 unsigned context = 8, std::uint64_t limit = UINT64_MAX / 4, bool check_expected = false) {
  SCOPED_TRACE(what);
  std::vector<std::string> ea, eb;
  const Outcome a = feed(prog, log, true, context, limit, check_expected ? &ea : nullptr);
  const Outcome b = feed(prog, log, false, context, limit, check_expected ? &eb : nullptr);
  EXPECT_EQ(b.runs, 0u) << "the reference without spinning blocks takes no run";
  EXPECT_EQ(a.verdicts, b.verdicts);
  EXPECT_EQ(a.finished, b.finished);
  EXPECT_EQ(a.agreed, b.agreed);
  EXPECT_EQ(a.text, b.text);
  EXPECT_EQ(a.json, b.json);
  ASSERT_EQ(ea.size(), eb.size());
  for (std::size_t i = 0; i < ea.size(); ++i) ASSERT_EQ(ea[i], eb[i]) << "expected() before commit " << i + 1;
}

class SpinDiff : public ::testing::Test {
 protected:
  static constexpr std::uint32_t kPasses = 6000;
  void SetUp() override {
    prog_ = spin_program(kPasses);
    good_ = good_log(prog_);
    loop_a_ = static_cast<std::size_t>(
        std::find_if(good_.begin(), good_.end(), [](const cosim::Observed& o) { return o.pc == kLoopA; }) - good_.begin());
    exit_ = loop_a_ + 3 * kPasses;  // the write after loop A
    ASSERT_EQ(good_[exit_].pc, kLoopA + 0x18);
    // The spin loop at test_finish for a while, its values as the RTL's own
    // counter has them (they do not count there). It reads its own write
    // three slots late, so it is never a run.
    log_ = good_;
    for (std::uint32_t i = 0; i < 20000; ++i) {
      cosim::Observed o;
      o.pc = kFinish;
      o.reg = kT0;
      o.value = 0x5000 + 3 * i;
      log_.push_back(o);
    }
    const Outcome first = feed(prog_, log_, true, 8, UINT64_MAX / 4, nullptr);
    ASSERT_EQ(first.finished, 0) << first.text;
    ASSERT_GE(first.runs, 3u) << "loop A in two runs, loop B in one";
    ASSERT_GT(first.run_commits, 3 * kPasses * 9 / 10);
    starts_ = first.run_starts;
  }
  // Every position worth a divergence: a loop's first commits, both edges of
  // every run, the middle of loop A, the exit and the words after it.
  std::vector<std::size_t> positions() const {
    std::vector<std::size_t> v;
    auto around = [&](std::size_t c, std::size_t r) {
      for (std::size_t i = c > r ? c - r : 0; i <= c + r && i < log_.size(); ++i) v.push_back(i);
    };
    around(loop_a_, 2);
    for (std::size_t s : starts_) around(s, 2);
    around(loop_a_ + kPasses, 1);
    around(exit_, 3);
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end()), v.end());
    return v;
  }
  template <class Edit>
  void each_position(const char* what, Edit edit) {
    for (std::size_t at : positions()) {
      std::vector<cosim::Observed> log = log_;
      edit(log, at);
      expect_same(prog_, log, std::string(what) + " at commit " + std::to_string(at + 1));
    }
  }
  run::Program prog_;
  std::vector<cosim::Observed> good_, log_;
  std::vector<std::size_t> starts_;
  std::size_t loop_a_ = 0, exit_ = 0;
};

TEST_F(SpinDiff, TheWholeLogAndItsSpinLoopAgreeAsCommitByCommit) {
  expect_same(prog_, log_, "the whole log", 8, UINT64_MAX / 4, /*check_expected=*/true);
  expect_same(prog_, log_, "no context kept", 0);
}

TEST_F(SpinDiff, AWrongValueGivesTheSameDivergenceAndReport) {
  each_position("value", [](auto& log, std::size_t at) { log[at].value ^= 0x10; });
}

TEST_F(SpinDiff, AReadTooSoonGivesTheSameDivergenceAndReport) {
  // The delay slot's xor as a core gives it that reads $t0 too soon: with
  // $t0 before the write of its pass (the stale read is named from the
  // register's previous value, which the run must hand on).
  std::size_t n = 0;
  each_position("stale $t0", [&](auto& log, std::size_t at) {
    for (std::size_t i = at; i < at + 3 && i < log.size(); ++i) {
      if (log[i].pc != kLoopA + 0x14) continue;
      std::optional<std::uint32_t> t0, t2;
      for (std::size_t j = i; j-- > 0 && (!t0 || !t2);) {
        if (!t0 && log[j].reg == kT0) t0 = log[j].value;
        if (!t2 && log[j].reg == kT2) t2 = log[j].value;
      }
      log[i].value = *t2 ^ (*t0 + 1);
      ++n;
      return;
    }
  });
  EXPECT_GT(n, 10u);
}

TEST_F(SpinDiff, AMissingOrRepeatedCommitGivesTheSameDivergenceAndReport) {
  each_position("dropped", [](auto& log, std::size_t at) { log.erase(log.begin() + static_cast<std::ptrdiff_t>(at)); });
  each_position("doubled", [](auto& log, std::size_t at) { log.insert(log.begin() + static_cast<std::ptrdiff_t>(at), log[at]); });
}

TEST_F(SpinDiff, AnotherRegisterPcOrAStoreGivesTheSameDivergenceAndReport) {
  const std::size_t mid = loop_a_ + kPasses + 1;
  for (std::size_t at : {loop_a_ + 1, mid, starts_.back() + 1}) {
    struct Edit {
      const char* what;
      std::function<void(cosim::Observed&)> f;
    };
    for (const Edit& e : {Edit{"register", [](cosim::Observed& o) { o.reg = o.reg == kT0 ? kT2 : kT0; }},
                          Edit{"pc", [](cosim::Observed& o) { o.pc += 4; }},
                          Edit{"kseg0 pc", [](cosim::Observed& o) { o.pc -= 0x20000000; }},
                          Edit{"store", [](cosim::Observed& o) {
                                 o.store = true;
                                 o.addr = 0x80000000;
                               }}}) {
      std::vector<cosim::Observed> log = log_;
      e.f(log[at]);
      expect_same(prog_, log, std::string(e.what) + " at commit " + std::to_string(at + 1), 3);
    }
  }
}

TEST_F(SpinDiff, ALogThatEndsInALoopEndsAsCommitByCommit) {
  for (std::size_t at : positions()) {
    std::vector<cosim::Observed> log(log_.begin(), log_.begin() + static_cast<std::ptrdiff_t>(at));
    expect_same(prog_, log, "log ends after commit " + std::to_string(at), 8, UINT64_MAX / 4, at % 2 == 0);
  }
}

TEST_F(SpinDiff, TheReferenceThatStopsInALoopStopsAsCommitByCommit) {
  // Instruction limits in loop A: in its first pass, in a run, at a pass's edge.
  for (std::uint64_t limit : {60u, 20'003u, 20'004u, 20'006u, 40'001u})
    expect_same(prog_, log_, "limit " + std::to_string(limit), 8, limit);
}

}  // namespace
}  // namespace sbst
