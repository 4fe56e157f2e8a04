// The hazard monitor's record, and the entry of the run loop. The pipeline
// ring, the exact path and the block loop are in core/exact_path.hpp, one
// instantiation per pipeline model (exact_no_forwarding.cpp, exact_ideal.cpp).
#include "core/block.hpp"

namespace sbst::core {

void Core::note_hazard(std::uint32_t writer_pc, std::uint32_t reader_pc, unsigned r, unsigned distance,
                       std::uint64_t cur) {
  for (const auto& [b, e] : exempt_)
    if (reader_pc >= b && reader_pc < e) return;
  if (cur == last_hazard_at_ && r == last_hazard_reg_) return;  // both operands name the same register
  last_hazard_at_ = cur;
  last_hazard_reg_ = r;
  ++hazard_count_;
  if (hazards_.size() < cfg_.hazards_kept) hazards_.push_back({writer_pc, reader_pc, r, distance, cur + 1});
}

Core::Stop Core::run() {
  if (slot_ >= cfg_.max_instructions) return Stop::Limit;
  return cfg_.pipeline == Pipeline::Ideal ? loop<Pipeline::Ideal>() : loop<Pipeline::NoForwarding>();
}

}  // namespace sbst::core
