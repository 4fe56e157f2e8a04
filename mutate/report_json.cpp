/*
 * Writes the campaign as one JSON object, in the order of the calls in json(): the setup, the
 * summary counts, the kills by test, one object for each result and the timings. Everything goes
 * through one run::Json writer, whose opens and closes must be paired by hand. Where a value can
 * be absent, the else branch writes null, so that a key already written is not left without a
 * value. The by_test rows are recounted from the results through kill_table, while the summary is
 * copied from c.summary.
 */
#include <cstdio>

#include "mutate/report.hpp"
#include "run/json.hpp"

namespace sbst::mutate {

namespace {

// Writes the key together with its object, so the caller must be inside an open object.
void mutation_json(run::Json& j, const Mutation& m) {
  j.key("mutation");
  j.open('{');
  j.kv("command", m.command);
  j.kv("mode", m.mode);
  j.kv("cell", m.cell);
  j.kv("port", m.port);
  // Written signed, as the text report takes a negative portbit or ctrlbit to mean that there is
  // none.
  j.key("portbit");
  j.value_int(m.portbit);
  j.key("ctrlbit");
  j.value_int(m.ctrlbit);
  j.kv("wire", m.wire);
  j.kv("instance", m.instance);
  j.key("file");
  if (m.line) j.value_str(m.file);
  else j.value_null();
  j.kn("line", m.line);
  j.kv("place", place(m));
  j.close('}');
}

// Three decimals, written raw so that the value is a number and not a string: 1.23456 becomes
// 1.235.
void seconds(run::Json& j, const char* k, double v) {
  char b[32];
  std::snprintf(b, sizeof b, "%.3f", v);
  j.key(k);
  j.value_raw(b);
}

}  // namespace

std::string json(const Campaign& c) {
  run::Json j;
  const Summary& s = c.summary;
  j.open('{');
  j.kv("schema", kMutateSchema);
  j.kv("module", c.module);
  j.key("rtl");
  j.open('[');
  for (const auto& f : c.rtl) j.value_str(f);
  j.close(']');
  j.key("bench");
  j.open('[');
  for (const auto& f : c.bench) j.value_str(f);
  j.close(']');
  j.kv("top", c.top);
  j.kv("image", c.image);
  j.key("suite");
  if (c.suite.empty()) j.value_null();
  else j.value_str(c.suite);
  j.key("suite_fallback");
  if (c.suite_fallback.empty()) j.value_null();
  else j.value_str(c.suite_fallback);
  j.kv("rtl_digest", c.rtl_digest);
  j.kv("image_digest", c.image_digest);
  j.kn("seed", c.seed);
  j.key("mutations");
  if (c.mutations.empty()) j.value_null();
  else j.value_str(c.mutations);
  j.kn("good_cycles", c.good_cycles);
  j.kn("limit", c.limit);
  j.kn("programs", c.programs);
  j.kv("programs_text", c.programs_text);
  j.kb("proved", c.proved);
  j.key("summary");
  j.open('{');
  j.kn("mutants", s.mutants);
  j.kn("killed", s.killed);
  j.kn("killed_failed", s.killed_failed);
  j.kn("killed_no_verdict", s.killed_none);
  j.kn("killed_lockstep_only", s.killed_lockstep);
  j.kn("survived", s.survived);
  j.kn("never_activated", s.never_activated);
  j.kn("activated", s.activated);
  j.kn("told_apart", s.told_apart);
  j.kn("not_distinguished", s.not_distinguished);
  j.kn("equivalent", s.equivalent);
  j.kn("proved", s.proved);
  j.kn("refuted", s.refuted);
  j.kn("open", s.open);
  j.kn("proof_errors", s.proof_errors);
  char b[32];
  std::snprintf(b, sizeof b, "%.4f", s.score());
  j.key("score");
  j.value_raw(b);
  std::snprintf(b, sizeof b, "%.4f", s.score_distinguished());
  j.key("score_distinguished");
  j.value_raw(b);
  j.close('}');
  j.key("by_test");
  j.open('[');
  const KillTable t = kill_table(c);
  for (int k = 0; k <= tests_shown(t); ++k) {
    j.open('{');
    j.kn("test", static_cast<std::uint64_t>(k));
    // Test numbers start at 1 and kSuiteTests at 0, so test 8 reads entry 7, and row 0 must not
    // reach the table.
    j.kv("name", k ? std::string(image::kSuiteTests[static_cast<std::size_t>(k - 1)].mnemonic) : std::string("start"));
    j.kn("killed", t[static_cast<std::size_t>(k)].killed);
    j.kn("by_verdict", t[static_cast<std::size_t>(k)].by_verdict);
    j.kn("lockstep_only", t[static_cast<std::size_t>(k)].lockstep_only);
    j.close('}');
  }
  j.close(']');
  j.key("mutants");
  j.open('[');
  for (const Result& r : c.results) {
    j.open('{');
    j.kn("id", r.id);
    mutation_json(j, r.mutation);
    j.kv("status", std::string(status_name(r.status)));
    j.key("class");
    if (r.status == Status::Survived) j.value_str(survivor_class(r));
    else j.value_null();
    j.kv("verdict", r.verdict);
    j.kv("verdict_reason", r.verdict_reason);
    j.kv("end", r.end);
    j.kv("lockstep", r.lockstep);
    j.key("kill");
    // These fields come from the run under the checker. After a mismatch, the verdict and end
    // above come from a second run without it. The test is written as recorded, not folded into
    // row 0 as kill_table does with one out of range.
    if (r.status == Status::Killed) {
      j.open('{');
      j.kb("by_verdict", r.by_verdict());
      j.kn("test", static_cast<std::uint64_t>(r.test));
      j.kn("case", static_cast<std::uint64_t>(r.case_index));
      j.kv("where", r.where);
      j.kv("diagnosis", r.diagnosis);
      j.kv("diagnosis_text", r.diagnosis_text);
      j.kn("commit", r.commit);
      j.close('}');
    } else {
      j.value_null();
    }
    // Presence is tested, not the value, so cycle 0 is written as 0 and not as null. run_mutant
    // falls back to the ports' cycle when no changed bit was reported, so the two cycles can be
    // equal.
    j.key("activated_cycle");
    if (r.activated_cycle) j.value_num(*r.activated_cycle);
    else j.value_null();
    j.key("ports_cycle");
    if (r.ports_cycle) j.value_num(*r.ports_cycle);
    else j.value_null();
    j.kv("told_apart_by", r.told_apart_by);
    j.kv("programs_run", r.programs_run);
    j.kv("program_ports", r.program_ports);
    j.key("proof");
    if (r.proof.empty()) {
      j.value_null();
    } else {
      j.open('{');
      j.kv("verdict", r.proof);
      j.kv("detail", r.proof_detail);
      j.kv("counterexample", r.counterexample);
      seconds(j, "seconds", r.proof_seconds);
      j.close('}');
    }
    j.close('}');
  }
  j.close(']');
  j.key("timing");
  j.open('{');
  seconds(j, "yosys", c.timing.yosys);
  seconds(j, "build", c.timing.build);
  seconds(j, "good", c.timing.good);
  seconds(j, "mutants", c.timing.mutants);
  seconds(j, "equivalence", c.timing.equivalence);
  seconds(j, "prove", c.timing.prove);
  seconds(j, "total", c.timing.total);
  seconds(j, "run_seconds", c.timing.run_seconds);
  j.kn("runs", c.timing.runs);
  j.kn("batches", c.timing.batches);
  j.kn("cached", s.cached);
  j.close('}');
  j.close('}');
  j.newline();
  return j.out;
}

}  // namespace sbst::mutate
