// The loop kernels: a block that branches back onto itself, runs nothing but
// register operations and passes its own entry check runs pass after pass
// here, without leaving for the block loop.
#include "core/block.hpp"
#include "core/semantics.hpp"

namespace sbst::core {

// A loop made of one register operation and its branch, with the operation
// known at compile time: the pass is a few machine instructions. Loops close
// with bne or beq; those two conditions get kernels of their own, every
// other condition (K::Count) is decided from the block's truth table, as on
// the fast path. Only the destination changes from pass to pass: the loop
// keeps it in x, stored once at the end, and reads every other register once
// (a pass that went through the register file would wait on its own store).
namespace {

// Passes until x, stepped by d each pass (mod 2^32), first equals c: the
// least n >= 1 with x + n*d == c, or 0 when it never does. With d = 2^a * m
// (m odd) the congruence n*d == c - x has a solution only when 2^a divides
// c - x, and then n == ((c - x) >> a) * m^-1 modulo 2^(32-a).
std::uint64_t passes_to_meet(std::uint32_t x, std::uint32_t d, std::uint32_t c) {
  const std::uint32_t gap = c - x;
  if (d == 0) return gap == 0 ? 1 : 0;
  const unsigned a = static_cast<unsigned>(__builtin_ctz(d));
  if (a && (gap & ((1u << a) - 1u))) return 0;
  const std::uint32_t m = d >> a;
  std::uint32_t inv = m;  // Newton's iteration: each step doubles the bits of m^-1 that are right
  for (int i = 0; i < 5; ++i) inv *= 2u - m * inv;
  const std::uint64_t period = std::uint64_t{1} << (32 - a);
  const std::uint64_t n = static_cast<std::uint64_t>((gap >> a) * inv) & (period - 1);
  return n ? n : period;
}

}  // namespace

template <K Op, K Cond>
void Core::spin1(const Block* b, std::uint64_t& slot_io, bool& taken_out) {
  std::uint32_t* const r = arch_.regs;
  const Uop u = b->fast.front();
  const std::uint64_t limit = cfg_.max_instructions;
  const std::uint32_t len = b->len;
  const unsigned cs = b->cs, ct = b->ct, table = b->cond_table;
  const bool s_is_d = u.s == u.d, t_is_d = u.t == u.d, cs_is_d = cs == u.d, ct_is_d = ct == u.d;
  const std::uint32_t s0 = r[u.s], t0 = r[u.t], cs0 = r[cs], ct0 = r[ct];
  std::uint32_t x = r[u.d];
  std::uint64_t slot = slot_io;
  bool taken;
  // A counting loop (the pause loop: x stepped by a constant until it meets
  // a register the loop does not write) in closed form: the passes it runs
  // are known without running them, so only the instruction limit is left
  // to cut them short. The state after p passes is x + p*step, exactly what
  // p runs of the loop below leave.
  if constexpr (Cond == K::Bne && (Op == K::Addiu || Op == K::Addu || Op == K::Subu)) {
    std::uint32_t step = 0;
    bool counts = false;
    if constexpr (Op == K::Addiu) {
      counts = s_is_d;
      step = u.imm;
    } else if constexpr (Op == K::Addu) {
      counts = s_is_d != t_is_d;
      step = s_is_d ? t0 : s0;
    } else {
      counts = s_is_d && !t_is_d;
      step = 0u - t0;
    }
    if (counts && cs_is_d != ct_is_d) {
      const std::uint32_t c = cs_is_d ? ct0 : cs0;
      const std::uint64_t n = passes_to_meet(x, step, c);  // 0: the loop never ends by itself
      // The first pass always runs; after pass p another runs while
      // slot + (p+1)*len <= limit.
      const std::uint64_t room = limit > slot ? (limit - slot) / len : 0;
      const std::uint64_t allowed = room ? room : 1;
      const std::uint64_t p = n && n <= allowed ? n : allowed;
      x += static_cast<std::uint32_t>(p) * step;
      slot += p * len;
      r[u.d] = x;
      slot_io = slot;
      taken_out = x != c;
      return;
    }
  }
  do {
    x = alu<Op>(s_is_d ? x : s0, t_is_d ? x : t0, u.imm);
    slot += len;
    const std::uint32_t a = cs_is_d ? x : cs0, c = ct_is_d ? x : ct0;
    if constexpr (Cond == K::Count) taken = (table >> outcome_index(a, c)) & 1u;
    else taken = holds<Cond>(a, c);
  } while (taken && slot + len <= limit);
  r[u.d] = x;
  slot_io = slot;
  taken_out = taken;
}

template <K Op>
void Core::spin1(const Block* b, std::uint64_t& slot_io, bool& taken_out) {
  switch (b->cond) {
    case K::Bne: spin1<Op, K::Bne>(b, slot_io, taken_out); break;
    case K::Beq: spin1<Op, K::Beq>(b, slot_io, taken_out); break;
    default: spin1<Op, K::Count>(b, slot_io, taken_out); break;
  }
}

Core::Block* Core::run_kernel(Block* b, std::uint64_t& slot_io, bool& taken_out) {
  if (b->fast.size() == 1) {
    switch (b->fast.front().kind) {
#define SBST_KERNEL(kind, form, ...) \
  case K::kind: spin1<K::kind>(b, slot_io, taken_out); return nullptr;
      SBST_REGISTER_OPS(SBST_KERNEL)
#undef SBST_KERNEL
      default: break;
    }
  }
  FastRegs rg{arch_.regs};
  const std::uint64_t limit = cfg_.max_instructions;
  const std::uint32_t len = b->len;
  const Uop* const first = b->fast.data();
  const Uop* const last = first + b->fast.size();
  const unsigned cs = b->cs, ct = b->ct, table = b->cond_table;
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
    taken = (table >> outcome_index(arch_.regs[cs], arch_.regs[ct])) & 1u;
  } while (taken && slot + len <= limit);
  slot_io = slot;
  taken_out = taken;
  return nullptr;
}

}  // namespace sbst::core
