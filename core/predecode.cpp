#include "core/predecode.hpp"

#include <array>

#include "core/ops.hpp"

namespace sbst::core {

using isa::Op;

Uop decode_uop(std::uint32_t w, std::uint32_t pc, Op op) {
  Uop u;
  u.pc = pc;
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
    case Op::SLL: shift(K::Sll); break;
    case Op::SRL: shift(K::Srl); break;
    case Op::SRA: shift(K::Sra); break;
    case Op::SLLV: rrr(K::Sllv); break;
    case Op::SRLV: rrr(K::Srlv); break;
    case Op::SRAV: rrr(K::Srav); break;
    case Op::JR: u.kind = K::Jr; u.s = s; break;
    case Op::JALR: u.kind = K::Jalr; u.d = d; u.s = s; u.imm2 = pc + 8; break;
    case Op::SYSCALL: u.kind = K::Syscall; break;
    case Op::BREAK: u.kind = K::Break; break;
    case Op::MFHI: u.kind = K::Mfhi; u.d = d; break;
    case Op::MTHI: u.kind = K::Mthi; u.s = s; break;
    case Op::MFLO: u.kind = K::Mflo; u.d = d; break;
    case Op::MTLO: u.kind = K::Mtlo; u.s = s; break;
    case Op::MULT: rrr(K::Mult); u.d = 0; break;
    case Op::MULTU: rrr(K::Multu); u.d = 0; break;
    case Op::DIV: rrr(K::Div); u.d = 0; break;
    case Op::DIVU: rrr(K::Divu); u.d = 0; break;
    case Op::ADD: rrr(K::Add); break;
    case Op::ADDU: rrr(K::Addu); break;
    case Op::SUB: rrr(K::Sub); break;
    case Op::SUBU: rrr(K::Subu); break;
    case Op::AND: rrr(K::And); break;
    case Op::OR: rrr(K::Or); break;
    case Op::XOR: rrr(K::Xor); break;
    case Op::NOR: rrr(K::Nor); break;
    case Op::SLT: rrr(K::Slt); break;
    case Op::SLTU: rrr(K::Sltu); break;
    case Op::BLTZ: branch(K::Bltz); u.t = 0; break;
    case Op::BGEZ: branch(K::Bgez); u.t = 0; break;
    case Op::BLTZAL: branch(K::Bltzal); u.t = 0; u.d = isa::ra; u.imm2 = pc + 8; break;
    case Op::BGEZAL: branch(K::Bgezal); u.t = 0; u.d = isa::ra; u.imm2 = pc + 8; break;
    case Op::J: u.kind = K::J; u.imm = isa::jump_target(pc, w); break;
    case Op::JAL: u.kind = K::Jal; u.d = isa::ra; u.imm = isa::jump_target(pc, w); u.imm2 = pc + 8; break;
    case Op::BEQ: branch(K::Beq); break;
    case Op::BNE: branch(K::Bne); break;
    case Op::BLEZ: branch(K::Blez); u.t = 0; break;
    case Op::BGTZ: branch(K::Bgtz); u.t = 0; break;
    case Op::ADDI: imm(K::Addi, isa::imm16_sext(w)); break;
    case Op::ADDIU: imm(K::Addiu, isa::imm16_sext(w)); break;
    case Op::SLTI: imm(K::Slti, isa::imm16_sext(w)); break;
    case Op::SLTIU: imm(K::Sltiu, isa::imm16_sext(w)); break;
    case Op::ANDI: imm(K::Andi, isa::imm16(w)); break;
    case Op::ORI: imm(K::Ori, isa::imm16(w)); break;
    case Op::XORI: imm(K::Xori, isa::imm16(w)); break;
    case Op::LUI: u.kind = K::Li; u.d = t; u.imm = isa::imm16(w) << 16; break;
    case Op::MFC0: u.kind = K::Mfc0; u.d = t; u.imm = d; break;
    case Op::MTC0: u.kind = K::Mtc0; u.t = t; u.imm = d; break;
    case Op::RFE: u.kind = K::Rfe; break;
    case Op::LB: load(K::Lb); break;
    case Op::LH: load(K::Lh); break;
    case Op::LWL: load(K::Lwl); u.t = t; break;
    case Op::LW: load(K::Lw); break;
    case Op::LBU: load(K::Lbu); break;
    case Op::LHU: load(K::Lhu); break;
    case Op::LWR: load(K::Lwr); u.t = t; break;
    case Op::SB: store(K::Sb); break;
    case Op::SH: store(K::Sh); break;
    case Op::SWL: store(K::Swl); break;
    case Op::SW: store(K::Sw); break;
    case Op::SWR: store(K::Swr); break;
    case Op::INVALID: u.kind = K::Reserved; break;
  }
  return u;
}

