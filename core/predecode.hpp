// From an instruction word to its micro-ops. The predecoder works in two
// steps so that faults can sit between them: decode_insn gives the correct
// behaviour of the word, faults rewrite it, and lower() turns the result into
// the micro-ops the core executes.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "isa/isa.hpp"
#include "core/fault_effect.hpp"
#include "core/ops.hpp"
#include "core/uop.hpp"

namespace sbst::core {

// Where a word stands, as far as faults care.
struct Site {
  std::uint32_t pc = 0;
  std::uint32_t word = 0;
  isa::Op op = isa::Op::INVALID;
  bool in_delay_slot = false;
};

// One instruction between decoding and lowering.
struct Insn {
  Uop uop;
  std::uint32_t or_after = 0;  // non-zero: the destination is ORed with this after the write
  bool annul_taken = false;      // the delay slot does not run when the transfer is taken
  bool annul_not_taken = false;  // ... or when it is not
  std::uint16_t annul_fault = kNoFault;  // the fault that squashes, for its firing counter
  // A fault bears on the instruction: the core executes effect (effect.bad
  // is what runs) through its faulty-instruction interpreter.
  bool faulty = false;
  FaultEffect effect;
  std::uint32_t effect_index = 0;  // set by the core before lowering
  // The micro-op the instruction executes as.
  const Uop& executed() const { return faulty ? effect.bad : uop; }
};

// The architectural behaviour of word at pc.
Insn decode_insn(std::uint32_t word, std::uint32_t pc);
// The same as a micro-op, for a word already decoded to op (inline: block
// building calls it for every word).
[[gnu::always_inline]] inline Uop decode_uop(std::uint32_t w, std::uint32_t pc, isa::Op op) {
  // The fields are worked out in scalars and put together at the end: a
  // micro-op written field by field and then copied whole is read back
  // before its pieces have reached the cache.
  struct {
    K kind = K::Nop;
    std::uint8_t d = 0, s = 0, t = 0;
    std::uint32_t imm = 0, imm2 = 0;
  } u;
  const auto d = static_cast<std::uint8_t>(isa::rd(w));
  const auto s = static_cast<std::uint8_t>(isa::rs(w));
  const auto t = static_cast<std::uint8_t>(isa::rt(w));
  auto rrr = [&](K k) { u.kind = k; u.d = d; u.s = s; u.t = t; };
  auto shift = [&](K k) { u.kind = k; u.d = d; u.t = t; u.imm = isa::sa(w); };
  auto imm = [&](K k, std::uint32_t v) { u.kind = k; u.d = t; u.s = s; u.imm = v; };
  auto load = [&](K k) { u.kind = k; u.d = t; u.s = s; u.imm = isa::imm16_sext(w); };
  auto store = [&](K k) { u.kind = k; u.s = s; u.t = t; u.imm = isa::imm16_sext(w); };
  auto branch = [&](K k) { u.kind = k; u.s = s; u.t = t; u.imm = isa::branch_target(pc, w); };
  switch (op) {
    case isa::Op::SLL: shift(K::Sll); break;
    case isa::Op::SRL: shift(K::Srl); break;
    case isa::Op::SRA: shift(K::Sra); break;
    case isa::Op::SLLV: rrr(K::Sllv); break;
    case isa::Op::SRLV: rrr(K::Srlv); break;
    case isa::Op::SRAV: rrr(K::Srav); break;
    case isa::Op::JR: u.kind = K::Jr; u.s = s; break;
    case isa::Op::JALR: u.kind = K::Jalr; u.d = d; u.s = s; u.imm2 = pc + 8; break;
    case isa::Op::SYSCALL: u.kind = K::Syscall; break;
    case isa::Op::BREAK: u.kind = K::Break; break;
    case isa::Op::MFHI: u.kind = K::Mfhi; u.d = d; break;
    case isa::Op::MTHI: u.kind = K::Mthi; u.s = s; break;
    case isa::Op::MFLO: u.kind = K::Mflo; u.d = d; break;
    case isa::Op::MTLO: u.kind = K::Mtlo; u.s = s; break;
    case isa::Op::MULT: rrr(K::Mult); u.d = 0; break;
    case isa::Op::MULTU: rrr(K::Multu); u.d = 0; break;
    case isa::Op::DIV: rrr(K::Div); u.d = 0; break;
    case isa::Op::DIVU: rrr(K::Divu); u.d = 0; break;
    case isa::Op::ADD: rrr(K::Add); break;
    case isa::Op::ADDU: rrr(K::Addu); break;
    case isa::Op::SUB: rrr(K::Sub); break;
    case isa::Op::SUBU: rrr(K::Subu); break;
    case isa::Op::AND: rrr(K::And); break;
    case isa::Op::OR: rrr(K::Or); break;
    case isa::Op::XOR: rrr(K::Xor); break;
    case isa::Op::NOR: rrr(K::Nor); break;
    case isa::Op::SLT: rrr(K::Slt); break;
    case isa::Op::SLTU: rrr(K::Sltu); break;
    case isa::Op::BLTZ: branch(K::Bltz); u.t = 0; break;
    case isa::Op::BGEZ: branch(K::Bgez); u.t = 0; break;
    case isa::Op::BLTZAL: branch(K::Bltzal); u.t = 0; u.d = isa::ra; u.imm2 = pc + 8; break;
    case isa::Op::BGEZAL: branch(K::Bgezal); u.t = 0; u.d = isa::ra; u.imm2 = pc + 8; break;
    case isa::Op::J: u.kind = K::J; u.imm = isa::jump_target(pc, w); break;
    case isa::Op::JAL: u.kind = K::Jal; u.d = isa::ra; u.imm = isa::jump_target(pc, w); u.imm2 = pc + 8; break;
    case isa::Op::BEQ: branch(K::Beq); break;
    case isa::Op::BNE: branch(K::Bne); break;
    case isa::Op::BLEZ: branch(K::Blez); u.t = 0; break;
    case isa::Op::BGTZ: branch(K::Bgtz); u.t = 0; break;
    case isa::Op::ADDI: imm(K::Addi, isa::imm16_sext(w)); break;
    case isa::Op::ADDIU: imm(K::Addiu, isa::imm16_sext(w)); break;
    case isa::Op::SLTI: imm(K::Slti, isa::imm16_sext(w)); break;
    case isa::Op::SLTIU: imm(K::Sltiu, isa::imm16_sext(w)); break;
    case isa::Op::ANDI: imm(K::Andi, isa::imm16(w)); break;
    case isa::Op::ORI: imm(K::Ori, isa::imm16(w)); break;
    case isa::Op::XORI: imm(K::Xori, isa::imm16(w)); break;
    case isa::Op::LUI: u.kind = K::Li; u.d = t; u.imm = isa::imm16(w) << 16; break;
    case isa::Op::MFC0: u.kind = K::Mfc0; u.d = t; u.imm = d; break;
    case isa::Op::MTC0: u.kind = K::Mtc0; u.t = t; u.imm = d; break;
    case isa::Op::RFE: u.kind = K::Rfe; break;
    case isa::Op::LB: load(K::Lb); break;
    case isa::Op::LH: load(K::Lh); break;
    case isa::Op::LWL: load(K::Lwl); u.t = t; break;
    case isa::Op::LW: load(K::Lw); break;
    case isa::Op::LBU: load(K::Lbu); break;
    case isa::Op::LHU: load(K::Lhu); break;
    case isa::Op::LWR: load(K::Lwr); u.t = t; break;
    case isa::Op::SB: store(K::Sb); break;
    case isa::Op::SH: store(K::Sh); break;
    case isa::Op::SWL: store(K::Swl); break;
    case isa::Op::SW: store(K::Sw); break;
    case isa::Op::SWR: store(K::Swr); break;
    case isa::Op::INVALID: u.kind = K::Reserved; break;
  }
  if constexpr (std::endian::native == std::endian::little) {
    const std::uint32_t head = static_cast<std::uint32_t>(u.kind) | (static_cast<std::uint32_t>(u.d) << 8) |
                               (static_cast<std::uint32_t>(u.s) << 16) | (static_cast<std::uint32_t>(u.t) << 24);
    const std::uint64_t lo = head | (static_cast<std::uint64_t>(u.imm) << 32);
    const std::uint64_t hi = u.imm2 | (static_cast<std::uint64_t>(pc) << 32);
    return std::bit_cast<Uop>(std::array<std::uint64_t, 2>{lo, hi});
  } else {
    Uop r;
    r.kind = u.kind;
    r.d = u.d;
    r.s = u.s;
    r.t = u.t;
    r.imm = u.imm;
    r.imm2 = u.imm2;
    r.pc = pc;
    return r;
  }
}

// Words decoded once, for cores that run the same ROM again and again (a
// fault campaign): word i at base + 4 i, its opcode and its micro-op.
struct DecodedRom {
  // A word as lower() turns it into micro-ops on a working core.
  struct Lowered {
    Uop uops[2];
    std::uint8_t count = 0;
    std::uint8_t write = 0;
    std::uint32_t reads = 0;
  };
  std::uint32_t base = 0;
  std::vector<std::uint32_t> words;
  std::vector<isa::Op> ops;
  std::vector<Uop> uops;
  std::vector<Lowered> lowered;
  DecodedRom() = default;
  DecodedRom(std::uint32_t base, std::vector<std::uint32_t> words);
  // The word at pc if it is one of these (and equals w).
  const Uop* find(std::uint32_t pc, std::uint32_t w, isa::Op& op) const {
    const std::uint32_t i = (pc - base) >> 2;
    if (pc < base || i >= words.size() || words[i] != w || (pc & 3)) return nullptr;
    op = ops[i];
    return &uops[i];
  }
  // The index of the word at pc if it is one of these (and equals w), else npos.
  static constexpr std::size_t npos = static_cast<std::size_t>(-1);
  std::size_t index(std::uint32_t pc, std::uint32_t w) const {
    const std::uint32_t i = (pc - base) >> 2;
    if (pc < base || i >= words.size() || words[i] != w || (pc & 3)) return npos;
    return i;
  }
};

// Which fields a kind reads, whether it writes d, and whether the write is
// all it does (aimed at $zero, such an instruction does nothing).
struct KindInfo {
  bool reads_s = false, reads_t = false, writes_d = false, pure = false;
};
constexpr KindInfo info_of(K k) {
  switch (register_form(k)) {
    case Form::Rr: return {true, true, true, true};
    case Form::Shift: return {false, true, true, true};
    case Form::Imm: return {true, false, true, true};
    case Form::Const: return {false, false, true, true};
    case Form::None: break;
  }
  switch (k) {
    case K::Nop: return {true, true, false, true};
    case K::Add: case K::Sub: return {true, true, true, false};
    case K::Addi: return {true, false, true, false};
    case K::Mult: case K::Multu: case K::Div: case K::Divu: case K::DivSwapped: case K::DivuSwapped:
      return {true, true, false, false};
    case K::Mfhi: case K::Mflo: case K::Mfc0: return {false, false, true, true};
    case K::Mthi: case K::Mtlo: return {true, false, false, false};
    case K::Mtc0: return {false, true, false, false};
    case K::Lb: case K::Lbu: case K::Lh: case K::Lhu: case K::Lw: return {true, false, true, false};
    case K::Lwl: case K::Lwr: return {true, true, true, false};
    case K::Sb: case K::Sh: case K::Sw: case K::Swl: case K::Swr: return {true, true, false, false};
    case K::MemFaulty: return {true, true, true, false};  // a faulty load writes d; a faulty store has d = 0
    case K::Beq: case K::Bne: case K::Always: case K::Never: return {true, true, false, false};
    case K::AlwaysLink: case K::NeverLink: return {true, true, true, false};
    case K::Blez: case K::Bgtz: case K::Bltz: case K::Bgez: case K::Jr: return {true, false, false, false};
    case K::Bltzal: case K::Bgezal: case K::Jalr: return {true, false, true, false};
    case K::Jal: return {false, false, true, false};
    default: return {};
  }
}
inline constexpr auto kKindInfo = [] {
  std::array<KindInfo, static_cast<std::size_t>(K::Count) + 1> t{};
  for (std::size_t i = 0; i < t.size(); ++i) t[i] = info_of(static_cast<K>(i));
  return t;
}();
constexpr const KindInfo& kind_info(K k) { return kKindInfo[static_cast<std::size_t>(k)]; }

// Registers the micro-op reads (bit mask over $1..$31) and the one it writes
// (0 for none; kSink, kHi and kLo are not architectural registers and count as none).
inline std::uint32_t uop_reads(const Uop& u) {
  const KindInfo& r = kind_info(u.kind);
  std::uint32_t m = 0;
  if (r.reads_s && u.s < 32) m |= 1u << u.s;
  if (r.reads_t && u.t < 32) m |= 1u << u.t;
  return m & ~1u;
}

inline unsigned uop_writes(const Uop& u) {
  if (!kind_info(u.kind).writes_d) return 0;
  return u.d < 32 ? u.d : 0;
}

// u with a write to $zero sent to the sink, as the core executes it.
Uop with_sink(Uop u);

// Finishes an instruction: a write to $zero goes to the sink, or disappears
// when the instruction has no other effect. Appends its micro-ops to out
// (none for a filler that reads nothing) and returns the register it writes.
// (lower_faulty: the same for an instruction a fault bears on, always a micro-op of its own.)
unsigned lower_faulty(const Insn& insn, std::vector<Uop>& out, std::uint32_t& reads);
// lower() for an instruction no fault bears on: its micro-op and or_after.
[[gnu::always_inline]] inline unsigned lower_plain(Uop u, std::uint32_t or_after, std::vector<Uop>& out,
                                                   std::uint32_t& reads) {
  reads = uop_reads(u);
  if (kind_info(u.kind).writes_d && u.d == 0) {
    if (kind_info(u.kind).pure) {
      // A filler: spacers and nops end here, costing nothing but their slot.
      if (!reads) return 0;
      const KindInfo& r = kind_info(u.kind);
      Uop n;
      n.kind = K::Nop;
      n.pc = u.pc;
      n.s = r.reads_s ? u.s : 0;
      n.t = r.reads_t ? u.t : 0;
      out.push_back(n);
      return 0;
    }
    u.d = kSink;
  }
  out.push_back(u);
  const unsigned w = uop_writes(u);
  if (or_after && w) {
    Uop o;
    o.kind = K::OrImmAfter;
    o.d = static_cast<std::uint8_t>(w);
    o.imm = or_after;
    o.pc = u.pc;
    out.push_back(o);
  }
  return w;
}
[[gnu::always_inline]] inline unsigned lower(const Insn& insn, std::vector<Uop>& out, std::uint32_t& reads) {
  if (insn.faulty) return lower_faulty(insn, out, reads);
  return lower_plain(insn.uop, insn.or_after, out, reads);
}

}  // namespace sbst::core
