// The traced path: the exact path instruction by instruction, with what
// each retired instruction wrote and accessed. run() never comes here, so
// tracing costs the fast path nothing.
#include <algorithm>

#include "core/exact_path.hpp"

namespace sbst::core {

void Core::remove_stop(std::uint32_t pc) {
  marks_.stops.erase(std::remove(marks_.stops.begin(), marks_.stops.end(), pc), marks_.stops.end());
  flush();  // a cached stop block must go
}

const std::uint32_t* Core::code_words(std::uint32_t pc) {
  // The boot ROM straight from its words, as fetch_code has them.
  if (const std::uint32_t off = (pc & 0x1FFFFFFFu) - kRomPhys; pc - 0x80000000u < 0x40000000u && off < rom_bytes_)
    return rom_words_ + (off >> 2);
  if (const auto phys = translate(pc))
    if (const Device* d = bus_.device_at(*phys); d && d->fetch_words()) return d->fetch_words() + ((*phys - d->base()) >> 2);
  return nullptr;
}

// The exact path's register access, remembering the reads and the last write
// of the instruction being executed.
template <Visibility V>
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
    const std::uint32_t v = c->xread<V>(i, u, cur);
    if (nreads < 2) reads[nreads++] = v;
    return v;
  }
  void write(unsigned i, std::uint32_t v, const Uop* u) {
    c->xwrite<V>(i, v, u, cur);
    if (i != 0 && i < 32) {
      rd = i;
      value = v;
    }
  }
};

// run_once's commits: one per retired word, as run_traced_block makes them
// (a first entry has no fault, so no word is faulty and none squashed).
template <Visibility V>
struct Core::OnceTraced {
  using Regs = TracedRegs<V>;
  CommitSink& sink;
  bool& more;
  Commit c;
  unsigned reads_before = 0;
  void word(Regs& rg, std::uint64_t cur, std::uint32_t pc, std::uint32_t w) {
    rg.nreads = 0;
    rg.rd = 0;
    c = Commit{};
    c.slot = cur;
    c.pc = pc;
    c.word = w;
  }
  void before(const Regs& rg) { reads_before = rg.nreads; }
  void after(const Regs& rg, const Uop& u) {
    if (is_load(u.kind) || is_store(u.kind)) {
      c.mem = is_store(u.kind) ? Commit::Mem::Store : Commit::Mem::Load;
      c.addr = rg.reads[reads_before] + u.imm;
      c.data = is_store(u.kind) ? rg.reads[reads_before + 1] : rg.value;
    }
  }
  void retired(const Regs& rg) {
    c.rd = static_cast<std::uint8_t>(rg.rd);
    c.value = rg.value;
    if (!sink.commit(c)) more = false;
  }
};

template <Visibility V, bool Limited>
Core::Block* Core::run_traced_block(Block* b, CommitSink& sink, bool& more) {
  const std::uint64_t start = arch_.slot;
  ring_in(start);
  ++rec_.exact_runs;
  TracedRegs<V> rg{this};
  Flow f;
  const std::span<const Uop> code = b->exact(cache_->uop_memory);
  const Uop* u = code.data();
  const Uop* const e = u + code.size();
  // The block's words, fetched where the block was built.
  const std::uint32_t* const words = code_words(b->pc);
  for (std::uint32_t p = 0; p < b->len; ++p) {
    const std::uint64_t cur = start + p;
    const std::uint32_t pc = b->pc + 4 * p;
    if constexpr (Limited) {
      if (cur >= cfg_.max_instructions) {
        arch_.slot = cfg_.max_instructions;
        arch_.pc = pc;
        win_.tail = 0;
        win_.tail_src = nullptr;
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
        if (!squash) ++arch_.squashed;
        squash = true;
      }
    }
    c.rd = static_cast<std::uint8_t>(rg.rd);
    c.value = rg.value;
    if (!sink.commit(c)) more = false;
    // A squashed delay slot passes as a bubble: it takes its slot and retires nothing.
    if (squash) break;
  }
  arch_.slot = start + b->len;
  ring_out(arch_.slot);
  if (b->flags & Block::kDelayFetchFault) return raise_fetch(b->fault_code, b->delay_pc, true, b->delay_pc - 4);
  return successor(b, f.taken, f.target, f.a, f.b);
}

namespace {

// Passes of a spinning block of one register operation (the pause loop's
// kind), its value stored after each: a few machine instructions a pass.
template <K Op, K Cond>
std::uint64_t spin_one(std::uint32_t* r, const Uop& uop, unsigned cs, unsigned ct, unsigned table, std::uint32_t len,
                       std::uint64_t room, std::uint64_t& slot, std::uint64_t limit, std::uint32_t* __restrict out,
                       bool& taken_out) {
  const Uop u = uop;
  // The passes that fit before the limit.
  const std::uint64_t fit = limit >= slot ? (limit - slot) / len : 0;
  const std::uint64_t most = fit < room ? fit : room;
  std::uint64_t passes = 0;
  bool taken = true;
  while (taken && passes < most) {
    const std::uint32_t v = alu<Op>(r[u.s], r[u.t], u.imm);
    r[u.d] = v;
    out[passes++] = v;
    if constexpr (Cond == K::Count) taken = (table >> outcome_index(r[cs], r[ct])) & 1u;
    else taken = holds<Cond>(r[cs], r[ct]);
  }
  slot += passes * len;
  taken_out = taken;
  return passes;
}

template <K Op>
std::uint64_t spin_one(std::uint32_t* r, const Uop& u, K cond, unsigned cs, unsigned ct, unsigned table,
                       std::uint32_t len, std::uint64_t room, std::uint64_t& slot, std::uint64_t limit,
                       std::uint32_t* out, bool& taken) {
  switch (cond) {
    case K::Bne: return spin_one<Op, K::Bne>(r, u, cs, ct, table, len, room, slot, limit, out, taken);
    case K::Beq: return spin_one<Op, K::Beq>(r, u, cs, ct, table, len, room, slot, limit, out, taken);
    default: return spin_one<Op, K::Count>(r, u, cs, ct, table, len, room, slot, limit, out, taken);
  }
}

}  // namespace

