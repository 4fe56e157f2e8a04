// The campaign as one JSON document (sbst faults --json); docs/json.md describes it.
#include "campaign/campaign.hpp"
#include "campaign/json.hpp"
#include "image/include/frame.hpp"
#include "util/file.hpp"

namespace sbst::campaign {

// Writes the document in one pass, in the order a reader sees it. Each open() needs its matching
// close() with the same kind of bracket, and a key() must be followed by exactly one value, array
// or object, which is why the optional fields below write a null instead of being left out.
std::string json(const Campaign& c) {
  JsonOut j;
  j.open('{');
  j.ks("schema", run::kFaultsSchema);
  j.key("image");
  j.open('{');
  j.ks("source", c.source);
  j.kn("seed", c.seed);
  j.kb("records", c.records);
  j.close('}');
  j.ks("filter", c.filter);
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
  // Rates are written with four decimals, so two thirds appears as 0.6667.
  j.fixed(s.rate());
  j.key("detection_rate_fired");
  j.fixed(s.rate_fired());
  j.close('}');
  j.newline();
  j.key("tests");
  j.open('[');
  // Tests are numbered from 1, so the mnemonic of test t sits at index t - 1. The first_caught_by
  // arrays below rely on that order to be matched with these names.
  for (int t = 1; t <= image::kTestCount; ++t) j.s(std::string(image::mnemonic(t)));
  j.close(']');
  j.newline();
  j.key("matrix");
  j.open('[');
  for (const MatrixRow& r : c.matrix) {
    j.newline();
    j.open('{');
    j.ks("family", r.family);
    j.kn("faults", r.faults);
    j.key("first_caught_by");
    j.open('[');
    // One count per test in the order of the "tests" array, zeros included, so that positions keep
    // their meaning.
    for (std::size_t v : r.by_test) j.n(v);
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
    j.ks("name", f.member.name);
    j.ks("family", f.member.family);
    j.ks("class", f.member.klass);
    // An array, so that every member has a fixed name whatever the family's parameters are.
    j.key("params");
    j.open('[');
    for (const auto& [k, v] : f.member.params) {
      j.open('{');
      j.ks("name", k);
      j.ks("value", v);
      j.close('}');
    }
    j.close(']');
    j.ks("outcome", std::string(outcome_name(f.outcome)));
    j.key("triage");
    // A fault without a triage gets null, so a reader need not know a special name for that state.
    if (f.triage == Triage::None) j.null();
    else j.s(std::string(triage_name(f.triage)));
    j.key("first_test");
    // Zero stands for no test here and is turned into null; first_case below is treated the same
    // way.
    if (f.first_test) j.n(static_cast<std::uint64_t>(f.first_test));
    else j.null();
    j.key("first_case");
    if (f.first_case) j.n(static_cast<std::uint64_t>(f.first_case));
    else j.null();
    j.ks("check", f.check);
    j.key("tests_failed");
    j.open('[');
    for (int t : f.tests_failed) j.n(static_cast<std::uint64_t>(t));
    j.close(']');
    j.kn("instructions", f.instructions);
    j.kn("firings", f.firings);
    j.key("first_firing");
    // A fault that has no recorded first firing gets null in place of the object. The test must
    // come before the accesses, which dereference the value.
    if (f.first_firing) {
      j.open('{');
      // The address is written as a hexadecimal string, unlike the counts, which are JSON numbers.
      j.ks("pc", util::hex32(f.first_firing->pc));
      j.ks("unit", f.first_firing->unit);
      j.kn("case", static_cast<std::uint64_t>(f.first_firing->case_index));
      j.close('}');
    } else {
      j.null();
    }
    j.kb("lamps_passed", f.lamps_passed);
    j.ks("description", f.member.description);
    j.ks("reason", f.reason);
    j.close('}');
  }
  j.close(']');
  j.close('}');
  j.newline();
  return j.out;
}

}  // namespace sbst::campaign
