// The diff's words: a commit, where the run ended, and the report as text
// (sbst diff, and the lock-step checker's message).
#include <cstdio>

#include "diff/engine.hpp"
#include "diff/engine_state.hpp"
#include "diff/report.hpp"
#include "run/format.hpp"
#include "util/file.hpp"

namespace sbst::cosim {

namespace {

using run::grouped;
using run::reg_text;
using util::hex32;

// "bfc0039c  $a0   = 00000000", "bfc00400  store 00000001 to bfc00810";
// what the RTL logged as unknown shows as x ("bfc09f98  $t0   = 12xx00f0",
// "... (write enable x)").
std::string line_of(const Observed& o) {
  char pc[16], value[16], addr[16];
  std::snprintf(pc, sizeof pc, "%08x", o.pc);
  std::snprintf(value, sizeof value, "%08x", o.value);
  std::snprintf(addr, sizeof addr, "%08x", o.addr);
  if (o.unknown & kUnknownPc) std::snprintf(pc, sizeof pc, "xxxxxxxx");
  if (o.unknown & kUnknownAddr) std::snprintf(addr, sizeof addr, "xxxxxxxx");
  for (unsigned k = 0; k < 8; ++k)
    if (o.unknown_digits >> k & 1u) value[7 - k] = 'x';
  const std::string reg = o.unknown & kUnknownReg ? "$x" : reg_text(o.reg);
  char b[64];
  if (o.store) std::snprintf(b, sizeof b, "%s  store %s to %s", pc, value, addr);
  else std::snprintf(b, sizeof b, "%s  %-5s = %s", pc, reg.c_str(), value);
  return std::string(b) + (o.unknown & kUnknownEnable ? "  (write enable x)" : "");
}

}  // namespace

// Said only when it is news: a layout other than the plain one, or stores
// left out; the plain full log's report is the one the lock-step API gives.
std::string log_note(const DiffFacts& f) {
  std::string s;
  const bool register_only = f.stores_decided && !f.stores_compared;
  // A divergence before either side's first store leaves the rule open: the
  // commits compared were register writes, whichever the rest would be.
  const bool before_stores = !f.stores_decided && f.divergence;
  const bool plain = f.log_format.empty() || f.log_format == "pc-reg-value";
  if (!register_only && !before_stores && plain) return skipped_note(f);
  if (!f.log_format.empty() && (!plain || register_only))
    s += "log " + f.log_format + (f.log_format_detected ? " (detected from its first lines)" : " (as given)");
  std::string stores;
  if (f.stores_decided && !f.stores_compared) {
    if (f.stores_rule == StoreRule::No)
      stores = "compared on register writes alone (--stores no)";
    else
      stores = std::string("compared on register writes alone: ") +
               (f.testbench ? "the testbench reported no store" : "the log has no store line") +
               " by the reference's first store" +
               (f.first_ref_store ? " (" + describe(*f.first_ref_store) + ", instruction " +
                                        grouped(f.first_ref_store->ordinal) + ")"
                                  : std::string()) +
               (f.testbench ? "" : "; --stores yes compares stores");
    if (f.skipped_store_lines)
      stores += "; " + grouped(f.skipped_store_lines) + (f.testbench ? " later stores skipped" : " later store lines skipped");
  } else if (before_stores) {
    stores = "compared on register writes so far: the divergence comes before the first store" +
             (f.first_ref_store ? " (the reference's: " + describe(*f.first_ref_store) + ", instruction " +
                                      grouped(f.first_ref_store->ordinal) + ")"
                                : std::string());
  } else if (f.stores_decided && !f.log_format.empty()) {
    stores = "register writes and stores compared";
  }
  if (!stores.empty()) s += (s.empty() ? "" : ", ") + stores;
  if (!s.empty()) s += "\n";
  return s + skipped_note(f);
}

// The lines the reader passed over as no commit: a testbench's own messages,
// or commits in a layout the reader did not take.
std::string skipped_note(const DiffFacts& f) {
  std::string s;
  if (f.cut_line)
    s += "note       log line " + std::to_string(f.cut_line) +
         " has no line end: the log may have been cut off in the middle of it\n";
  if (!f.skipped) return s;
  s += "skipped    " + grouped(f.skipped) + (f.skipped == 1 ? " line" : " lines") +
                  " that no layout reads as a commit (--strict makes them errors)" +
                  (f.first_skipped.size() < f.skipped ? "; the first " + std::to_string(f.first_skipped.size()) + ":" : ":") + "\n";
  for (const auto& [line, text] : f.first_skipped) {
    char b[32];
    std::snprintf(b, sizeof b, "  line %-8s ", grouped(line).c_str());
    s += b + text + "\n";
  }
  return s;
}

std::string start_note(const DiffFacts& f) {
  const DiffStart& st = f.start;
  switch (st.kind) {
    case DiffStart::First: return "";
    case DiffStart::Joined:
      return "start      the log starts at reference commit " + grouped(st.ref_commit) + " (instruction " +
             grouped(st.instruction) + ", " + f.map.where(st.at_pc) +
             "): its first commits are the reference's from there on, the ones before it are not in the log "
             "(--from-commit 1 compares from the first)\n";
    case DiffStart::Given:
      return "start      the log starts at reference commit " + grouped(st.ref_commit) + " (instruction " +
             grouped(st.instruction) + ", --from-commit " + std::to_string(st.ref_commit) + ")\n";
    case DiffStart::Nowhere:
      return "start      the log's first commit (line " + grouped(st.first.line) + ", " + describe(st.first) +
             ") is not the reference's first (" + describe(st.expected) +
             "), and the log's first commits join the reference's commit stream nowhere: compared from the "
             "reference's first commit\n";
  }
  return "";
}

std::string report_text(const DiffFacts& f) {
  std::string s = start_note(f) + log_note(f);
  if (!f.divergence) {
    s += "no divergence: " + grouped(f.agreed) + " commits agree; " + f.ending + "\n";
    return s;
  }
  const Divergence& d = *f.divergence;
  // A set-up mistake is the news: said before the divergence it explains.
  const bool setup = d.kind == Diagnosis::SkipDelayReg || d.kind == Diagnosis::AnotherImage;
  if (setup) s = "set-up     " + d.diagnosis + "\n" + s;
  if (d.rtl) {
    // A checker given no stores has no log to point into: its commits are the testbench's.
    const bool bench = f.testbench && f.stores_decided && !f.stores_compared;
    s += "divergence at RTL commit " + grouped(d.rtl_commit) + (bench ? " (the testbench's commit " : " (log line ") +
         grouped(d.rtl->line) +
         ") and reference commit " + grouped(d.ref_commit);
    if (d.ref) s += " (instruction " + grouped(d.ref->ordinal) + ")";
    s += "\n";
  } else {
    s += "the RTL log ended after " + grouped(d.rtl_commit) + " commits; the reference's commit " + grouped(d.ref_commit) +
         (d.ref ? " (instruction " + grouped(d.ref->ordinal) + ")" : std::string()) + " is next\n";
  }
  s += "  RTL        " + (d.rtl ? line_of(*d.rtl) : std::string("(log ended)")) + "\n";
  s += "  reference  " + (d.ref ? line_of(*d.ref) : std::string("(run ended)")) + "\n";
  s += "  where      " + f.map.where(d.ref ? d.ref->pc : d.rtl->pc) + "\n";
  if (d.rtl_place) s += "  RTL at     " + f.map.where(d.rtl->pc) + "\n";
  for (const auto& n : d.notes) s += "  " + n + "\n";
  s += "diagnosis  " + std::string(d.name) + ": " +
       (setup ? std::string("a set-up mistake (above), not the core's") : d.diagnosis) + "\n";
  if (!d.context.empty()) {
    s += "context    the last " + std::to_string(d.context.size()) + " agreeing commits\n";
    for (const auto& c : d.context) {
      char b[32];
      std::snprintf(b, sizeof b, "%10s  ", grouped(c.rtl.line).c_str());
      s += "  line " + std::string(b) + line_of(c.ref) + "  " + f.map.where(c.ref.pc) + "\n";
    }
  }
  if (!d.ref_next.empty()) {
    s += "reference  then\n";
    for (const auto& o : d.ref_next) s += "  " + line_of(o) + "  " + f.map.where(o.pc) + "\n";
  }
  return s;
}

std::string describe(const Observed& o) {
  if (o.store) {
    std::string s = hex32(o.pc) + " store " + hex32(o.value) + " to " + hex32(o.addr);
    // A whole word is the usual store: only a part of one names its lanes.
    if (o.lanes && o.lanes != 0xF) {
      s += " (lanes ";
      for (int k = 3; k >= 0; --k) s += (o.lanes >> k & 1u) ? '1' : '0';
      s += ")";
    }
    return s;
  }
  return hex32(o.pc) + " " + reg_text(o.reg) + " = " + hex32(o.value);
}

}  // namespace sbst::cosim