Insn decode_insn(std::uint32_t w, std::uint32_t pc) {
  Insn in;
  in.uop = decode_uop(w, pc, isa::decode(w));
  return in;
}

DecodedRom::DecodedRom(std::uint32_t b, std::vector<std::uint32_t> w) : base(b), words(std::move(w)) {
  ops.reserve(words.size());
  uops.reserve(words.size());
  for (std::size_t i = 0; i < words.size(); ++i) {
    ops.push_back(isa::decode(words[i]));
    uops.push_back(decode_uop(words[i], base + static_cast<std::uint32_t>(4 * i), ops.back()));
  }
  lowered.resize(words.size());
  std::vector<Uop> tmp;
  for (std::size_t i = 0; i < words.size(); ++i) {
    Insn in;
    in.uop = uops[i];
    tmp.clear();
    Lowered& l = lowered[i];
    l.write = static_cast<std::uint8_t>(lower(in, tmp, l.reads));
    l.count = static_cast<std::uint8_t>(tmp.size());  // lower() gives at most two micro-ops
    for (std::size_t k = 0; k < tmp.size() && k < 2; ++k) l.uops[k] = tmp[k];
  }
}

namespace {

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
    case K::Mult: case K::Multu: case K::Div: case K::Divu: return {true, true, false, false};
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
constexpr auto kKindInfo = [] {
  std::array<KindInfo, static_cast<std::size_t>(K::Count) + 1> t{};
  for (std::size_t i = 0; i < t.size(); ++i) t[i] = info_of(static_cast<K>(i));
  return t;
}();
constexpr const KindInfo& info(K k) { return kKindInfo[static_cast<std::size_t>(k)]; }
bool writes_d(K k) { return info(k).writes_d; }

}  // namespace

std::uint32_t uop_reads(const Uop& u) {
  const KindInfo& r = info(u.kind);
  std::uint32_t m = 0;
  if (r.reads_s && u.s < 32) m |= 1u << u.s;
  if (r.reads_t && u.t < 32) m |= 1u << u.t;
  return m & ~1u;
}

unsigned uop_writes(const Uop& u) {
  if (!writes_d(u.kind)) return 0;
  return u.d < 32 ? u.d : 0;
}

Uop with_sink(Uop u) {
  if (writes_d(u.kind) && u.d == 0) u.d = kSink;
  return u;
}

unsigned lower(const Insn& insn, std::vector<Uop>& out, std::uint32_t& reads) {
  if (insn.faulty) {
    // Always a micro-op of its own, so that its firings are counted.
    Uop u = insn.effect.bad;
    reads = uop_reads(u);
    unsigned w = uop_writes(u);
    if (insn.effect.dest == DestFault::Instead) w = insn.effect.dest2 < 32 ? insn.effect.dest2 : 0;
    if (insn.effect.dest == DestFault::Lost) w = 0;
    if (writes_d(u.kind) && u.d == 0) u.d = kSink;
    u.imm2 = static_cast<std::uint32_t>(u.kind);
    u.kind = K::Faulty;
    u.imm = insn.effect_index;
    out.push_back(u);
    return w;
  }
  Uop u = insn.uop;
  reads = uop_reads(u);
  if (writes_d(u.kind) && u.d == 0) {
    if (info(u.kind).pure) {
      // A filler: spacers and nops end here, costing nothing but their slot.
      if (!reads) return 0;
      const KindInfo& r = info(u.kind);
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
  if (insn.or_after && w) {
    Uop o;
    o.kind = K::OrImmAfter;
    o.d = static_cast<std::uint8_t>(w);
    o.imm = insn.or_after;
    o.pc = u.pc;
    out.push_back(o);
  }
  return w;
}

}  // namespace sbst::core
