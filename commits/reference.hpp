// The reference core as a stream of retired instructions, pulled one at a
// time: the core runs a block ahead, and its commits wait in a small buffer.
// The commit trace, the diff and the lock-step API all read it.
#pragma once

#include <cstdint>
#include <memory>

#include "commits/ring.hpp"
#include "core/commit.hpp"
#include "run/machine.hpp"
#include "run/program.hpp"

namespace sbst::cosim {

struct Retired : core::Commit {
  std::uint64_t ordinal = 0;  // 1 for the first retired instruction
};

// A register write to $1-$31 or a store: what a testbench logs at writeback.
inline bool is_logged(const core::Commit& c) { return c.rd != 0 || c.mem == core::Commit::Mem::Store; }

// A store as a log gives it: the bytes it writes, the one at the lowest
// address in bits 7..0 (sw the whole register, sb its low byte, sh its low
// halfword, swl at byte b of its word the register's high b + 1 bytes, swr
// its low 4 - b), and the byte lanes of the aligned word they go to.
struct StoreBytes {
  std::uint32_t value = 0;
  std::uint8_t lanes = 0;
};
// word: the store instruction; addr: the address it computed; rt: the
// register it stores.
StoreBytes store_bytes(std::uint32_t word, std::uint32_t addr, std::uint32_t rt);

class ReferenceStream {
 public:
  enum class End : std::uint8_t { Running, Finished, Exception, Limit };

  // follow: run on through the spin loops at test_finish and at the exception
  // vector (as a real core does) instead of ending at their first fetch.
  ReferenceStream(const run::Program& program, run::RunOptions options, bool follow);
  ~ReferenceStream();

  // The next retired instruction; false once the run has ended.
  bool next(Retired& out);
  // The one next() would return, without taking it.
  const Retired* peek();
  // For a reader with a sink of its own (next() and peek() must not be used
  // with it): runs the core a stretch, handing each retired instruction to
  // sink, until the sink asks to stop at the end of a block; false once the
  // run has ended. Ordinals are the sink's to count.
  bool pump(core::CommitSink& sink);

  End end() const { return end_; }
  std::uint32_t end_pc() const { return end_pc_; }
  std::uint64_t retired() const { return retired_; }  // handed out by next() so far
  run::Machine& machine() { return *machine_; }
  const run::Program& program() const { return program_; }

 private:
  bool refill();
  class Buffer;
  const run::Program& program_;
  std::unique_ptr<run::Machine> machine_;
  std::unique_ptr<Buffer> buffer_;
  Ring<Retired> queue_;
  std::uint64_t produced_ = 0, retired_ = 0;
  End end_ = End::Running;
  std::uint32_t end_pc_ = 0;
};

}  // namespace sbst::cosim
