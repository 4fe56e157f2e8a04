// A tiny in-order walker for the few instructions these templates use. It
// follows branches and jumps with their delay slots, keeps a register file and
// a word memory, records the executed word indices and checks the spacing
// rule (a read at least four slots after the last write of its register).
// A few knobs break one behaviour, so a test can show that a template notices.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "isa/isa.hpp"

namespace memory_branch_jump {

struct WalkFaults {
  std::set<std::uint32_t> fall_through;  // word indices of transfers that never go
  std::set<std::uint32_t> always_taken;  // word indices of conditional branches that always go
  std::uint32_t address_mask = 0xFFFFFFFF;  // applied to every load and store address
  std::int32_t link_offset = 0;             // added to every jal link
  bool jal_writes_link = true;
};

struct Walk {
  enum class End { Stop, Error, Returned, Unknown, StepLimit };
  End end = End::StepLimit;
  std::vector<std::uint32_t> path;       // word indices, in execution order
  std::uint32_t error_branch = UINT32_MAX;  // index of the branch that went to the error address
  std::vector<std::string> spacing;       // spacing-rule violations
  std::array<std::uint32_t, 32> r{};
  std::map<std::uint32_t, std::uint32_t> mem;
};

struct WalkSetup {
  const std::vector<std::uint32_t>* words = nullptr;
  std::uint32_t base = 0;       // address of words[0]
  std::uint32_t start = 0;      // first word index
  std::uint32_t stop = UINT32_MAX;   // word index where the walk ends (a case's end)
  std::uint32_t error = UINT32_MAX;  // word index of inst_error
  std::uint32_t return_to = 0xDEAD0000;  // a jr to here ends the walk
  std::array<std::uint32_t, 32> r{};
  WalkFaults faults;
  std::size_t limit = 100000;
};

inline Walk walk(const WalkSetup& s) {
  using sbst::isa::Op;
  namespace isa = sbst::isa;
  Walk out;
  out.r = s.r;
  out.r[0] = 0;
  std::array<long long, 32> written{};
  written.fill(-100);
  std::uint32_t pc = s.base + 4 * s.start, npc = pc + 4;
  std::uint32_t last_taken_from = UINT32_MAX;
  auto index_of = [&](std::uint32_t a) { return (a - s.base) / 4; };
  for (long long slot = 0; static_cast<std::size_t>(slot) < s.limit; ++slot) {
    if (pc == s.return_to) {
      out.end = Walk::End::Returned;
      return out;
    }
    const std::uint32_t i = index_of(pc);
    if (i == s.stop) {
      out.end = Walk::End::Stop;
      return out;
    }
    if (i == s.error) {
      out.end = Walk::End::Error;
      out.error_branch = last_taken_from;
      return out;
    }
    if (pc < s.base || i >= s.words->size()) {
      out.end = Walk::End::Unknown;
      return out;
    }
    const std::uint32_t w = (*s.words)[i];
    out.path.push_back(i);
    const std::uint32_t reads = isa::reads_mask(w);
    for (unsigned reg = 1; reg < 32; ++reg)
      if ((reads >> reg & 1) && slot - written[reg] < 4)
        out.spacing.push_back("word " + std::to_string(i) + " reads $" + std::string(isa::reg_name(reg)) + " " +
                              std::to_string(slot - written[reg]) + " slots after its write");
    const std::uint32_t writes = isa::writes_mask(w);
    for (unsigned reg = 1; reg < 32; ++reg)
      if (writes >> reg & 1) written[reg] = slot;

    auto& r = out.r;
    const unsigned rs = isa::rs(w), rt = isa::rt(w), rd = isa::rd(w);
    std::uint32_t next = npc + 4;
    bool taken = false;
    auto set = [&](unsigned reg, std::uint32_t v) {
      if (reg != 0) r[reg] = v;
    };
    switch (isa::decode(w)) {
      case Op::SLL: set(rd, r[rt] << isa::sa(w)); break;
      case Op::LUI: set(rt, isa::imm16(w) << 16); break;
      case Op::ADDIU: set(rt, r[rs] + isa::imm16_sext(w)); break;
      case Op::ADDU: set(rd, r[rs] + r[rt]); break;
      case Op::OR: set(rd, r[rs] | r[rt]); break;
      case Op::LW: {
        const std::uint32_t a = (r[rs] + isa::imm16_sext(w)) & s.faults.address_mask;
        auto it = out.mem.find(a);
        set(rt, it == out.mem.end() ? 0 : it->second);
        break;
      }
      case Op::SW: out.mem[(r[rs] + isa::imm16_sext(w)) & s.faults.address_mask] = r[rt]; break;
      case Op::BEQ:
      case Op::BNE: {
        const bool cond = isa::decode(w) == Op::BEQ ? r[rs] == r[rt] : r[rs] != r[rt];
        taken = (cond || s.faults.always_taken.count(i)) && !s.faults.fall_through.count(i);
        if (taken) next = isa::branch_target(pc, w);
        break;
      }
      case Op::J:
        taken = !s.faults.fall_through.count(i);
        if (taken) next = isa::jump_target(pc, w);
        break;
      case Op::JAL:
        if (s.faults.jal_writes_link) r[31] = pc + 8 + static_cast<std::uint32_t>(s.faults.link_offset);
        taken = !s.faults.fall_through.count(i);
        if (taken) next = isa::jump_target(pc, w);
        break;
      case Op::JR:
        taken = true;
        next = r[rs];
        break;
      default: out.end = Walk::End::Unknown; return out;
    }
    if (taken) last_taken_from = i;
    pc = npc;
    npc = next;
  }
  out.end = Walk::End::StepLimit;
  return out;
}

// Word indices lo..hi of each range, in order.
inline std::vector<std::uint32_t> ranges(std::initializer_list<std::pair<std::uint32_t, std::uint32_t>> rs) {
  std::vector<std::uint32_t> v;
  for (auto [lo, hi] : rs)
    for (std::uint32_t k = lo; k <= hi; ++k) v.push_back(k);
  return v;
}

}  // namespace memory_branch_jump
