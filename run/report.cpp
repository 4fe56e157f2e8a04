/*
 * Gathers one run into a Report, so that the formatters need neither the program nor the machine.
 * Settings and counters are copied over, logged progress stores become described lines, and judge
 * turns the result into lamps, verdict and exit status. The escape note comes last because it
 * needs both the fault list and the verdict.
 */
#include "run/report.hpp"

#include "image/include/frame.hpp"

namespace sbst::run {

Report make_report(const Program& p, const RunOptions& o, const RunResult& res) {
  Report r;
  r.source = p.source;
  r.seed = p.seed;
  r.records = p.has_records();
  r.pipeline = o.pipeline;
  r.skip_delay = o.skip_delay;
  r.skip_changes = o.skip_changes;
  r.max_instructions = o.max_instructions;
  const FaultSet none;
  for (const Fault& f : o.faults)
    r.faults.push_back({f.name(), f.scope.text(), f.description(), none.words_changed(f, kResetVector, p.rom)});

  // k advances only on progress stores, since progress_branches is indexed by them and not by
  // accesses; a store past its end gets an empty BranchRecord.
  std::size_t k = 0;
  std::optional<ProgressLine> prev;
  for (const BoardAccess& a : res.accesses) {
    if (!a.store || a.addr != image::board::kProgress) continue;
    const BranchRecord br = k < res.progress_branches.size() ? res.progress_branches[k] : BranchRecord{};
    ++k;
    // Each line is described with the one before it at hand, so prev moves on even when the list
    // is full.
    prev = describe_progress(p, a, br, prev ? &*prev : nullptr);
    if (r.progress.size() < kProgressListed) r.progress.push_back(*prev);
  }
  r.board = res.board;
  r.access_count = res.access_count;
  r.progress_count = res.progress_count;

  r.end = res.end;
  r.end_pc = res.pc;
  r.instructions = res.instructions;
  r.squashed = res.squashed;
  r.exception = res.exception;
  if (res.exception) r.exception_text = describe_exception(p, *res.exception);
  r.hazard_count = res.hazard_count;
  r.hazards = res.hazards;
  r.accesses = res.accesses;
  r.skip_reads = res.skip_reads;

  Judgement j = judge(res, o.max_instructions);
  r.lamps = j.lamps;
  r.verdict = j.verdict;
  r.passes = j.passes;
  r.last_test = j.last_test;
  r.verdict_reason = std::move(j.reason);
  r.lamps_agree = j.lamps_agree;
  r.lamps_note = std::move(j.lamps_note);
  r.exit_status = j.exit_status;
  if (r.verdict == Verdict::Passed && !r.faults.empty()) {
    r.faults_escaped = true;
    std::string names;
    for (std::size_t i = 0; i < r.faults.size(); ++i) {
      // Three faults read "a, b and c", two read "a and b".
      if (i) names += i + 1 == r.faults.size() ? " and " : ", ";
      names += r.faults[i].name + " @ " + r.faults[i].scope;
    }
    const bool one = r.faults.size() == 1;
    r.escape_note = std::string(one ? "the fault " : "the faults ") + names +
                    " escaped: the image passed on a core with " + (one ? "it" : "them");
  }
  return r;
}

std::string verdict_text(const Report& r) {
  return std::string(r.verdict == Verdict::None ? "no verdict" : verdict_name(r.verdict)) + ": " + r.verdict_reason;
}

}  // namespace sbst::run
