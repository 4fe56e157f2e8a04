// The diff engine's diagnoses: at the first commit that differs, what the
// pattern of the difference says went wrong on the RTL (a value, a register,
// a store, the PC), where it stands in the image and the case's details.
#include <bit>
#include <cstdio>

#include "core/ops.hpp"
#include "core/predecode.hpp"
#include "image/include/board.hpp"
#include "cosim/diff_shared.hpp"
#include "isa/isa.hpp"
#include "run/format.hpp"
#include "util/file.hpp"

namespace sbst::cosim {

namespace {

using run::grouped;
using run::reg_text;
using util::hex32;

constexpr unsigned kStaleWindow = core::stale_read_reach();  // reads this close to a write may have seen the old value

}  // namespace

std::string_view diagnosis_name(Diagnosis d) {
  switch (d) {
    case Diagnosis::None: return "none";
    case Diagnosis::WrongValueIut: return "wrong-value-under-test";
    case Diagnosis::WrongValue: return "wrong-value";
    case Diagnosis::StaleRead: return "register-read-too-soon";
    case Diagnosis::PreviousContents: return "previous-contents";
    case Diagnosis::WrongRegister: return "wrong-register";
    case Diagnosis::WrongStore: return "wrong-store";
    case Diagnosis::WrongKind: return "store-or-write-mixed-up";
    case Diagnosis::MissingWrite: return "missing-write";
    case Diagnosis::DelaySlotSkipped: return "delay-slot-not-executed";
    case Diagnosis::ExtraWrite: return "extra-write";
    case Diagnosis::WrongPc: return "pc-went-elsewhere";
    case Diagnosis::LogEndedEarly: return "log-ended-early";
    case Diagnosis::ReferenceEnded: return "reference-ended";
    case Diagnosis::FromMemory: return "wrong-value-from-memory";
    case Diagnosis::UnknownValue: return "unknown-value";
    case Diagnosis::SkipDelayReg: return "skip-delay-reg";
    case Diagnosis::AnotherImage: return "another-image";
    case Diagnosis::WrongLanes: return "wrong-byte-lanes";
  }
  return "?";
}

void DiffEngine::diverge(Diagnosis kind, const Observed& rtl, const Observed* ref, std::string diagnosis) {
  Divergence d;
  d.kind = kind;
  d.rtl_commit = rtl_commits_;
  d.ref_commit = ref_logged_;
  d.rtl = rtl;
  if (ref) {
    d.ref = *ref;
    d.place = map_.at(ref->pc);
    if (!same_pc(rtl.pc, ref->pc) && kind != Diagnosis::LogEndedEarly && !(rtl.unknown & kUnknownPc))
      d.rtl_place = map_.at(rtl.pc);
  } else {
    d.place = map_.at(rtl.pc);
  }
  d.diagnosis = std::move(diagnosis);
  for (std::size_t i = 0; i < context_.size(); ++i) d.context.push_back(context_[i]);
  for (std::size_t i = ref ? 1 : 0; i < ahead_.size() && d.ref_next.size() < 6; ++i) d.ref_next.push_back(ahead_[i]);
  div_ = std::move(d);
  if (ref) add_case_notes(div_->place);
}

void DiffEngine::blame_setup(Diagnosis kind, std::string text) {
  if (!div_) return;
  div_->kind = kind;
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
  core_diagnosis_ = div_->diagnosis;
  div_->kind = Diagnosis::SkipDelayReg;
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

void DiffEngine::explain_value(const Observed& rtl, const Observed& ref) {
  const Place p = map_.at(ref.pc);
  const Retired* ins = retired(ref.ordinal);
  const std::uint32_t w = ins ? ins->word : program_.word_at(ref.pc).value_or(0);
  const std::string insn = isa::disassemble(w, ref.pc);
  if (rtl.store != ref.store) {
    diverge(Diagnosis::WrongKind, rtl, &ref,
            rtl.store ? "the RTL logs a store where " + insn + " writes " + reg_text(ref.reg)
                      : "the RTL logs a register write where " + insn + " stores");
    return;
  }
  if (!rtl.store && rtl.reg != ref.reg) {
    diverge(Diagnosis::WrongRegister, rtl, &ref,
            "a write to the wrong register: " + insn + " writes " + reg_text(ref.reg) + ", the RTL wrote " +
                reg_text(rtl.reg) + (rtl.value == ref.value ? " (with the right value)" : " = " + hex32(rtl.value)) +
                ": the destination field is decoded or routed wrongly");
    return;
  }
  const Shadow& sh = *shadow_;
  if (rtl.store && rtl.addr != ref.addr) {
    // The base register as the log shows it agrees (every write to it so far
    // matched): when the addresses differ in a few bits, the adder's result
    // lost or gained them on its way to the memory.
    const unsigned base = isa::rs(w);
    const std::uint32_t bits = rtl.addr ^ ref.addr;
    const int n = std::popcount(bits);
    std::string why = " (the base register or the offset went wrong)";
    if (n <= 3) {
      std::string names;
      for (unsigned b = 0; b < 32; ++b)
        if ((bits >> b) & 1) {
          if (!names.empty()) names += " and ";
          names += std::to_string(b) + ((ref.addr >> b) & 1 ? " (cleared on the RTL)" : " (set on the RTL)");
        }
      why = ": the addresses differ in bit" + std::string(n > 1 ? "s " : " ") + names + ". The base register " +
            reg_text(base) + " = " + hex32(sh.regs[base]) +
            (sh.written[base] ? " agrees with the reference (its last write, " + hex32(sh.pc[base]) + ", matched)"
                              : " was never written: it holds its reset value on both sides") +
            " and the offset is the word's own, so the address path after the adder, or the memory's decode, " +
            (n > 1 ? "drops or flips these bits" : "drops or flips this bit");
    }
    diverge(Diagnosis::WrongStore, rtl, &ref,
            "a store to the wrong address: " + insn + " stores to " + hex32(ref.addr) + ", the RTL to " +
                hex32(rtl.addr) + why);
    return;
  }
  if (rtl.store && rtl.value == ref.value && rtl.lanes && rtl.lanes != ref.lanes) {
    auto lanes = [](unsigned m) {
      std::string s;
      for (int k = 3; k >= 0; --k) s += (m >> k & 1u) ? '1' : '0';
      return s;
    };
    const unsigned extra = rtl.lanes & ~ref.lanes & 0xFu, lost = ref.lanes & ~rtl.lanes & 0xFu;
    diverge(Diagnosis::WrongLanes, rtl, &ref,
            "a store through the wrong byte lanes: " + insn + " writes lanes " + lanes(ref.lanes) + " of the word at " +
                hex32(ref.addr & ~3u) + ", the RTL wrote lanes " + lanes(rtl.lanes) + " (with the right bytes)" +
                (extra ? std::string(": it also overwrites bytes the instruction leaves alone") : std::string()) +
                (lost ? std::string(extra ? ", and " : ": ") + "it leaves bytes unwritten that the instruction stores"
                      : std::string()) +
                ". The byte enables are derived wrongly from the size or the address's low bits");
    return;
  }
  const std::string bits = rtl.store ? std::string() : load_bit_note(ins, rtl.value, ref.value);
  if (!rtl.store && explain_from_memory(rtl, ref, ins, insn, bits)) return;
  const std::uint64_t slot = ins ? ins->slot : 0;
  // A value the instruction gives with one of its sources as it was before
  // its latest write: the core read that register too soon.
  const std::uint32_t reads = isa::reads_mask(w);
  const unsigned rs = isa::rs(w), rt = isa::rt(w);
  for (unsigned r = 1; r < 32 && ins; ++r) {
    if (!((reads >> r) & 1) || !sh.written[r] || slot <= sh.slot[r] || slot - sh.slot[r] > kStaleWindow) continue;
    std::optional<std::uint32_t> v;
    if (rtl.store) {
      if (r == rt) v = sh.prev[r];
    } else {
      const std::uint32_t s = r == rs ? sh.prev[r] : sh.regs[rs];
      const std::uint32_t t = r == rt ? sh.prev[r] : sh.regs[rt];
      v = core::computed_value(core::decode_insn(w, ref.pc).uop, s, t);
    }
    if (v && *v == rtl.value && *v != ref.value) {
      const unsigned d = static_cast<unsigned>(slot - sh.slot[r]);
      diverge(Diagnosis::StaleRead, rtl, &ref,
              "the core reads a register too soon after its write: it read " + reg_text(r) + " too soon: " + insn +
                  " gives " + hex32(rtl.value) +
                  " with the previous contents of " + reg_text(r) + " (" + hex32(sh.prev[r]) + "), not with " +
                  hex32(sh.regs[r]) + " that " + isa::disassemble(program_.word_at(sh.pc[r]).value_or(0), sh.pc[r]) +
                  " at " + hex32(sh.pc[r]) + " wrote " + std::to_string(d) + " slots earlier (" +
                  std::to_string(d - 1) + " between). The core needs more slots between a write and its reader " +
                  "than the image gives, or it forwards wrongly");
      return;
    }
  }
  std::string sources;
  for (unsigned r = 1; r < 32; ++r)
    if ((reads >> r) & 1) sources += (sources.empty() ? " with " : ", ") + reg_text(r) + " = " + hex32(sh.regs[r]);
  if (!rtl.store && rtl.value == sh.regs[ref.reg] && rtl.value != ref.value) {
    diverge(Diagnosis::PreviousContents, rtl, &ref,
            "the value is " + reg_text(ref.reg) + "'s previous contents (" + hex32(rtl.value) + "): " + insn + sources +
                " gives " + hex32(ref.value) + ". The write carried the old value: the core read a register too soon " +
                "after its write (it needs more slots than the image gives, or forwards wrongly), or the result " +
                "never reached the register" +
                (ins && ins->mem == core::Commit::Mem::Load
                     ? std::string(", or the load read a word that its store never reached (") + hex32(ins->addr) +
                           "), or it read another word (an address bit the memory path drops or sticks)"
                     : std::string()) +
                bits);
    return;
  }
  const std::string got = rtl.store ? "stored " + hex32(rtl.value) : "wrote " + hex32(rtl.value);
  std::string load;
  if (ins && ins->mem == core::Commit::Mem::Load) load = " (loaded from " + hex32(ins->addr) + ")";
  if (p.role == Role::Iut) {
    std::string expect;
    if (p.kase)
      for (const auto* f : ImageMap::expected_fields(*p.kase))
        expect += (expect.empty() ? "" : ", ") + hex32(f->value) + " (" + f->name + ")";
    diverge(Diagnosis::WrongValueIut, rtl, &ref,
            "a wrong value from the instruction under test: " + insn + sources + " gives " + hex32(ref.value) + load +
                (expect.empty() ? "" : "; the case expects " + expect) + "; the RTL " + got + bits);
    return;
  }
  // Without case records nothing says which words are under test.
  const std::string whose =
      map_.has_records() ? ". This instruction is not under test here, so the fault lies in " +
                               std::string(isa::info(isa::decode(w)).name) + " itself or in what feeds it"
                         : ". The image's case records are not at hand (a ROM file needs the cases.tsv sbst build wrote "
                           "beside it), so whether this word is under test is not known";
  diverge(rtl.store ? Diagnosis::WrongStore : Diagnosis::WrongValue, rtl, &ref,
          "a wrong value from " + p.text + ": " + insn + sources + " gives " + hex32(ref.value) + load + "; the RTL " +
              got + whose + bits);
}

// For a load that read a wrong value: the word it got stands at an address a
// few bits away, as the reference's stores left it ("" when none does).
std::string DiffEngine::load_bit_note(const Retired* ins, std::uint32_t got, std::uint32_t want) const {
  if (!ins || ins->mem != core::Commit::Mem::Load || got == want) return {};
  const std::uint32_t word = ins->addr & 0x1FFFFFFCu;
  for (unsigned b = 2; b < 29; ++b) {
    const auto it = stores_seen_.find(word ^ (1u << b));
    if (it == stores_seen_.end() || it->second.value != got) continue;
    const StoreSeen& st = it->second;
    const bool set = (ins->addr >> b) & 1;
    return ". The value the RTL loaded is the word at " + hex32(st.addr) + ", as the reference's store at " +
           hex32(st.pc) + " (" + map_.where(st.pc) + ") left it: the two addresses differ in bit " + std::to_string(b) +
           " only (" + (set ? "set in the load's address, clear in the store's" : "clear in the load's address, set in the store's") +
           "). The address path after the adder, or the memory's decode, drops or flips bit " + std::to_string(b) +
           " (for this load, or for a store)";
  }
  return {};
}

// A load's wrong value in a log of register writes alone: the store that
// left the word there is not in the log, so the load is the first place the
// fault shows. The store the reference made to that word is named.
bool DiffEngine::explain_from_memory(const Observed& rtl, const Observed& ref, const Retired* ins,
                                     const std::string& insn, const std::string& bits) {
  if (stores_compared_ || !ins || ins->mem != core::Commit::Mem::Load || rtl.reg != ref.reg) return false;
  // Only a word a store left there: anything else the load got wrong itself.
  const auto it = stores_seen_.find(ins->addr & 0x1FFFFFFCu);
  if (it == stores_seen_.end()) return false;
  // The same byte or halfword with another extension is the load's own doing.
  const isa::Op op = isa::decode(ins->word);
  const std::uint32_t lanes = op == isa::Op::LB || op == isa::Op::LBU   ? 0xFFu
                              : op == isa::Op::LH || op == isa::Op::LHU ? 0xFFFFu
                                                                        : 0xFFFFFFFFu;
  if (lanes != 0xFFFFFFFFu && ((rtl.value ^ ref.value) & lanes) == 0) return false;
  const StoreSeen& st = it->second;
  const std::uint32_t sw = program_.word_at(st.pc).value_or(0);
  diverge(Diagnosis::FromMemory, rtl, &ref,
          "a wrong value from memory: " + insn + " loads " + hex32(ref.value) + " from " + hex32(ins->addr) +
              ", the RTL " + hex32(rtl.value) +
              (opt_.testbench ? ". The testbench reported no stores" : ". The log has no store lines") +
              ", so the stores are not compared and " +
              "this load is the first commit that shows the fault: the reference's store to that word was " +
              isa::disassemble(sw, st.pc) + " at " + hex32(st.pc) + " (" + map_.where(st.pc) + "), storing " +
              hex32(st.value) + " to " + hex32(st.addr) + " at instruction " + grouped(st.ordinal) +
              ". That store went wrong on the RTL (another address or value, or it was lost), a store elsewhere " +
              "landed on this word, or this load read another word (an address bit the memory path drops or " +
              "sticks). A log with its stores (PC M ADDR VALUE) shows which" + bits);
  return true;
}

void DiffEngine::explain_pc(const Observed& rtl, const Observed& ref) {
  // The RTL logs what the reference logged last, again.
  if (!context_.empty()) {
    const Observed& last = context_.back().ref;
    if (same_pc(rtl.pc, last.pc) && rtl.store == last.store && (rtl.store || rtl.reg == last.reg)) {
      diverge(Diagnosis::ExtraWrite, rtl, &ref,
              "an extra write: the RTL wrote again from " + hex32(rtl.pc) + " (" + map_.where(rtl.pc) +
                  "), which retired just before; the instruction executed twice (a replay after a stall or a " +
                  "flush that did not cancel it)");
      return;
    }
  }
  const Retired* ins = retired(ref.ordinal);
  const std::uint32_t w = ins ? ins->word : program_.word_at(ref.pc).value_or(0);
  // The reference's commit stands in a delay slot: whatever the branch did,
  // that instruction had to run next.
  const std::uint32_t prev = program_.word_at(ref.pc - 4).value_or(0);
  const Retired* before = retired(ref.ordinal - 1);
  if (isa::is_control_transfer(prev) && before && same_pc(before->pc, ref.pc - 4)) {
    const Retired* after = retired(ref.ordinal + 1);
    const bool taken = after && !same_pc(after->pc, ref.pc + 4);
    diverge(Diagnosis::DelaySlotSkipped, rtl, &ref,
            "a delay slot not executed: " + isa::disassemble(w, ref.pc) + " at " + hex32(ref.pc) +
                " stands in the delay slot of " + isa::disassemble(prev, ref.pc - 4) + " (" +
                (taken ? "taken" : "not taken") + " here) and runs before the " + (taken ? "target" : "next word") +
                "; the RTL's log has no " + describe(ref) + " and goes on with " + describe(rtl) + " (" +
                map_.where(rtl.pc) + "). The core squashes the delay slot" +
                (taken ? " of a taken branch or jump" : " of a branch that is not taken"));
    return;
  }
  // The RTL's commit is the one the reference makes after this instruction's:
  // its write was skipped (the value may differ as a consequence).
  for (std::size_t k = 1; k < ahead_.size(); ++k) {
    const Observed& a = ahead_[k];
    if (!same_pc(rtl.pc, a.pc) || rtl.store != a.store || (rtl.store ? rtl.addr != a.addr : rtl.reg != a.reg)) continue;
    bool one = true, stores = true;
    for (std::size_t i = 0; i < k; ++i) {
      one = one && ahead_[i].ordinal == ahead_[0].ordinal;
      stores = stores && ahead_[i].store;
    }
    // Store lines the log lacks, one instruction's or several in a row.
    if (stores && !one) {
      diverge(Diagnosis::MissingWrite, rtl, &ref,
              "missing stores: the log has no store line for " + isa::disassemble(w, ref.pc) + " at " + hex32(ref.pc) +
                  " (" + describe(ref) + ") nor for the " + std::to_string(k - 1) + " stores after it, and goes on with " +
                  describe(rtl) +
                  (rtl_store_lines_ == 0
                       ? std::string(". The log holds no store line at all: a log of register writes alone is ") +
                             "compared on them when --stores is auto (the default)"
                       : std::string(": the core skipped the stores, or the testbench does not log them all")));
      return;
    }
    if (!one) break;
    std::string then;
    if (rtl.value != a.value)
      then = "; the RTL's next commit then carries " + hex32(rtl.value) + " where the reference has " + hex32(a.value) +
             ", as the missing write implies";
    diverge(Diagnosis::MissingWrite, rtl, &ref,
            "a missing write: " + isa::disassemble(w, ref.pc) + " at " + hex32(ref.pc) + " writes " +
                (ref.store ? "memory (" + describe(ref) + ")" : reg_text(ref.reg) + " = " + hex32(ref.value)) +
                ", and the RTL log goes on with the next commit without it: the instruction was skipped, or it " +
                "executed without writing back" + then);
    return;
  }
  const Place rp = map_.at(rtl.pc);
  if (rp.role == Role::SpinException) {
    std::string after = context_.empty() ? "before its first commit" : "after " + describe(context_.back().rtl);
    diverge(Diagnosis::WrongPc, rtl, &ref,
            "the RTL took an exception: its next commit comes from the exception spin loop at 0xBFC00380, " + after +
                ". The reference's next commit is " + describe(ref) + " (" + map_.where(ref.pc) +
                "); the instruction that raised it stands between the two");
    return;
  }
  std::string culprit = transfer_culprit(rtl);
  if (!culprit.empty()) {
    diverge(Diagnosis::WrongPc, rtl, &ref,
            "the PC went elsewhere: the reference's next commit is " + describe(ref) + " (" + map_.where(ref.pc) +
                "), the RTL's is " + describe(rtl) + " (" + map_.where(rtl.pc) + "). " + culprit);
    return;
  }
  // The last control transfer the reference retired before its commit.
  const Retired* br = nullptr;
  for (std::size_t i = pending_.behind_size(); i-- > 0;)
    if (isa::is_control_transfer(pending_.behind(i).word)) {
      br = &pending_.behind(i);
      break;
    }
  std::string s = "the PC went elsewhere: the reference's next commit is " + describe(ref) + " (" + map_.where(ref.pc) +
                  "), the RTL's is " + describe(rtl) + " (" + map_.where(rtl.pc) + ")";
  if (br) {
    const Retired* after_slot = retired(br->ordinal + 2);
    const bool taken = after_slot && !same_pc(after_slot->pc, br->pc + 8);
    const Place bp = map_.at(br->pc);
    s += ". The last branch or jump before it, " + isa::disassemble(br->word, br->pc) + " at " + hex32(br->pc) + " (" +
         bp.text + "), was " + (taken ? "taken by the reference" : "not taken by the reference");
    if (taken) s += " (to " + hex32(after_slot->pc) + ")";
    s += taken ? ": on the RTL it was not taken, or went to another target"
               : ": on the RTL it was taken, or control went astray after it";
    if (bp.role == Role::Iut) s += ". That branch is the instruction under test of this case";
  }
  diverge(Diagnosis::WrongPc, rtl, &ref, s);
}

// "$t0 = 0x..., $t1 = 0x...": the registers the instruction of that ordinal
// read, as they stood when it ran (from the history behind the comparison
// point; a register written since without its earlier value there is left out).
std::string DiffEngine::operand_values(std::uint32_t word, std::uint64_t ordinal) const {
  const std::uint32_t reads = isa::reads_mask(word);
  std::string s;
  for (unsigned r = 1; r < 32; ++r) {
    if (!((reads >> r) & 1)) continue;
    std::optional<std::uint32_t> v;
    bool later = false;
    for (std::size_t i = pending_.behind_size(); i-- > 0;) {
      const Retired& c = pending_.behind(i);
      if (c.ordinal >= ordinal) {
        later = later || c.rd == r;
        continue;
      }
      if (c.rd == r) {
        v = c.value;
        break;
      }
    }
    if (!v && !later) v = shadow_->regs[r];
    if (v) s += (s.empty() ? "" : ", ") + reg_text(r) + " = " + hex32(*v);
  }
  return s;
}

// The control transfer that explains where the RTL went: among those the
// reference retired between the last agreeing commit and its next one, the
// first whose other way (the target for one the reference did not take,
// the fall-through for one it took) leads straight, through words that log
// nothing, to the word of the RTL's next commit. Empty when none does.
std::string DiffEngine::transfer_culprit(const Observed& rtl) {
  const std::uint64_t after = context_.empty() ? 0 : context_.back().ref.ordinal;
  const std::uint32_t to = core::canonical(rtl.pc);
  // Whether a word logs nothing on the way.
  auto quiet = [&](std::uint32_t w) {
    if (isa::writes_mask(w) & ~1u) return false;
    return !(stores_compared_ && (w >> 26) >= 0x28 && (w >> 26) <= 0x2E);  // a store
  };
  // true when a core that starts at pc runs straight to `to` with no commit
  // before it, following the transfers that always go one way (j, b).
  auto leads_to = [&](std::uint32_t pc) {
    pc = core::canonical(pc);
    for (unsigned n = 0; n < 64; ++n, pc += 4) {
      if (pc == to) return true;
      const auto w = program_.word_at(pc);
      if (!w || !quiet(*w)) return false;
      if (!isa::is_control_transfer(*w)) continue;
      if (pc + 4 == to) return true;  // its delay slot
      const isa::Op op = isa::decode(*w);
      const bool always = op == isa::Op::J || (op == isa::Op::BEQ && isa::rs(*w) == isa::rt(*w));
      const auto slot = program_.word_at(pc + 4);
      if (!always || !slot || !quiet(*slot)) return false;
      pc = (op == isa::Op::J ? isa::jump_target(pc, *w) : isa::branch_target(pc, *w)) - 4;
    }
    return false;
  };
  for (std::size_t i = 0; i < pending_.behind_size(); ++i) {
    const Retired& c = pending_.behind(i);
    if (c.ordinal <= after || !isa::is_control_transfer(c.word)) continue;
    const Retired* next = retired(c.ordinal + 2);  // after the delay slot
    if (!next) continue;
    const bool taken = !same_pc(next->pc, c.pc + 8);
    const isa::Op op = isa::decode(c.word);
    const bool conditional = op != isa::Op::J && op != isa::Op::JAL && op != isa::Op::JR && op != isa::Op::JALR;
    const std::string insn = isa::disassemble(c.word, c.pc) + " at " + hex32(c.pc) + " (" + map_.at(c.pc).text + ")";
    const std::string ops = operand_values(c.word, c.ordinal);
    const std::string with = ops.empty() ? "" : " with " + ops;
    if (conditional && !taken && leads_to(isa::branch_target(c.pc, c.word)))
      return "The branch that explains it is " + insn + with + ": taken on the RTL, not taken by the reference " +
             "(the RTL's next commit lies in the block at its target " + hex32(isa::branch_target(c.pc, c.word)) + ")";
    if (conditional && taken && leads_to(c.pc + 8)) {
      // A branch to the word after the one past its slot looks the same when
      // it is taken to a target one word early (an offset counted from the
      // branch, not from its delay slot).
      const std::uint32_t early = isa::branch_target(c.pc, c.word) - 4;
      const std::string or_early = leads_to(early) ? "; or it was taken to " + hex32(early) +
                                                         ", one word before its target, which the log cannot tell apart here"
                                                   : "";
      return "The branch that explains it is " + insn + with + ": not taken on the RTL, taken by the reference " +
             "(to " + hex32(next->pc) + "; the RTL's next commit lies in the block after its delay slot" + or_early + ")";
    }
    if (!conditional && leads_to(c.pc + 8))
      return "The jump that explains it is " + insn + with + ": the RTL fell through it, where the reference went to " +
             hex32(next->pc);
  }
  // A jump or taken branch whose target went wrong: the last one before the divergence.
  for (std::size_t i = pending_.behind_size(); i-- > 0;) {
    const Retired& c = pending_.behind(i);
    if (c.ordinal <= after) break;
    if (!isa::is_control_transfer(c.word)) continue;
    const Retired* next = retired(c.ordinal + 2);
    if (!next || same_pc(next->pc, c.pc + 8)) continue;
    const std::string insn = isa::disassemble(c.word, c.pc) + " at " + hex32(c.pc) + " (" + map_.at(c.pc).text + ")";
    const std::string ops = operand_values(c.word, c.ordinal);
    return "The transfer that explains it is " + insn + (ops.empty() ? "" : " with " + ops) +
           ": on the RTL it went elsewhere, towards " + hex32(rtl.pc) + " (" + map_.where(rtl.pc) + "), not to " +
           hex32(next->pc) + " as on the reference";
  }
  return {};
}

}  // namespace sbst::cosim
