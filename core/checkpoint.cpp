// A run's state between two blocks, taken once and put back into other
// cores run after run: a fault campaign resumes each fault's run where the
// fault-free run stood before the fault's first word ran, so that the
// common prefix runs once.
#include <algorithm>

#include "core/block.hpp"

namespace sbst::core {

struct Core::Checkpoint {
  Arch arch;
  Window win;
  Records rec;
  std::vector<Observation> observed;
  std::uint32_t last_load = 0;
  // Every RAM page stored into since reset, as it stands; a page no store
  // went into since the checkpoint before is that one's copy.
  std::vector<std::pair<std::uint32_t, std::shared_ptr<const std::vector<std::uint32_t>>>> pages;
};

std::shared_ptr<const Core::Checkpoint> Core::checkpoint(const Checkpoint* previous) {
  if (ram_has_code_) return nullptr;
  auto c = std::make_shared<Checkpoint>();
  c->arch = arch_;
  c->win = win_;
  if (const Block* b = c->win.tail_src) {
    // The block goes with the core: its addresses stay.
    for (std::uint32_t k = 1; k <= 3; ++k) c->win.tail_pc[k - 1] = b->tail_pc(k);
    c->win.tail_src = nullptr;
  }
  c->rec = rec_;
  c->observed = observed_;
  c->last_load = last_load_;
  constexpr std::uint32_t kPageWords = 4096 / 4;
  if (previous) c->pages = previous->pages;
  for (std::uint32_t pg = 0; pg < ram_dirty_.size(); ++pg) {
    if (!ram_dirty_[pg] || pg * 4096 >= ram_size_) continue;
    const std::uint32_t n = std::min(kPageWords, (ram_size_ >> 2) - pg * kPageWords);
    auto copy = std::make_shared<const std::vector<std::uint32_t>>(ram_ + pg * kPageWords, ram_ + pg * kPageWords + n);
    const auto at = std::lower_bound(c->pages.begin(), c->pages.end(), pg,
                                     [](const auto& e, std::uint32_t p) { return e.first < p; });
    if (at != c->pages.end() && at->first == pg) at->second = std::move(copy);
    else c->pages.insert(at, {pg, std::move(copy)});
  }
  clear_ram_dirty();
  return c;
}

void Core::restore(const Checkpoint& c, bool observations) {
  arch_ = c.arch;
  const unsigned slots = win_.tail_slots;  // as the faults have it
  win_ = c.win;
  win_.tail_slots = slots;
  // The statistics are this core's own.
  const std::size_t built = rec_.blocks_built;
  const std::uint64_t exact = rec_.exact_runs;
  rec_ = c.rec;
  rec_.blocks_built = built;
  rec_.exact_runs = exact;
  if (observations) observed_ = c.observed;
  else observed_.clear();
  last_load_ = c.last_load;
  constexpr std::uint32_t kPageWords = 4096 / 4;
  for (const auto& [pg, words] : c.pages) {
    std::copy(words->begin(), words->end(), ram_ + pg * kPageWords);
    ram_dirty_[pg] = 1;
  }
}

}  // namespace sbst::core
