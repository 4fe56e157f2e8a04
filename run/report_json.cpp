// The report as one JSON document (sbst run --json).
#include <cstdio>

#include "run/format.hpp"
#include "run/json.hpp"
#include "run/report.hpp"
#include "util/file.hpp"

namespace sbst::run {

using util::hex32;


// Appends to j.out in one pass, so the order of the calls is the order of the keys. Each open
// needs its matching close, and each key call must be followed by exactly one value, object or
// array.
std::string report_json(const Report& r) {
  Json j;
  j.open('{');
  j.kv("schema", kRunSchema);
  j.key("image");
  j.open('{');
  j.kv("source", r.source);
  j.kn("seed", r.seed);
  j.kb("case_records", r.records);
  j.close('}');
  j.kv("pipeline", std::string(pipeline_name(r.pipeline)));
  // value is the starting setting; each change names the read from which another value holds. With
  // no changes the array is empty but still there.
  j.key("skip_delay");
  j.open('{');
  j.kh("value", r.skip_delay);
  j.key("changes");
  j.open('[');
  for (const auto& c : r.skip_changes) {
    j.open('{');
    j.kn("from_read", c.from_read);
    j.kh("value", c.value);
    j.close('}');
  }
  j.close(']');
  j.kn("reads", r.skip_reads);
  j.close('}');
  j.kn("max_instructions", r.max_instructions);
  j.key("faults");
  j.open('[');
  for (const auto& f : r.faults) {
    j.open('{');
    j.kv("name", f.name);
    j.kv("scope", f.scope);
    j.kv("description", f.description);
    j.kn("words", f.words);
    j.close('}');
  }
  j.close(']');
  // Holds at most kProgressListed entries, while progress_count below gives the full number: 250
  // logged words leave 200 entries and a count of 250.
  j.key("progress");
  j.open('[');
  for (const auto& l : r.progress) {
    j.open('{');
    j.kh("word", l.word);
    j.kn("test", static_cast<std::uint64_t>(l.test));
    j.kv("name", l.name);
    j.kn("passes", l.passes);
    j.kb("passed", l.passed);
    j.kn("instruction", l.at);
    j.kh("pc", l.pc);
    // note is left out when empty, whereas explanation is always present and null when there is
    // none. A reader of the document has to allow for both forms.
    if (!l.note.empty()) j.kv("note", l.note);
    j.key("explanation");
    if (l.why) {
      const Explanation& e = *l.why;
      j.open('{');
      j.kv("text", e.text);
      j.kn("case", static_cast<std::uint64_t>(e.case_index));
      j.kv("template", e.tmpl);
      j.kv("check", e.check);
      j.kb("failure_jump", e.failure_jump);
      j.kb("error_flag", e.error_flag);
      j.kh("branch_pc", e.branch_pc);
      // Register number 0 means that no register is named and gives an empty string; the got and
      // expected values are written either way.
      j.kv("got_register", e.got_reg ? reg_text(e.got_reg) : "");
      j.kh("got", e.got);
      j.kv("expected_register", e.want_reg ? reg_text(e.want_reg) : "");
      j.kh("expected", e.expected);
      j.key("iut_pc");
      // An iut_pc of 0 becomes null, so it cannot be taken for an address.
      if (e.iut_pc) j.value_str(hex32(e.iut_pc));
      else j.value_null();
      j.kv("iut", e.iut);
      j.kv("what_happened", e.what_happened);
      j.close('}');
    } else {
      j.value_null();
    }
    j.close('}');
  }
  j.close(']');
  j.kn("progress_count", r.progress_count);
  j.key("lamps");
  j.open('{');
  j.kv("state", std::string(lamps_name(r.lamps)));
  j.kn("indicator_a", r.board.a);
  j.kn("indicator_b", r.board.b);
  j.kh("indicator_mask", r.board.mask);
  j.kb("agree", r.lamps_agree);
  j.kv("note", r.lamps_note);
  j.close('}');
  j.key("done");
  // null means the register was never written, which keeps a written zero distinct from no write
  // at all.
  if (r.board.done_written) j.value_str(hex32(r.board.done));
  else j.value_null();
  j.kv("verdict", std::string(verdict_name(r.verdict)));
  j.kv("verdict_text", verdict_text(r));
  j.kn("passes", r.passes);
  j.kb("faults_escaped", r.faults_escaped);
  j.kv("escape_note", r.escape_note);
  j.key("end");
  j.open('{');
  j.kv("reason", std::string(end_name(r.end)));
  j.kh("pc", r.end_pc);
  j.close('}');
  j.kn("instructions", r.instructions);
  j.kn("squashed_slots", r.squashed);
  j.key("exception");
  if (r.exception) {
    const ExceptionInfo& e = *r.exception;
    j.open('{');
    j.kn("code", e.code);
    j.kv("name", std::string(core::exception_name(e.code)));
    j.kh("pc", e.pc);
    j.kh("word", e.word);
    // With fetch set the word is not disassembled and the string is empty, though the key stays.
    j.kv("instruction", e.fetch ? std::string() : isa::disassemble(e.word, e.pc));
    j.kh("epc", e.epc);
    j.kh("cause", e.cause);
    j.kh("badvaddr", e.badvaddr);
    j.kb("delay_slot", e.bd);
    // This key appears only with has_address, while badvaddr above is written for every exception.
    if (e.has_address) j.kh("address", e.address);
    j.kn("instruction_count", e.at);
    j.kv("text", r.exception_text);
    j.close('}');
  } else {
    j.value_null();
  }
  j.key("hazards");
  j.open('{');
  // A counter of its own, not the length of the array below, so the two need not agree.
  j.kn("count", r.hazard_count);
  j.key("first");
  j.open('[');
  for (const auto& h : r.hazards) {
    j.open('{');
    j.kv("register", reg_text(h.reg));
    j.kh("writer_pc", h.writer_pc);
    j.kh("reader_pc", h.reader_pc);
    j.kn("distance", h.distance);
    j.kn("instruction", h.at);
    j.close('}');
  }
  j.close(']');
  j.close('}');
  // The count comes from the run, because the board array holds only the accesses that were
  // logged.
  j.kn("board_access_count", r.access_count);
  j.key("board");
  j.open('[');
  for (const auto& a : r.accesses) {
    j.open('{');
    j.kn("instruction", a.at);
    j.kh("pc", a.pc);
    j.kv("register", std::string(board_register_name(a.addr)));
    j.kv("access", a.store ? "store" : "load");
    j.kh("value", a.value);
    j.close('}');
  }
  j.close(']');
  j.kn("exit_status", static_cast<std::uint64_t>(r.exit_status));
  j.close('}');
  return j.out + "\n";
}

}  // namespace sbst::run
