// The hazard monitor's record, and the entry of the run loop. The pipeline
// ring, the exact path and the block loop are in core/exact_path.hpp,
// instantiated here for each row of the model table and for a model known
// at run time.
#include "core/exact_path.hpp"

namespace sbst::core {

void Core::note_hazard(std::uint32_t writer_pc, std::uint32_t reader_pc, unsigned r, unsigned distance,
                       std::uint64_t cur) {
  for (const auto& [b, e] : marks_.exempt)
    if (reader_pc >= b && reader_pc < e) return;
  if (cur == rec_.last_hazard_at && r == rec_.last_hazard_reg) return;  // both operands name the same register
  rec_.last_hazard_at = cur;
  rec_.last_hazard_reg = r;
  ++rec_.hazard_count;
  if (rec_.hazards.size() < cfg_.hazards_kept) rec_.hazards.push_back({writer_pc, reader_pc, r, distance, cur + 1});
}

Core::Stop Core::run() {
  if (arch_.slot >= cfg_.max_instructions) return Stop::Limit;
  return with_model(vis_, [this]<Visibility V>() { return loop<V>(); });
}

}  // namespace sbst::core
