// The faulty-instruction interpreter: a faulty instruction runs the
// semantics of step (the same code a working one runs) through a register
// view that applies its effect's operand, result and destination hooks; the
// branch, target and memory hooks sit around it. Every hook counts a firing
// when its value differs from a working core's. Included by semantics.hpp.
#pragma once

#include <cstdint>

#include "core/block.hpp"
#include "core/fault_effect.hpp"

namespace sbst::core {

// The value good writes into its destination, from the operand values it
// read; false for an instruction whose value does not come from its operands
// alone (loads, HI/LO, CP0).
inline bool good_value(const Uop& g, std::uint32_t x, std::uint32_t y, std::uint32_t& v) {
  switch (g.kind) {
    case K::Jal: case K::Jalr: case K::Bltzal: case K::Bgezal: case K::AlwaysLink: case K::NeverLink:
      v = g.imm2;
      return true;
    default:
      if (const auto c = computed_value(g, x, y)) {
        v = *c;
        return true;
      }
      return false;
  }
}

// Whether a working transfer of kind k is taken on operands a and b.
inline bool good_taken(K k, std::uint32_t a, std::uint32_t b) {
  switch (k) {
    case K::Beq: return holds<K::Beq>(a, b);
    case K::Bne: return holds<K::Bne>(a, b);
    case K::Blez: return holds<K::Blez>(a, b);
    case K::Bgtz: return holds<K::Bgtz>(a, b);
    case K::Bltz: case K::Bltzal: return holds<K::Bltz>(a, b);
    case K::Bgez: case K::Bgezal: return holds<K::Bgez>(a, b);
    case K::Never: case K::NeverLink: return false;
    default: return true;
  }
}

template <class Regs>
struct Core::FaultRegs {
  static constexpr bool kExact = Regs::kExact;
  static constexpr bool kInFault = true;
  Regs& rg;
  const FaultEffect& e;
  Core& c;
  std::uint64_t at;  // ordinal of the instruction, for the first firing
  std::uint32_t raw_s = 0, raw_t = 0;  // the operands as the register file gave them
  std::uint32_t seen_s = 0, seen_t = 0;  // ... and as the instruction saw them
  bool got_s = false, got_t = false;

  // The first read of an operand: the value as the register file gave it
  // (raw) and as the operand hook lets the instruction see it.
  std::uint32_t operand(std::uint32_t v, const Bits& hook, bool& got, std::uint32_t& raw, std::uint32_t& seen,
                        const Uop* u) {
    got = true;
    raw = v;
    seen = hook(v);
    if (seen != v) c.fire(e.fault, u->pc, at);
    return seen;
  }

  std::uint32_t read(unsigned i, const Uop* u) {
    const std::uint32_t v = rg.read(i, u);
    if (i == e.bad.s && !got_s) return operand(v, e.op_s, got_s, raw_s, seen_s, u);
    if (i == e.bad.t && !got_t) return operand(v, e.op_t, got_t, raw_t, seen_t, u);
    return v;
  }

