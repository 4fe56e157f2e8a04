// The semantics of the micro-ops, written once for both paths: the fast
// path reads the register file as it stands, the exact path through the
// pipeline ring (the Regs parameter). Included by the files that execute.
#pragma once

#include <cstdint>

#include "core/block.hpp"

namespace sbst::core {

// Executes one micro-op. Returns 0 when it completes, or an exception code, in which case the
// destination has not been written. Control transfers change no pc here: they leave the outcome in
// f for the caller. General registers go through rg, so the Regs type decides which value a read
// sees, while HI and LO are used directly in arch_.regs.
template <class Regs>
[[gnu::always_inline]] inline unsigned Core::step(Regs& rg, const Uop* u, std::uint64_t start, const Block* b,
                                                  Flow& f) {
  auto R = [&](unsigned r) { return rg.read(r, u); };
  auto W = [&](unsigned r, std::uint32_t v) { rg.write(r, v, u); };
  // The running number of the instruction comes from its offset in the block, less the squashed
  // ones: with start 100, u 8 bytes past b->pc and one squashed, 100 + 2 + 1 - 1 = 102.
  auto who = [&] { return Access{u->pc, start + ((u->pc - b->pc) >> 2) + 1 - arch_.squashed}; };
  auto failed = [&](unsigned code, std::uint32_t addr) {
    f.has_addr = true;
    f.addr = addr;
    return code;
  };
  // An aligned word in data RAM, or nullptr for what the slow access handles.
  auto ram = [&](std::uint32_t a) -> std::uint32_t* {
    const std::uint32_t p = a & 0x1FFFFFFFu;
    // The unsigned subtraction wraps for addresses below 0x80000000, so one comparison accepts
    // just 0x80000000 to 0xBFFFFFFF. Both halves of that range map to the same memory: 0x80001004
    // and 0xA0001004 give p = 0x1004, word 0x401.
    return (a - 0x80000000u < 0x40000000u && p < ram_size_ && !(a & 3)) ? ram_ + (p >> 2) : nullptr;
  };
  using I = std::int32_t;
  using U = std::uint32_t;

  switch (u->kind) {
    // The values are dropped, but the reads must still go through rg: lower_plain keeps a Nop only
    // for a filler that reads registers.
    case K::Nop: R(u->s); R(u->t); break;
    // The register operations: every form reads its operands in the same order.
#define SBST_STEP_Rr(kind) W(u->d, alu<K::kind>(R(u->s), R(u->t), 0))
#define SBST_STEP_Shift(kind) W(u->d, alu<K::kind>(0, R(u->t), u->imm))
#define SBST_STEP_Imm(kind) W(u->d, alu<K::kind>(R(u->s), 0, u->imm))
#define SBST_STEP_Const(kind) W(u->d, alu<K::kind>(0, 0, u->imm))
// The form is pasted into the macro name, so an entry of form Imm becomes a case that reads s
// alone and passes u->imm.
#define SBST_STEP(kind, form, ...) \
  case K::kind: SBST_STEP_##form(kind); break;
    SBST_REGISTER_OPS(SBST_STEP)
#undef SBST_STEP
#undef SBST_STEP_Rr
#undef SBST_STEP_Shift
#undef SBST_STEP_Imm
#undef SBST_STEP_Const
    case K::Add: {
      const U x = R(u->s), y = R(u->t), r = x + y;
      // Overflow means both operands have the sign the result lacks: 0x7FFFFFFF + 1 gives
      // 0x80000000, and both XORs have bit 31 set. Returning before W leaves d as it was.
      if (((x ^ r) & (y ^ r)) >> 31) return exc::kOv;
      W(u->d, r);
      break;
    }
    case K::Sub: {
      const U x = R(u->s), y = R(u->t), r = x - y;
      // A difference overflows only when the operands' signs differ and the result's sign is not
      // x's: 0x80000000 - 1 gives 0x7FFFFFFF.
      if (((x ^ y) & (x ^ r)) >> 31) return exc::kOv;
      W(u->d, r);
      break;
    }
    case K::Addi: {
      const U x = R(u->s), r = x + u->imm;
      // decode_uop has already sign-extended the immediate, so it stands in for the second operand
      // of the Add test.
      if (((x ^ r) & (u->imm ^ r)) >> 31) return exc::kOv;
      W(u->d, r);
      break;
    }
    // Takes the register file's value and not R's: the OR applies to what the instruction just
    // wrote, which a model with delayed visibility may still hide from a read.
    case K::OrImmAfter: W(u->d, arch_.regs[u->d] | u->imm); break;
    case K::Mult: {
      // Each operand is made signed before widening, so the high half carries the sign: -1 times 2
      // leaves HI 0xFFFFFFFF and LO 0xFFFFFFFE.
      const std::int64_t p = static_cast<std::int64_t>(static_cast<I>(R(u->s))) * static_cast<I>(R(u->t));
      arch_.regs[kHi] = static_cast<U>(static_cast<std::uint64_t>(p) >> 32);
      arch_.regs[kLo] = static_cast<U>(p);
      break;
    }
    case K::Multu: {
      const std::uint64_t p = static_cast<std::uint64_t>(R(u->s)) * R(u->t);
      arch_.regs[kHi] = static_cast<U>(p >> 32);
      arch_.regs[kLo] = static_cast<U>(p);
      break;
    }
    case K::Div: {
      const I n = static_cast<I>(R(u->s)), q = static_cast<I>(R(u->t));
      // The architecture leaves division by zero undefined: this core gives
      // quotient -1 (1 for a negative dividend) and the dividend as remainder.
      if (q == 0) {
        arch_.regs[kLo] = n >= 0 ? 0xFFFFFFFFu : 1u;
        arch_.regs[kHi] = static_cast<U>(n);
      } else if (n == INT32_MIN && q == -1) {
        // The quotient 2^31 does not fit in 32 signed bits and the C++ division would be
        // undefined, so the wrapped result is set by hand.
        arch_.regs[kLo] = static_cast<U>(n);
        arch_.regs[kHi] = 0;
      } else {
        // Division truncates toward zero and the remainder takes the dividend's sign: -7 / 2 gives
        // LO -3 and HI -1.
        arch_.regs[kLo] = static_cast<U>(n / q);
        arch_.regs[kHi] = static_cast<U>(n % q);
      }
      break;
    }
    case K::Divu: {
      const U n = R(u->s), q = R(u->t);
      arch_.regs[kLo] = q ? n / q : 0xFFFFFFFFu;
      arch_.regs[kHi] = q ? n % q : n;
      break;
    }
    // Quotient to HI and remainder to LO: 7 / 2 leaves HI 3 and LO 1.
    case K::DivSwapped: {
      const I n = static_cast<I>(R(u->s)), q = static_cast<I>(R(u->t));
      const bool wraps = n == INT32_MIN && q == -1;
      arch_.regs[kHi] = q == 0 ? 0xFFFFFFFFu : wraps ? static_cast<U>(n) : static_cast<U>(n / q);
      arch_.regs[kLo] = q == 0 || wraps ? (q == 0 ? static_cast<U>(n) : 0u) : static_cast<U>(n % q);
      break;
    }
    case K::DivuSwapped: {
      const U n = R(u->s), q = R(u->t);
      arch_.regs[kHi] = q ? n / q : 0xFFFFFFFFu;
      arch_.regs[kLo] = q ? n % q : n;
      break;
    }
    case K::Mfhi: W(u->d, arch_.regs[kHi]); break;
    case K::Mflo: W(u->d, arch_.regs[kLo]); break;
    case K::Mthi: arch_.regs[kHi] = R(u->s); break;
    case K::Mtlo: arch_.regs[kLo] = R(u->s); break;
    case K::Mfc0: W(u->d, cp0(u->imm)); break;
    case K::Mtc0: mtc0(u->imm, R(u->t)); break;
    // Pops the mode and interrupt-enable stack: bits 5..2 move down to 3..0 and bits 5..4 keep
    // their value, so 0x14 becomes 0x15.
    case K::Rfe: arch_.status = (arch_.status & ~0xFu) | ((arch_.status >> 2) & 0xFu); break;
    case K::Lw: {
      const U a = R(u->s) + u->imm;
      U v = 0;
      if (const U* p = ram(a)) v = *p;
      else if (const unsigned e = access(K::Lw, 0, a, 0, v, who())) return failed(e, a);
      W(u->d, v);
      break;
    }
    case K::Sw: {
      const U a = R(u->s) + u->imm, v = R(u->t);
      if (U* p = ram(a)) {
        *p = v;
        // One flag per 4 KB page of physical address: a store to 0x80003010 marks page 3.
        ram_dirty_[(a & 0x1FFFFFFFu) >> 12] = 1;
        if (ram_has_code_) note_ram_store(a & 0x1FFFFFFFu);
      } else {
        U unused = 0;
        if (const unsigned e = access(K::Sw, 0, a, v, unused, who())) return failed(e, a);
      }
      break;
    }
    case K::Lb: case K::Lbu: case K::Lh: case K::Lhu: case K::Lwl: case K::Lwr: {
      const U a = R(u->s) + u->imm;
      // Lwl and Lwr replace only some bytes of the register, so they need its old value; the other
      // loads must not read t, which uop_reads does not list for them.
      const U old = (u->kind == K::Lwl || u->kind == K::Lwr) ? R(u->t) : 0;
      U v = 0;
      if (const unsigned e = access(u->kind, 0, a, old, v, who())) return failed(e, a);
      W(u->d, v);
      break;
    }
    case K::Sb: case K::Sh: case K::Swl: case K::Swr: {
      const U a = R(u->s) + u->imm, v = R(u->t);
      U unused = 0;
      if (const unsigned e = access(u->kind, 0, a, v, unused, who())) return failed(e, a);
      break;
    }
    case K::MemFaulty: {
      // imm2 holds the real kind in its upper half; the lower half goes to access() in the place
      // where working loads and stores pass 0.
      const K ok = static_cast<K>(u->imm2 >> 16);
      const U a = R(u->s) + u->imm;
      const U tv = (is_store(ok) || ok == K::Lwl || ok == K::Lwr) ? R(u->t) : 0;
      U v = 0;
      if (const unsigned e = access(ok, u->imm2 & 0xFFFFu, a, tv, v, who())) return failed(e, a);
      // A faulty store has d = 0, so an unconditional write would land on $zero.
      if (is_load(ok)) W(u->d, v);
      break;
    }
    case K::Syscall: return exc::kSys;
    case K::Break: return exc::kBp;
    case K::Reserved: return exc::kRI;
    case K::Save:
      // Copies the register as it stands at this point of the block, so a Save cannot be moved
      // past a write to s. With an exact Regs the case does nothing.
      if constexpr (!Regs::kExact) win_.tail_old[u->imm] = arch_.regs[u->s];
      break;
    case K::Beq: f.a = R(u->s); f.b = R(u->t); f.taken = holds<K::Beq>(f.a, f.b); f.target = u->imm; break;
    case K::Bne: f.a = R(u->s); f.b = R(u->t); f.taken = holds<K::Bne>(f.a, f.b); f.target = u->imm; break;
    case K::Blez: f.a = R(u->s); f.taken = holds<K::Blez>(f.a, 0); f.target = u->imm; break;
    case K::Bgtz: f.a = R(u->s); f.taken = holds<K::Bgtz>(f.a, 0); f.target = u->imm; break;
    case K::Bltz: f.a = R(u->s); f.taken = holds<K::Bltz>(f.a, 0); f.target = u->imm; break;
    case K::Bgez: f.a = R(u->s); f.taken = holds<K::Bgez>(f.a, 0); f.target = u->imm; break;
    case K::Bltzal:
      f.a = R(u->s);
      // The condition is settled before the link is written, so a branch testing $31 uses the old
      // value and not pc + 8.
      f.taken = holds<K::Bltz>(f.a, 0);
      W(u->d, u->imm2);
      f.target = u->imm;
      break;
    case K::Bgezal:
      f.a = R(u->s);
      f.taken = holds<K::Bgez>(f.a, 0);
      W(u->d, u->imm2);
      f.target = u->imm;
      break;
    // The outcome is fixed, yet both operands are read, matching the reads kind_info gives for
    // this kind.
    case K::Always: f.a = R(u->s); f.b = R(u->t); f.taken = true; f.target = u->imm; break;
    case K::Never: f.a = R(u->s); f.b = R(u->t); f.taken = false; f.target = u->imm; break;
    case K::AlwaysLink: f.a = R(u->s); f.b = R(u->t); W(u->d, u->imm2); f.taken = true; f.target = u->imm; break;
    case K::NeverLink: f.a = R(u->s); f.b = R(u->t); W(u->d, u->imm2); f.taken = false; f.target = u->imm; break;
    case K::J: f.taken = true; f.target = u->imm; break;
    case K::Jal: W(u->d, u->imm2); f.taken = true; f.target = u->imm; break;
    case K::Jr: f.target = R(u->s); f.taken = true; break;
    // The target is read before the link write; in the other order, a jalr with d equal to s could
    // jump to its own return address.
    case K::Jalr: f.target = R(u->s); W(u->d, u->imm2); f.taken = true; break;
    case K::Faulty:
      // The test is made at compile time, so a Regs already inside a fault never instantiates
      // step_faulty again from here.
      if constexpr (!Regs::kInFault) return step_faulty(rg, u, start, b, f);
      break;
    // Not an operation: Count sizes the kKindInfo table.
    case K::Count: break;
  }
  return 0;
}

}  // namespace sbst::core

#include "core/fault_exec.hpp"
