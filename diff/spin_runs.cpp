// The diff engine's fast path through the spin loops and the other blocks
// the core runs pass after pass: the block's passes are taken from the core
// in one go, their commits compared straight from the values, and the run
// is laid out as single commits (settle) only where the commit-by-commit
// path needs them.
#include "diff/engine_state.hpp"

namespace sbst::cosim {

// A spinning block is taken as a run when nothing waits before it (its
// commits are compared straight from the values) and it commits at all
// (a loop without a write is given up on as any quiet stretch). Returns
// where the core writes the passes' values, nullptr to run it as usual.
std::uint32_t* DiffEngine::begin_run(const core::SpinBlock& s, std::uint64_t& passes) {
  passes = 0;
  if (!ahead_.empty() || run_.active || s.writes == 0 || opt_.context > Run::kMaxContext)
    return nullptr;
  Run& r = run_;
  r.pc = s.pc;
  r.len = s.len;
  r.writes = s.writes;
  r.base = produced_ + 1;
  r.slot = s.slot;
  r.next = 0;
  r.index = 0;
  r.pass_base = r.base;
  r.started = false;
  r.spin_first = 0;
  r.spin_exception = false;
  unsigned w = 0;
  for (std::uint32_t p = 0; p < s.len; ++p) {
    r.words[p] = s.words[p];
    r.rd[p] = s.rd[p];
    r.prior[p] = static_cast<std::uint8_t>(w);
    const int spin = spin_loop(s.pc + 4 * p);
    if (spin && !r.spin_first) {
      r.spin_first = r.base + p;
      r.spin_exception = spin == 2;
    }
    if (s.rd[p]) {
      r.at[w] = static_cast<std::uint8_t>(p);
      r.loose[w] = spin != 0;
      ++w;
    }
  }
  passes = Run::kValues / s.writes;
  return r.values.data();
}

// The core ran the block's passes: its commits are the run's.
void DiffEngine::end_run(std::uint64_t passes) {
  Run& r = run_;
  r.total = passes * r.writes;
  r.active = true;
  ++runs_;
  produced_ += passes * r.len;
}

// The next commit of the run, against the RTL's: true when they agree (and
// it is taken), false to settle the run and compare as usual.
bool DiffEngine::take_run(const Observed& rtl) {
  Run& r = run_;
  if (!r.started) [[unlikely]] {
    pass(r.base);  // what retired before the run
    r.started = true;
  }
  const unsigned i = r.index;
  const unsigned at = r.at[i];
  // The instructions before this commit are behind the comparison point now.
  if (r.spin_first && !finish_ordinal_ && r.spin_first < r.pass_base + at) [[unlikely]] {
    finish_ordinal_ = r.spin_first;
    exception_spin_ = r.spin_exception;
  }
  const std::uint32_t pc = r.pc + 4 * at;
  const bool loose = r.loose[i];
  if (rtl.store || rtl.unknown || rtl.reg != r.rd[at] || (rtl.pc != pc && !same_pc(rtl.pc, pc)) ||
      (rtl.value != r.values[r.next] && !loose))
    return false;
  // The context takes the RTL's side now and the reference's when the run settles.
  r.rtl[r.next & r.rtl_mask] = rtl;
  if (loose) ++spin_commits_;
  ++run_commits_;
  ++rtl_commits_;
  ++agreed_;
  ++ref_logged_;
  ++r.next;
  if (++r.index == r.writes) {
    r.index = 0;
    r.pass_base += r.len;
  }
  return true;
}

// The run's retired instruction of this ordinal, as the core reports it
// commit by commit (an instruction that writes nothing carries the value
// its pass wrote last, as the traced path leaves it).
Retired DiffEngine::run_retired(std::uint64_t ordinal) const {
  const Run& r = run_;
  const std::uint64_t off = ordinal - r.base;
  const std::uint64_t pass = off / r.len;
  const std::uint32_t p = static_cast<std::uint32_t>(off % r.len);
  Retired x;
  x.slot = r.slot + off;
  x.pc = r.pc + 4 * p;
  x.word = r.words[p];
  x.rd = r.rd[p];
  const unsigned before = r.prior[p];
  if (r.rd[p]) x.value = r.values[pass * r.writes + before];
  else if (before) x.value = r.values[pass * r.writes + before - 1];
  x.ordinal = ordinal;
  return x;
}

// The run's commit i (from 0).
Observed DiffEngine::run_commit(std::uint64_t i) const {
  const Run& r = run_;
  const std::uint32_t at = r.at[i % r.writes];
  Observed o;
  o.ordinal = r.base + (i / r.writes) * r.len + at;
  o.pc = r.pc + 4 * at;
  o.reg = r.rd[at];
  o.value = r.values[i];
  return o;
}

// Lays the run out as the commit-by-commit path has it: the shadow register
// file and the history behind the comparison point as they stand after the
// commits taken, the instructions after it waiting, their commits ahead.
void DiffEngine::settle() {
  Run& r = run_;
  r.active = false;
  const std::uint64_t k = r.next;
  const std::uint64_t end = r.base + (r.total / r.writes) * r.len;
  std::uint64_t from = r.base;  // first instruction still waiting
  if (k) {
    for (std::uint64_t i = k > opt_.context ? k - opt_.context : 0; i < k; ++i) {
      ContextPair& c = context_.push_slot();
      c.rtl = r.rtl[i & r.rtl_mask];
      c.ref = run_commit(i);
    }
    from = run_commit(k - 1).ordinal;
    // Two passes' writes make every register's last value and the one before it.
    const std::uint64_t w = r.writes;
    for (std::uint64_t i = k - 1 > 2 * w ? k - 1 - 2 * w : 0; i + 1 < k; ++i) {
      const Observed o = run_commit(i);
      shadow_->apply(run_retired(o.ordinal));
    }
    if (r.spin_first && !finish_ordinal_ && r.spin_first < from) {
      finish_ordinal_ = r.spin_first;
      exception_spin_ = r.spin_exception;
    }
    const std::uint64_t h = from - r.base > kDiffHistory ? from - kDiffHistory : r.base;
    for (std::uint64_t o = h; o < from; ++o) {
      pending_.push_slot() = run_retired(o);
      pending_.pop_front();
    }
  }
  for (std::uint64_t o = from; o < end; ++o) pending_.push_slot() = run_retired(o);
  for (std::uint64_t i = k; i < r.total; ++i) ahead_.push_slot() = run_commit(i);
}

}  // namespace sbst::cosim
