// The runs on a build: a mutant on the image under the checker (and without
// it for the verdict), a program on a mutant, and what makes a run one that
// really ran.
#include <filesystem>

#include "mutate/campaign_parts.hpp"

namespace sbst::mutate::detail {

namespace fs = std::filesystem;

Sim simulate(const std::string& binary, const std::vector<std::string>& plusargs, const Bounds& bounds) {
  Sim s;
  std::vector<std::string> argv = {binary};
  argv.insert(argv.end(), plusargs.begin(), plusargs.end());
  s.proc = run_process(argv, "", bounds, [&](const std::string& l) { s.out.line(l); });
  return s;
}

// A run that did not run to its end is an error of the campaign: never a
// kill, never kept. The simulation exits 0, 1 or 2 (the verdict) at its end.
void must_have_run(const Sim& s, const std::string& what, bool checker) {
  const std::string last = s.proc.tail.empty() ? "" : util::printable(s.proc.tail.substr(s.proc.tail.rfind('\n', s.proc.tail.size() - 2) + 1));
  if (const std::string f = s.proc.failure(); !f.empty()) {
    if (s.proc.timed_out)
      throw MutateError(kStatusSoftware, what + ": the simulation ran past its wall-clock bound without reaching its "
                                                "cycle limit, and was ended (a hung simulator, or a machine far too loaded)");
    throw MutateError(kStatusSoftware, what + ": the simulation " + f);
  }
  if (s.proc.status > 2)
    throw MutateError(kStatusSoftware, what + ": the simulation exited with status " + std::to_string(s.proc.status) +
                                           (last.empty() ? "" : " (" + last.substr(0, 200) + ")"));
  // The bench's end line, or the wrapper's (a bench's final block may end
  // the simulation with its verdict before the wrapper's runs).
  if (!s.out.wrapper_end && !s.out.bench_end)
    throw MutateError(kStatusSoftware, what + ": the simulation wrote no end line (NAME: end ..., or sbst_mutate: cycles N): it did not run to its end" +
                                           (last.empty() ? "" : " (its last line: " + last.substr(0, 200) + ")"));
  if (checker && !s.out.result)
    throw MutateError(kStatusSoftware, what + ": the lock-step checker wrote no result line (sbst_lockstep: result {...})");
}

std::vector<std::string> image_args(const Plan& p, std::size_t id, std::uint64_t limit) {
  return {"+rom=" + p.rom, "+sbst_image=" + p.elf, "+commit_log=/dev/null", "+mutsel=" + std::to_string(id),
          "+max_cycles=" + std::to_string(limit), "+sbst_mutate_limit=" + std::to_string(limit + 64),
          "+sbst_lockstep_result"};
}

// One mutant on the image: under the checker, then (when the checker cut the
// run short) without it, for the verdict the board alone would give.
void run_mutant(const Plan& p, const Build& b, std::size_t local, Result& r, std::uint64_t limit, const Bounds& bounds) {
  const std::string what = "mutant " + std::to_string(r.id);
  const Sim c = simulate(b.check, image_args(p, local, limit), bounds);
  if (!c.out.lockstep_error.empty())
    throw MutateError(kStatusBadInput, "the lock-step checker: " + c.out.lockstep_error);
  must_have_run(c, what, true);
  // Activated: the mutated bit changed; where the netlist did not show it, the ports.
  r.ports_cycle = c.out.differ_cycle;
  r.activated_cycle = c.out.changed_cycle;
  if (!r.activated_cycle) r.activated_cycle = c.out.differ_cycle;
  r.lockstep = c.out.lockstep;
  if (r.lockstep == "agree" && c.out.end == "finished") {
    auto [v, why] = verdict(c.out, limit, p.o.test_count);
    r.verdict = v;
    r.verdict_reason = why;
    r.end = c.out.end;
    r.status = v == "passed" ? Status::Survived : Status::Killed;
    return;
  }
  r.status = Status::Killed;
  r.commit = c.out.commit;
  r.test = c.out.test;
  r.case_index = c.out.case_index;
  r.where = c.out.where;
  r.diagnosis = c.out.diagnosis;
  r.diagnosis_text = c.out.diagnosis_text;
  SimOutput whole = c.out;
  if (r.lockstep == "mismatch") {
    const Sim plain = simulate(b.plain, image_args(p, local, limit), bounds);
    must_have_run(plain, what + " (without the checker)", false);
    whole = plain.out;
  }
  r.end = whole.end.empty() ? "limit" : whole.end;
  auto [v, why] = verdict(whole, limit, p.o.test_count);
  r.verdict = v;
  r.verdict_reason = why;
}

ProgramRun run_program(const Build& b, const std::string& rom, std::size_t local, const std::string& log,
                       const Bounds& bounds, const std::string& what) {
  const std::uint64_t limit = 40ull * kProgramInstructions + 4000;
  const Sim s = simulate(b.plain,
                         {"+rom=" + rom, "+commit_log=" + log, "+mutsel=" + std::to_string(local),
                          "+max_cycles=" + std::to_string(limit), "+sbst_mutate_limit=" + std::to_string(limit + 64)},
                         bounds);
  must_have_run(s, what, false);
  ProgramRun r;
  r.end = s.out.end;
  r.differ = s.out.differ_cycle;
  try {
    r.log = read_text(log);
  } catch (const util::InputError&) {
    r.log = "(no log)";
  }
  fs::remove(log);
  return r;
}

}  // namespace sbst::mutate::detail
