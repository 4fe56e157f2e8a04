// The campaign as one JSON document (sbst faults --json); docs/json.md describes it.
#include "campaign/campaign.hpp"
#include "image/include/frame.hpp"
#include "run/json.hpp"
#include "util/file.hpp"

namespace sbst::campaign {

// Turns a finished Campaign into one JSON string. It only reads the campaign and feeds a run::Json
// writer from top to bottom, so the order of the calls is the order of the members in the
// document. Each key() is followed by exactly one value, object or array, and each open() has its
// own close(). The scalar header comes first, then the summary, the test names, the matrix with
// one object per family, and last one object per fault. Absent values are written as null, so
// every fault object has the same members.
std::string json(const Campaign& c) {
  run::Json j;
  j.open('{');
  j.kv("schema", run::kFaultsSchema);
  j.key("image");
  j.open('{');
  j.kv("source", c.source);
  j.kn("seed", c.seed);
  j.kb("records", c.records);
  j.close('}');
  j.kv("filter", c.filter);
  j.kn("baseline_instructions", c.baseline_instructions);
  j.kn("limit", c.limit);
  const Summary& s = c.summary;
  j.newline();
  j.key("summary");
  j.open('{');
  j.kn("run", s.run);
  j.kn("failed", s.failed);
  j.kn("exception", s.exception);
  j.kn("limit", s.limit);
  j.kn("escaped", s.escaped);
  j.kn("never_fired", s.never_fired);
  j.kn("masked", s.masked);
  j.kn("compared", s.compared);
  j.kn("lamps_passed", s.lamps_passed);
  j.key("detection_rate");
  j.value_fixed(s.rate(), 4);
  j.key("detection_rate_fired");
  j.value_fixed(s.rate_fired(), 4);
  j.close('}');
  j.newline();
  j.key("tests");
  j.open('[');
  // Tests are numbered from 1 and c.tests is included, so this array's index 0 holds test 1.
  for (int t = 1; t <= c.tests; ++t) j.value_str(std::string(image::mnemonic(t)));
  j.close(']');
  j.newline();
  j.key("matrix");
  j.open('[');
  for (const MatrixRow& r : c.matrix) {
    j.newline();
    j.open('{');
    j.kv("family", r.family);
    j.kn("faults", r.faults);
    j.key("first_caught_by");
    j.open('[');
    // The counts go out without test numbers; a reader can tell them apart only by their position.
    for (std::size_t v : r.by_test) j.value_num(v);
    j.close(']');
    j.kn("no_test", r.no_test);
    j.kn("exception", r.exception);
    j.kn("limit", r.limit);
    j.kn("escaped", r.escaped);
    j.kn("never_fired", r.never_fired);
    j.close('}');
  }
  j.close(']');
  j.newline();
  j.key("faults");
  j.open('[');
  for (const FaultResult& f : c.faults) {
    j.newline();
    j.open('{');
    j.kv("name", f.member.name);
    j.kv("family", f.member.family);
    j.kv("class", f.member.klass);
    // An array, so that every member has a fixed name whatever the family's parameters are.
    j.key("params");
    j.open('[');
    for (const auto& [k, v] : f.member.params) {
      j.open('{');
      j.kv("name", k);
      j.kv("value", v);
      j.close('}');
    }
    j.close(']');
    j.kv("outcome", std::string(outcome_name(f.outcome)));
    j.key("triage");
    if (f.triage == Triage::None) j.value_null();
    else j.value_str(std::string(triage_name(f.triage)));
    j.key("first_test");
    // Zero stands for no test here, as tests count from 1, so it becomes null and not a number.
    // first_case below follows the same rule.
    if (f.first_test) j.value_num(static_cast<std::uint64_t>(f.first_test));
    else j.value_null();
    j.key("first_case");
    if (f.first_case) j.value_num(static_cast<std::uint64_t>(f.first_case));
    else j.value_null();
    j.kv("check", f.check);
    j.key("tests_failed");
    j.open('[');
    for (int t : f.tests_failed) j.value_num(static_cast<std::uint64_t>(t));
    j.close(']');
    j.kn("instructions", f.instructions);
    j.kn("firings", f.firings);
    j.key("first_firing");
    // Tested before it is dereferenced: a fault without a recorded firing has no pc, unit or case
    // to give.
    if (f.first_firing) {
      j.open('{');
      j.kv("pc", util::hex32(f.first_firing->pc));
      j.kv("unit", f.first_firing->unit);
      j.kn("case", static_cast<std::uint64_t>(f.first_firing->case_index));
      j.close('}');
    } else {
      j.value_null();
    }
    j.kb("lamps_passed", f.lamps_passed);
    j.kv("description", f.member.description);
    j.kv("reason", f.reason);
    j.close('}');
  }
  j.close(']');
  j.close('}');
  j.newline();
  return j.out;
}

}  // namespace sbst::campaign
