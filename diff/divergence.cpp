// The divergence as the engine records it: the first commit that differs
// handed to the diagnosis rules (diff/diagnoses.cpp), the first that matches
// written down with where it stands and the case's details; and the set-up
// mistakes told before the core is blamed (the board's skip_delay_reg,
// another image).
#include <cstdio>
#include <stdexcept>

#include "diff/diagnosis_rules.hpp"
#include "diff/engine_state.hpp"
#include "image/include/board.hpp"
#include "isa/isa.hpp"
#include "util/file.hpp"

namespace sbst::cosim {

namespace {

using util::hex32;

}  // namespace

void DiffEngine::diagnose(const Observed* rtl, const Observed* ref) {
  const DiffState state{.program = program_,
                        .map = map_,
                        .regs = *shadow_,
                        .context = context_,
                        .ahead = ahead_,
                        .history = pending_,
                        .stores_seen = stores_seen_,
                        .stores_compared = stores_compared_,
                        .rtl_store_lines = rtl_store_lines_,
                        .rtl_commits = rtl_commits_,
                        .testbench = opt_.testbench,
                        .reference_end = ref_.end()};
  const Mismatch m{rtl, ref, state};
  const std::span<const DiagnosisRule> rules = opt_.rules ? std::span<const DiagnosisRule>(*opt_.rules)
                                                          : standard_diagnosis_rules();
  for (const DiagnosisRule& rule : rules) {
    if (!rule.matches(m)) continue;
    diverge(rule.kind.id, rule.kind.name, rtl, ref, rule.explain(m));
    return;
  }
  throw std::logic_error("no diagnosis rule matches the divergence");
}

void DiffEngine::diverge(Diagnosis kind, std::string_view name, const Observed* rtl, const Observed* ref, Explained why) {
  Divergence d;
  d.kind = kind;
  d.name = name;
  d.rtl_commit = rtl_commits_;
  d.ref_commit = ref_logged_;
  if (rtl) d.rtl = *rtl;
  if (ref) {
    d.ref = *ref;
    d.place = map_.at(ref->pc);
    if (rtl && !same_pc(rtl->pc, ref->pc) && !(rtl->unknown & kUnknownPc)) d.rtl_place = map_.at(rtl->pc);
  } else {
    d.place = map_.at(rtl->pc);
  }
  d.diagnosis = std::move(why.text);
  for (std::size_t i = 0; i < context_.size(); ++i) d.context.push_back(context_[i]);
  for (std::size_t i = ref ? 1 : 0; i < ahead_.size() && d.ref_next.size() < 6; ++i) d.ref_next.push_back(ahead_[i]);
  div_ = std::move(d);
  if (ref) add_case_notes(div_->place);
  for (std::string& n : why.notes) div_->notes.push_back(std::move(n));
}

void DiffEngine::blame_setup(Diagnosis kind, std::string text) {
  if (!div_) return;
  div_->kind = kind;
  div_->name = diagnosis_name(kind);
  div_->diagnosis = std::move(text);
}

// wait_1s reads skip_delay_reg once a call: zero runs its counting loop
// 0x200001 passes, anything else one. A board whose register reads
// otherwise than the reference's (--skip-delay) shows first in the value that
// load gets, before the RTL enters the loop the reference skips (or skips the
// one it enters). A core whose lw returns a wrong word makes the same commit
// (the first call's load is the run's first: one that returns the previous
// load's data gives 0 there), so the core's own diagnosis is kept for when
// what follows in the log shows it was not the board (settle_skip_delay). A
// core that branches wrongly after a right value is left to the transfer
// diagnoses.
bool DiffEngine::suspect_skip_delay(const Observed& rtl, const Observed& ref) {
  if (!div_ || !same_pc(rtl.pc, ref.pc) || rtl.store || ref.store || rtl.reg != ref.reg) return false;
  const Place p = map_.at(ref.pc);
  if (p.role != Role::Start || !p.label.starts_with("wait_1s")) return false;
  const Retired* ins = retired(ref.ordinal);
  if (!ins || ins->mem != core::Commit::Mem::Load || (ins->addr & ~3u) != image::board::kSkipDelay) return false;
  if ((rtl.value == 0) == (ref.value == 0)) return false;
  skip_delay_zero_ = rtl.value == 0;
  skip_delay_text_ =
      rtl.value == 0
          ? "the board's skip_delay_reg reads 0 on the RTL: run `sbst diff --skip-delay 0` or make it read non-zero. "
            "wait_1s reads it once a call; the RTL loaded 0, where the reference's board gives " +
                hex32(ref.value) + " (--skip-delay " + std::to_string(opt_.run.skip_delay) +
                "), and goes on into the 0x200001-pass counting loop that the reference skips"
          : "the board's skip_delay_reg reads non-zero on the RTL (" + hex32(rtl.value) +
                "), not 0 as --skip-delay 0 says: run `sbst diff` without --skip-delay 0, or make it read 0. The RTL "
                "skips the counting loop that the reference enters";
  core_kind_ = div_->kind;
  core_name_ = div_->name;
  core_diagnosis_ = div_->diagnosis;
  div_->kind = Diagnosis::SkipDelayReg;
  div_->name = diagnosis_name(Diagnosis::SkipDelayReg);
  div_->diagnosis = skip_delay_text_ + ". A commit log " + (opt_.testbench ? "" : "that ends inside the pause ") +
                    "cannot tell this set-up mistake from a core whose lw returned a wrong value here: if the board "
                    "does read " + (rtl.value == 0 ? hex32(ref.value) : std::string("0")) +
                    ", the fault lies in the load (a word other than the bus gave)";
  return true;
}

void DiffEngine::settle_skip_delay(bool board, const std::string& how) {
  if (!div_ || div_->kind != Diagnosis::SkipDelayReg || skip_delay_text_.empty()) return;
  if (board) {
    div_->diagnosis = skip_delay_text_ + ". " + how + ": this is the board's set-up, not the core";
  } else {
    div_->kind = core_kind_;
    div_->name = core_name_;
    div_->diagnosis = core_diagnosis_ + " (" + how + ": not the board's skip_delay_reg)";
  }
  skip_delay_text_.clear();
}

std::string DiffEngine::another_image(std::span<const Observed> rtl) const {
  if (!div_ || !div_->rtl || !div_->ref) return "";
  const Divergence& d = *div_;
  const Place& p = d.place;
  // Another image places its units elsewhere: the RTL called another test procedure.
  if (d.kind == Diagnosis::WrongPc && d.rtl_place && p.role == Role::Prologue && d.rtl_place->role == Role::Prologue &&
      d.rtl_place->unit != p.unit)
    return "built with another seed? the RTL entered " + d.rtl_place->unit + " where this image has " + p.unit +
           ": the units stand elsewhere in the RTL's image";
  if (d.kind != Diagnosis::WrongValue || !p.kase || p.role != Role::LiSpaced) return "";
  const image::CaseRecord& c = *p.kase;
  if (!map_.image()) return "";
  for (const image::CaseRecord& other : map_.image()->cases)
    if (other.test == c.test && other.index < c.index) return "";  // not the test's first case
  std::size_t inside = 0;
  for (const image::VectorField& f : c.vector) {
    for (const Observed& o : rtl) {
      if (o.store || core::canonical(o.pc) - core::canonical(c.begin) >= c.end - c.begin) continue;
      ++inside;
      if (o.value == f.value) return "";
    }
  }
  if (!inside) return "";
  return "built with another seed? the first case of test " + std::to_string(c.test) + " (" + c.tmpl +
         ") disagrees in every operand: the RTL loads none of " + ImageMap::vector_text(c) +
         ", so its image is not this one (a core that loads constants wrongly would miss in some bits, not in all of "
         "them). Compare with the image the RTL ran: sbst diff --seed N, or --seed 1,2,3 to try several";
}

void DiffEngine::add_case_notes(const Place& p) {
  if (!p.kase) return;
  const image::CaseRecord& c = *p.kase;
  div_->notes.push_back("case     test " + std::to_string(c.test) + " case " + std::to_string(c.index) + " (" + c.tmpl +
                        "), " + hex32(c.begin) + "-" + hex32(c.end - 4));
  div_->notes.push_back("vector   " + ImageMap::vector_text(c));
  std::string checks;
  for (const auto& ch : c.checks) {
    if (!checks.empty()) checks += "; ";
    const std::uint32_t w = program_.word_at(ch.at).value_or(0);
    checks += ch.what + " at " + hex32(ch.at) + " (" + isa::disassemble(w, ch.at) + ")";
  }
  if (!checks.empty()) div_->notes.push_back("checks   " + checks);
  char pw[64];
  std::snprintf(pw, sizeof pw, "0x%02X%06X", static_cast<unsigned>(c.test), static_cast<unsigned>(c.test - 1));
  div_->notes.push_back("board    a failure here shows as progress word " + std::string(pw) +
                        " (when the tests before it passed)");
}

}  // namespace sbst::cosim
