/*
 * Models the board registers as a bus device. A load or store is matched on its full address,
 * reads or updates the last written state, and ends in record(), which counts it, logs it and
 * tells the listener. The skip input has no stored value: it is worked out from how many times it
 * has been read and from a sorted list of changes. Refused accesses return false before record()
 * and leave no trace.
 */
#include "run/board.hpp"

#include <algorithm>

namespace sbst::run {

namespace B = image::board;


std::string_view board_register_name(std::uint32_t vaddr) {
  switch (vaddr) {
    case B::kIndicatorMask: return "indicator_mask_reg";
    case B::kIndicatorA: return "indicator_a_reg";
    case B::kIndicatorB: return "indicator_b_reg";
    case B::kProgress: return "progress_reg";
    case B::kDone: return "done_reg";
    case B::kSkipDelay: return "skip_delay_reg";
    default: return {};
  }
}

Board::Board(std::uint32_t skip_value, std::vector<SkipChange> changes)
    : Device("board", kBoardBase, kBoardSize), skip_value_(skip_value), changes_(std::move(changes)) {
  // The sort is stable so that changes with the same from_read keep the caller's order;
  // skip_value() lets the last of them win.
  std::stable_sort(changes_.begin(), changes_.end(),
                   [](const SkipChange& x, const SkipChange& y) { return x.from_read < y.from_read; });
}

// The configured skip value, the changes and the listener survive a reset.
void Board::reset() {
  skip_reads_ = 0;
  state_ = BoardState{};
  log_.clear();
  accesses_ = 0;
}

std::uint32_t Board::skip_value(std::uint64_t n) const {
  // Later changes overwrite earlier ones. With a single change at from_read 3, reads 1 and 2 give
  // the initial value and read 3 onwards the new one.
  std::uint32_t v = skip_value_;
  for (const SkipChange& c : changes_)
    if (c.from_read <= n) v = c.value;
  return v;
}

bool Board::load(std::uint32_t offset, unsigned bytes, std::uint32_t& value, const Access& who) {
  if (bytes != 4) return false;
  switch (base() + offset) {
    // Counting before the lookup makes the first read number 1, as from_read expects.
    case B::kSkipDelay: value = skip_value(++skip_reads_); break;
    // Outputs read back what was last written; the image never does this.
    case B::kIndicatorMask: value = state_.mask; break;
    case B::kIndicatorA: value = state_.a; break;
    case B::kIndicatorB: value = state_.b; break;
    case B::kProgress: value = state_.progress; break;
    case B::kDone: value = state_.done; break;
    default: return false;
  }
  record({who.at, who.pc, base() + offset, value, false});
  return true;
}

bool Board::store(std::uint32_t offset, unsigned bytes, std::uint32_t value, const Access& who) {
  if (bytes != 4) return false;
  switch (base() + offset) {
    case B::kIndicatorMask: state_.mask = value; state_.mask_written = true; break;
    case B::kIndicatorA: state_.a = value; state_.a_written = true; break;
    case B::kIndicatorB: state_.b = value; state_.b_written = true; break;
    case B::kProgress: state_.progress = value; state_.progress_written = true; break;
    case B::kDone: state_.done = value; state_.done_written = true; break;
    case B::kSkipDelay: break;  // an input: the store is logged and has no effect
    default: return false;
  }
  record({who.at, who.pc, base() + offset, value, true});
  return true;
}

void Board::record(const BoardAccess& a) {
  ++accesses_;
  // Past the limit the log keeps the earliest accesses, while the count and the listener go on.
  if (log_.size() < kLogLimit) log_.push_back(a);
  if (listener_) listener_(a);
}

}  // namespace sbst::run
