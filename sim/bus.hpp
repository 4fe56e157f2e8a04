// The board around the reference core: a bus of devices, each owning a range
// of physical addresses, and the address map that takes the core's virtual
// addresses there. No TLB: kseg0 and kseg1 are the unmapped windows onto
// physical memory, and the board control registers at 0xFFFFF000 are
// delivered as they stand. Every other address reaches nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sbst::sim {

inline constexpr std::uint32_t kRomPhys = 0x1FC00000;     // boot ROM, seen at 0xBFC00000 and 0x9FC00000
inline constexpr std::uint32_t kBoardBase = 0xFFFFF000;   // board control registers, untranslated
inline constexpr std::uint32_t kBoardSize = 0x1000;
inline constexpr std::uint32_t kDefaultRamSize = 1u << 20;

// kseg0 (0x80000000, cached) and kseg1 (0xA0000000, uncached) both map to
// physical = virtual & 0x1FFFFFFF; the board page passes through; the rest of
// the address space (kuseg, kseg2 below the board page) has no mapping.
std::optional<std::uint32_t> translate(std::uint32_t vaddr);

// Who made an access, for the board's log.
struct Access {
  std::uint32_t pc = 0;       // address of the load or store
  std::uint64_t at = 0;       // its ordinal: the at-th instruction executed
};

class Device {
 public:
  Device(std::string name, std::uint32_t base, std::uint32_t size)
      : name_(std::move(name)), base_(base), size_(size) {}
  virtual ~Device() = default;
  const std::string& name() const { return name_; }
  std::uint32_t base() const { return base_; }
  std::uint32_t size() const { return size_; }
  bool owns(std::uint32_t phys) const { return phys - base_ < size_; }

  // bytes is 1, 2 or 4 and the offset is aligned to it. false: bus error.
  virtual bool load(std::uint32_t offset, unsigned bytes, std::uint32_t& value, const Access& who) = 0;
  virtual bool store(std::uint32_t offset, unsigned bytes, std::uint32_t value, const Access& who) = 0;
  // Words an instruction fetch may read directly (ROM and RAM), or nullptr.
  virtual const std::uint32_t* fetch_words() const { return nullptr; }

 private:
  std::string name_;
  std::uint32_t base_, size_;
};

// Little-endian word memory. Sub-word accesses pick bytes out of the words.
class Memory : public Device {
 public:
  Memory(std::string name, std::uint32_t base, std::uint32_t size, bool writable);
  bool load(std::uint32_t offset, unsigned bytes, std::uint32_t& value, const Access& who) override;
  bool store(std::uint32_t offset, unsigned bytes, std::uint32_t value, const Access& who) override;
  const std::uint32_t* fetch_words() const override { return words_.data(); }
  std::uint32_t* words() { return words_.data(); }
  std::size_t word_count() const { return words_.size(); }
  void fill(std::uint32_t offset, const std::vector<std::uint8_t>& bytes);
  void fill_words(std::uint32_t offset, const std::vector<std::uint32_t>& words);

 private:
  std::vector<std::uint32_t> words_;
  bool writable_;
};

// ---------------------------------------------------------------- the board registers

namespace reg {
inline constexpr std::uint32_t kIndicatorMask = 0x000;  // offsets in the board page
inline constexpr std::uint32_t kIndicatorA = 0x004;
inline constexpr std::uint32_t kIndicatorB = 0x008;
inline constexpr std::uint32_t kProgress = 0x010;
inline constexpr std::uint32_t kDone = 0xFF0;
inline constexpr std::uint32_t kSkipDelay = 0xFF4;
}  // namespace reg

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
class Board : public Device {
 public:
  static constexpr std::size_t kLogLimit = 1u << 16;
  Board(std::uint32_t skip_value, std::vector<SkipChange> changes);
  bool load(std::uint32_t offset, unsigned bytes, std::uint32_t& value, const Access& who) override;
  bool store(std::uint32_t offset, unsigned bytes, std::uint32_t value, const Access& who) override;

  const std::vector<BoardAccess>& log() const { return log_; }
  std::uint64_t accesses() const { return accesses_; }  // logged or not
  const BoardState& state() const { return state_; }
  std::uint64_t skip_reads() const { return skip_reads_; }
  // The value the n-th read (1-based) of skip_delay_reg returns.
  std::uint32_t skip_value(std::uint64_t n) const;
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

// ---------------------------------------------------------------- the bus

class Bus {
 public:
  // ROM (read-only) at kRomPhys with the given words, RAM at 0, the board page.
  Bus(std::vector<std::uint32_t> rom_words, std::uint32_t ram_size, std::uint32_t skip_value,
      std::vector<SkipChange> changes);

  Memory& rom() { return *rom_; }
  Memory& ram() { return *ram_; }
  Board& board() { return *board_; }
  const Board& board() const { return *board_; }
  Device* device_at(std::uint32_t phys);  // nullptr: nothing there

  // Data accesses by virtual address; false is a bus error (nothing there, a
  // store into ROM, a sub-word board access). Alignment is the core's check.
  bool load(std::uint32_t vaddr, unsigned bytes, std::uint32_t& value, const Access& who);
  bool store(std::uint32_t vaddr, unsigned bytes, std::uint32_t value, const Access& who);
  // The word an instruction fetch at vaddr reads; false: nothing to fetch there.
  bool fetch(std::uint32_t vaddr, std::uint32_t& word);

 private:
  std::unique_ptr<Memory> rom_, ram_;
  std::unique_ptr<Board> board_;
  std::vector<Device*> devices_;
};

}  // namespace sbst::sim
