// The exact path: one block at a time, every read through the pipeline ring,
// so that it sees what the pipeline model says it sees and every read within
// three slots of its register's write is counted; and the loop that picks
// the path for each block. Instantiated once per pipeline model.
#pragma once

#include "core/block.hpp"
#include "core/semantics.hpp"

namespace sbst::core {

// Register access on the exact path: reads checked against the last three writes.
template <Pipeline P>
struct Core::ExactRegs {
  static constexpr bool kExact = true;
  static constexpr bool kInFault = false;
  Core* c;
  std::uint64_t cur = 0;  // slot of the instruction being executed
  std::uint32_t read(unsigned i, const Uop* u) { return c->xread<P>(i, u, cur); }
  void write(unsigned i, std::uint32_t v, const Uop* u) { c->xwrite(i, v, u, cur); }
};

// The pipeline ring: the last three slots' writes with the values they
// replaced, loaded from the tail the previous block left and stored back.
inline void Core::ring_in(std::uint64_t start) {
  for (unsigned k = 1; k <= tail_slots_; ++k) {
    const unsigned r = (tail_ >> (8 * (k - 1))) & 0xFF;
    const unsigned i = static_cast<unsigned>((start - k) & 7);
    if (r && start >= k) {
      ring_slot_[i] = start - k;
      ring_reg_[i] = static_cast<std::uint8_t>(r);
      ring_old_[i] = tail_old_[k - 1];
      ring_pc_[i] = (tail_src_ && k <= 3) ? tail_src_->tail_pc[k - 1] : tail_pc_[k - 1];
    } else {
      ring_slot_[i] = kNoSlot;
    }
  }
  ring_slot_[start & 7] = kNoSlot;
}

inline void Core::ring_out(std::uint64_t end) {
  std::uint32_t t = 0;
  for (unsigned k = 1; k <= tail_slots_; ++k) {
    const unsigned i = static_cast<unsigned>((end - k) & 7);
    if (end >= k && ring_slot_[i] == end - k) {
      t |= static_cast<std::uint32_t>(ring_reg_[i]) << (8 * (k - 1));
      tail_old_[k - 1] = ring_old_[i];
      tail_pc_[k - 1] = ring_pc_[i];
    }
  }
  tail_ = t;
  tail_src_ = nullptr;
}

template <Pipeline P>
std::uint32_t Core::xread(unsigned r, const Uop* u, std::uint64_t cur) {
  unsigned latest = 0, earliest = 0;  // distances of the in-window writes of r
  for (unsigned d = 1; d <= 3; ++d) {
    const unsigned i = static_cast<unsigned>((cur - d) & 7);
    if (ring_slot_[i] == cur - d && ring_reg_[i] == r) {
      if (!latest) latest = d;
      earliest = d;
    }
  }
  if (pipeline_fault_ != PipelineFault::None) [[unlikely]] {
    if (latest) note_hazard(ring_pc_[(cur - latest) & 7], u->pc, r, latest, cur);
    return faulty_read(r, cur, latest, earliest, u);
  }
  if (!latest) return regs_[r];
  note_hazard(ring_pc_[(cur - latest) & 7], u->pc, r, latest, cur);
  // The value before the earliest write in the window: the one the register
  // file still holds three slots later on a core without forwarding.
  if constexpr (P == Pipeline::NoForwarding) return ring_old_[(cur - earliest) & 7];
  return regs_[r];
}

inline void Core::xwrite(unsigned r, std::uint32_t v, const Uop* u, std::uint64_t cur) {
  if (r != 0 && r < 32) {
    const unsigned i = static_cast<unsigned>(cur & 7);
    if (ring_slot_[i] != cur) {  // a second write in the same slot keeps the first one's old value
      ring_slot_[i] = cur;
      ring_reg_[i] = static_cast<std::uint8_t>(r);
      ring_old_[i] = regs_[r];
      ring_pc_[i] = u->pc;
    }
  }
  regs_[r] = v;
}

template <Pipeline P, bool limited>
Core::Block* Core::run_exact(Block* b) {
  const std::uint64_t start = slot_;
  ring_in(start);
  ++exact_runs_;
  ExactRegs<P> rg{this};
  Flow f;
  auto stop_at_limit = [&]() -> Block* {
    slot_ = cfg_.max_instructions;
    pc_ = b->pc + static_cast<std::uint32_t>(4 * (slot_ - start));
    tail_ = 0;
    tail_src_ = nullptr;
    return nullptr;
  };
  const std::uint32_t len = b->len;
  for (const Uop *u = b->uops.data(), *e = u + b->uops.size(); u != e; ++u) {
    rg.cur = start + ((u->pc - b->pc) >> 2);
    if (limited && rg.cur >= cfg_.max_instructions) [[unlikely]]
      return stop_at_limit();
    if (const unsigned x = step(rg, u, start, b, f)) return raise(x, u, b, start, f.has_addr, f.addr);
    // A squashed delay slot (the rest of the block) has no effect, but it
    // still passes through the pipeline as a bubble and takes its slot.
    if (transfers(*u) && (b->flags & (f.taken ? Block::kAnnulTaken : Block::kAnnulNotTaken))) {
      if (b->annul_fault != kNoFault && u + 1 != e) fire(b->annul_fault, b->delay_pc, rg.cur + 2);
      ++squashed_;
      break;
    }
  }
  if (limited) return stop_at_limit();
  slot_ = start + len;
  ring_out(slot_);
  if (b->flags & Block::kDelayFetchFault) return raise_fetch(b->fault_code, b->delay_pc, true, b->delay_pc - 4);
  return successor(b, f.taken, f.target, f.a, f.b);
}

template <Pipeline P>
Core::Stop Core::loop() {
  Block* b = lookup(pc_);
  for (;;) {
    if (b->kind != Block::Kind::Code) [[unlikely]] {
      if (b->kind == Block::Kind::Stop) {
        pc_ = b->pc;
        return Stop::Address;
      }
      b = raise_fetch(b->fault_code, b->pc, false, 0);
      continue;
    }
    if (slot_ + b->len > cfg_.max_instructions) [[unlikely]] {
      b = run_exact<P, true>(b);
      if (!b) return Stop::Limit;
    } else if ((b->flags & Block::kExact) || cfg_.exact_only || !entry_ok(b, tail_)) {
      b = run_exact<P, false>(b);
    } else {
      b = run_fast(b);
    }
  }
}

}  // namespace sbst::core
