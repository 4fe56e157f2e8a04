// One fault's runs on a worker's boards and what they show: the outcome, the
// tests that failed and why, and for an escape why it escaped.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "campaign/campaign.hpp"
#include "campaign/campaign_parts.hpp"
#include "faults/hooks.hpp"
#include "image/include/frame.hpp"
#include "run/format.hpp"
#include "run/machine.hpp"
#include "run/report.hpp"
#include "util/file.hpp"

namespace sbst::campaign {

using util::hex32;

namespace campaign_impl {

// The unit and test stay at their defaults when no unit range holds pc. The case index is filled
// in only when the program has case records, and that lookup takes the canonical form of the
// address while pl.pc keeps the address as given.
Place place_of(const run::Program& p, std::uint32_t pc) {
  Place pl;
  pl.pc = pc;
  if (const run::UnitRange* u = p.unit_at(pc)) {
    pl.unit = u->name;
    pl.test = u->test;
  }
  if (p.records)
    if (const image::CaseRecord* c = p.records->case_at(run::canonical(pc))) pl.case_index = c->index;
  return pl;
}

// The member is built once, on the first call, and later calls share it. Initialising a
// function-local static is thread-safe, so workers may make that first call at the same time. Each
// call still returns its own run::Fault, which the caller can move into its set.
run::Fault observer() {
  // Every conditional branch: where the image compares a value with another.
  static const std::shared_ptr<const faults::Member> m = [] {
    faults::Member o;
    o.name = "observe";
    o.spec.on = faults::FaultSpec::On::Transfers;
    o.spec.ops = faults::op_bit(isa::Op::BEQ) | faults::op_bit(isa::Op::BNE);
    o.spec.effect.observe = true;
    return std::make_shared<const faults::Member>(std::move(o));
  }();
  run::Fault f;
  f.member = m;
  return f;
}

run::RunOptions run_options(std::uint64_t limit) {
  run::RunOptions o;
  o.skip_delay = 1;
  o.max_instructions = limit;
  o.hazards_kept = 0;
  return o;
}

run::RunResult Worker::run(const std::shared_ptr<const faults::Member>& member, bool observe,
                   const std::vector<std::uint32_t>& touched, const run::Checkpoint* from) {
  // The order of this set matters to the callers: one() reads firings[0] as the member's own
  // count, and the patched rerun addresses the member as index 0. The observer therefore goes in
  // second, and only for a triage run.
  std::vector<run::Fault> faults;
  run::Fault f;
  f.member = member;
  faults.push_back(std::move(f));
  if (observe) faults.push_back(observer());
  run::Machine& m = observe ? *observing : *plain;
  // A reference, so the assignment below updates the record of the board chosen here. The two
  // boards may have run different faults last, and each must be compared with its own.
  std::shared_ptr<const faults::Member>& last = observe ? last_observing : last_plain;
  const faults::FaultSpec& spec = member->spec;
  // The fault comes first in the set, so its effects are its own (the
  // observer only marks them).
  const bool patched = patch_effects && last && spec.patches(last->spec);
  // This must come after the patches() test, which would otherwise compare the fault with itself.
  // Holding the shared_ptr also keeps the spec alive for the next fault's comparison.
  last = member;
  // The short way: the board keeps the last fault's installation and only the effect is changed,
  // so the touched words are not needed. The lambda's reference to spec stays valid because the
  // caller holds member during the call.
  if (patched)
    return m.rerun_patched(std::move(faults), 0, [&spec](core::FaultEffect& e) { spec.patch(e); }, from, observe);
  return m.rerun(std::move(faults), touched, from, observe);
}

Seen Runner::seen(const run::RunResult& r) const {
  Seen v;
  std::size_t k = 0;
  // The reserve is needed for correctness: the loop stops at kProgressListed lines, so push_back
  // never reallocates and prev stays valid.
  v.progress.reserve(run::kProgressListed);  // prev points into it
  const run::ProgressLine* prev = nullptr;
  for (const run::BoardAccess& a : r.accesses) {
    if (!a.store || a.addr != image::board::kProgress) continue;
    // k counts the stores to the progress address, so the k-th such store goes with the k-th
    // branch record. A store beyond the recorded branches gets an empty record.
    const run::BranchRecord br = k < r.progress_branches.size() ? r.progress_branches[k] : run::BranchRecord{};
    ++k;
    if (v.progress.size() >= run::kProgressListed) break;
    v.progress.push_back(run::describe_progress(program, a, br, prev));
    prev = &v.progress.back();
  }
  const run::Judgement j = run::judge(r, limit);
  v.lamps = j.lamps;
  v.verdict = j.verdict;
  v.last_test = j.last_test;
  v.lamps_agree = j.lamps_agree;
  v.lamps_note = j.lamps_note;
  v.verdict_reason = j.reason;
  if (r.exception) v.exception_text = run::describe_exception(program, *r.exception);
  return v;
}

FaultResult Runner::one(Worker& w, std::size_t i, const faults::Member& member) const {
  auto m = std::make_shared<const faults::Member>(member);
  const std::vector<std::uint32_t>& touched = touched_of.words(i, m->spec);
  const run::Checkpoint* from = start_of(i, m->spec);
  const run::RunResult r = w.run(m, false, touched, from);
  const Seen rep = seen(r);
  FaultResult f;
  f.member = member;
  f.instructions = r.instructions;
  if (!r.firings.empty()) {
    f.firings = r.firings[0].count;
    // Set only for a nonzero count. triage() dereferences first_firing, and does so only after it
    // has returned for faults with no firings.
    if (f.firings) f.first_firing = place_of(program, r.firings[0].first_pc);
  }
  for (const auto& line : rep.progress)
    if (line.test >= 1 && !line.passed) f.tests_failed.push_back(line.test);
  // Sorted first because std::unique drops only neighbouring duplicates: failures reported as 3,
  // 1, 3 become 1, 3.
  std::sort(f.tests_failed.begin(), f.tests_failed.end());
  f.tests_failed.erase(std::unique(f.tests_failed.begin(), f.tests_failed.end()), f.tests_failed.end());
  // Searched in the order of the progress lines, not in the sorted list: with failures reported as
  // 3, 1, 3 the first test is 3, although tests_failed begins with 1.
  const run::ProgressLine* first = nullptr;
  for (const auto& line : rep.progress)
    if (line.test >= 1 && !line.passed) {
      first = &line;
      break;
    }
  if (first) {
    f.first_test = first->test;
    if (first->why) {
      f.first_case = first->why->case_index;
      f.check = first->why->check;
    }
  }
  if (r.end == run::End::Finished) {
    // An escape needs both the passed verdict and lamps that agree with it. A finished run that
    // misses either one counts as Failed.
    if (rep.verdict == run::Verdict::Passed && rep.lamps_agree) {
      triage(w, f, m, touched, from);
      return f;
    }
    f.outcome = Outcome::Failed;
    f.lamps_passed = rep.lamps == run::Lamps::Passed && rep.verdict == run::Verdict::Failed;
    // The most specific reason wins: the explanation of the first failing test, then the
    // disagreement of the lamps when the verdict was passed, then the verdict's own reason.
    if (first && first->why) f.reason = first->why->text;
    else if (rep.verdict == run::Verdict::Passed) f.reason = "every test passed, but " + rep.lamps_note;
    else f.reason = rep.verdict_reason;
    if (f.lamps_passed) f.reason += "; the lamps show passed";
    return f;
  }
  // No verdict: the test that was running when the run ended.
  const std::uint32_t at = r.exception ? r.exception->pc : r.pc;
  int running = 0;
  // The unit at the stopping address names the test. If that gives 0, the test after the last
  // reported one is taken: last_test 4 of 10 gives 5, while 10 of 10 leaves 0, meaning no test is
  // named.
  if (const run::UnitRange* u = program.unit_at(at)) running = u->test;
  if (!running && rep.last_test < program.test_count) running = rep.last_test + 1;
  // A test that had already reported a failure stays the first one; the running test is then only
  // added to tests_failed, once.
  if (!f.first_test) f.first_test = running;
  if (running && std::find(f.tests_failed.begin(), f.tests_failed.end(), running) == f.tests_failed.end()) {
    f.tests_failed.push_back(running);
    std::sort(f.tests_failed.begin(), f.tests_failed.end());
  }
  if (r.end == run::End::Exception) {
    f.outcome = Outcome::Exception;
    f.reason = rep.exception_text;
    if (r.exception) f.first_case = place_of(program, r.exception->pc).case_index;
  } else {
    // Any end other than Finished, Exception or Limit is also filed under Exception, with the
    // verdict's reason and the final address as its text.
    f.outcome = r.end == run::End::Limit ? Outcome::Limit : Outcome::Exception;
    f.reason = rep.verdict_reason + ", at " + place_of(program, r.pc).text();
  }
  return f;
}

// Why an escape escaped: it never fired, or its values never reached a
// comparison (a second run watches every comparison's operands against
// the fault-free run's), or they did and the comparison still passed.
void Runner::triage(Worker& w, FaultResult& f, const std::shared_ptr<const faults::Member>& m,
                    const std::vector<std::uint32_t>& touched, const run::Checkpoint* from) const {
  f.outcome = Outcome::Escaped;
  if (!f.firings) {
    f.triage = Triage::NeverFired;
    f.reason = "never fired: the executed path never exercises it (" + f.member.klass + ")";
    return;
  }
  // The same fault from the same starting point, now on the observing board. Only faults that
  // fired and still passed pay for this second run.
  const run::RunResult r = w.run(m, true, touched, from);
  const auto& seen = r.observations;
  const std::string fired = "fired " + run::grouped(f.firings) + (f.firings == 1 ? " time" : " times") +
                            ", first at " + f.first_firing->text();
  // Comparisons are paired by position, which relies on both lists beginning at the same
  // comparison even when the run starts at a checkpoint. The first difference decides. If one list
  // is merely longer, say 7 against 5 with the first 5 equal, the size test after the loop catches
  // it.
  const std::size_t n = std::min(seen.size(), baseline.size());
  for (std::size_t i = 0; i < n; ++i) {
    const auto& a = seen[i];
    const auto& b = baseline[i];
    if (a.pc == b.pc && a.a == b.a && a.b == b.b) continue;
    f.triage = Triage::Compared;
    // With different addresses the operands belong to different comparisons, so only the change of
    // path is reported.
    if (a.pc != b.pc) {
      f.reason = fired + "; it changed the path through the comparisons (" + place_of(program, a.pc).text() +
                 " where a working core compares at " + place_of(program, b.pc).text() + "), and every test still passed";
    } else {
      f.reason = fired + "; the comparison at " + place_of(program, a.pc).text() + " read " + hex32(a.a) + ", " +
                 hex32(a.b) + " where a working core reads " + hex32(b.a) + ", " + hex32(b.b) + ", and still passed";
    }
    return;
  }
  if (seen.size() != baseline.size()) {
    f.triage = Triage::Compared;
    f.reason = fired + "; it changed how many comparisons run (" + run::grouped(seen.size()) + " instead of " +
               run::grouped(baseline.size()) + "), and every test still passed";
    return;
  }
  f.triage = Triage::Masked;
  f.reason = fired + "; the changed value never reached a comparison (masked)";
}

}  // namespace campaign_impl

}  // namespace sbst::campaign
