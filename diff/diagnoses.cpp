// The diagnosis rules: at the first commit that differs, what the pattern of
// the difference says went wrong on the RTL (a value, a register, a store,
// the PC). The table at the end of this file is the order they are tried in;
// the functions above it are what the rows match and the words they give.
#include <bit>
#include <optional>

#include "core/ops.hpp"
#include "core/pipeline.hpp"
#include "core/predecode.hpp"
#include "diff/diagnosis_rules.hpp"
#include "diff/engine_state.hpp"
#include "isa/isa.hpp"
#include "run/format.hpp"
#include "util/file.hpp"

namespace sbst::cosim {

namespace {

using run::grouped;
using run::reg_text;
using util::hex32;

constexpr unsigned kStaleWindow = core::stale_read_reach();  // reads this close to a write may have seen the old value

// The kinds of divergence, each with the name the reports give it.
namespace kind {
constexpr DiagnosisKind WrongValueIut{Diagnosis::WrongValueIut, "wrong-value-under-test"};
constexpr DiagnosisKind WrongValue{Diagnosis::WrongValue, "wrong-value"};
constexpr DiagnosisKind StaleRead{Diagnosis::StaleRead, "register-read-too-soon"};
constexpr DiagnosisKind PreviousContents{Diagnosis::PreviousContents, "previous-contents"};
constexpr DiagnosisKind WrongRegister{Diagnosis::WrongRegister, "wrong-register"};
constexpr DiagnosisKind WrongStore{Diagnosis::WrongStore, "wrong-store"};
constexpr DiagnosisKind WrongKind{Diagnosis::WrongKind, "store-or-write-mixed-up"};
constexpr DiagnosisKind MissingWrite{Diagnosis::MissingWrite, "missing-write"};
constexpr DiagnosisKind DelaySlotSkipped{Diagnosis::DelaySlotSkipped, "delay-slot-not-executed"};
constexpr DiagnosisKind ExtraWrite{Diagnosis::ExtraWrite, "extra-write"};
constexpr DiagnosisKind WrongPc{Diagnosis::WrongPc, "pc-went-elsewhere"};
constexpr DiagnosisKind LogEndedEarly{Diagnosis::LogEndedEarly, "log-ended-early"};
constexpr DiagnosisKind ReferenceEnded{Diagnosis::ReferenceEnded, "reference-ended"};
constexpr DiagnosisKind FromMemory{Diagnosis::FromMemory, "wrong-value-from-memory"};
constexpr DiagnosisKind UnknownValue{Diagnosis::UnknownValue, "unknown-value"};
constexpr DiagnosisKind WrongLanes{Diagnosis::WrongLanes, "wrong-byte-lanes"};
// Set-up mistakes, told before the core is blamed (no rule gives them: the
// engine and sbst diff look for them once a rule has spoken).
constexpr DiagnosisKind SkipDelayReg{Diagnosis::SkipDelayReg, "skip-delay-reg"};
constexpr DiagnosisKind AnotherImage{Diagnosis::AnotherImage, "another-image"};
}  // namespace kind

constexpr DiagnosisKind kKinds[] = {
    {Diagnosis::None, "none"}, kind::WrongValueIut,    kind::WrongValue,   kind::StaleRead,
    kind::PreviousContents,    kind::WrongRegister,    kind::WrongStore,   kind::WrongKind,
    kind::MissingWrite,        kind::DelaySlotSkipped, kind::ExtraWrite,   kind::WrongPc,
    kind::LogEndedEarly,       kind::ReferenceEnded,   kind::FromMemory,   kind::UnknownValue,
    kind::WrongLanes,          kind::SkipDelayReg,     kind::AnotherImage,
};

// ---------------- what the rows share

// The three classes of mismatch, each with its rows: the RTL's commit holds x
// or z (no value compares with it); both commits stand at one PC (a value,
// a register, a store went wrong); or at two (the RTL went elsewhere). A log
// or a run that ended has rows of its own.
bool rtl_unknown(const Mismatch& m) { return m.rtl && m.ref && m.rtl->unknown; }
bool value_differs(const Mismatch& m) { return m.rtl && m.ref && !m.rtl->unknown && same_pc(m.rtl->pc, m.ref->pc); }
bool pc_differs(const Mismatch& m) { return m.rtl && m.ref && !m.rtl->unknown && !same_pc(m.rtl->pc, m.ref->pc); }

// The reference's instruction behind its commit (nullptr when it is no longer
// at hand), its word and its disassembly.
const Retired* ref_instruction(const Mismatch& m) { return find_retired(m.state.history, m.ref->ordinal); }
std::uint32_t ref_word(const Mismatch& m) {
  const Retired* ins = ref_instruction(m);
  return ins ? ins->word : m.state.program.word_at(m.ref->pc).value_or(0);
}
std::string ref_insn(const Mismatch& m) { return isa::disassemble(ref_word(m), m.ref->pc); }
bool ref_loads(const Mismatch& m) {
  const Retired* ins = ref_instruction(m);
  return ins && ins->mem == core::Commit::Mem::Load;
}

// " with $t0 = 0x..., $t1 = 0x...": the registers the instruction reads, as
// they stood before it.
std::string sources(const Mismatch& m) {
  const std::uint32_t reads = isa::reads_mask(ref_word(m));
  std::string s;
  for (unsigned r = 1; r < 32; ++r)
    if ((reads >> r) & 1) s += (s.empty() ? " with " : ", ") + reg_text(r) + " = " + hex32(m.state.regs.regs[r]);
  return s;
}

// ---------------- a log or a run that ended

Explained reference_ended(const Mismatch& m) {
  return "the reference run ended (" +
         std::string(m.state.reference_end == ReferenceStream::End::Limit ? "instruction limit" : "no further write") +
         ") while the RTL log goes on";
}

Explained log_ended_early(const Mismatch& m) {
  return "the RTL log ends after " + grouped(m.state.rtl_commits) + " commits, but the run goes on: the reference's next commit is " +
         describe(*m.ref) + " at " + m.state.map.where(m.ref->pc) +
         ". The simulation stopped early, the core hung, or it stopped writing back";
}

// ---------------- a commit with x or z in it: an unknown value, PC, write
// enable, register number or store address. No value compares with it, so
// it is a divergence of its own, named before any pattern of a wrong value
// is looked for.

Explained unknown_value(const Mismatch& m) {
  const Observed& rtl = *m.rtl;
  const Observed& ref = *m.ref;
  std::string what;
  const auto add = [&](const std::string& part) { what += (what.empty() ? "" : ", ") + part; };
  if (rtl.unknown & kUnknownPc) add("its PC");
  if (rtl.unknown & kUnknownEnable) add("its write enable");
  if (rtl.unknown & kUnknownReg) add("its register number");
  if (rtl.unknown & kUnknownAddr) add("its store address");
  if (rtl.unknown & kUnknownValue) {
    const unsigned n = static_cast<unsigned>(std::popcount(rtl.unknown_digits));
    add("its value (" + logged_value(rtl) + ": " + std::to_string(n) + " of 8 hex digits x or z)");
  }
  std::string ref_did = ref.store ? "stores " + hex32(ref.value) + " to " + hex32(ref.addr)
                                  : "writes " + reg_text(ref.reg) + " = " + hex32(ref.value);
  Explained e("the RTL wrote an unknown value: " + what + " held x or z in the log, where the reference " + ref_did +
              " at " + hex32(ref.pc) +
              ". An x is a bit that nothing set: a register or memory word without a reset value read before "
              "it is written, a net driven twice or not at all, or a select or operand that is itself x");
  if (rtl.unknown & kUnknownValue) e.notes.push_back("RTL value  " + logged_value(rtl) + " as logged (x: unknown)");
  return e;
}

// ---------------- both at one PC: a value, a register, a store

Explained wrong_kind(const Mismatch& m) {
  return m.rtl->store ? "the RTL logs a store where " + ref_insn(m) + " writes " + reg_text(m.ref->reg)
                      : "the RTL logs a register write where " + ref_insn(m) + " stores";
}

Explained wrong_register(const Mismatch& m) {
  const Observed& rtl = *m.rtl;
  const Observed& ref = *m.ref;
  return "a write to the wrong register: " + ref_insn(m) + " writes " + reg_text(ref.reg) + ", the RTL wrote " +
         reg_text(rtl.reg) + (rtl.value == ref.value ? " (with the right value)" : " = " + hex32(rtl.value)) +
         ": the destination field is decoded or routed wrongly";
}

Explained wrong_address(const Mismatch& m) {
  const Observed& rtl = *m.rtl;
  const Observed& ref = *m.ref;
  const Shadow& sh = m.state.regs;
  // The base register as the log shows it agrees (every write to it so far
  // matched): when the addresses differ in a few bits, the adder's result
  // lost or gained them on its way to the memory.
  const unsigned base = isa::rs(ref_word(m));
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
  return "a store to the wrong address: " + ref_insn(m) + " stores to " + hex32(ref.addr) + ", the RTL to " +
         hex32(rtl.addr) + why;
}

Explained wrong_lanes(const Mismatch& m) {
  const Observed& rtl = *m.rtl;
  const Observed& ref = *m.ref;
  auto lanes = [](unsigned l) {
    std::string s;
    for (int k = 3; k >= 0; --k) s += (l >> k & 1u) ? '1' : '0';
    return s;
  };
  const unsigned extra = rtl.lanes & ~ref.lanes & 0xFu, lost = ref.lanes & ~rtl.lanes & 0xFu;
  return "a store through the wrong byte lanes: " + ref_insn(m) + " writes lanes " + lanes(ref.lanes) + " of the word at " +
         hex32(ref.addr & ~3u) + ", the RTL wrote lanes " + lanes(rtl.lanes) + " (with the right bytes)" +
         (extra ? std::string(": it also overwrites bytes the instruction leaves alone") : std::string()) +
         (lost ? std::string(extra ? ", and " : ": ") + "it leaves bytes unwritten that the instruction stores"
               : std::string()) +
         ". The byte enables are derived wrongly from the size or the address's low bits";
}

// For a load that read a wrong value: the word it got stands at an address a
// few bits away, as the reference's stores left it ("" when none does).
std::string load_bit_note(const Mismatch& m) {
  const Retired* ins = ref_instruction(m);
  const std::uint32_t got = m.rtl->value, want = m.ref->value;
  if (!ins || ins->mem != core::Commit::Mem::Load || got == want) return {};
  const std::uint32_t word = ins->addr & 0x1FFFFFFCu;
  for (unsigned b = 2; b < 29; ++b) {
    const auto it = m.state.stores_seen.find(word ^ (1u << b));
    if (it == m.state.stores_seen.end() || it->second.value != got) continue;
    const StoreSeen& st = it->second;
    const bool set = (ins->addr >> b) & 1;
    return ". The value the RTL loaded is the word at " + hex32(st.addr) + ", as the reference's store at " +
           hex32(st.pc) + " (" + m.state.map.where(st.pc) + ") left it: the two addresses differ in bit " + std::to_string(b) +
           " only (" + (set ? "set in the load's address, clear in the store's" : "clear in the load's address, set in the store's") +
           "). The address path after the adder, or the memory's decode, drops or flips bit " + std::to_string(b) +
           " (for this load, or for a store)";
  }
  return {};
}

// The words of a load's wrong value that points at its address ("" for a store).
std::string load_bits(const Mismatch& m) { return m.rtl->store ? std::string() : load_bit_note(m); }

// A load's wrong value in a log of register writes alone: the store that
// left the word there is not in the log, so the load is the first place the
// fault shows. The store the reference made to that word (nullptr when it
// made none, or the load got it wrong itself).
const StoreSeen* store_behind_load(const Mismatch& m) {
  const Observed& rtl = *m.rtl;
  const Observed& ref = *m.ref;
  const Retired* ins = ref_instruction(m);
  if (rtl.store || m.state.stores_compared || !ins || ins->mem != core::Commit::Mem::Load || rtl.reg != ref.reg)
    return nullptr;
  // Only a word a store left there: anything else the load got wrong itself.
  const auto it = m.state.stores_seen.find(ins->addr & 0x1FFFFFFCu);
  if (it == m.state.stores_seen.end()) return nullptr;
  // The same byte or halfword with another extension is the load's own doing.
  const isa::Op op = isa::decode(ins->word);
  const std::uint32_t lanes = op == isa::Op::LB || op == isa::Op::LBU   ? 0xFFu
                              : op == isa::Op::LH || op == isa::Op::LHU ? 0xFFFFu
                                                                        : 0xFFFFFFFFu;
  if (lanes != 0xFFFFFFFFu && ((rtl.value ^ ref.value) & lanes) == 0) return nullptr;
  return &it->second;
}

Explained from_memory(const Mismatch& m) {
  const Observed& rtl = *m.rtl;
  const Observed& ref = *m.ref;
  const Retired& ins = *ref_instruction(m);
  const StoreSeen& st = *store_behind_load(m);
  const std::uint32_t sw = m.state.program.word_at(st.pc).value_or(0);
  return "a wrong value from memory: " + ref_insn(m) + " loads " + hex32(ref.value) + " from " + hex32(ins.addr) +
         ", the RTL " + hex32(rtl.value) +
         (m.state.testbench ? ". The testbench reported no stores" : ". The log has no store lines") +
         ", so the stores are not compared and " +
         "this load is the first commit that shows the fault: the reference's store to that word was " +
         isa::disassemble(sw, st.pc) + " at " + hex32(st.pc) + " (" + m.state.map.where(st.pc) + "), storing " +
         hex32(st.value) + " to " + hex32(st.addr) + " at instruction " + grouped(st.ordinal) +
         ". That store went wrong on the RTL (another address or value, or it was lost), a store elsewhere " +
         "landed on this word, or this load read another word (an address bit the memory path drops or " +
         "sticks). A log with its stores (PC M ADDR VALUE) shows which" + load_bits(m);
}

// A value the instruction gives with one of its sources as it was before
// its latest write: the core read that register too soon. That register.
std::optional<unsigned> stale_register(const Mismatch& m) {
  const Observed& rtl = *m.rtl;
  const Observed& ref = *m.ref;
  const Retired* ins = ref_instruction(m);
  if (!ins) return std::nullopt;
  const Shadow& sh = m.state.regs;
  const std::uint32_t w = ins->word;
  const std::uint64_t slot = ins->slot;
  const std::uint32_t reads = isa::reads_mask(w);
  const unsigned rs = isa::rs(w), rt = isa::rt(w);
  for (unsigned r = 1; r < 32; ++r) {
    if (!((reads >> r) & 1) || !sh.written[r] || slot <= sh.slot[r] || slot - sh.slot[r] > kStaleWindow) continue;
    std::optional<std::uint32_t> v;
    if (rtl.store) {
      if (r == rt) v = sh.prev[r];
    } else {
      const std::uint32_t s = r == rs ? sh.prev[r] : sh.regs[rs];
      const std::uint32_t t = r == rt ? sh.prev[r] : sh.regs[rt];
      v = core::computed_value(core::decode_insn(w, ref.pc).uop, s, t);
    }
    if (v && *v == rtl.value && *v != ref.value) return r;
  }
  return std::nullopt;
}

Explained stale_read(const Mismatch& m) {
  const Shadow& sh = m.state.regs;
  const unsigned r = *stale_register(m);
  const unsigned d = static_cast<unsigned>(ref_instruction(m)->slot - sh.slot[r]);
  return "the core reads a register too soon after its write: it read " + reg_text(r) + " too soon: " + ref_insn(m) +
         " gives " + hex32(m.rtl->value) +
         " with the previous contents of " + reg_text(r) + " (" + hex32(sh.prev[r]) + "), not with " +
         hex32(sh.regs[r]) + " that " + isa::disassemble(m.state.program.word_at(sh.pc[r]).value_or(0), sh.pc[r]) +
         " at " + hex32(sh.pc[r]) + " wrote " + std::to_string(d) + " slots earlier (" +
         std::to_string(d - 1) + " between). The core needs more slots between a write and its reader " +
         "than the image gives, or it forwards wrongly";
}

bool previous_contents_match(const Mismatch& m) {
  return !m.rtl->store && m.rtl->value == m.state.regs.regs[m.ref->reg] && m.rtl->value != m.ref->value;
}

Explained previous_contents(const Mismatch& m) {
  const Observed& rtl = *m.rtl;
  const Observed& ref = *m.ref;
  const Retired* ins = ref_instruction(m);
  return "the value is " + reg_text(ref.reg) + "'s previous contents (" + hex32(rtl.value) + "): " + ref_insn(m) +
         sources(m) + " gives " + hex32(ref.value) + ". The write carried the old value: the core read a register too soon " +
         "after its write (it needs more slots than the image gives, or forwards wrongly), or the result " +
         "never reached the register" +
         (ref_loads(m)
              ? std::string(", or the load read a word that its store never reached (") + hex32(ins->addr) +
                    "), or it read another word (an address bit the memory path drops or sticks)"
              : std::string()) +
         load_bits(m);
}

// "wrote 0x...", " (loaded from 0x...)": what the RTL did, what the reference's instruction read.
std::string rtl_did(const Mismatch& m) {
  return m.rtl->store ? "stored " + hex32(m.rtl->value) : "wrote " + hex32(m.rtl->value);
}
std::string loaded_from(const Mismatch& m) {
  return ref_loads(m) ? " (loaded from " + hex32(ref_instruction(m)->addr) + ")" : std::string();
}

bool under_test(const Mismatch& m) { return m.state.map.at(m.ref->pc).role == Role::Iut; }

Explained wrong_value_under_test(const Mismatch& m) {
  const Place p = m.state.map.at(m.ref->pc);
  std::string expect;
  if (p.kase)
    for (const auto* f : ImageMap::expected_fields(*p.kase))
      expect += (expect.empty() ? "" : ", ") + hex32(f->value) + " (" + f->name + ")";
  return "a wrong value from the instruction under test: " + ref_insn(m) + sources(m) + " gives " + hex32(m.ref->value) +
         loaded_from(m) + (expect.empty() ? "" : "; the case expects " + expect) + "; the RTL " + rtl_did(m) + load_bits(m);
}

Explained wrong_value(const Mismatch& m) {
  const Place p = m.state.map.at(m.ref->pc);
  // Without case records nothing says which words are under test.
  const std::string whose =
      m.state.map.has_records() ? ". This instruction is not under test here, so the fault lies in " +
                                      std::string(isa::info(isa::decode(ref_word(m))).name) + " itself or in what feeds it"
                                : ". The image's case records are not at hand (a ROM file needs the cases.tsv sbst build wrote "
                                  "beside it), so whether this word is under test is not known";
  return "a wrong value from " + p.text + ": " + ref_insn(m) + sources(m) + " gives " + hex32(m.ref->value) +
         loaded_from(m) + "; the RTL " + rtl_did(m) + whose + load_bits(m);
}

// ---------------- at two PCs: the RTL went elsewhere

// The RTL logs what the reference logged last, again.
bool logged_again(const Mismatch& m) {
  if (m.state.context.empty()) return false;
  const Observed& rtl = *m.rtl;
  const Observed& last = m.state.context.back().ref;
  return same_pc(rtl.pc, last.pc) && rtl.store == last.store && (rtl.store || rtl.reg == last.reg);
}

Explained extra_write(const Mismatch& m) {
  return "an extra write: the RTL wrote again from " + hex32(m.rtl->pc) + " (" + m.state.map.where(m.rtl->pc) +
         "), which retired just before; the instruction executed twice (a replay after a stall or a " +
         "flush that did not cancel it)";
}

// The reference's commit stands in a delay slot: whatever the branch did,
// that instruction had to run next.
bool in_delay_slot(const Mismatch& m) {
  const std::uint32_t prev = m.state.program.word_at(m.ref->pc - 4).value_or(0);
  const Retired* before = find_retired(m.state.history, m.ref->ordinal - 1);
  return isa::is_control_transfer(prev) && before && same_pc(before->pc, m.ref->pc - 4);
}

Explained delay_slot_skipped(const Mismatch& m) {
  const Observed& rtl = *m.rtl;
  const Observed& ref = *m.ref;
  const std::uint32_t prev = m.state.program.word_at(ref.pc - 4).value_or(0);
  const Retired* after = find_retired(m.state.history, ref.ordinal + 1);
  const bool taken = after && !same_pc(after->pc, ref.pc + 4);
  return "a delay slot not executed: " + ref_insn(m) + " at " + hex32(ref.pc) + " stands in the delay slot of " +
         isa::disassemble(prev, ref.pc - 4) + " (" + (taken ? "taken" : "not taken") + " here) and runs before the " +
         (taken ? "target" : "next word") + "; the RTL's log has no " + describe(ref) + " and goes on with " +
         describe(rtl) + " (" + m.state.map.where(rtl.pc) + "). The core squashes the delay slot" +
         (taken ? " of a taken branch or jump" : " of a branch that is not taken");
}

// The RTL's commit is one the reference makes later: the commits before it
// were skipped (the value may differ as a consequence). The first of the
// reference's next commits that is the RTL's: how far ahead (k), whether the
// skipped ones are one instruction's, and whether they are all stores.
struct Skipped {
  std::size_t k = 0;
  bool one = true, stores = true;
};
std::optional<Skipped> skipped(const Mismatch& m) {
  const Observed& rtl = *m.rtl;
  const Ring<Observed>& ahead = m.state.ahead;
  for (std::size_t k = 1; k < ahead.size(); ++k) {
    const Observed& a = ahead[k];
    if (!same_pc(rtl.pc, a.pc) || rtl.store != a.store || (rtl.store ? rtl.addr != a.addr : rtl.reg != a.reg)) continue;
    Skipped s{.k = k};
    for (std::size_t i = 0; i < k; ++i) {
      s.one = s.one && ahead[i].ordinal == ahead[0].ordinal;
      s.stores = s.stores && ahead[i].store;
    }
    return s;
  }
  return std::nullopt;
}

// Store lines the log lacks, several in a row.
bool stores_skipped(const Mismatch& m) {
  const auto s = skipped(m);
  return s && s->stores && !s->one;
}

Explained missing_stores(const Mismatch& m) {
  const Observed& rtl = *m.rtl;
  const Observed& ref = *m.ref;
  return "missing stores: the log has no store line for " + ref_insn(m) + " at " + hex32(ref.pc) + " (" + describe(ref) +
         ") nor for the " + std::to_string(skipped(m)->k - 1) + " stores after it, and goes on with " + describe(rtl) +
         (m.state.rtl_store_lines == 0
              ? std::string(". The log holds no store line at all: a log of register writes alone is ") +
                    "compared on them when --stores is auto (the default)"
              : std::string(": the core skipped the stores, or the testbench does not log them all"));
}

// One instruction's commits the log lacks.
bool write_skipped(const Mismatch& m) {
  const auto s = skipped(m);
  return s && s->one;
}

Explained missing_write(const Mismatch& m) {
  const Observed& rtl = *m.rtl;
  const Observed& ref = *m.ref;
  const Observed& a = m.state.ahead[skipped(m)->k];
  std::string then;
  if (rtl.value != a.value)
    then = "; the RTL's next commit then carries " + hex32(rtl.value) + " where the reference has " + hex32(a.value) +
           ", as the missing write implies";
  return "a missing write: " + ref_insn(m) + " at " + hex32(ref.pc) + " writes " +
         (ref.store ? "memory (" + describe(ref) + ")" : reg_text(ref.reg) + " = " + hex32(ref.value)) +
         ", and the RTL log goes on with the next commit without it: the instruction was skipped, or it " +
         "executed without writing back" + then;
}

bool took_exception(const Mismatch& m) { return m.state.map.at(m.rtl->pc).role == Role::SpinException; }

Explained exception_taken(const Mismatch& m) {
  const std::string after = m.state.context.empty() ? "before its first commit" : "after " + describe(m.state.context.back().rtl);
  return "the RTL took an exception: its next commit comes from the exception spin loop at 0xBFC00380, " + after +
         ". The reference's next commit is " + describe(*m.ref) + " (" + m.state.map.where(m.ref->pc) +
         "); the instruction that raised it stands between the two";
}

// "$t0 = 0x..., $t1 = 0x...": the registers the instruction of that ordinal
// read, as they stood when it ran (from the history behind the comparison
// point; a register written since without its earlier value there is left out).
std::string operand_values(const Mismatch& m, std::uint32_t word, std::uint64_t ordinal) {
  const std::uint32_t reads = isa::reads_mask(word);
  std::string s;
  for (unsigned r = 1; r < 32; ++r) {
    if (!((reads >> r) & 1)) continue;
    std::optional<std::uint32_t> v;
    bool later = false;
    for (std::size_t i = m.state.history.behind_size(); i-- > 0;) {
      const Retired& c = m.state.history.behind(i);
      if (c.ordinal >= ordinal) {
        later = later || c.rd == r;
        continue;
      }
      if (c.rd == r) {
        v = c.value;
        break;
      }
    }
    if (!v && !later) v = m.state.regs.regs[r];
    if (v) s += (s.empty() ? "" : ", ") + reg_text(r) + " = " + hex32(*v);
  }
  return s;
}

// The control transfer that explains where the RTL went: among those the
// reference retired between the last agreeing commit and its next one, the
// first whose other way (the target for one the reference did not take,
// the fall-through for one it took) leads straight, through words that log
// nothing, to the word of the RTL's next commit. Empty when none does.
std::string transfer_culprit(const Mismatch& m) {
  const Observed& rtl = *m.rtl;
  const std::uint64_t after = m.state.context.empty() ? 0 : m.state.context.back().ref.ordinal;
  const std::uint32_t to = core::canonical(rtl.pc);
  // Whether a word logs nothing on the way.
  auto quiet = [&](std::uint32_t w) {
    if (isa::writes_mask(w) & ~1u) return false;
    return !(m.state.stores_compared && (w >> 26) >= 0x28 && (w >> 26) <= 0x2E);  // a store
  };
  // true when a core that starts at pc runs straight to `to` with no commit
  // before it, following the transfers that always go one way (j, b).
  auto leads_to = [&](std::uint32_t pc) {
    pc = core::canonical(pc);
    for (unsigned n = 0; n < 64; ++n, pc += 4) {
      if (pc == to) return true;
      const auto w = m.state.program.word_at(pc);
      if (!w || !quiet(*w)) return false;
      if (!isa::is_control_transfer(*w)) continue;
      if (pc + 4 == to) return true;  // its delay slot
      const isa::Op op = isa::decode(*w);
      const bool always = op == isa::Op::J || (op == isa::Op::BEQ && isa::rs(*w) == isa::rt(*w));
      const auto slot = m.state.program.word_at(pc + 4);
      if (!always || !slot || !quiet(*slot)) return false;
      pc = (op == isa::Op::J ? isa::jump_target(pc, *w) : isa::branch_target(pc, *w)) - 4;
    }
    return false;
  };
  for (std::size_t i = 0; i < m.state.history.behind_size(); ++i) {
    const Retired& c = m.state.history.behind(i);
    if (c.ordinal <= after || !isa::is_control_transfer(c.word)) continue;
    const Retired* next = find_retired(m.state.history, c.ordinal + 2);  // after the delay slot
    if (!next) continue;
    const bool taken = !same_pc(next->pc, c.pc + 8);
    const isa::Op op = isa::decode(c.word);
    const bool conditional = op != isa::Op::J && op != isa::Op::JAL && op != isa::Op::JR && op != isa::Op::JALR;
    const std::string insn = isa::disassemble(c.word, c.pc) + " at " + hex32(c.pc) + " (" + m.state.map.at(c.pc).text + ")";
    const std::string ops = operand_values(m, c.word, c.ordinal);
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
  for (std::size_t i = m.state.history.behind_size(); i-- > 0;) {
    const Retired& c = m.state.history.behind(i);
    if (c.ordinal <= after) break;
    if (!isa::is_control_transfer(c.word)) continue;
    const Retired* next = find_retired(m.state.history, c.ordinal + 2);
    if (!next || same_pc(next->pc, c.pc + 8)) continue;
    const std::string insn = isa::disassemble(c.word, c.pc) + " at " + hex32(c.pc) + " (" + m.state.map.at(c.pc).text + ")";
    const std::string ops = operand_values(m, c.word, c.ordinal);
    return "The transfer that explains it is " + insn + (ops.empty() ? "" : " with " + ops) +
           ": on the RTL it went elsewhere, towards " + hex32(rtl.pc) + " (" + m.state.map.where(rtl.pc) + "), not to " +
           hex32(next->pc) + " as on the reference";
  }
  return {};
}


std::string went_elsewhere(const Mismatch& m) {
  return "the PC went elsewhere: the reference's next commit is " + describe(*m.ref) + " (" + m.state.map.where(m.ref->pc) +
         "), the RTL's is " + describe(*m.rtl) + " (" + m.state.map.where(m.rtl->pc) + ")";
}

bool transfer_explains(const Mismatch& m) { return !transfer_culprit(m).empty(); }

Explained wrong_transfer(const Mismatch& m) { return went_elsewhere(m) + ". " + transfer_culprit(m); }

// The last control transfer the reference retired before its commit, and
// which way it went.
Explained pc_elsewhere(const Mismatch& m) {
  const Ring<Retired>& history = m.state.history;
  const Retired* br = nullptr;
  for (std::size_t i = history.behind_size(); i-- > 0;)
    if (isa::is_control_transfer(history.behind(i).word)) {
      br = &history.behind(i);
      break;
    }
  std::string s = went_elsewhere(m);
  if (br) {
    const Retired* after_slot = find_retired(history, br->ordinal + 2);
    const bool taken = after_slot && !same_pc(after_slot->pc, br->pc + 8);
    const Place bp = m.state.map.at(br->pc);
    s += ". The last branch or jump before it, " + isa::disassemble(br->word, br->pc) + " at " + hex32(br->pc) + " (" +
         bp.text + "), was " + (taken ? "taken by the reference" : "not taken by the reference");
    if (taken) s += " (to " + hex32(after_slot->pc) + ")";
    s += taken ? ": on the RTL it was not taken, or went to another target"
               : ": on the RTL it was taken, or control went astray after it";
    if (bp.role == Role::Iut) s += ". That branch is the instruction under test of this case";
  }
  return s;
}

// The rules, in the order they are tried: within each class of mismatch,
// the narrower patterns before the wider ones, the last row of a class
// matching whatever is left of it.
constexpr DiagnosisRule kRules[] = {
    // A log or a run that ended.
    {kind::ReferenceEnded, [](const Mismatch& m) { return !m.ref; }, reference_ended},
    {kind::LogEndedEarly, [](const Mismatch& m) { return !m.rtl; }, log_ended_early},
    // The RTL's commit holds x or z.
    {kind::UnknownValue, rtl_unknown, unknown_value},
    // Both at one PC.
    {kind::WrongKind, [](const Mismatch& m) { return value_differs(m) && m.rtl->store != m.ref->store; }, wrong_kind},
    {kind::WrongRegister, [](const Mismatch& m) { return value_differs(m) && !m.rtl->store && m.rtl->reg != m.ref->reg; },
     wrong_register},
    {kind::WrongStore, [](const Mismatch& m) { return value_differs(m) && m.rtl->store && m.rtl->addr != m.ref->addr; },
     wrong_address},
    {kind::WrongLanes,
     [](const Mismatch& m) {
       return value_differs(m) && m.rtl->store && m.rtl->value == m.ref->value && m.rtl->lanes && m.rtl->lanes != m.ref->lanes;
     },
     wrong_lanes},
    {kind::FromMemory, [](const Mismatch& m) { return value_differs(m) && store_behind_load(m) != nullptr; }, from_memory},
    {kind::StaleRead, [](const Mismatch& m) { return value_differs(m) && stale_register(m).has_value(); }, stale_read},
    {kind::PreviousContents, [](const Mismatch& m) { return value_differs(m) && previous_contents_match(m); }, previous_contents},
    {kind::WrongValueIut, [](const Mismatch& m) { return value_differs(m) && under_test(m); }, wrong_value_under_test},
    {kind::WrongStore, [](const Mismatch& m) { return value_differs(m) && m.rtl->store; }, wrong_value},
    {kind::WrongValue, value_differs, wrong_value},
    // At two PCs.
    {kind::ExtraWrite, [](const Mismatch& m) { return pc_differs(m) && logged_again(m); }, extra_write},
    {kind::DelaySlotSkipped, [](const Mismatch& m) { return pc_differs(m) && in_delay_slot(m); }, delay_slot_skipped},
    {kind::MissingWrite, [](const Mismatch& m) { return pc_differs(m) && stores_skipped(m); }, missing_stores},
    {kind::MissingWrite, [](const Mismatch& m) { return pc_differs(m) && write_skipped(m); }, missing_write},
    {kind::WrongPc, [](const Mismatch& m) { return pc_differs(m) && took_exception(m); }, exception_taken},
    {kind::WrongPc, [](const Mismatch& m) { return pc_differs(m) && transfer_explains(m); }, wrong_transfer},
    {kind::WrongPc, pc_differs, pc_elsewhere},
};

}  // namespace

std::span<const DiagnosisRule> standard_diagnosis_rules() { return kRules; }

std::string_view diagnosis_name(Diagnosis d) {
  for (const DiagnosisKind& k : kKinds)
    if (k.id == d) return k.name;
  return "?";
}

}  // namespace sbst::cosim
