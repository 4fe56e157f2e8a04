// From an instruction word to its micro-ops. The predecoder works in two
// steps so that faults can sit between them: decode_insn gives the correct
// behaviour of the word, faults rewrite it, and lower() turns the result into
// the micro-ops the core executes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "isa/isa.hpp"
#include "core/fault_effect.hpp"
#include "core/uop.hpp"

namespace sbst::core {

// Where a word stands, as far as faults care.
struct Site {
  std::uint32_t pc = 0;
  std::uint32_t word = 0;
  isa::Op op = isa::Op::INVALID;
  bool in_delay_slot = false;
};

// One instruction between decoding and lowering.
struct Insn {
  Uop uop;
  std::uint32_t or_after = 0;  // non-zero: the destination is ORed with this after the write
  bool annul_taken = false;      // the delay slot does not run when the transfer is taken
  bool annul_not_taken = false;  // ... or when it is not
  std::uint16_t annul_fault = kNoFault;  // the fault that squashes, for its firing counter
  // A fault bears on the instruction: the core executes effect (effect.bad
  // is what runs) through its faulty-instruction interpreter.
  bool faulty = false;
  FaultEffect effect;
  std::uint32_t effect_index = 0;  // set by the core before lowering
  // The micro-op the instruction executes as.
  const Uop& executed() const { return faulty ? effect.bad : uop; }
};

// The architectural behaviour of word at pc.
Insn decode_insn(std::uint32_t word, std::uint32_t pc);
// The same as a micro-op, for a word already decoded to op.
Uop decode_uop(std::uint32_t word, std::uint32_t pc, isa::Op op);

// Words decoded once, for cores that run the same ROM again and again (a
// fault campaign): word i at base + 4 i, its opcode and its micro-op.
struct DecodedRom {
  // A word as lower() turns it into micro-ops on a working core.
  struct Lowered {
    Uop uops[2];
    std::uint8_t count = 0;
    std::uint8_t write = 0;
    std::uint32_t reads = 0;
  };
  std::uint32_t base = 0;
  std::vector<std::uint32_t> words;
  std::vector<isa::Op> ops;
  std::vector<Uop> uops;
  std::vector<Lowered> lowered;
  DecodedRom() = default;
  DecodedRom(std::uint32_t base, std::vector<std::uint32_t> words);
  // The word at pc if it is one of these (and equals w).
  const Uop* find(std::uint32_t pc, std::uint32_t w, isa::Op& op) const {
    const std::uint32_t i = (pc - base) >> 2;
    if (pc < base || i >= words.size() || words[i] != w || (pc & 3)) return nullptr;
    op = ops[i];
    return &uops[i];
  }
  // The index of the word at pc if it is one of these (and equals w), else npos.
  static constexpr std::size_t npos = static_cast<std::size_t>(-1);
  std::size_t index(std::uint32_t pc, std::uint32_t w) const {
    const std::uint32_t i = (pc - base) >> 2;
    if (pc < base || i >= words.size() || words[i] != w || (pc & 3)) return npos;
    return i;
  }
};

// Registers the micro-op reads (bit mask over $1..$31) and the one it writes
// (0 for none; kSink, kHi and kLo are not architectural registers and count as none).
std::uint32_t uop_reads(const Uop& u);
unsigned uop_writes(const Uop& u);

// u with a write to $zero sent to the sink, as the core executes it.
Uop with_sink(Uop u);

// Finishes an instruction: a write to $zero goes to the sink, or disappears
// when the instruction has no other effect. Appends its micro-ops to out
// (none for a filler that reads nothing) and returns the register it writes.
unsigned lower(const Insn& insn, std::vector<Uop>& out, std::uint32_t& reads);

}  // namespace sbst::core
