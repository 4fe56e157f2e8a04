// The diff engine's report as one JSON document (sbst diff --json);
// docs/json.md describes it.
#include <cstdio>

#include "cosim/diff.hpp"
#include "run/format.hpp"
#include "run/json.hpp"
#include "util/file.hpp"

namespace sbst::cosim {

namespace {

using run::reg_text;
using util::hex32;

// Returns s as a quoted JSON string. Bytes from 0x80 up are copied unchanged, so the output is
// UTF-8 only if the input is.
std::string json_str(const std::string& s) {
  std::string o = "\"";
  for (char c : s) {
    switch (c) {
      case '"': o += "\\\""; break;
      case '\\': o += "\\\\"; break;
      case '\n': o += "\\n"; break;
      case '\t': o += "\\t"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char b[8];
          std::snprintf(b, sizeof b, "\\u%04x", static_cast<unsigned>(c));
          o += b;
        } else {
          o += c;
        }
    }
  }
  return o + "\"";
}

// One commit as an object on a single line. rtl picks the key that says where it came from: the
// log line for the RTL side, the instruction ordinal for the reference side.
std::string json_commit(const Observed& o, bool rtl) {
  std::string s = "{";
  if (rtl) s += "\"line\": " + std::to_string(o.line) + ", ";
  else s += "\"instruction\": " + std::to_string(o.ordinal) + ", ";
  s += "\"pc\": " + json_str(hex32(o.pc));
  // A store carries an address and a register write carries a register, never both, so a reader
  // can branch on whether "store" is present.
  if (o.store) s += ", \"store\": true, \"addr\": " + json_str(hex32(o.addr));
  else s += ", \"reg\": " + std::to_string(o.reg) + ", \"reg_name\": " + json_str(reg_text(o.reg));
  s += ", \"value\": " + json_str(hex32(o.value)) + "}";
  return s;
}

}  // namespace

// Builds the document by hand in a fixed key order. Addresses and data words go out as hex strings
// through hex32, counts and indices as plain numbers.
std::string DiffEngine::report_json() const {
  std::string s = "{\n";
  s += "  \"schema\": \"" + std::string(run::kDiffSchema) + "\",\n";
  s += "  \"agreed\": " + std::to_string(agreed_) + ",\n";
  // An empty layout name and a cut line of 0 both mean "none" and become null. Whether stores were
  // compared has a third state, "undecided", which is tested first because stores_compared_ says
  // nothing until the decision is made.
  s += "  \"log\": {\"format\": " + (log_format_.empty() ? std::string("null") : json_str(log_format_)) +
       ", \"detected\": " + (log_format_detected_ ? "true" : "false") + ", \"stores\": " +
       json_str(!stores_decided_ ? "undecided" : stores_compared_ ? "compared" : "not-compared") +
       ", \"stores_rule\": " +
       json_str(opt_.stores == StoreRule::Auto ? "auto" : opt_.stores == StoreRule::Yes ? "yes" : "no") +
       ", \"store_lines\": " + std::to_string(rtl_store_lines_) +
       ", \"cut_line\": " + (cut_line_ ? std::to_string(cut_line_) : std::string("null")) + "},\n";
  // With no divergence the object ends here. "ending" appears in this form only, and the keys
  // below appear only in the other.
  if (!div_) {
    s += "  \"divergence\": null,\n  \"ending\": " + json_str(ending()) + "\n}\n";
    return s;
  }
  const Divergence& d = *div_;
  s += "  \"divergence\": {\n";
  s += "    \"diagnosis\": " + json_str(std::string(diagnosis_name(d.kind))) + ",\n";
  s += "    \"text\": " + json_str(d.diagnosis) + ",\n";
  s += "    \"rtl_commit\": " + std::to_string(d.rtl_commit) + ",\n";
  s += "    \"ref_commit\": " + std::to_string(d.ref_commit) + ",\n";
  // Either side may have no commit at the divergence; its key stays, with null as the value.
  s += "    \"rtl\": " + (d.rtl ? json_commit(*d.rtl, true) : std::string("null")) + ",\n";
  s += "    \"ref\": " + (d.ref ? json_commit(*d.ref, false) : std::string("null")) + ",\n";
  const Place& p = d.place;
  // Outside any case, "case" is 0 and "template" is an empty string, and the "vector" key below is
  // left out.
  s += "    \"place\": {\"unit\": " + json_str(p.unit) + ", \"test\": " + std::to_string(p.test) +
       ", \"case\": " + std::to_string(p.kase ? p.kase->index : 0) + ", \"template\": " +
       json_str(p.kase ? p.kase->tmpl : std::string()) + ", \"role\": " + json_str(p.text) + "},\n";
  if (p.kase) {
    // An array, so that every member has a fixed name whatever the template's fields are.
    s += "    \"vector\": [";
    bool first = true;
    for (const auto& f : p.kase->vector) {
      s += std::string(first ? "" : ", ") + "{\"name\": " + json_str(f.name) + ", \"value\": " +
           json_str(hex32(f.value)) + "}";
      first = false;
    }
    s += "],\n";
  }
  // Needs d.rtl to be set whenever rtl_place is, since the PC is taken from it without a test.
  if (d.rtl_place) s += "    \"rtl_place\": " + json_str(map_.where(d.rtl->pc)) + ",\n";
  s += "    \"context\": [";
  for (std::size_t i = 0; i < d.context.size(); ++i)
    s += std::string(i ? ", " : "") + "{\"rtl\": " + json_commit(d.context[i].rtl, true) +
         ", \"ref\": " + json_commit(d.context[i].ref, false) + "}";
  s += "],\n    \"reference_next\": [";
  for (std::size_t i = 0; i < d.ref_next.size(); ++i) s += std::string(i ? ", " : "") + json_commit(d.ref_next[i], false);
  s += "]\n  }\n}\n";
  return s;
}

}  // namespace sbst::cosim
