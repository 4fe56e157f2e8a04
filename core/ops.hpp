// The register operations: micro-ops that write d from their operands and
// immediate alone, raise nothing and touch nothing but the register file.
// They are listed once, here; the interpreter (core/semantics.hpp), the loop
// kernels, the faulty-instruction interpreter, the predecoder's read and
// write sets and the traced spin loops all expand the list, so an operation
// is added by one line of SBST_REGISTER_OPS (and its micro-op kind in
// core/uop.hpp).
//
// Outside the core, a word's value from its operands: decode it
// (decode_insn in core/predecode.hpp) and ask computed_value(insn.uop, s, t).
#pragma once

#include <bit>
#include <cstdint>
#include <optional>

#include "core/uop.hpp"

namespace sbst::core {

// How a register operation takes its operands: x is the value of register
// s, y that of register t, imm the predecoded immediate.
//   Rr     d <- x op y         (reads s and t)
//   Shift  d <- y op imm       (reads t; imm is the shift amount)
//   Imm    d <- x op imm       (reads s; imm already extended as the instruction defines)
//   Const  d <- imm            (reads nothing)
enum class Form : std::uint8_t { None, Rr, Shift, Imm, Const };

// X(kind, form, value): value is an expression in x, y, imm (std::uint32_t)
// and the aliases I (std::int32_t) and U (std::uint32_t).
#define SBST_REGISTER_OPS(X)                                                            \
  X(Addu, Rr, x + y)                                                                    \
  X(Subu, Rr, x - y)                                                                    \
  X(And, Rr, x & y)                                                                     \
  X(Or, Rr, x | y)                                                                      \
  X(Xor, Rr, x ^ y)                                                                     \
  X(Nor, Rr, ~(x | y))                                                                  \
  X(Slt, Rr, static_cast<I>(x) < static_cast<I>(y) ? 1u : 0u)                           \
  X(Sltu, Rr, x < y ? 1u : 0u)                                                          \
  X(Sllv, Rr, y << (x & 31))                                                            \
  X(Srlv, Rr, y >> (x & 31))                                                            \
  X(Srav, Rr, static_cast<U>(static_cast<I>(y) >> (x & 31)))                            \
  X(Sll, Shift, y << imm)                                                               \
  X(Srl, Shift, y >> imm)                                                               \
  X(Sra, Shift, static_cast<U>(static_cast<I>(y) >> imm))                               \
  X(Rotl, Shift, std::rotl(y, static_cast<int>(imm))) /* a shifter that rotates */      \
  X(Addiu, Imm, x + imm)                                                                \
  X(Slti, Imm, static_cast<I>(x) < static_cast<I>(imm) ? 1u : 0u)                       \
  X(Sltiu, Imm, x < imm ? 1u : 0u)                                                      \
  X(Andi, Imm, x & imm)                                                                 \
  X(Ori, Imm, x | imm)                                                                  \
  X(Xori, Imm, x ^ imm)                                                                 \
  X(Li, Const, imm)                                                                     \
  /* an adder that drops the carry out of bit 15 */                                     \
  X(AddiuNoCarry, Imm, (((x >> 16) + (imm >> 16)) << 16) | ((x + imm) & 0xFFFFu))

constexpr Form register_form(K k) {
  switch (k) {
#define SBST_OP_FORM(kind, form, ...) \
  case K::kind: return Form::form;
    SBST_REGISTER_OPS(SBST_OP_FORM)
#undef SBST_OP_FORM
    default: return Form::None;
  }
}
constexpr bool is_register_op(K k) { return register_form(k) != Form::None; }

// The operation Op on operand values x, y and immediate imm.
template <K Op>
[[gnu::always_inline]] constexpr std::uint32_t alu(std::uint32_t x, std::uint32_t y, std::uint32_t imm) {
  using I = std::int32_t;
  using U = std::uint32_t;
  (void)x, (void)y, (void)imm;
  if constexpr (false) return 0;
#define SBST_OP_VALUE(kind, form, ...) \
  else if constexpr (Op == K::kind) return __VA_ARGS__;
  SBST_REGISTER_OPS(SBST_OP_VALUE)
#undef SBST_OP_VALUE
  else static_assert(Op == K::Addu, "not a register operation");
}

// The same, with the kind known only at run time; nullopt for a kind that
// is no register operation.
constexpr std::optional<std::uint32_t> register_value(K k, std::uint32_t x, std::uint32_t y, std::uint32_t imm) {
  switch (k) {
#define SBST_OP_CASE(kind, form, ...) \
  case K::kind: return alu<K::kind>(x, y, imm);
    SBST_REGISTER_OPS(SBST_OP_CASE)
#undef SBST_OP_CASE
    default: return std::nullopt;
  }
}

// The value a working instruction u computes for its destination from the
// operand values x (of u.s) and y (of u.t): the register operations, and add,
// sub and addi as if they did not overflow. nullopt for an instruction whose
// value does not come from its operands alone (loads, HI/LO, CP0, links).
constexpr std::optional<std::uint32_t> computed_value(const Uop& u, std::uint32_t x, std::uint32_t y) {
  switch (u.kind) {
    case K::Add: return x + y;
    case K::Sub: return x - y;
    case K::Addi: return x + u.imm;
    default: return register_value(u.kind, x, y, u.imm);
  }
}

// The micro-ops a spinning block may hold: the register operations, and
// what else touches nothing but the register file and cannot raise.
// (A switch, so that the compiler prunes the interpreter's switch to these
// where a loop promises them with __builtin_unreachable.)
constexpr bool spins_with(K k) {
  switch (k) {
#define SBST_OP_SPINS(kind, form, ...) case K::kind:
    SBST_REGISTER_OPS(SBST_OP_SPINS)
#undef SBST_OP_SPINS
    case K::Nop: case K::OrImmAfter: case K::Save:
      return true;
    default:
      return false;
  }
}

}  // namespace sbst::core
