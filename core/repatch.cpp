// Faults that differ from the ones before only in the values their
// effects force: a campaign runs such faults one after another (the bits
// of one result, of one operand), and their blocks are the ones already
// built, whose effects are all that changes.
#include "core/block.hpp"

namespace sbst::core {

void Core::repatch(const FaultHook* faults, std::uint16_t fault, const std::function<void(FaultEffect&)>& edit) {
  set_hook(faults);
  // A block outside the decoded ROM goes as refault has it go: it is not
  // found by its words (nor are the links to it) the next time the words change.
  if (decoded_ && cache_->odd) drop_odd_blocks();
  // The words the faults change are the last refault's (the faults before
  // changed the same ones). Those of blocks that are stale are written
  // again when they are entered; rewriting them too costs less than telling
  // them apart.
  if (decoded_) {
    for (const std::uint32_t w : last_touched_)
      if (w >= decoded_->base && (w - decoded_->base) / 4 < effect_of_word_.size())
        if (const std::uint32_t slot = effect_of_word_[(w - decoded_->base) / 4]; slot != kNoEffect)
          if (FaultEffect& e = effects_[slot]; e.fault == fault) edit(e);
  } else {
    for (FaultEffect& e : effects_)
      if (e.fault == fault) edit(e);
  }
  reset();
}

}  // namespace sbst::core
