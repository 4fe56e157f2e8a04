// Where faults meet the core: every instruction word passes through the hook
// once, between decoding and lowering, when its block is predecoded. The
// hook may rewrite the instruction's behaviour (a fault that bears on it);
// the execution loop never asks what is broken.
#pragma once

#include <cstddef>

#include "core/fault_effect.hpp"
#include "core/predecode.hpp"

namespace sbst::core {

class FaultHook {
 public:
  virtual ~FaultHook() = default;
  // Changes insn as the faults that reach site say; true if any did.
  virtual bool apply(Insn& insn, const Site& site) const = 0;
  // Firing counters the core keeps: one per fault of the hook.
  virtual std::size_t fault_count() const { return 0; }
  // A fault in when register writes become visible, and its counter.
  virtual PipelineFault pipeline(std::uint16_t& fault) const {
    fault = kNoFault;
    return PipelineFault::None;
  }
  // A fault in how the core enters an exception, and its counter.
  virtual ExceptionFault exception(std::uint16_t& fault) const {
    fault = kNoFault;
    return ExceptionFault::None;
  }
  // A fault in the PC incrementer: the address fetched after pc (outside a
  // delay slot) is increment(pc + 4); false when the incrementer works.
  virtual bool pc_increment(Bits& increment, std::uint16_t& fault) const {
    (void)increment;
    fault = kNoFault;
    return false;
  }
};

}  // namespace sbst::core
