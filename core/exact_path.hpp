// The exact path: one block at a time, every read through the pipeline ring,
// so that it sees what the pipeline model says it sees and every read within
// the model's window of its register's write is counted; and the loop that
// picks the path for each block. Instantiated once per row of the model
// table and once for a model known at run time (with_model).
#pragma once

#include <utility>

#include "core/block.hpp"
#include "core/semantics.hpp"

namespace sbst::core {

// The model of a path instantiated for whatever model the core is given.
inline constexpr Visibility kRuntimeModel{0, {}};

// f.template operator()<V>() for V the compiled row equal to v, else for
// the model read at run time.
template <class F>
auto with_model(const Visibility& v, F&& f) {
  return [&]<std::size_t... I>(std::index_sequence<I...>) {
    decltype(f.template operator()<kRuntimeModel>()) out{};
    const bool compiled =
        ((v == kPipelineModels[I].visibility ? (out = f.template operator()<kPipelineModels[I].visibility>(), true)
                                             : false) ||
         ...);
    if (!compiled) out = f.template operator()<kRuntimeModel>();
    return out;
  }(std::make_index_sequence<kStandardModels>{});
}

// Register access on the exact path: reads checked against the last three writes.
template <Visibility V>
struct Core::ExactRegs {
  static constexpr bool kExact = true;
  static constexpr bool kInFault = false;
  Core* c;
  std::uint64_t cur = 0;  // slot of the instruction being executed
  std::uint32_t read(unsigned i, const Uop* u) { return c->xread<V>(i, u, cur); }
  void write(unsigned i, std::uint32_t v, const Uop* u) { c->xwrite<V>(i, v, u, cur); }
};

// The pipeline ring: the window's writes with the values they replaced and
// who made them, loaded from the tail the previous block left and stored back.
inline void Core::ring_in(std::uint64_t start) {
  for (unsigned k = 1; k <= win_.tail_slots; ++k) {
    const unsigned r = (win_.tail >> (8 * (k - 1))) & 0xFF;
    const unsigned i = static_cast<unsigned>((start - k) & 7);
    if (r && start >= k) {
      win_.ring_slot[i] = start - k;
      win_.ring_reg[i] = static_cast<std::uint8_t>(r);
      win_.ring_old[i] = win_.tail_old[k - 1];
      const bool from_block = win_.tail_src && k <= kMaxWindow;
      win_.ring_pc[i] = from_block ? win_.tail_src->tail_pc(k) : win_.tail_pc[k - 1];
      win_.ring_writer[i] = from_block ? win_.tail_src->tail_writer(k) : win_.tail_writer[k - 1];
    } else {
      win_.ring_slot[i] = kNoSlot;
    }
  }
  win_.ring_slot[start & 7] = kNoSlot;
}

inline void Core::ring_out(std::uint64_t end) {
  std::uint32_t t = 0;
  for (unsigned k = 1; k <= win_.tail_slots; ++k) {
    const unsigned i = static_cast<unsigned>((end - k) & 7);
    if (end >= k && win_.ring_slot[i] == end - k) {
      t |= static_cast<std::uint32_t>(win_.ring_reg[i]) << (8 * (k - 1));
      win_.tail_old[k - 1] = win_.ring_old[i];
      win_.tail_pc[k - 1] = win_.ring_pc[i];
      win_.tail_writer[k - 1] = win_.ring_writer[i];
    }
  }
  win_.tail = t;
  win_.tail_src = nullptr;
}

template <Visibility V>
std::uint32_t Core::xread(unsigned r, const Uop* u, std::uint64_t cur) {
  const Visibility m = model<V>();
  unsigned latest = 0, earliest = 0;  // distances of the in-window writes of r
  for (unsigned d = 1; d <= m.window; ++d) {
    const unsigned i = static_cast<unsigned>((cur - d) & 7);
    if (win_.ring_slot[i] == cur - d && win_.ring_reg[i] == r) {
      if (!latest) latest = d;
      earliest = d;
    }
  }
  if (pipeline_fault_ != PipelineFault::None) [[unlikely]] {
    if (latest) note_hazard(win_.ring_pc[(cur - latest) & 7], u->pc, r, latest, cur);
    return faulty_read(r, cur, latest, earliest, u);
  }
  if (!latest) return arch_.regs[r];
  note_hazard(win_.ring_pc[(cur - latest) & 7], u->pc, r, latest, cur);
  if constexpr (!V.runtime() && V.uniform()) {
    // Every writer alike: the latest write is seen, or none in the window
    // is and the read gets the value from before the earliest, the one the
    // register file still holds on a core without forwarding.
    if constexpr (V.seen[0] == 1) return arch_.regs[r];
    if constexpr (V.seen[0] > V.window) return win_.ring_old[(cur - earliest) & 7];
  }
  return seen_value(m, r, cur);
}

template <Visibility V>
inline void Core::xwrite(unsigned r, std::uint32_t v, const Uop* u, std::uint64_t cur) {
  if (r != 0 && r < 32) {
    const unsigned i = static_cast<unsigned>(cur & 7);
    if (win_.ring_slot[i] != cur) {  // a second write in the same slot keeps the first one's old value
      win_.ring_slot[i] = cur;
      win_.ring_reg[i] = static_cast<std::uint8_t>(r);
      win_.ring_old[i] = arch_.regs[r];
      win_.ring_pc[i] = u->pc;
      if constexpr (V.runtime() || !V.uniform()) win_.ring_writer[i] = static_cast<std::uint8_t>(writer_of(*u));
    }
  }
  arch_.regs[r] = v;
}

template <Visibility V, bool limited>
Core::Block* Core::run_exact(Block* b) {
  const std::uint64_t start = arch_.slot;
  ring_in(start);
  ++rec_.exact_runs;
  ExactRegs<V> rg{this};
  Flow f;
  auto stop_at_limit = [&]() -> Block* {
    arch_.slot = cfg_.max_instructions;
    arch_.pc = b->pc + static_cast<std::uint32_t>(4 * (arch_.slot - start));
    win_.tail = 0;
    win_.tail_src = nullptr;
    return nullptr;
  };
  const std::uint32_t len = b->len;
  const std::span<const Uop> code = b->exact(cache_->uop_memory);
  for (const Uop *u = code.data(), *e = u + code.size(); u != e; ++u) {
    rg.cur = start + ((u->pc - b->pc) >> 2);
    if (limited && rg.cur >= cfg_.max_instructions) [[unlikely]]
      return stop_at_limit();
    if (const unsigned x = step(rg, u, start, b, f)) return raise(x, u, b, start, f.has_addr, f.addr);
    // A squashed delay slot (the rest of the block) has no effect, but it
    // still passes through the pipeline as a bubble and takes its slot.
    if (transfers(*u) && (b->flags & (f.taken ? Block::kAnnulTaken : Block::kAnnulNotTaken))) {
      if (b->annul_fault != kNoFault && u + 1 != e) fire(b->annul_fault, b->delay_pc, rg.cur + 2);
      ++arch_.squashed;
      break;
    }
  }
  if (limited) return stop_at_limit();
  arch_.slot = start + len;
  ring_out(arch_.slot);
  if (b->flags & Block::kDelayFetchFault) return raise_fetch(b->fault_code, b->delay_pc, true, b->delay_pc - 4);
  return successor(b, f.taken, f.target, f.a, f.b);
}

// run_once without commits.
template <Visibility V>
struct Core::Untraced {
  using Regs = ExactRegs<V>;
  static void word(Regs&, std::uint64_t, std::uint32_t, std::uint32_t) {}
  static void before(const Regs&) {}
  static void after(const Regs&, const Uop&) {}
  static void retired(const Regs&) {}
};

template <Visibility V, class Trace>
Core::Block* Core::run_once(std::uint32_t pc, Trace& trace) {
  // What building the block at pc and running it on the exact path does,
  // word by word: the same words up to the same end (collect), each lowered
  // as a word no fault bears on and executed as it is decoded.
  if (is_stop(pc)) return pass(pc);
  std::uint32_t w = 0;
  if (!fetch_word(pc, w)) return pass(pc);
  const std::uint64_t start = arch_.slot;
  const std::uint64_t limit = cfg_.max_instructions;
  ring_in(start);
  ++rec_.exact_runs;
  // The block as far as raise and successor look at it.
  Block& b = cache_->once_view;
  b = Block{};
  b.pc = pc;
  typename Trace::Regs rg{this};
  Flow f;
  // One word at slot rg.cur, lowered as a word no fault bears on: nullptr,
  // or where an exception it raises goes.
  auto run_word = [&](Uop u) __attribute__((always_inline)) -> Block* {
    const KindInfo& k = kind_info(u.kind);
    if (k.writes_d && u.d == 0) {
      if (k.pure) {
        // A filler: nothing but the reads the hazard monitor counts.
        if (!((k.reads_s && u.s) || (k.reads_t && u.t))) return nullptr;
        Uop n;
        n.kind = K::Nop;
        n.pc = u.pc;
        n.s = k.reads_s ? u.s : 0;
        n.t = k.reads_t ? u.t : 0;
        u = n;
      } else {
        u.d = kSink;
      }
    }
    trace.before(rg);
    if (const unsigned e = step(rg, &u, start, &b, f)) [[unlikely]]
      return raise(e, &u, &b, start, f.has_addr, f.addr);
    trace.after(rg, u);
    return nullptr;
  };
  auto at_limit = [&](std::uint32_t at) -> Block* {
    arch_.slot = limit;
    arch_.pc = at;
    win_.tail = 0;
    win_.tail_src = nullptr;
    return nullptr;
  };
  std::uint32_t a = pc, len = 0;
  for (;;) {
    rg.cur = start + len;
    if (rg.cur >= limit) [[unlikely]]
      return at_limit(a);
    // The spacers and nops that fill most of the image: no micro-op at all.
    trace.word(rg, rg.cur, a, w);
    const bool filler = w == isa::kSpacer || w == 0;
    const Uop u = filler ? Uop{} : decode_uop(w, a, isa::decode(w));
    if (is_control(u.kind)) {
      b.term = (u.kind == K::Jr || u.kind == K::Jalr) ? Block::Term::Dynamic : Block::Term::Static;
      b.target = u.imm;
      const std::uint32_t ds = a + 4;
      b.delay_pc = ds;
      b.fall_pc = ds + 4;
      if (Block* x = run_word(u)) return x;
      trace.retired(rg);
      ++len;
      std::uint32_t dw = 0;
      if (!fetch_word(ds, dw)) {
        arch_.slot = start + len;
        ring_out(arch_.slot);
        return raise_fetch(exc::kIBE, ds, true, a);
      }
      rg.cur = start + len;
      if (rg.cur >= limit) [[unlikely]]
        return at_limit(ds);
      trace.word(rg, rg.cur, ds, dw);
      Uop du = decode_uop(dw, ds, isa::decode(dw));
      // The architecture leaves a transfer in a delay slot undefined; this core refuses it.
      if (is_control(du.kind)) du = Uop{K::Reserved, 0, 0, 0, 0, 0, ds};
      if (Block* x = run_word(du)) return x;
      trace.retired(rg);
      ++len;
      break;
    }
    if (!filler)
      if (Block* x = run_word(u)) return x;
    trace.retired(rg);
    ++len;
    a += 4;
    if (len >= kMaxBlock || is_stop(a) || !fetch_word(a, w)) {
      b.term = Block::Term::Fall;
      b.fall_pc = a;
      break;
    }
  }
  b.len = len;
  if (b.term == Block::Term::Static &&
      std::find(marks_.watched.begin(), marks_.watched.end(), canonical(b.target)) != marks_.watched.end())
    b.flags |= Block::kWatch;
  arch_.slot = start + len;
  ring_out(arch_.slot);
  return successor(&b, f.taken, f.target, f.a, f.b);
}

template <Visibility V>
Core::Stop Core::loop() {
  Block* b = lookup(arch_.pc);
  for (;;) {
    if (b->kind != Block::Kind::Code) [[unlikely]] {
      if (b->kind == Block::Kind::Once) {
        Untraced<V> quiet;
        b = run_once<V>(b->pc, quiet);
        if (!b) return Stop::Limit;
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
    if (arch_.slot + b->len > cfg_.max_instructions) [[unlikely]] {
      b = run_exact<V, true>(b);
      if (!b) return Stop::Limit;
    } else if ((b->flags & Block::kExact) || cfg_.exact_only || !entry_ok(b, win_.tail)) {
      b = run_exact<V, false>(b);
    } else {
      b = run_fast(b);
    }
  }
}

}  // namespace sbst::core
