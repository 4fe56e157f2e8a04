// The board around the core: the six board control registers as one device
// in the board page, with every access logged. Their addresses are the
// image's (image/include/frame.hpp); the page is the 4 KiB that holds them.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "core/bus.hpp"
#include "image/include/frame.hpp"

namespace sbst::run {

using core::Access;

inline constexpr std::uint32_t kBoardBase = image::board::kIndicatorMask & ~0xFFFu;
inline constexpr std::uint32_t kBoardSize = 0x1000;
static_assert(image::board::kSkipDelay - kBoardBase < kBoardSize, "the board registers share one page");

// "progress_reg" for 0xFFFFF010; empty for an address that is no board register.
std::string_view board_register_name(std::uint32_t vaddr);

struct BoardAccess {
  std::uint64_t at = 0;     // ordinal of the instruction that made it
  std::uint32_t pc = 0;
  std::uint32_t addr = 0;   // virtual address, 0xFFFFF000..0xFFFFFFF4
  std::uint32_t value = 0;  // stored, or returned by the load
  bool store = false;
};

// From the from_read-th read of skip_delay_reg on (1-based), it reads value.
struct SkipChange {
  std::uint64_t from_read = 1;
  std::uint32_t value = 0;
};

// What the board shows at a moment: the five outputs, and whether each was
// ever written.
struct BoardState {
  std::uint32_t mask = 0, a = 0, b = 0, progress = 0, done = 0;
  bool mask_written = false, a_written = false, b_written = false, progress_written = false,
       done_written = false;
};

// The six board control registers: five outputs and the skip input. Word
// accesses only; any other size, and any other address of the page, is a bus
// error. Every access is logged with the instruction that made it, up to
// kLogLimit of them (a faulty core may loop through a store forever); the
// listener sees them all.
class Board : public core::Device {
 public:
  static constexpr std::size_t kLogLimit = 1u << 16;
  Board(std::uint32_t skip_value, std::vector<SkipChange> changes);
  bool load(std::uint32_t offset, unsigned bytes, std::uint32_t& value, const Access& who) override;
  bool store(std::uint32_t offset, unsigned bytes, std::uint32_t value, const Access& who) override;

  // As after construction: nothing written, nothing read, nothing logged.
  void reset();
  const std::vector<BoardAccess>& log() const { return log_; }
  std::uint64_t accesses() const { return accesses_; }  // logged or not
  const BoardState& state() const { return state_; }
  std::uint64_t skip_reads() const { return skip_reads_; }
  // The value the n-th read (1-based) of skip_delay_reg returns.
  std::uint32_t skip_value(std::uint64_t n) const;
  // What the board holds at a moment, to put back later (a run resumed
  // from a checkpoint).
  struct Saved {
    std::uint64_t skip_reads = 0;
    BoardState state;
    std::vector<BoardAccess> log;
    std::uint64_t accesses = 0;
  };
  Saved save() const { return {skip_reads_, state_, log_, accesses_}; }
  void restore(const Saved& s) {
    skip_reads_ = s.skip_reads;
    state_ = s.state;
    log_ = s.log;
    accesses_ = s.accesses;
  }
  // Called after every logged access, as it happens.
  void on_access(std::function<void(const BoardAccess&)> f) { listener_ = std::move(f); }

 private:
  std::uint32_t skip_value_;
  std::vector<SkipChange> changes_;  // sorted by from_read
  std::uint64_t skip_reads_ = 0;
  BoardState state_;
  std::vector<BoardAccess> log_;
  std::uint64_t accesses_ = 0;
  std::function<void(const BoardAccess&)> listener_;
  void record(const BoardAccess& a);
};


}  // namespace sbst::run