  void write(unsigned i, std::uint32_t v, const Uop* u) {
    const std::uint32_t out = e.result(v);
    std::uint32_t want = v;
    if (e.compare) good_value(e.good, raw_s, raw_t, want);
    bool fired = out != want;
    switch (e.dest) {
      case DestFault::None: rg.write(i, out, u); break;
      case DestFault::Also:
        rg.write(i, out, u);
        if (e.dest2 != i) {
          rg.write(e.dest2, out, u);
          fired = true;
        }
        break;
      case DestFault::Instead:
        rg.write(e.dest2, out, u);
        fired = fired || e.dest2 != i;
        break;
      case DestFault::Lost: fired = true; break;
    }
    if (fired) c.fire(e.fault, u->pc, at);
  }
};

inline void Core::fire(std::uint16_t fault, std::uint32_t pc, std::uint64_t at) {
  if (fault >= firings_.size()) return;
  Firing& f = firings_[fault];
  if (!f.count) {
    f.first_pc = pc;
    f.first_at = at;
  }
  ++f.count;
}

template <class Regs>
unsigned Core::step_faulty(Regs& rg, const Uop* u, std::uint64_t start, const Block* b, Flow& f) {
  const FaultEffect& e = effects_[u->imm];
  const std::uint64_t at = start + ((u->pc - b->pc) >> 2) + 1;
  FaultRegs<Regs> fr{rg, e, *this, at};
  if (e.fires_always) fire(e.fault, u->pc, at);
  if (e.mem && (e.bad.kind == K::Lw || e.bad.kind == K::Sw)) return faulty_memory(fr, e, u, f);
  if (const unsigned x = step(fr, &e.bad, start, b, f)) {
    fire(e.fault, u->pc, at);  // a working instruction of this kind raises nothing here
    return x;
  }
  if (is_control(e.bad.kind)) {
    if (e.observe) observed_.push_back({u->pc, fr.seen_s, fr.seen_t});
    f.target = e.target(f.target);
    switch (e.cond) {
      case CondFault::None: break;
      case CondFault::Taken: f.taken = true; break;
      case CondFault::NotTaken: f.taken = false; break;
      case CondFault::Inverted: f.taken = !f.taken; break;
    }
    // What a working core would have done with the same registers.
    const bool want = good_taken(e.good.kind, fr.raw_s, fr.raw_t);
    const std::uint32_t target = (e.good.kind == K::Jr || e.good.kind == K::Jalr) ? fr.raw_s : e.good.imm;
    if (!e.fires_always && (f.taken != want || (f.taken && f.target != target))) fire(e.fault, u->pc, at);
  }
  return 0;
}

template <class Regs>
unsigned Core::faulty_memory(FaultRegs<Regs>& fr, const FaultEffect& e, const Uop* u, Flow& f) {
  using U = std::uint32_t;
  const bool store = e.bad.kind == K::Sw;
  const U a = fr.read(e.bad.s, u) + e.bad.imm;
  const U tv = store ? fr.read(e.bad.t, u) : 0;
  const Access who{u->pc, fr.at};
  const U p = a & 0x1FFFFFFFu;
  const bool ram = a - 0x80000000u < 0x40000000u && p < ram_size_ && !(a & 3);
  if (!ram) {
    // Not the data RAM: the access goes as on a working core, but for a
    // store path that refuses register devices.
    if (store && e.device_store_error) {
      const auto phys = translate(a);
      Device* dev = phys ? bus_.device_at(*phys) : nullptr;
      if (dev && !dev->is_memory() && !(a & 3)) {
        fire(e.fault, u->pc, fr.at);
        f.has_addr = true;
        f.addr = a;
        return exc::kDBE;
      }
    }
    U v = 0;
    if (const unsigned x = access(e.bad.kind, 0, a, tv, v, who)) {
      f.has_addr = true;
      f.addr = a;
      return x;
    }
    if (!store) fr.write(e.bad.d, v, u);
    return 0;
  }
  if (store) {
    if (e.store_lost) {
      fire(e.fault, u->pc, fr.at);
      return 0;
    }
    const U q = e.store_addr(p);
    if (q >= ram_size_) {  // an address the RAM does not have: the store goes nowhere
      fire(e.fault, u->pc, fr.at);
      return 0;
    }
    U lanes = 0;
    for (unsigned i = 0; i < 4; ++i)
      if (e.store_lanes & (1u << i)) lanes |= 0xFFu << (8 * i);
    U& w = ram_[q >> 2];
    const U nw = (w & ~lanes) | (tv & lanes);
    if (q != p || nw != tv) fire(e.fault, u->pc, fr.at);
    w = nw;
    ram_dirty_[q >> 12] = 1;
    if (ram_has_code_) note_ram_store(q);
    return 0;
  }
  const U q = e.load_addr(p);
  const U want = ram_[p >> 2];
  U v = q < ram_size_ ? ram_[q >> 2] : 0;
  switch (e.load) {
    case LoadFault::None: break;
    case LoadFault::Zero: v = 0; break;
    case LoadFault::Previous: v = last_load_; break;
    case LoadFault::Swapped: v = __builtin_bswap32(v); break;
  }
  last_load_ = q < ram_size_ ? ram_[q >> 2] : 0;
  if (v != want) fire(e.fault, u->pc, fr.at);
  fr.write(e.bad.d, v, u);
  return 0;
}

}  // namespace sbst::core
