// What the diff engine's files share (engine.cpp, spin_runs.cpp, diagnoses.cpp,
// unknown_commit.cpp, report_json.cpp): the reference's register
// file behind the comparison point, how two PCs compare and how an RTL value
// with unknown digits is written. Not part of the engine's interface.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "diff/engine.hpp"
#include "util/file.hpp"

namespace sbst::cosim {

inline constexpr std::size_t kDiffHistory = 64;  // reference instructions kept behind the comparison point

// The same word, through whichever segment (kseg0, kseg1) it was fetched.
inline bool same_pc(std::uint32_t a, std::uint32_t b) { return core::canonical(a) == core::canonical(b); }

// An RTL value as its log wrote it: "0x12xx00F0", its unknown digits as x.
inline std::string logged_value(const Observed& o) {
  std::string s = util::hex32(o.value);
  for (unsigned k = 0; k < 8; ++k)
    if (o.unknown_digits >> k & 1u) s[s.size() - 1 - k] = 'x';
  return s;
}

// The reference's register file as it stood before the instruction being
// compared, with each register's previous value and when it was written.
struct DiffEngine::Shadow {
  std::uint32_t regs[32] = {};
  std::uint32_t prev[32] = {};
  std::uint64_t slot[32] = {};     // slot of the last write
  std::uint32_t pc[32] = {};       // its PC
  bool written[32] = {};
  void apply(const Retired& c) {
    if (!c.rd) return;
    prev[c.rd] = regs[c.rd];
    regs[c.rd] = c.value;
    slot[c.rd] = c.slot;
    pc[c.rd] = c.pc;
    written[c.rd] = true;
  }
};

}  // namespace sbst::cosim
