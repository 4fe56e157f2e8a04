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

// A block that branches back onto itself, touches nothing but registers and
// has no read within three slots of its register's write, its own writes of
// the pass before included: every pass retires the same instructions, which
// write the same registers; only the values differ from pass to pass.
struct SpinBlock {
  static constexpr std::uint32_t kMaxLen = 64;  // longer loops are not offered
  std::uint32_t pc = 0;                 // its first instruction
  std::uint32_t len = 0;                // instructions per pass, the delay slot included
  std::uint64_t slot = 0;               // slot of the first pass's first instruction
  const std::uint32_t* words = nullptr; // its len words
  std::uint8_t rd[kMaxLen] = {};        // per instruction: the register it writes, 0 for none
  std::uint32_t writes = 0;             // instructions of a pass that write a register
};

class CommitSink {
 public:
  // takes_spins: the sink is offered spinning blocks (spin() below).
  explicit CommitSink(bool takes_spins = false) : takes_spins_(takes_spins) {}
  virtual ~CommitSink() = default;
  bool takes_spins() const { return takes_spins_; }
  // One retired instruction. false: stop once the current block is done
  // (Core::run_traced returns Stop::Sink and resumes from there).
  virtual bool commit(const Commit& c) = 0;
  // A spinning block about to run: the sink may take its passes in one
  // go. It returns where the values go (writes per pass, in order, pass
  // after pass) and sets passes to how many passes fit; nullptr has the
  // block run commit by commit as any other (stop: stop before it instead).
  virtual std::uint32_t* spin(const SpinBlock& s, std::uint64_t& passes, bool& stop) {
    (void)s;
    passes = 0;
    stop = false;
    return nullptr;
  }
  // The passes ran: how many (at least one), and whether the last one's
  // branch was taken (the loop goes on). false: stop here.
  virtual bool spun(std::uint64_t passes, bool taken) {
    (void)passes;
    (void)taken;
    return true;
  }

 private:
  bool takes_spins_;
};

}  // namespace sbst::core
