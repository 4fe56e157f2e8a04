// What the diff engine's files share (engine.cpp, spin_runs.cpp,
// divergence.cpp, diagnoses.cpp, the reports): the reference's register file
// behind the comparison point, how two PCs compare, how a commit and an RTL
// value with unknown digits are written. Not part of the engine's interface.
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
struct Shadow {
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

// The reference's retired instruction of that ordinal, among those not yet
// behind the comparison point and those kept behind it; nullptr when it is
// in neither.
inline const Retired* find_retired(const Ring<Retired>& history, std::uint64_t ordinal) {
  for (std::size_t i = 0; i < history.size(); ++i)
    if (history[i].ordinal == ordinal) return &history[i];
  for (std::size_t i = 0; i < history.behind_size(); ++i)
    if (history.behind(i).ordinal == ordinal) return &history.behind(i);
  return nullptr;
}

// "bfc0039c $a0 = 00000001", "bfc00400 store 00000001 to bfc00810 (lanes 0011)".
std::string describe(const Observed& o);

}  // namespace sbst::cosim
