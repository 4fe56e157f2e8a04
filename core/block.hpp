// The core's insides, shared by its files: the predecoded block, the
// register views of the two paths, and the register operations and branch
// conditions that the micro-op interpreter and the loop kernels share.
// Not for users of the core: include core/core.hpp.
#pragma once

#include <bit>
#include <cstdint>
#include <vector>

#include "core/core.hpp"
#include "core/uop.hpp"

namespace sbst::core {

inline constexpr std::uint64_t kNoSlot = UINT64_MAX / 2;  // a ring entry that holds no write

// The micro-ops a spinning block may hold: register operations that cannot
// raise an exception and touch nothing but the register file.
inline constexpr bool spins_with(K k) {
  switch (k) {
    case K::Nop: case K::Addu: case K::Subu: case K::And: case K::Or: case K::Xor: case K::Nor:
    case K::Slt: case K::Sltu: case K::Sllv: case K::Srlv: case K::Srav: case K::Sll: case K::Srl:
    case K::Sra: case K::Rotl: case K::Addiu: case K::Slti: case K::Sltiu: case K::Andi: case K::Ori:
    case K::Xori: case K::Li: case K::AddiuNoCarry: case K::OrImmAfter: case K::Save:
      return true;
    default:
      return false;
  }
}

// The register operations, defined once for the micro-op interpreter and
// the one-operation loop kernels: x and y are the values of the s and t
// operands (those the operation reads), imm the predecoded immediate.
template <K Op>
[[gnu::always_inline]] constexpr std::uint32_t alu(std::uint32_t x, std::uint32_t y, std::uint32_t imm) {
  using I = std::int32_t;
  using U = std::uint32_t;
  if constexpr (Op == K::Addu) return x + y;
  else if constexpr (Op == K::Subu) return x - y;
  else if constexpr (Op == K::And) return x & y;
  else if constexpr (Op == K::Or) return x | y;
  else if constexpr (Op == K::Xor) return x ^ y;
  else if constexpr (Op == K::Nor) return ~(x | y);
  else if constexpr (Op == K::Slt) return static_cast<I>(x) < static_cast<I>(y) ? 1u : 0u;
  else if constexpr (Op == K::Sltu) return x < y ? 1u : 0u;
  else if constexpr (Op == K::Sllv) return y << (x & 31);
  else if constexpr (Op == K::Srlv) return y >> (x & 31);
  else if constexpr (Op == K::Srav) return static_cast<U>(static_cast<I>(y) >> (x & 31));
  else if constexpr (Op == K::Sll) return y << imm;
  else if constexpr (Op == K::Srl) return y >> imm;
  else if constexpr (Op == K::Sra) return static_cast<U>(static_cast<I>(y) >> imm);
  else if constexpr (Op == K::Rotl) return std::rotl(y, static_cast<int>(imm));
  else if constexpr (Op == K::Addiu) return x + imm;
  else if constexpr (Op == K::Slti) return static_cast<I>(x) < static_cast<I>(imm) ? 1u : 0u;
  else if constexpr (Op == K::Sltiu) return x < imm ? 1u : 0u;
  else if constexpr (Op == K::Andi) return x & imm;
  else if constexpr (Op == K::Ori) return x | imm;
  else if constexpr (Op == K::Xori) return x ^ imm;
  else if constexpr (Op == K::Li) return imm;
  // An adder that drops the carry out of bit 15 (a fault).
  else if constexpr (Op == K::AddiuNoCarry) return (((x >> 16) + (imm >> 16)) << 16) | ((x + imm) & 0xFFFFu);
  else static_assert(Op == K::Addu, "not a register operation");
}

// Branch conditions on the operand values, for deferred decisions.
template <K Cond>
[[gnu::always_inline]] constexpr bool holds(std::uint32_t a, std::uint32_t b) {
  if constexpr (Cond == K::Bne) return a != b;
  else if constexpr (Cond == K::Beq) return a == b;
  else if constexpr (Cond == K::Blez) return static_cast<std::int32_t>(a) <= 0;
  else if constexpr (Cond == K::Bgtz) return static_cast<std::int32_t>(a) > 0;
  else if constexpr (Cond == K::Bltz) return static_cast<std::int32_t>(a) < 0;
  else if constexpr (Cond == K::Bgez) return static_cast<std::int32_t>(a) >= 0;
  else if constexpr (Cond == K::Never) return false;
  else return true;  // Always, J
}

// A branch decision as a table lookup: the index says whether a equals b,
// whether a is negative and whether it is at most zero.
inline constexpr unsigned outcome_index(std::uint32_t a, std::uint32_t b) {
  return (a == b ? 1u : 0u) | ((a >> 31) << 1) | (static_cast<std::int32_t>(a) <= 0 ? 4u : 0u);
}

// A predecoded basic block: straight-line instructions up to and including
// the delay slot of the first control transfer.
struct Core::Block {
  enum class Kind : std::uint8_t { Code, Stop, FetchFault };
  enum class Term : std::uint8_t { Fall, Static, Dynamic };
  enum Flags : std::uint8_t {
    kExact = 1,             // always run on the exact path
    kWatch = 2,             // a taken transfer is recorded (its target is watched)
    kAnnulTaken = 4,        // fault: the delay slot does not run when the transfer is taken
    kAnnulNotTaken = 8,     // fault: ... when it is not
    kDelayFetchFault = 16,  // the delay slot cannot be fetched
  };
  Kind kind = Kind::Code;
  Term term = Term::Fall;
  std::uint8_t flags = 0;
  std::uint8_t fault_code = 0;  // FetchFault and kDelayFetchFault: the exception
  std::uint16_t annul_fault = kNoFault;  // the fault that squashes the delay slot (kAnnul*), for its counter
  std::uint32_t pc = 0;
  std::uint32_t len = 0;        // instructions, delay slot included
  std::uint32_t fall_pc = 0;    // where execution goes on when nothing is taken
  std::uint32_t delay_pc = 0;   // the delay slot, 0 without a transfer
  std::uint32_t target = 0;     // static target of the transfer
  // Entry check: registers read in the first three slots before any write of
  // them in the block; m1 against the write one slot before the block, m2 two
  // slots before, m3 three.
  std::uint32_t m1 = 0, m2 = 0, m3 = 0;
  std::uint32_t tail = 0;       // registers the last three slots write, packed as Core::tail_
  std::uint32_t tail_pc[3] = {};
  bool self_ok = false;          // entry check passes when the block follows itself
  // The fast path decides a plain conditional branch after the delay slot,
  // from the registers (the slot writes neither operand): cond is its kind,
  // or K::Count when the transfer stays a micro-op.
  K cond = K::Count;
  std::uint8_t cs = 0, ct = 0;
  std::uint8_t cond_table = 0;  // bit outcome_index(a, b) set when the branch is taken
  // A block that branches back onto itself with a deferred decision, stores
  // nothing and passes its own entry check: the fast path runs it in a loop of its own.
  bool spins = false;
  Block* next_fall = nullptr;
  Block* next_taken = nullptr;
  std::uint32_t dyn_pc = 1;     // last target of a register jump (1 is never a fetchable address)
  Block* dyn_block = nullptr;
  std::vector<Uop> uops;  // the exact path's
  std::vector<Uop> fast;  // the fast path's: the same, without a deferred transfer
};

// What a block's control transfer decided, and the address of a failed access.
struct Core::Flow {
  bool taken = false;
  bool has_addr = false;
  std::uint32_t target = 0, a = 0, b = 0;  // a, b: the branch's operands as it read them
  std::uint32_t addr = 0;
};

// Register access on the fast path: the register file as it stands.
struct Core::FastRegs {
  static constexpr bool kExact = false;
  static constexpr bool kInFault = false;
  std::uint32_t* r;
  std::uint32_t read(unsigned i, const Uop*) const { return r[i]; }
  void write(unsigned i, std::uint32_t v, const Uop*) { r[i] = v; }
};

// Whether b may run on the fast path after writes t (packed as Core::tail_):
// no register it reads in its first three slots was written within three
// slots before it.
inline bool Core::entry_ok(const Block* b, std::uint32_t t) const {
  return !(((b->m1 >> (t & 0xFF)) | (b->m2 >> ((t >> 8) & 0xFF)) | (b->m3 >> (t >> 16))) & 1u);
}

}  // namespace sbst::core
