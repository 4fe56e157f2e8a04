// Where faults meet the core: every instruction word passes through the hook
// once, between decoding and lowering, when its block is predecoded. The
// hook may rewrite the instruction's behaviour (a fault that bears on it);
// the execution loop never asks what is broken.
#pragma once

#include "core/predecode.hpp"

namespace sbst::core {

class FaultHook {
 public:
  virtual ~FaultHook() = default;
  // Changes insn as the faults that reach site say; true if any did.
  virtual bool apply(Insn& insn, const Site& site) const = 0;
};

}  // namespace sbst::core