bool Core::spin_traced(Block*& bref, CommitSink& sink, bool& more) {
  Block* const b = bref;
  // No hazard within reach: the block's own check passed when it was built,
  // the entry check against the writes before it passes now. A faulty
  // pipeline reads otherwise and stays on the exact path.
  if (cfg_.exact_only || pipeline_fault_ != PipelineFault::None || !entry_ok(b, win_.tail)) return false;
  if (b->len > SpinBlock::kMaxLen || b->fast.size() > SpinBlock::kMaxLen) return false;
  const std::uint64_t limit = cfg_.max_instructions;
  if (arch_.slot + b->len > limit) return false;
  SpinBlock s;
  s.words = code_words(b->pc);
  if (!s.words) return false;
  s.pc = b->pc;
  s.len = b->len;
  s.slot = arch_.slot;
  // The micro-op that makes each instruction's write: the last one of its
  // instruction to write a register (every micro-op of a spinning block but
  // a nop and a save writes its d).
  bool emits[SpinBlock::kMaxLen] = {};
  std::int32_t last[SpinBlock::kMaxLen];
  std::fill(std::begin(last), std::end(last), -1);
  const Uop* const first = b->fast.data();
  const std::size_t n_uops = b->fast.size();
  for (std::size_t i = 0; i < n_uops; ++i) {
    const Uop& u = first[i];
    if (u.kind == K::Nop || u.kind == K::Save || u.d == 0 || u.d >= 32) continue;
    const std::uint32_t p = (u.pc - b->pc) >> 2;
    s.rd[p] = u.d;
    last[p] = static_cast<std::int32_t>(i);
  }
  for (std::uint32_t p = 0; p < b->len; ++p)
    if (last[p] >= 0) {
      emits[last[p]] = true;
      ++s.writes;
    }
  std::uint64_t room = 0;
  bool stop = false;
  std::uint32_t* out = sink.spin(s, room, stop);
  if (stop) {
    more = false;
    return true;
  }
  if (!out || !room) return false;
  const std::uint32_t len = b->len;
  const unsigned cs = b->cs, ct = b->ct, table = b->cond_table;
  std::uint64_t slot = arch_.slot, passes = 0;
  bool taken = true;
  bool done = false;
  if (n_uops == 1 && emits[0]) {
    done = true;
    switch (first->kind) {
#define SBST_SPIN(kind, form, ...)                                                                   \
  case K::kind:                                                                                        \
    passes = spin_one<K::kind>(arch_.regs, *first, b->cond, cs, ct, table, len, room, slot, limit, out, taken); \
    break;
      SBST_REGISTER_OPS(SBST_SPIN)
#undef SBST_SPIN
      default: done = false; break;
    }
  }
  FastRegs rg{arch_.regs};
  Flow f;
  while (!done && taken && passes < room && slot + len <= limit) {
    for (std::size_t i = 0; i < n_uops; ++i) {
      const Uop* u = first + i;
      if (!spins_with(u->kind)) __builtin_unreachable();
      step(rg, u, slot, b, f);
      if (emits[i]) *out++ = arch_.regs[u->d];
    }
    slot += len;
    ++passes;
    taken = (table >> outcome_index(arch_.regs[cs], arch_.regs[ct])) & 1u;
  }
  // As the fast path leaves it: the saves kept the values the tail's writes replaced.
  arch_.slot = slot;
  win_.tail = b->tail;
  win_.tail_src = b;
  more = sink.spun(passes, taken);
  bref = successor(b, taken, b->target, arch_.regs[cs], arch_.regs[ct]);
  return true;
}

template <Visibility V>
Core::Stop Core::loop_traced(CommitSink& sink) {
  const bool spins = sink.takes_spins();
  Block* b = lookup(arch_.pc);
  for (;;) {
    if (b->kind != Block::Kind::Code) {
      if (b->kind == Block::Kind::Once) {
        bool more = true;
        OnceTraced<V> trace{sink, more, {}};
        b = run_once<V>(b->pc, trace);
        if (!b) return Stop::Limit;
        if (!more) {
          arch_.pc = b->pc;
          return Stop::Sink;
        }
        continue;
      }
      if (b->kind == Block::Kind::Stale) {
        revive(b);
        continue;
      }
      if (b->kind == Block::Kind::Stop) {
        arch_.pc = b->pc;
        return Stop::Address;
      }
      b = raise_fetch(b->fault_code, b->pc, false, 0);
      continue;
    }
    bool more = true;
    if (spins && b->spins && spin_traced(b, sink, more)) {
      if (!more) {
        arch_.pc = b->pc;
        return Stop::Sink;
      }
      continue;
    }
    if (arch_.slot + b->len > cfg_.max_instructions) {
      b = run_traced_block<V, true>(b, sink, more);
      if (!b) return Stop::Limit;
    } else {
      b = run_traced_block<V, false>(b, sink, more);
    }
    if (!more) {
      arch_.pc = b->pc;
      return Stop::Sink;
    }
  }
}

Core::Stop Core::run_traced(CommitSink& sink) {
  if (arch_.slot >= cfg_.max_instructions) return Stop::Limit;
  return with_model(vis_, [this, &sink]<Visibility V>() { return loop_traced<V>(sink); });
}

}  // namespace sbst::core
