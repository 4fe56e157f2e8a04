#include "run/faults.hpp"

#include <array>
#include <cstdlib>

#include "image/include/frame.hpp"
#include "run/program.hpp"
#include "util/suggest.hpp"

namespace sbst::run {

using namespace sbst::core;

using isa::Op;
using SK = Scope::Kind;

namespace {

bool is_cond_branch(K k) {
  return k == K::Beq || k == K::Bne || k == K::Blez || k == K::Bgtz || k == K::Bltz || k == K::Bgez ||
         k == K::Bltzal || k == K::Bgezal;
}

// A memory fault: the access becomes K::MemFaulty with the flag added.
bool mem_flag(Insn& in, std::uint32_t flag) {
  Uop& u = in.uop;
  if (u.kind == K::MemFaulty) {
    u.imm2 |= flag;
    return true;
  }
  u.imm2 = flag | (static_cast<std::uint32_t>(u.kind) << 16);
  u.kind = K::MemFaulty;
  return true;
}

K original_kind(const Uop& u) {
  return u.kind == K::MemFaulty ? static_cast<K>(u.imm2 >> 16) : u.kind;
}

// ---------------------------------------------------------------- the faults, one function each

bool reset_jump_not_taken(Insn& in, const Site& s, int) {
  if (s.pc != kResetVector || !is_control(in.uop.kind)) return false;
  in.uop.kind = K::Never;
  return true;
}

bool s2_corrupted(Insn& in, const Site&, int) {
  if (uop_writes(in.uop) != isa::s2) return false;
  in.or_after = 1;
  return true;
}

bool board_store_exception(Insn& in, const Site&, int) {
  return is_store(original_kind(in.uop)) && mem_flag(in, kMemDeviceStoreError);
}

bool lui_low_half(Insn& in, const Site& s, int) {
  if (s.op != Op::LUI) return false;
  in.uop.imm = isa::imm16(s.word);
  return true;
}

bool slt_unsigned(Insn& in, const Site& s, int) {
  if (s.op != Op::SLT) return false;
  in.uop.kind = K::Sltu;
  return true;
}

bool imm_zero_extend(Insn& in, const Site& s, int) {
  if (s.op != Op::ADDIU && s.op != Op::SLTI && s.op != Op::SLTIU) return false;
  if (in.uop.kind == K::AddiuNoCarry || in.uop.kind == K::Addiu || in.uop.kind == K::Slti ||
      in.uop.kind == K::Sltiu) {
    in.uop.imm = isa::imm16(s.word);
    return true;
  }
  return false;
}

bool sll_rotate(Insn& in, const Site& s, int) {
  if (s.op != Op::SLL || in.uop.kind != K::Sll) return false;
  in.uop.kind = K::Rotl;
  return true;
}

bool addu_overflow_trap(Insn& in, const Site& s, int) {
  if (s.op != Op::ADDU) return false;
  in.uop.kind = K::Add;
  return true;
}

bool sll_zero_is_nop(Insn& in, const Site& s, int) {
  if (s.op != Op::SLL || isa::sa(s.word) != 0 || s.word == isa::kNop) return false;
  in.uop = Uop{K::Nop, 0, 0, 0, 0, 0, s.pc};
  return true;
}

bool or_as_xor(Insn& in, const Site& s, int) {
  if (s.op != Op::OR) return false;
  in.uop.kind = K::Xor;
  return true;
}

bool sltiu_signed(Insn& in, const Site& s, int) {
  if (s.op != Op::SLTIU) return false;
  in.uop.kind = K::Slti;
  return true;
}

bool addiu_no_carry(Insn& in, const Site& s, int) {
  if (s.op != Op::ADDIU) return false;
  in.uop.kind = K::AddiuNoCarry;
  return true;
}

bool store_lost(Insn& in, const Site& s, int) { return s.op == Op::SW && mem_flag(in, kMemStoreLost); }
bool load_zero(Insn& in, const Site& s, int) { return s.op == Op::LW && mem_flag(in, kMemLoadZero); }
bool sw_low_half(Insn& in, const Site& s, int) { return s.op == Op::SW && mem_flag(in, kMemStoreLowHalf); }

bool addr_bit2(Insn& in, const Site&, int) {
  const K k = original_kind(in.uop);
  return (is_load(k) || is_store(k)) && mem_flag(in, kMemIgnoreBit2);
}
bool addr_bit3(Insn& in, const Site&, int) {
  const K k = original_kind(in.uop);
  return (is_load(k) || is_store(k)) && mem_flag(in, kMemIgnoreBit3);
}

bool beq_equal_not_taken(Insn& in, const Site& s, int) {
  if (s.op != Op::BEQ || (isa::rs(s.word) == 0 && isa::rt(s.word) == 0) || in.uop.kind != K::Beq) return false;
  in.uop.kind = K::Never;
  return true;
}

bool beq_unequal_taken(Insn& in, const Site& s, int) {
  if (s.op != Op::BEQ || in.uop.kind != K::Beq) return false;
  in.uop.kind = K::Always;
  return true;
}

bool bne_never_taken(Insn& in, const Site& s, int) {
  if (s.op != Op::BNE || in.uop.kind != K::Bne) return false;
  in.uop.kind = K::Never;
  return true;
}

bool bne_always_taken(Insn& in, const Site& s, int) {
  if (s.op != Op::BNE || in.uop.kind != K::Bne) return false;
  in.uop.kind = K::Always;
  return true;
}

bool branch_target_early(Insn& in, const Site& s, int) {
  if (!is_cond_branch(in.uop.kind) && in.uop.kind != K::Always && in.uop.kind != K::Never) return false;
  if (s.op != Op::BEQ && s.op != Op::BNE && s.op != Op::BLEZ && s.op != Op::BGTZ && s.op != Op::BLTZ &&
      s.op != Op::BGEZ && s.op != Op::BLTZAL && s.op != Op::BGEZAL)
    return false;
  in.uop.imm -= 4;
  return true;
}

bool j_not_taken(Insn& in, const Site& s, int) {
  if (s.op != Op::J || in.uop.kind != K::J) return false;
  in.uop.kind = K::Never;
  return true;
}

bool jal_no_jump(Insn& in, const Site& s, int) {
  if (s.op != Op::JAL || in.uop.kind != K::Jal) return false;
  in.uop.kind = K::NeverLink;
  return true;
}

bool jal_no_link(Insn& in, const Site& s, int) {
  if (s.op != Op::JAL || in.uop.kind != K::Jal) return false;
  in.uop.kind = K::J;
  in.uop.d = 0;
  return true;
}

bool jal_link_off(Insn& in, const Site& s, int param) {
  if (s.op != Op::JAL) return false;
  in.uop.imm2 = s.pc + static_cast<std::uint32_t>(param);
  return true;
}

bool no_delay_slot_taken(Insn& in, const Site&, int) {
  if (!is_control(in.uop.kind)) return false;
  in.annul_taken = true;
  return true;
}

bool no_delay_slot_not_taken(Insn& in, const Site&, int) {
  if (!is_control(in.uop.kind)) return false;
  in.annul_not_taken = true;
  return true;
}

bool delay_slot_store_lost(Insn& in, const Site& s, int) {
  if (!s.in_delay_slot || !is_store(original_kind(in.uop))) return false;
  return mem_flag(in, kMemStoreLost);
}

const std::vector<FaultKind> kCatalogue = {
    // The start-up sequence and the frame.
    {"reset-jump-not-taken", "the jump at the reset address 0xBFC00000 falls through to the next word", SK::Core,
     Reach::Self, false, 0, {}, reset_jump_not_taken},
    {"s2-corrupted", "an instruction that writes the error flag $s2 leaves bit 0 set, so the pass epilogue sees an error",
     SK::Core, Reach::Self, false, 0, {}, s2_corrupted},
    {"board-store-exception", "a store to a board control register raises a Bus Error exception", SK::Core, Reach::Self,
     false, 0, {}, board_store_exception},
    // Arithmetic and logic.
    {"lui-low-half", "lui puts its immediate into the low half of the register (rt = immediate)", SK::Iut, Reach::Self,
     false, 0, {}, lui_low_half},
    {"slt-unsigned", "slt compares its operands as unsigned numbers", SK::Core, Reach::Self, false, 0, {}, slt_unsigned},
    {"imm-zero-extend", "addiu, slti and sltiu zero-extend their immediate instead of sign-extending it", SK::Iut,
     Reach::Self, false, 0, {}, imm_zero_extend},
    {"sll-rotate", "sll rotates left: the bits shifted out of bit 31 come back in at bit 0", SK::Core, Reach::Self,
     false, 0, {}, sll_rotate},
    {"addu-overflow-trap", "addu raises an Overflow exception on signed overflow, as add does", SK::Core, Reach::Self,
     false, 0, {}, addu_overflow_trap},
    {"sll-zero-is-nop", "sll by 0 into a register (such as 0x00081000, sll $v0, $t0, 0) is decoded as a nop and writes nothing",
     SK::Core, Reach::Self, false, 0, {}, sll_zero_is_nop},
    {"or-as-xor", "or computes the exclusive or of its operands", SK::Core, Reach::Self, false, 0, {}, or_as_xor},
    {"sltiu-signed", "sltiu compares signed, as slti does", SK::Core, Reach::Self, false, 0, {}, sltiu_signed},
    {"addiu-no-carry", "addiu drops the carry out of bit 15: the upper half is A's upper half plus that of the immediate",
     SK::Iut, Reach::Self, false, 0, {}, addiu_no_carry},
    // Memory.
    {"store-lost", "sw to data RAM never reaches the memory", SK::Core, Reach::Self, false, 0, {}, store_lost},
    {"load-zero", "lw from data RAM always returns 0", SK::Core, Reach::Self, false, 0, {}, load_zero},
    {"addr-bit2-ignored", "data RAM ignores address bit 2: the word at an address with bit 2 set is the one below it",
     SK::Core, Reach::Self, false, 0, {}, addr_bit2},
    {"addr-bit3-ignored", "data RAM ignores address bit 3: the words at addresses with bit 3 set are the ones 8 below",
     SK::Core, Reach::Self, false, 0, {}, addr_bit3},
    {"sw-low-half", "sw to data RAM writes only the low halfword of the register (a byte-enable fault)", SK::Core,
     Reach::Self, false, 0, {}, sw_low_half},
    // Branches and jumps.
    {"beq-equal-not-taken", "beq is not taken on equal registers (beq $zero, $zero still branches)", SK::Core, Reach::Self,
     false, 0, {}, beq_equal_not_taken},
    {"beq-unequal-taken", "beq is taken whatever its operands, on unequal registers too", SK::Core, Reach::Self, false, 0,
     {}, beq_unequal_taken},
    {"bne-never-taken", "bne is never taken, not even on unequal registers", SK::Core, Reach::Self, false, 0,
     "bne-unequal-not-taken", bne_never_taken},
    {"bne-always-taken", "bne is taken whatever its operands, on equal registers too", SK::Iut, Reach::Self, false, 0, {},
     bne_always_taken},
    {"branch-target-early", "conditional branches count their offset from their own address, not the delay slot's, and land one word early",
     SK::Core, Reach::Self, false, 0, {}, branch_target_early},
    {"j-not-taken", "j falls through to the word after its delay slot", SK::Iut, Reach::Self, false, 0, {}, j_not_taken},
    {"jal-no-jump", "jal writes its link into $ra but does not jump", SK::Iut, Reach::Self, false, 0, {}, jal_no_jump},
    {"jal-no-link", "jal jumps without writing its link into $ra", SK::Iut, Reach::Self, false, 0, {}, jal_no_link},
    {"jal-link-off", "jal links PC + N instead of PC + 8 (N defaults to 4: the address of its own delay slot)", SK::Core,
     Reach::Self, true, 4, {}, jal_link_off},
    // Delay slots.
    {"no-delay-slot-taken", "the delay slot of a taken branch or jump is squashed: it has no effect (its slot passes as a bubble)", SK::Core, Reach::OrDelaySlot,
     false, 0, {}, no_delay_slot_taken},
    {"no-delay-slot-not-taken", "the delay slot of a branch that is not taken is squashed: it has no effect (its slot passes as a bubble)", SK::Core,
     Reach::OrDelaySlot, false, 0, {}, no_delay_slot_not_taken},
    {"delay-slot-store-lost", "a store in a delay slot does not reach data RAM", SK::Core, Reach::OrBranch, false, 0, {},
     delay_slot_store_lost},
};

}  // namespace

const std::vector<FaultKind>& fault_catalogue() { return kCatalogue; }

const FaultKind* find_fault_kind(std::string_view name) {
  for (const auto& k : kCatalogue)
    if (k.name == name || (!k.alias.empty() && k.alias == name)) return &k;
  return nullptr;
}

// ---------------------------------------------------------------- Scope

bool Scope::contains(std::uint32_t pc) const {
  pc = canonical(pc);
  switch (kind) {
    case Kind::Core: return true;
    case Kind::Unit:
      for (const auto& [b, e] : ranges)
        if (pc >= b && pc < e) return true;
      return false;
    case Kind::Iut: return words.count(pc) != 0;
  }
  return false;
}

std::string Scope::text() const {
  switch (kind) {
    case Kind::Core: return "core";
    case Kind::Unit: return "unit:" + unit;
    case Kind::Iut: return unit.empty() ? "iut" : "iut:" + unit;
  }
  return "?";
}

std::string Fault::name() const {
  std::string n(kind->name);
  if (kind->has_param && param != kind->default_param) n += "=" + std::to_string(param);
  return n;
}

std::string Fault::description() const {
  std::string d(kind->description);
  if (kind->has_param && param != kind->default_param) d += " [N = " + std::to_string(param) + "]";
  return d;
}

namespace {

// A unit by its name (n8_slt), its procedure (n8_slt_test) or its test number (8).
const UnitRange* find_unit_named(const std::string& name, const Program& program, const std::string& f) {
  const UnitRange* u = program.find_unit(name);
  if (!u && name.ends_with("_test")) u = program.find_unit(name.substr(0, name.size() - 5));
  if (!u && !name.empty() && name.find_first_not_of("0123456789") == std::string::npos) {
    const int t = std::atoi(name.c_str());
    u = program.unit_for_test(t);
  }
  if (!u) throw FaultError("fault " + f + ": " + program.source + " has no unit '" + name + "'" + util::did_you_mean(name, program.units, &UnitRange::name));
  return u;
}

Scope make_scope(std::string_view text, const Program& program, std::string_view fault) {
  Scope sc;
  const std::string f(fault);
  if (text == "core") {
    sc.kind = SK::Core;
  } else if (text == "iut" || text.starts_with("iut:")) {
    // iut: every word under test; iut:NAME: those of one unit only.
    sc.kind = SK::Iut;
    if (!program.has_records())
      throw FaultError("fault " + f + "@" + std::string(text) + " needs the image's case records, and " +
                       program.source + " has none (it is not the image sbst builds for this seed)");
    const UnitRange* u = nullptr;
    if (text.starts_with("iut:")) {
      u = find_unit_named(std::string(text.substr(4)), program, f);
      sc.unit = u->name;
    }
    for (const auto& c : program.records->cases)
      for (std::uint32_t a : c.iut)
        if (!u || (a >= u->begin && a < u->end)) sc.words.insert(a);
  } else if (text.starts_with("unit:")) {
    sc.kind = SK::Unit;
    const UnitRange* u = find_unit_named(std::string(text.substr(5)), program, f);
    sc.unit = u->name;
    sc.ranges.push_back({u->begin, u->end});
  } else {
    throw FaultError("fault " + f + ": unknown scope '" + std::string(text) + "'" + util::did_you_mean(text.substr(0, text.find(':')), std::array<std::string_view, 3>{"core", "iut", "unit"}) +
                     " (core, iut, iut:NAME, or unit:NAME such as unit:n8_slt)");
  }
  return sc;
}

}  // namespace

Fault parse_fault(std::string_view text, const Program& program) {
  std::string_view body = text, scope_text;
  if (const auto at = text.find('@'); at != std::string_view::npos) {
    body = text.substr(0, at);
    scope_text = text.substr(at + 1);
    if (scope_text.empty()) throw FaultError("fault '" + std::string(text) + "': empty scope after '@'");
  }
  std::string_view name = body, param_text;
  bool has_param = false;
  if (const auto eq = body.find('='); eq != std::string_view::npos) {
    name = body.substr(0, eq);
    param_text = body.substr(eq + 1);
    has_param = true;
  }
  const FaultKind* k = find_fault_kind(name);
  if (!k) throw FaultError("unknown fault '" + std::string(name) + "'" + util::did_you_mean(name, fault_catalogue(), &FaultKind::name) + " (sbst run --list-faults lists them)");
  Fault f;
  f.kind = k;
  f.param = k->default_param;
  if (has_param) {
    if (!k->has_param) throw FaultError("fault " + std::string(k->name) + " takes no parameter");
    const std::string p(param_text);
    char* end = nullptr;
    const long v = std::strtol(p.c_str(), &end, 0);
    if (p.empty() || *end || v < -0x8000 || v > 0x7FFF)
      throw FaultError("fault " + std::string(k->name) + ": parameter '" + p + "' is not a small integer");
    f.param = static_cast<int>(v);
  }
  if (scope_text.empty()) {
    switch (k->default_scope) {
      case SK::Core: scope_text = "core"; break;
      case SK::Iut: scope_text = "iut"; break;
      case SK::Unit: scope_text = "core"; break;
    }
  }
  f.scope = make_scope(scope_text, program, k->name);
  return f;
}

// ---------------------------------------------------------------- FaultSet

namespace {
bool reaches(const Fault& f, const Site& s) {
  if (f.scope.contains(s.pc)) return true;
  switch (f.kind->reach) {
    case Reach::Self: return false;
    case Reach::OrDelaySlot: return f.scope.contains(s.pc + 4);
    case Reach::OrBranch: return s.in_delay_slot && f.scope.contains(s.pc - 4);
  }
  return false;
}
}  // namespace

bool FaultSet::apply(Insn& insn, const Site& site) const {
  bool changed = false;
  for (const Fault& f : faults_)
    if (reaches(f, site) && f.kind->apply(insn, site, f.param)) changed = true;
  return changed;
}

std::size_t FaultSet::words_changed(const Fault& f, std::uint32_t base, const std::vector<std::uint32_t>& words) const {
  std::size_t n = 0;
  for (std::size_t i = 0; i < words.size(); ++i) {
    Site s;
    s.pc = base + static_cast<std::uint32_t>(i * 4);
    s.word = words[i];
    s.op = isa::decode(s.word);
    // A word stands in a delay slot when the word before it transfers control;
    // a static scan cannot know more than that.
    s.in_delay_slot = i > 0 && isa::is_control_transfer(words[i - 1]);
    if (!reaches(f, s)) continue;
    Insn in = decode_insn(s.word, s.pc);
    if (f.kind->apply(in, s, f.param)) ++n;
  }
  return n;
}

}  // namespace sbst::run
