// The diff engine's start for a log that starts late (the bench began
// logging after reset, or the log's head was cut): where its first commits
// join the reference's commit stream, and the reference's commits before
// that taken as agreed, uncompared.
#include <deque>

#include "diff/engine_state.hpp"

namespace sbst::cosim {

namespace {

bool same_commit(const Observed& a, const Observed& b) {
  return !a.unknown && !b.unknown && same_pc(a.pc, b.pc) && a.store == b.store && a.value == b.value &&
         (a.store ? a.addr == b.addr : a.reg == b.reg);
}

}  // namespace

bool DiffEngine::starts_here(const Observed& first) {
  const Observed* e = expected();
  return !e || same_commit(first, *e) || first.unknown;
}

std::optional<std::uint64_t> DiffEngine::find_join(const run::Program& program, run::RunOptions options,
                                                   std::span<const Observed> first) {
  if (first.empty()) return std::nullopt;
  bool stores = false;
  for (const Observed& o : first) stores = stores || o.store;
  // The run up to its end (the first fetch of a spin loop); a log that starts
  // inside the spin loop is not looked for.
  ReferenceStream s(program, options, false);
  std::deque<Observed> window;
  Retired c;
  while (s.next(c)) {
    if (c.mem == core::Commit::Mem::Store && stores) {
      Observed o;
      o.ordinal = c.ordinal;
      o.pc = c.pc;
      o.store = true;
      o.addr = c.addr;
      o.value = c.data;
      window.push_back(o);
    }
    if (c.rd) {
      Observed o;
      o.ordinal = c.ordinal;
      o.pc = c.pc;
      o.reg = c.rd;
      o.value = c.value;
      window.push_back(o);
    }
    while (window.size() > first.size()) window.pop_front();
    if (window.size() < first.size() || !same_commit(window[0], first[0])) continue;
    bool all = true;
    for (std::size_t i = 1; i < first.size() && all; ++i) all = same_commit(window[i], first[i]);
    if (all) return window[0].ordinal;
  }
  return std::nullopt;
}

// Takes the reference's next commit as the log's, uncompared (rtl_stores:
// the log's first commits hold a store); false at the end of its run.
bool DiffEngine::skip_commit(bool rtl_stores) {
  const Observed* e = expected();
  // The spin loops go on for ever: a start past their first commit is none.
  if (!e || spin_loop(e->pc)) return false;
  // The store rule is not decided yet: a log with no store line among its
  // first commits does not count the reference's stores before its start.
  if (e->store && !stores_decided_ && !rtl_stores && !run_.active) {
    pass(e->ordinal + 1);
    ahead_.pop_front();
    return true;
  }
  Observed o = *e;
  o.line = 0;
  return feed(o) == Verdict::Match;
}

// The skipped commits leave no trace in the counts, the context or the store
// rule: a log that starts late is of register writes alone when it has no
// store line by the reference's first store after its start.
void DiffEngine::forget_skipped() {
  agreed_ = 0;
  rtl_commits_ = 0;
  spin_commits_ = 0;
  rtl_store_lines_ = 0;
  context_ = Recent<ContextPair>(opt_.context);
  if (opt_.stores == StoreRule::Auto) {
    stores_decided_ = false;
    stores_compared_ = true;
    first_ref_store_.reset();
    for (std::size_t i = 0; i < ahead_.size() && !first_ref_store_; ++i)
      if (ahead_[i].store) first_ref_store_ = ahead_[i];
  }
  start_.ref_commit = ref_logged_ + 1;
  const Observed* e = expected();
  start_.instruction = e ? e->ordinal : produced_;
  start_.at_pc = e ? e->pc : 0;
}

bool DiffEngine::start_at_instruction(std::uint64_t ordinal, bool rtl_stores) {
  for (;;) {
    const Observed* e = expected();
    if (!e || e->ordinal >= ordinal) break;
    if (!skip_commit(rtl_stores)) return false;
  }
  start_.kind = DiffStart::Joined;
  forget_skipped();
  return expected() != nullptr;
}

bool DiffEngine::start_at_commit(std::uint64_t n, bool rtl_stores) {
  while (ref_logged_ + 1 < n)
    if (!skip_commit(rtl_stores)) return false;
  start_.kind = DiffStart::Given;
  forget_skipped();
  return expected() != nullptr;
}

void DiffEngine::joins_nowhere(const Observed& first) {
  const Observed* e = expected();
  // The same place with another value is a divergence at the first commit, not a late start.
  if (e && same_pc(first.pc, e->pc)) return;
  start_.kind = DiffStart::Nowhere;
  start_.ref_commit = 1;
  start_.instruction = e ? e->ordinal : 0;
  start_.first = first;
  if (e) start_.expected = *e;
}

}  // namespace sbst::cosim
