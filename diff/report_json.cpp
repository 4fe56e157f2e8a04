// The diff's report as one JSON document (sbst diff --json);
// docs/json.md describes it.
#include "diff/engine.hpp"
#include "diff/engine_state.hpp"
#include "diff/report.hpp"
#include "run/format.hpp"
#include "run/json.hpp"

namespace sbst::cosim {

namespace {

// A commit: the RTL's with its log line, the reference's with its instruction number.
void commit_json(run::Json& j, const Observed& o, bool rtl) {
  j.open('{');
  if (rtl) j.kn("line", o.line);
  else j.kn("instruction", o.ordinal);
  j.kh("pc", o.pc);
  if (o.store) {
    j.kb("store", true);
    j.kh("addr", o.addr);
  } else {
    // The digits of an unknown register read as 0, which would look like a write to register 0;
    // null and "$x" keep the two apart.
    if (rtl && (o.unknown & kUnknownReg)) {
      j.key("reg");
      j.value_null();
      j.kv("reg_name", "$x");
    } else {
      j.kn("reg", o.reg);
      j.kv("reg_name", run::reg_text(o.reg));
    }
  }
  j.kh("value", o.value);
  // The columns the RTL logged as x or z (their digits read as 0 above).
  if (rtl && o.unknown) {
    // The key is written only when some column was unknown, so its absence means that the whole
    // commit was known.
    j.key("unknown");
    j.open('[');
    if (o.unknown & kUnknownPc) j.value_str("pc");
    if (o.unknown & kUnknownEnable) j.value_str("enable");
    if (o.unknown & kUnknownReg) j.value_str("reg");
    if (o.unknown & kUnknownAddr) j.value_str("addr");
    if (o.unknown & kUnknownValue) j.value_str("value");
    j.close(']');
    // The value above has its unknown digits read as 0, so the logged form is given beside it.
    if (o.unknown & kUnknownValue) j.kv("value_as_logged", logged_value(o));
  }
  j.close('}');
}

// A side that has no commit, such as a log that ended first, becomes null.
void commit_json(run::Json& j, const std::optional<Observed>& o, bool rtl) {
  if (o) commit_json(j, *o, rtl);
  else j.value_null();
}

}  // namespace

// Writes the document front to back, so a key has to be followed at once by its value, and what a
// branch opens it has to close itself.
std::string report_json(const DiffFacts& f) {
  run::Json j;
  j.open_block('{');
  j.kv("schema", run::kDiffSchema);
  j.kn("agreed", f.agreed);
  j.key("log");
  j.open('{');
  j.key("format");
  if (f.log_format.empty()) j.value_null();
  else j.value_str(f.log_format);
  j.kb("detected", f.log_format_detected);
  // stores_compared starts out true and says nothing until stores_decided is set, so that flag is
  // asked first.
  j.kv("stores", !f.stores_decided ? "undecided" : f.stores_compared ? "compared" : "not-compared");
  j.kv("stores_rule", f.stores_rule == StoreRule::Auto ? "auto" : f.stores_rule == StoreRule::Yes ? "yes" : "no");
  j.kn("store_lines", f.store_lines);
  j.key("cut_line");
  if (f.cut_line) j.value_num(f.cut_line);
  else j.value_null();
  j.key("start");
  if (f.start.kind == DiffStart::First) {
    j.value_null();
  } else {
    j.open('{');
    j.kv("how", f.start.kind == DiffStart::Joined ? "joined" : f.start.kind == DiffStart::Given ? "given" : "nowhere");
    j.kn("ref_commit", f.start.ref_commit);
    j.kn("instruction", f.start.instruction);
    j.close('}');
  }
  j.key("skipped");
  j.open('{');
  // The count can be larger than the length of the array after it, which holds only the first few
  // lines.
  j.kn("count", f.skipped);
  j.key("first");
  j.open('[');
  for (const auto& [line, text] : f.first_skipped) {
    j.open('{');
    j.kn("line", line);
    j.kv("text", text);
    j.close('}');
  }
  j.close(']');
  j.close('}');
  j.close('}');
  j.key("divergence");
  // ending is written in this branch alone: a run without a divergence has a null here and the
  // reason it stopped beside it.
  if (!f.divergence) {
    j.value_null();
    j.kv("ending", f.ending);
  } else {
    const Divergence& d = *f.divergence;
    j.open_block('{');
    j.kv("diagnosis", std::string(d.name));
    j.kv("text", d.diagnosis);
    j.kn("rtl_commit", d.rtl_commit);
    j.kn("ref_commit", d.ref_commit);
    j.key("rtl");
    commit_json(j, d.rtl, true);
    j.key("ref");
    commit_json(j, d.ref, false);
    const Place& p = d.place;
    j.key("place");
    j.open('{');
    j.kv("unit", p.unit);
    j.key("test");
    j.value_int(p.test);
    j.key("case");
    // An address in no case gets case 0 and an empty template, so these keys are present either
    // way; vector below is left out instead.
    j.value_int(p.kase ? p.kase->index : 0);
    j.kv("template", p.kase ? p.kase->tmpl : std::string());
    j.kv("role", p.text);
    j.close('}');
    if (p.kase) {
      // An array, so that every member has a fixed name whatever the template's fields are.
      j.key("vector");
      j.open('[');
      // This f hides the DiffFacts of the same name inside the loop; f.map further down is the
      // outer one again.
      for (const auto& f : p.kase->vector) {
        j.open('{');
        j.kv("name", f.name);
        j.kh("value", f.value);
        j.close('}');
      }
      j.close(']');
    }
    // rtl_place may be set only together with d.rtl, which is read here without a check.
    if (d.rtl_place) j.kv("rtl_place", f.map.where(d.rtl->pc));
    j.key("context");
    j.open('[');
    for (const ContextPair& c : d.context) {
      j.open('{');
      j.key("rtl");
      commit_json(j, c.rtl, true);
      j.key("ref");
      commit_json(j, c.ref, false);
      j.close('}');
    }
    j.close(']');
    j.key("reference_next");
    j.open('[');
    for (const Observed& o : d.ref_next) commit_json(j, o, false);
    j.close(']');
    j.close('}');
  }
  j.close('}');
  j.newline();
  return j.out;
}

}  // namespace sbst::cosim
