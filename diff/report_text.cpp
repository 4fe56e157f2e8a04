// The diff engine's words: a commit, where the run ended, and the report as
// text (sbst diff, and the lock-step checker's message).
#include <cstdio>

#include "diff/engine.hpp"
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
std::string DiffEngine::log_note() const {
  std::string s;
  const bool register_only = stores_decided_ && !stores_compared_;
  // A divergence before either side's first store leaves the rule open: the
  // commits compared were register writes, whichever the rest would be.
  const bool before_stores = !stores_decided_ && div_;
  const bool plain = log_format_.empty() || log_format_ == "pc-reg-value";
  if (!register_only && !before_stores && plain) return skipped_note();
  if (!log_format_.empty() && (!plain || register_only))
    s += "log " + log_format_ + (log_format_detected_ ? " (detected from its first lines)" : " (as given)");
  std::string stores;
  if (stores_decided_ && !stores_compared_) {
    if (opt_.stores == StoreRule::No)
      stores = "compared on register writes alone (--stores no)";
    else
      stores = std::string("compared on register writes alone: ") +
               (opt_.testbench ? "the testbench reported no store" : "the log has no store line") +
               " by the reference's first store" +
               (first_ref_store_ ? " (" + describe(*first_ref_store_) + ", instruction " +
                                       grouped(first_ref_store_->ordinal) + ")"
                                 : std::string()) +
               (opt_.testbench ? "" : "; --stores yes compares stores");
    if (skipped_store_lines_)
      stores += "; " + grouped(skipped_store_lines_) + (opt_.testbench ? " later stores skipped" : " later store lines skipped");
  } else if (before_stores) {
    stores = "compared on register writes so far: the divergence comes before the first store" +
             (first_ref_store_ ? " (the reference's: " + describe(*first_ref_store_) + ", instruction " +
                                     grouped(first_ref_store_->ordinal) + ")"
                               : std::string());
  } else if (stores_decided_ && !log_format_.empty()) {
    stores = "register writes and stores compared";
  }
  if (!stores.empty()) s += (s.empty() ? "" : ", ") + stores;
  if (!s.empty()) s += "\n";
  return s + skipped_note();
}

// The lines the reader passed over as no commit: a testbench's own messages,
// or commits in a layout the reader did not take.
std::string DiffEngine::skipped_note() const {
  std::string s;
  if (cut_line_)
    s += "note       log line " + std::to_string(cut_line_) +
         " has no line end: the log may have been cut off in the middle of it\n";
  if (!skipped_) return s;
  s += "skipped    " + grouped(skipped_) + (skipped_ == 1 ? " line" : " lines") +
                  " that no layout reads as a commit (--strict makes them errors)" +
                  (first_skipped_.size() < skipped_ ? "; the first " + std::to_string(first_skipped_.size()) + ":" : ":") + "\n";
  for (const auto& [line, text] : first_skipped_) {
    char b[32];
    std::snprintf(b, sizeof b, "  line %-8s ", grouped(line).c_str());
    s += b + text + "\n";
  }
  return s;
}

std::string DiffEngine::report_text() const {
  std::string s = start_note() + log_note();
  if (!div_) {
    s += "no divergence: " + grouped(agreed_) + " commits agree; " + ending() + "\n";
    return s;
  }
  const Divergence& d = *div_;
  // A set-up mistake is the news: said before the divergence it explains.
  const bool setup = d.kind == Diagnosis::SkipDelayReg || d.kind == Diagnosis::AnotherImage;
  if (setup) s = "set-up     " + d.diagnosis + "\n" + s;
  if (d.rtl) {
    // A checker given no stores has no log to point into: its commits are the testbench's.
    const bool bench = opt_.testbench && stores_decided_ && !stores_compared_;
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
  s += "  where      " + map_.where(d.ref ? d.ref->pc : d.rtl->pc) + "\n";
  if (d.rtl_place) s += "  RTL at     " + map_.where(d.rtl->pc) + "\n";
  for (const auto& n : d.notes) s += "  " + n + "\n";
  s += "diagnosis  " + std::string(diagnosis_name(d.kind)) + ": " +
       (setup ? std::string("a set-up mistake (above), not the core's") : d.diagnosis) + "\n";
  if (!d.context.empty()) {
    s += "context    the last " + std::to_string(d.context.size()) + " agreeing commits\n";
    for (const auto& c : d.context) {
      char b[32];
      std::snprintf(b, sizeof b, "%10s  ", grouped(c.rtl.line).c_str());
      s += "  line " + std::string(b) + line_of(c.ref) + "  " + map_.where(c.ref.pc) + "\n";
    }
  }
  if (!d.ref_next.empty()) {
    s += "reference  then\n";
    for (const auto& o : d.ref_next) s += "  " + line_of(o) + "  " + map_.where(o.pc) + "\n";
  }
  return s;
}

std::string DiffEngine::ending() const {
  if (!finish_ordinal_) return "the log ended with the reference still running";
  std::string s = exception_spin_ ? "the run ended in the exception spin loop at 0xBFC00380 after "
                                  : "the run reached test_finish (" + hex32(program_.test_finish) + ") after ";
  s += grouped(finish_ordinal_ - 1) + " instructions";
  if (spin_commits_) s += "; the log follows the spin loop for " + grouped(spin_commits_) + " more commits";
  return s;
}

std::string DiffEngine::describe(const Observed& o) const {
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
