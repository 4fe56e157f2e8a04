// The fast path: blocks whose entry check passes run back to back on the
// register file as it stands, with branch decisions taken from a table and
// self-looping blocks handed to the loop kernels.
#include "core/block.hpp"
#include "core/semantics.hpp"

namespace sbst::core {

Core::Block* Core::run_fast(Block* b) {
  FastRegs rg{arch_.regs};
  const std::uint64_t limit = cfg_.max_instructions;
  std::uint64_t slot = arch_.slot;
  for (;;) {
    if (b->spins) {
      bool taken = false;
      if (Block* vec = run_kernel(b, slot, taken)) return vec;
      win_.tail = b->tail;
      win_.tail_src = b;
      arch_.slot = slot;
      if (taken) return b;  // the limit comes within the next pass: the caller takes it from here
      Block* nb = b->next_fall ? b->next_fall : link(b, b->next_fall, b->fall_pc);
      if (nb->kind == Block::Kind::Code && !(nb->flags & Block::kExact) && slot + nb->len <= limit &&
          entry_ok(nb, b->tail)) {
        b = nb;
        continue;
      }
      return nb;
    }
    Flow f;
    const std::uint64_t start = slot;
    for (const Uop *u = b->fast.data(), *e = u + b->fast.size(); u != e; ++u)
      if (const unsigned x = step(rg, u, start, b, f)) [[unlikely]]
        return raise(x, u, b, start, f.has_addr, f.addr);
    if (b->cond != K::Count) {
      f.a = arch_.regs[b->cs];
      f.b = arch_.regs[b->ct];
      f.target = b->target;
      f.taken = (b->cond_table >> outcome_index(f.a, f.b)) & 1u;
    }
    slot = start + b->len;
    // The cached link, or the slow way (first use, a recorded branch, a flush).
    Block* nb = nullptr;
    if (!((b->flags & Block::kWatch) | flush_pending_)) [[likely]] {
      if (!f.taken) nb = b->next_fall;
      else if (b->term == Block::Term::Static) nb = b->next_taken;
      else if (f.target == b->dyn_pc) nb = b->dyn_block;
    }
    if (!nb) [[unlikely]] {
      arch_.slot = slot;
      win_.tail = b->tail;
      win_.tail_src = b;
      const bool flushing = flush_pending_;
      nb = successor(b, f.taken, f.target, f.a, f.b);
      if (flushing) return nb;  // b is gone with the other blocks; the loop goes on from nb
    }
    // A block that loops onto itself meets its own writes at the entry; that
    // was settled when it was built.
    if (nb == b) {
      if (b->self_ok && slot + b->len <= limit) [[likely]] continue;
    } else if (nb->kind == Block::Kind::Code && !(nb->flags & Block::kExact) && slot + nb->len <= limit &&
               entry_ok(nb, b->tail)) {
      b = nb;
      continue;
    }
    arch_.slot = slot;
    win_.tail = b->tail;
    win_.tail_src = b;
    return nb;
  }
}

}  // namespace sbst::core
