// The traced path: the exact path instruction by instruction, with what
// each retired instruction wrote and accessed. run() never comes here, so
// tracing costs the fast path nothing.
#include <algorithm>

#include "core/exact_path.hpp"

namespace sbst::core {

void Core::remove_stop(std::uint32_t pc) {
  stops_.erase(std::remove(stops_.begin(), stops_.end(), pc), stops_.end());
  flush();  // a cached stop block must go
}

// The exact path's register access, remembering the reads and the last write
// of the instruction being executed.
template <Pipeline P>
struct Core::TracedRegs {
  static constexpr bool kExact = true;
  static constexpr bool kInFault = false;
  Core* c;
  std::uint64_t cur = 0;
  std::uint32_t reads[2] = {};
  unsigned nreads = 0;
  unsigned rd = 0;
  std::uint32_t value = 0;
  std::uint32_t read(unsigned i, const Uop* u) {
    const std::uint32_t v = c->xread<P>(i, u, cur);
    if (nreads < 2) reads[nreads++] = v;
    return v;
  }
  void write(unsigned i, std::uint32_t v, const Uop* u) {
    c->xwrite(i, v, u, cur);
    if (i != 0 && i < 32) {
      rd = i;
      value = v;
    }
  }
};

template <Pipeline P, bool Limited>
Core::Block* Core::run_traced_block(Block* b, CommitSink& sink, bool& more) {
  const std::uint64_t start = slot_;
  ring_in(start);
  ++exact_runs_;
  TracedRegs<P> rg{this};
  Flow f;
  const Uop* u = b->uops.data();
  const Uop* const e = u + b->uops.size();
  // The block's words, fetched where the block was built.
  const std::uint32_t* words = nullptr;
  if (const auto phys = translate(b->pc))
    if (const Device* d = bus_.device_at(*phys); d && d->fetch_words()) words = d->fetch_words() + ((*phys - d->base()) >> 2);
  for (std::uint32_t p = 0; p < b->len; ++p) {
    const std::uint64_t cur = start + p;
    const std::uint32_t pc = b->pc + 4 * p;
    if constexpr (Limited) {
      if (cur >= cfg_.max_instructions) {
        slot_ = cfg_.max_instructions;
        pc_ = pc;
        tail_ = 0;
        tail_src_ = nullptr;
        return nullptr;
      }
    }
    rg.cur = cur;
    rg.nreads = 0;
    rg.rd = 0;
    Commit c;
    c.slot = cur;
    c.pc = pc;
    if (words) c.word = words[p];
    else bus_.fetch(pc, c.word);
    bool squash = false;
    for (; u != e && u->pc == pc; ++u) {
      const unsigned reads_before = rg.nreads;
      if (const unsigned x = step(rg, u, start, b, f)) return raise(x, u, b, start, f.has_addr, f.addr);
      // A faulty word carries the instruction as the fault has it in its effect.
      const Uop* m = u->kind == K::Faulty ? &effects_[u->imm].bad : u;
      K kind = m->kind;
      if (kind == K::MemFaulty) kind = static_cast<K>(m->imm2 >> 16);
      if (is_load(kind) || is_store(kind)) {
        c.mem = is_store(kind) ? Commit::Mem::Store : Commit::Mem::Load;
        c.addr = rg.reads[reads_before] + m->imm;
        c.data = is_store(kind) ? rg.reads[reads_before + 1] : rg.value;
      }
      if (transfers(*u) && (b->flags & (f.taken ? Block::kAnnulTaken : Block::kAnnulNotTaken))) {
        if (b->annul_fault != kNoFault && u + 1 != e) fire(b->annul_fault, b->delay_pc, cur + 2);
        squash = true;
      }
    }
    c.rd = static_cast<std::uint8_t>(rg.rd);
    c.value = rg.value;
    if (!sink.commit(c)) more = false;
    // A squashed delay slot passes as a bubble: it takes its slot and retires nothing.
    if (squash) break;
  }
  slot_ = start + b->len;
  ring_out(slot_);
  if (b->flags & Block::kDelayFetchFault) return raise_fetch(b->fault_code, b->delay_pc, true, b->delay_pc - 4);
  return successor(b, f.taken, f.target, f.a, f.b);
}

template <Pipeline P>
Core::Stop Core::loop_traced(CommitSink& sink) {
  Block* b = lookup(pc_);
  for (;;) {
    if (b->kind != Block::Kind::Code) {
      if (b->kind == Block::Kind::Stop) {
        pc_ = b->pc;
        return Stop::Address;
      }
      b = raise_fetch(b->fault_code, b->pc, false, 0);
      continue;
    }
    bool more = true;
    if (slot_ + b->len > cfg_.max_instructions) {
      b = run_traced_block<P, true>(b, sink, more);
      if (!b) return Stop::Limit;
    } else {
      b = run_traced_block<P, false>(b, sink, more);
    }
    if (!more) {
      pc_ = b->pc;
      return Stop::Sink;
    }
  }
}

Core::Stop Core::run_traced(CommitSink& sink) {
  if (slot_ >= cfg_.max_instructions) return Stop::Limit;
  return cfg_.pipeline == Pipeline::Ideal ? loop_traced<Pipeline::Ideal>(sink)
                                          : loop_traced<Pipeline::NoForwarding>(sink);
}

}  // namespace sbst::core
