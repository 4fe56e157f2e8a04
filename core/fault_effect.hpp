// What a fault does to one instruction, as data: a transform at each of the
// core's hook points (the operands as the ALU sees them, the result, the
// destination register, the branch condition and target, the link, the data
// RAM address and data), and the instruction the faulty decoder passes on.
// The core runs a faulty instruction through one interpreter that applies the
// hooks and counts, per fault, every execution in which the fault changed
// what a working core would have done (the fault fired).
#pragma once

#include <cstdint>

#include "core/uop.hpp"

namespace sbst::core {

// A value transform: bits cleared, set and flipped, in that order.
struct Bits {
  std::uint32_t keep = 0xFFFFFFFFu, set = 0, flip = 0;
  constexpr std::uint32_t operator()(std::uint32_t v) const { return ((v & keep) | set) ^ flip; }
  constexpr bool identity() const { return keep == 0xFFFFFFFFu && set == 0 && flip == 0; }
  static constexpr Bits stuck(unsigned bit, bool one) {
    Bits b;
    if (one) b.set = 1u << bit;
    else b.keep = ~(1u << bit);
    return b;
  }
};

enum class CondFault : std::uint8_t { None, Taken, NotTaken, Inverted };
enum class DestFault : std::uint8_t { None, Also, Instead, Lost };  // Also/Instead: into dest2 as well / only
enum class LoadFault : std::uint8_t { None, Zero, Previous, Swapped };

// A core whose register file becomes visible differently from the model it runs.
enum class PipelineFault : std::uint8_t {
  None,
  LateWriteback,  // a read within four slots of a write sees the value before it
  LateZero,       // a read within four slots of a write sees 0
  StaleZero,      // a read within three slots of a write sees 0
  WrongStage,     // a read within three slots of a write sees the write before last
};

// A core whose exception entry sets CP0 wrongly.
enum class ExceptionFault : std::uint8_t {
  None,
  EpcPlus4,  // EPC is the address after the one it should be
  NoBd,      // Cause.BD stays clear for an exception in a delay slot (EPC is still the branch's)
};

inline constexpr std::uint16_t kNoFault = 0xFFFF;

struct FaultEffect {
  std::uint16_t fault = kNoFault;  // the fault's firing counter
  Uop good;                        // the instruction as a working core decodes it
  Uop bad;                         // what the faulty core executes
  bool fires_always = false;       // the decoder passes on another instruction: every execution fires
  bool compare = false;            // fires when the written value differs from good's on the same operands
  Bits op_s, op_t, result;         // the operands as the ALU sees them; every value written to a register
  DestFault dest = DestFault::None;
  std::uint8_t dest2 = 0;
  CondFault cond = CondFault::None;
  Bits target;                     // a register jump's target (static targets are changed in bad)
  // Data RAM (word loads and stores only; devices see the access as it stands).
  bool mem = false;
  Bits load_addr, store_addr;      // on the physical address the RAM sees
  bool store_lost = false;
  std::uint8_t store_lanes = 0xF;  // byte lanes a word store writes
  LoadFault load = LoadFault::None;
  bool device_store_error = false; // a store to a register device raises a bus error
  // Not a fault: the transfer's operands, as it read them, go into the core's
  // observation log (to follow a fault's values to the comparisons).
  bool observe = false;
};

// One observed transfer: where it stands and the operands it compared.
struct Observation {
  std::uint32_t pc = 0, a = 0, b = 0;
};

// How often a fault fired, and where first.
struct Firing {
  std::uint64_t count = 0;
  std::uint32_t first_pc = 0;
  std::uint64_t first_at = 0;  // ordinal of the instruction
};

}  // namespace sbst::core
