#include "faults/hooks.hpp"

#include "core/core.hpp"
#include "isa/isa.hpp"

namespace sbst::faults {

using core::CondFault;
using core::DestFault;
using core::K;
using core::LoadFault;
using isa::Op;

bool FaultSpec::bears_on(const core::Insn& in, const core::Site& s) const {
  if (global()) return false;
  if (at && core::canonical(s.pc) != at) return false;
  if (delay_slot_only && !s.in_delay_slot) return false;
  const core::Uop& cur = in.executed();
  switch (on) {
    case On::Ops:
      if (s.op == Op::INVALID || !(ops & op_bit(s.op))) return false;
      break;
    case On::Writers:
      if (reg == 0 || core::uop_writes(cur) != reg) return false;
      break;
    case On::Transfers:
      if (!core::is_control(cur.kind)) return false;
      if (ops && (s.op == Op::INVALID || !(ops & op_bit(s.op)))) return false;
      break;
    case On::Nothing: return false;
  }
  if (spare_b && isa::rs(s.word) == 0 && isa::rt(s.word) == 0) return false;
  if (sa_zero_only && (isa::sa(s.word) != 0 || s.word == isa::kNop)) return false;
  return true;
}

bool FaultSpec::decide(const core::Insn& in, const core::Site& s, core::Uop& bad, bool& fires_always,
                       bool& compare) const {
  if (!bears_on(in, s)) return false;
  // The fillers write $zero and nothing else: a hook on their values changes
  // nothing, and only a decoder that passes on other fields makes them do anything.
  if ((s.word == isa::kNop || s.word == isa::kSpacer) && word.identity()) return false;
  if (sa_zero_only && (isa::sa(s.word) != 0 || s.word == isa::kNop)) return false;

  if (annul_taken || annul_not_taken) return true;

  const core::FaultEffect& h = effect;
  bad = in.executed();
  const bool register_jump = bad.kind == K::Jr || bad.kind == K::Jalr;
  // A static target is changed as it is decoded; a register jump's at run time.
  if (!h.target.identity() && !register_jump) {
    const std::uint32_t t = h.target(bad.imm);
    if (t == bad.imm) return false;
    bad.imm = t;
  }
  fires_always = compare = false;
  if (!h.observe) {
    // Edits of what the decoder passes on.
    if (!word.identity()) {
      const std::uint32_t w2 = word(s.word);
      if (w2 == s.word) return false;
      const core::Uop d = core::decode_uop(w2, s.pc, isa::decode(w2));
      if (core::is_control(d.kind) != core::is_control(bad.kind)) return false;  // stays what it was
      bad = d;
      if (word_fires_always) fires_always = true;
      else compare = true;
    }
    if (as != K::Count) {
      if (as == K::Ori && bad.kind == K::Li) {
        bad.kind = K::Ori;
        bad.s = 0;
        bad.imm = isa::imm16(s.word);
      } else if (as == K::Rotl && bad.kind != K::Sll) {
        return false;
      } else {
        bad.kind = as;
      }
      compare = true;
    }
    if (imm_zext) {
      const std::uint32_t z = isa::imm16(s.word);
      if (z == bad.imm) return false;
      bad.imm = z;
      if (bad.kind == K::Lw || bad.kind == K::Sw) fires_always = true;
      else compare = true;
    }
    if (imm_sext) {
      const std::uint32_t x = isa::imm16_sext(s.word);
      if (x == bad.imm) return false;
      bad.imm = x;
      compare = true;
    }
    if (target_from_branch) bad.imm -= 4;
    if (link) {
      bad.imm2 = s.pc + static_cast<std::uint32_t>(link_offset);
      compare = true;
    }
    if (no_link) {
      bad.kind = K::J;
      bad.d = 0;
      fires_always = true;
    }
    if (as_nop) {
      bad = core::Uop{K::Nop, 0, 0, 0, 0, 0, s.pc};
      fires_always = true;
    }
    // A value hook on the destination needs an instruction that writes one.
    if ((!h.result.identity() || h.dest != DestFault::None) && core::uop_writes(bad) == 0 &&
        !(bad.kind == K::Lw && bad.d == 0) && !in.faulty)
      return false;
  }
  return true;
}

bool FaultSpec::apply(std::uint16_t id, core::Insn& in, const core::Site& s) const {
  // What the faulty core executes is worked out first, and the effect made
  // only when the fault changes the word: most words a fault bears on and
  // leaves alone show it there, and an effect costs more to make.
  core::Uop bad;
  bool fires_always = false, compare = false;
  if (!decide(in, s, bad, fires_always, compare)) return false;
  if (annul_taken || annul_not_taken) {
    in.annul_taken |= annul_taken;
    in.annul_not_taken |= annul_not_taken;
    in.annul_fault = id;
    return true;
  }
  const core::FaultEffect& h = effect;
  const K kind = in.executed().kind;  // as the word stood before this fault
  const bool register_jump = kind == K::Jr || kind == K::Jalr;

  // The effect, made in place: on the one a fault before made, or a new one.
  core::FaultEffect& e = in.effect;
  if (!in.faulty) {
    e = core::FaultEffect{};
    e.good = in.uop;
  }
  e.bad = bad;
  // The run-time hooks that the fault's FaultSpec sets.
  if (!h.op_s.identity()) e.op_s = h.op_s;
  if (!h.op_t.identity()) e.op_t = h.op_t;
  if (!h.result.identity()) e.result = h.result;
  if (!h.target.identity() && register_jump) e.target = h.target;
  if (h.dest != DestFault::None) {
    e.dest = h.dest;
    e.dest2 = h.dest2;
  }
  if (h.cond != CondFault::None) e.cond = h.cond;
  if (h.mem) {
    e.mem = true;
    if (!h.load_addr.identity()) e.load_addr = h.load_addr;
    if (!h.store_addr.identity()) e.store_addr = h.store_addr;
    e.store_lost |= h.store_lost;
    if (h.store_lanes != 0xF) e.store_lanes = h.store_lanes;
    if (h.load != LoadFault::None) e.load = h.load;
    e.device_store_error |= h.device_store_error;
  }
  if (h.observe) {
    // An observer leaves the instruction (and the fault already on it) alone.
    e.observe = true;
    if (!in.faulty) e.fault = id;
    in.faulty = true;
    return true;
  }
  if (fires_always) e.fires_always = true;
  if (compare) e.compare = true;
  e.fault = id;
  in.faulty = true;
  return true;
}

// ---------------------------------------------------------------- faults that differ only in their values

namespace {
bool same_bits(const core::Bits& x, const core::Bits& y) { return x.keep == y.keep && x.set == y.set && x.flip == y.flip; }
}  // namespace

bool FaultSpec::patches(const FaultSpec& p) const {
  // Everything apply decides a word's instruction, its micro-op and its
  // place in a block by must agree: whom it bears on, the decoder's edits,
  // static targets, the destination (it is part of a block's hazard
  // analysis), the annulments, whether it is a memory fault at all, and
  // whether a result hook is set (a hook on a value needs a word that
  // writes one). The rest only fills the effect's run-time hooks.
  const core::FaultEffect& a = effect;
  const core::FaultEffect& b = p.effect;
  return !global() && !p.global() && on == p.on && ops == p.ops && reg == p.reg && spare_b == p.spare_b &&
         delay_slot_only == p.delay_slot_only && sa_zero_only == p.sa_zero_only && at == p.at && reach == p.reach &&
         same_bits(word, p.word) && word_fires_always == p.word_fires_always && as == p.as && imm_zext == p.imm_zext &&
         imm_sext == p.imm_sext && target_from_branch == p.target_from_branch && link == p.link &&
         link_offset == p.link_offset && no_link == p.no_link && as_nop == p.as_nop &&
         annul_taken == p.annul_taken && annul_not_taken == p.annul_not_taken && same_bits(a.target, b.target) &&
         a.dest == b.dest && a.dest2 == b.dest2 && a.mem == b.mem && a.observe == b.observe &&
         a.result.identity() == b.result.identity() && pipeline == p.pipeline && exception == p.exception &&
         pc == p.pc && same_bits(pc_bits, p.pc_bits);
}

void FaultSpec::patch(core::FaultEffect& e) const {
  // What apply copies from these hooks, each over what the other fault's
  // copied (a hook left as it is stays the identity either way).
  const core::FaultEffect& h = effect;
  e.op_s = h.op_s;
  e.op_t = h.op_t;
  e.result = h.result;
  e.cond = h.cond;
  if (h.mem) {
    e.load_addr = h.load_addr;
    e.store_addr = h.store_addr;
    e.store_lost = h.store_lost;
    e.store_lanes = h.store_lanes;
    e.load = h.load;
    e.device_store_error = h.device_store_error;
  }
}

// ---------------------------------------------------------------- the words a fault touches

Words::Words(std::shared_ptr<const core::DecodedRom> decoded) : decoded_(std::move(decoded)) {
  const core::DecodedRom& d = *decoded_;
  sites_.resize(d.words.size());
  for (std::size_t i = 0; i < d.words.size(); ++i) {
    core::Site& s = sites_[i];
    s.pc = d.base + static_cast<std::uint32_t>(4 * i);
    s.word = d.words[i];
    s.op = d.ops[i];
    s.in_delay_slot = i > 0 && core::is_control(d.uops[i - 1].kind);
    const auto idx = static_cast<std::uint32_t>(i);
    if (s.op != Op::INVALID) by_op_[static_cast<unsigned>(s.op)].push_back(idx);
    const core::Uop& u = d.uops[i];
    if (const unsigned w = core::uop_writes(u)) by_write_[w].push_back(idx);
    if (core::is_control(u.kind)) transfers_.push_back(idx);
  }
}

std::vector<std::uint32_t> FaultSpec::touched(const Words& words) const {
  std::vector<std::uint32_t> out;
  const std::vector<core::Uop>& uops = words.decoded()->uops;
  core::Insn in;
  core::Uop bad;
  bool fires_always = false, compare = false;
  auto consider = [&](std::uint32_t i) {
    in.uop = uops[i];
    const core::Site& s = words.site(i);
    if (decide(in, s, bad, fires_always, compare)) out.push_back(s.pc);
  };
  switch (on) {
    case On::Nothing: break;
    case On::Writers:
      if (reg < 32)
        for (std::uint32_t i : words.writing(reg)) consider(i);
      break;
    case On::Transfers:
      if (!ops) {
        for (std::uint32_t i : words.transfers()) consider(i);
        break;
      }
      [[fallthrough]];
    case On::Ops:
      for (unsigned op = 0; op < 64; ++op)
        if (ops & (1ull << op))
          for (std::uint32_t i : words.with_op(op)) consider(i);
      break;
  }
  return out;
}

}  // namespace sbst::faults
