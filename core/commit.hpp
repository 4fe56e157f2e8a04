// What the core reports for every retired instruction when it runs traced:
// the instruction, the register it wrote and the data access it made. A
// squashed delay slot and an instruction that raises an exception retire
// nothing and are not reported.
#pragma once

#include <cstdint>

namespace sbst::core {

struct Commit {
  enum class Mem : std::uint8_t { None, Load, Store };
  std::uint64_t slot = 0;    // the slot it ran in, from 0 (squashed slots count too)
  std::uint32_t pc = 0;
  std::uint32_t word = 0;
  std::uint8_t rd = 0;       // register written, 1-31; 0 for none (a write to $zero is none)
  std::uint32_t value = 0;   // the value written to rd
  Mem mem = Mem::None;
  std::uint32_t addr = 0;    // the address the instruction computed
  std::uint32_t data = 0;    // the value loaded or stored
};

class CommitSink {
 public:
  virtual ~CommitSink() = default;
  // One retired instruction. false: stop once the current block is done
  // (Core::run_traced returns Stop::Sink and resumes from there).
  virtual bool commit(const Commit& c) = 0;
};

}  // namespace sbst::core
