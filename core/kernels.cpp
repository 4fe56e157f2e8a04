// The loop kernels: a block that branches back onto itself, runs nothing but
// register operations and passes its own entry check runs pass after pass
// here, without leaving for the block loop.
#include "core/block.hpp"
#include "core/semantics.hpp"

namespace sbst::core {

// A loop made of one register operation and its branch, with the operation
// known at compile time: the pass is a few machine instructions.
template <K Op, K Cond>
void Core::spin1(const Block* b, std::uint64_t& slot_io, bool& taken_out) {
  std::uint32_t* const r = regs_;
  const Uop u = b->fast.front();
  const std::uint64_t limit = cfg_.max_instructions;
  const std::uint32_t len = b->len;
  const unsigned cs = b->cs, ct = b->ct;
  std::uint64_t slot = slot_io;
  bool taken;
  do {
    r[u.d] = alu<Op>(r[u.s], r[u.t], u.imm);
    slot += len;
    taken = holds<Cond>(r[cs], r[ct]);
  } while (taken && slot + len <= limit);
  slot_io = slot;
  taken_out = taken;
}

template <K Cond>
Core::Block* Core::spin(Block* b, std::uint64_t& slot_io, bool& taken_out) {
  if (b->fast.size() == 1) {
    switch (b->fast.front().kind) {
      case K::Addu: spin1<K::Addu, Cond>(b, slot_io, taken_out); return nullptr;
      case K::Subu: spin1<K::Subu, Cond>(b, slot_io, taken_out); return nullptr;
      case K::And: spin1<K::And, Cond>(b, slot_io, taken_out); return nullptr;
      case K::Or: spin1<K::Or, Cond>(b, slot_io, taken_out); return nullptr;
      case K::Xor: spin1<K::Xor, Cond>(b, slot_io, taken_out); return nullptr;
      case K::Nor: spin1<K::Nor, Cond>(b, slot_io, taken_out); return nullptr;
      case K::Slt: spin1<K::Slt, Cond>(b, slot_io, taken_out); return nullptr;
      case K::Sltu: spin1<K::Sltu, Cond>(b, slot_io, taken_out); return nullptr;
      case K::Sllv: spin1<K::Sllv, Cond>(b, slot_io, taken_out); return nullptr;
      case K::Srlv: spin1<K::Srlv, Cond>(b, slot_io, taken_out); return nullptr;
      case K::Srav: spin1<K::Srav, Cond>(b, slot_io, taken_out); return nullptr;
      case K::Sll: spin1<K::Sll, Cond>(b, slot_io, taken_out); return nullptr;
      case K::Srl: spin1<K::Srl, Cond>(b, slot_io, taken_out); return nullptr;
      case K::Sra: spin1<K::Sra, Cond>(b, slot_io, taken_out); return nullptr;
      case K::Rotl: spin1<K::Rotl, Cond>(b, slot_io, taken_out); return nullptr;
      case K::Addiu: spin1<K::Addiu, Cond>(b, slot_io, taken_out); return nullptr;
      case K::Slti: spin1<K::Slti, Cond>(b, slot_io, taken_out); return nullptr;
      case K::Sltiu: spin1<K::Sltiu, Cond>(b, slot_io, taken_out); return nullptr;
      case K::Andi: spin1<K::Andi, Cond>(b, slot_io, taken_out); return nullptr;
      case K::Ori: spin1<K::Ori, Cond>(b, slot_io, taken_out); return nullptr;
      case K::Xori: spin1<K::Xori, Cond>(b, slot_io, taken_out); return nullptr;
      case K::Li: spin1<K::Li, Cond>(b, slot_io, taken_out); return nullptr;
      case K::AddiuNoCarry: spin1<K::AddiuNoCarry, Cond>(b, slot_io, taken_out); return nullptr;
      default: break;
    }
  }
  FastRegs rg{regs_};
  const std::uint64_t limit = cfg_.max_instructions;
  const std::uint32_t len = b->len;
  const Uop* const first = b->fast.data();
  const Uop* const last = first + b->fast.size();
  const unsigned cs = b->cs, ct = b->ct;
  std::uint64_t slot = slot_io;
  bool taken;
  Flow f;
  do {
    for (const Uop* u = first; u != last; ++u) {
      // Spinning blocks hold register operations only (see build), which
      // keeps this loop's switch small.
      if (!spins_with(u->kind)) __builtin_unreachable();
      step(rg, u, slot, b, f);
    }
    slot += len;
    taken = holds<Cond>(regs_[cs], regs_[ct]);
  } while (taken && slot + len <= limit);
  slot_io = slot;
  taken_out = taken;
  return nullptr;
}

Core::Block* Core::run_kernel(Block* b, std::uint64_t& slot, bool& taken) {
  switch (b->cond) {
    case K::Bne: return spin<K::Bne>(b, slot, taken);
    case K::Beq: return spin<K::Beq>(b, slot, taken);
    case K::Blez: return spin<K::Blez>(b, slot, taken);
    case K::Bgtz: return spin<K::Bgtz>(b, slot, taken);
    case K::Bltz: return spin<K::Bltz>(b, slot, taken);
    case K::Bgez: return spin<K::Bgez>(b, slot, taken);
    case K::Never: return spin<K::Never>(b, slot, taken);
    default: return spin<K::Always>(b, slot, taken);
  }
}

}  // namespace sbst::core
