// The fault-free run's state at points along it, and where each ROM word
// first ran: a fault whose words have not run yet cannot have acted, so its
// run may start from the last point before the first of them.
#pragma once

#include <cstdint>
#include <vector>

#include "run/machine.hpp"

namespace sbst::campaign {

class Checkpoints {
 public:
  // Runs the program once from reset, traced, with options (their faults
  // must change no word: the observer), taking about count checkpoints
  // spread over instructions (the fault-free run's length). None when the
  // run executes a word outside the ROM (a fault's words are ROM addresses)
  // or its sink cannot tell which words raised its exceptions.
  Checkpoints() = default;  // none
  Checkpoints(const run::Program& program, const run::RunOptions& options, std::uint64_t instructions,
              std::size_t count);
  // The last checkpoint before any of the ROM words (addresses) ran, or
  // nullptr: the run then starts from reset.
  const run::Checkpoint* before(const std::vector<std::uint32_t>& words) const;
  std::size_t size() const { return at_.size(); }

 private:
  std::vector<std::uint64_t> first_;  // per ROM word: the slot it first ran in (UINT64_MAX: never)
  std::vector<run::Checkpoint> at_;   // by slot
};

}  // namespace sbst::campaign
