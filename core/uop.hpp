// Predecoded instructions. Every instruction word is turned into at most a
// couple of micro-ops once, when its basic block is first reached; faults
// rewrite them at that point, so the execution loop never asks what is broken.
#pragma once

#include <cstdint>

namespace sbst::core {

// Register file slots beyond the 32 architectural registers.
inline constexpr unsigned kSink = 32;  // destination of writes to $zero that have side effects
inline constexpr unsigned kHi = 33;
inline constexpr unsigned kLo = 34;
inline constexpr unsigned kRegSlots = 36;

// What a micro-op does. The kinds fall in three sections: what instruction
// words decode to (decode_insn), the core's own bookkeeping, and the
// fault-only operations, which no word decodes to: only a fault's effect
// (FaultEffect::bad, faults/hooks.cpp) executes them.
enum class K : std::uint8_t {
  // ---------------- what instructions decode to
  // No architectural effect; the sources are still read (the hazard monitor counts them).
  Nop,
  // Register-register and shifts: d <- s op t, or d <- t shift imm.
  Addu, Add, Subu, Sub, And, Or, Xor, Nor, Slt, Sltu, Sllv, Srlv, Srav, Sll, Srl, Sra,
  // Immediate forms: d <- s op imm (imm already extended as the instruction defines).
  Addiu, Addi, Slti, Sltiu, Andi, Ori, Xori,
  Li,  // d <- imm (lui, imm = immediate << 16)
  // HI and LO.
  Mult, Multu, Div, Divu, Mfhi, Mflo, Mthi, Mtlo,
  // Coprocessor 0: imm = CP0 register number.
  Mfc0, Mtc0, Rfe,
  // Memory: address s + imm; loads write d, stores store t; lwl/lwr also read t.
  Lb, Lbu, Lh, Lhu, Lw, Lwl, Lwr, Sb, Sh, Sw, Swl, Swr,
  // Exceptions raised by the instruction itself.
  Syscall, Break, Reserved,

  // ---------------- the core's own
  // An instruction a fault bears on: imm = its FaultEffect in the core, imm2 = the kind it executes
  // as; d, s and t are the registers it uses.
  Faulty,
  // Keeps the value a tail write overwrites, for the exact path of the next block (imm = slots before the end).
  Save,

  // ---------------- control transfers: the last micro-op of a block but for its delay slot
  // imm = static target, imm2 = link value.
  Beq, Bne, Blez, Bgtz, Bltz, Bgez, Bltzal, Bgezal,
  J, Jal, Jr, Jalr,

  // ---------------- fault-only operations
  // Transfers (is_control holds for them): a branch whose condition a fault has fixed; reads s and t as before.
  Always, Never,
  AlwaysLink, NeverLink,  // the same with a link into d
  // Not transfers.
  Rotl,          // a shifter that rotates
  AddiuNoCarry,  // an adder that drops the carry out of bit 15
  DivSwapped, DivuSwapped,  // a divider that puts the quotient into HI and the remainder into LO
  OrImmAfter,    // d |= imm, after the instruction's own write
  MemFaulty,     // a load or store with broken behaviour: imm2 = MemFault flags | (original kind << 16)

  Count,
};

// Flags of K::MemFaulty.
enum MemFault : std::uint32_t {
  kMemStoreLost = 1u << 0,      // a store to RAM does not happen
  kMemLoadZero = 1u << 1,       // a load from RAM returns 0
  kMemIgnoreBit2 = 1u << 2,     // RAM sees the address with bit 2 clear
  kMemIgnoreBit3 = 1u << 3,     // RAM sees the address with bit 3 clear
  kMemDeviceStoreError = 1u << 4,  // a store to a register device (not memory) raises a bus error
  kMemStoreLowHalf = 1u << 5,   // a word store to RAM writes only its low halfword
};

struct Uop {
  K kind = K::Nop;
  std::uint8_t d = 0, s = 0, t = 0;  // destination, sources (register file slots)
  std::uint32_t imm = 0;
  std::uint32_t imm2 = 0;
  std::uint32_t pc = 0;              // address of the instruction
};
static_assert(sizeof(Uop) == 16);

constexpr bool is_control(K k) { return k >= K::Beq && k <= K::NeverLink; }
// No instruction word decodes to it: only a fault makes the core execute it.
constexpr bool is_fault_only(K k) { return k >= K::Always && k < K::Count; }
// A control transfer, faulty or not.
constexpr bool transfers(const Uop& u) {
  return is_control(u.kind) || (u.kind == K::Faulty && is_control(static_cast<K>(u.imm2)));
}
constexpr bool is_load(K k) { return k >= K::Lb && k <= K::Lwr; }
constexpr bool is_store(K k) { return k >= K::Sb && k <= K::Swr; }

}  // namespace sbst::core
