/*
 * Carries the core's loads, stores and fetches to RAM, ROM or the board registers. Bus translates
 * the virtual address, finds the device that owns the physical one and passes it an offset from
 * its base; a false from any step is a bus error. Memory keeps little-endian words, while Board
 * keeps the register state, counts reads of the skip input and reports each accepted access to its
 * log and listener. Devices do no range check of their own on loads and stores to memory, so these
 * must come through Bus or keep to the device's size.
 */
#include "sim/bus.hpp"

#include <algorithm>

namespace sbst::sim {

std::optional<std::uint32_t> translate(std::uint32_t vaddr) {
  // One unsigned comparison covers both windows: an address below 0x80000000 wraps to a large
  // number and fails. 0xBFC00000 and 0x9FC00000 both become 0x1FC00000, the start of the ROM.
  if (vaddr - 0x80000000u < 0x40000000u) return vaddr & 0x1FFFFFFFu;  // kseg0, kseg1
  if (vaddr >= kBoardBase) return vaddr;
  return std::nullopt;
}

// ---------------------------------------------------------------- Memory

Memory::Memory(std::string name, std::uint32_t base, std::uint32_t size, bool writable)
    : Device(std::move(name), base, size), words_((size + 3) / 4, 0), writable_(writable) {}

// The offset must be inside the memory and aligned to the access size. With the word 0x11223344, a
// halfword at offset 2 shifts by 16 and gives 0x1122; a byte at offset 1 gives 0x33. Results are
// zero-extended, so any sign extension is left to the caller.
bool Memory::load(std::uint32_t offset, unsigned bytes, std::uint32_t& value, const Access&) {
  const std::uint32_t w = words_[offset >> 2];
  const unsigned shift = (offset & 3) * 8;
  switch (bytes) {
    case 4: value = w; break;
    case 2: value = (w >> shift) & 0xFFFFu; break;
    default: value = (w >> shift) & 0xFFu; break;
  }
  return true;
}

bool Memory::store(std::uint32_t offset, unsigned bytes, std::uint32_t value, const Access&) {
  // This refusal is what makes a store into ROM a bus error.
  if (!writable_) return false;
  std::uint32_t& w = words_[offset >> 2];
  const unsigned shift = (offset & 3) * 8;
  switch (bytes) {
    case 4: w = value; break;
    // Clears the target bits, then merges the new ones, masking value so its upper bits cannot
    // spill into neighbours. Storing byte 0xAB at offset 1 of 0x11223344 gives 0x1122AB44.
    case 2: w = (w & ~(0xFFFFu << shift)) | ((value & 0xFFFFu) << shift); break;
    default: w = (w & ~(0xFFu << shift)) | ((value & 0xFFu) << shift); break;
  }
  return true;
}

// Ignores writable_, so it can set up read-only memory too. Bytes that would fall past the end are
// dropped without notice.
void Memory::fill(std::uint32_t offset, const std::vector<std::uint8_t>& bytes) {
  for (std::size_t i = 0; i < bytes.size() && offset + i < size(); ++i) {
    const std::uint32_t o = offset + static_cast<std::uint32_t>(i);
    const unsigned shift = (o & 3) * 8;
    std::uint32_t& w = words_[o >> 2];
    w = (w & ~(0xFFu << shift)) | (static_cast<std::uint32_t>(bytes[i]) << shift);
  }
}

// The offset is rounded down to a whole word, and words past the end are dropped. Bus fills the
// ROM this way, since store would refuse.
void Memory::fill_words(std::uint32_t offset, const std::vector<std::uint32_t>& words) {
  for (std::size_t i = 0; i < words.size() && (offset >> 2) + i < words_.size(); ++i)
    words_[(offset >> 2) + i] = words[i];
}

// ---------------------------------------------------------------- Board

std::string_view board_register_name(std::uint32_t vaddr) {
  switch (vaddr) {
    case kBoardBase + reg::kIndicatorMask: return "indicator_mask_reg";
    case kBoardBase + reg::kIndicatorA: return "indicator_a_reg";
    case kBoardBase + reg::kIndicatorB: return "indicator_b_reg";
    case kBoardBase + reg::kProgress: return "progress_reg";
    case kBoardBase + reg::kDone: return "done_reg";
    case kBoardBase + reg::kSkipDelay: return "skip_delay_reg";
    default: return {};
  }
}

Board::Board(std::uint32_t skip_value, std::vector<SkipChange> changes)
    : Device("board", kBoardBase, kBoardSize), skip_value_(skip_value), changes_(std::move(changes)) {
  // skip_value relies on this order. The sort is stable, so of two changes with the same from_read
  // the one given later wins.
  std::stable_sort(changes_.begin(), changes_.end(),
                   [](const SkipChange& x, const SkipChange& y) { return x.from_read < y.from_read; });
}

std::uint32_t Board::skip_value(std::uint64_t n) const {
  std::uint32_t v = skip_value_;
  // The last change that applies wins. With a start value of 1 and changes to 5 from read 3 and to
  // 7 from read 6, reads 1 and 2 give 1, reads 3 to 5 give 5, and later ones 7.
  for (const SkipChange& c : changes_)
    if (c.from_read <= n) v = c.value;
  return v;
}

bool Board::load(std::uint32_t offset, unsigned bytes, std::uint32_t& value, const Access& who) {
  if (bytes != 4) return false;
  switch (offset) {
    // Counted before the lookup, so the first read is number 1. Each load here uses up a read and
    // may change what the next one returns.
    case reg::kSkipDelay: value = skip_value(++skip_reads_); break;
    // Outputs read back what was last written; the image never does this.
    case reg::kIndicatorMask: value = state_.mask; break;
    case reg::kIndicatorA: value = state_.a; break;
    case reg::kIndicatorB: value = state_.b; break;
    case reg::kProgress: value = state_.progress; break;
    case reg::kDone: value = state_.done; break;
    default: return false;
  }
  // Refused accesses have already returned, so they are neither counted nor logged. The board page
  // is untranslated, so base plus offset is also the virtual address.
  record({who.at, who.pc, base() + offset, value, false});
  return true;
}

bool Board::store(std::uint32_t offset, unsigned bytes, std::uint32_t value, const Access& who) {
  if (bytes != 4) return false;
  switch (offset) {
    case reg::kIndicatorMask: state_.mask = value; state_.mask_written = true; break;
    case reg::kIndicatorA: state_.a = value; state_.a_written = true; break;
    case reg::kIndicatorB: state_.b = value; state_.b_written = true; break;
    case reg::kProgress: state_.progress = value; state_.progress_written = true; break;
    case reg::kDone: state_.done = value; state_.done_written = true; break;
    case reg::kSkipDelay: break;  // an input: the store is logged and has no effect
    default: return false;
  }
  record({who.at, who.pc, base() + offset, value, true});
  return true;
}

// The count and the listener go on after the log is full. For a store, the listener runs when the
// new state is already in place.
void Board::record(const BoardAccess& a) {
  ++accesses_;
  if (log_.size() < kLogLimit) log_.push_back(a);
  if (listener_) listener_(a);
}

// ---------------------------------------------------------------- Bus

Bus::Bus(std::vector<std::uint32_t> rom_words, std::uint32_t ram_size, std::uint32_t skip_value,
         std::vector<SkipChange> changes) {
  const auto rom_size = static_cast<std::uint32_t>(rom_words.size() * 4);
  rom_ = std::make_unique<Memory>("boot ROM", kRomPhys, rom_size, /*writable=*/false);
  rom_->fill_words(0, rom_words);
  ram_ = std::make_unique<Memory>("data RAM", 0, ram_size, /*writable=*/true);
  board_ = std::make_unique<Board>(skip_value, std::move(changes));
  // These are borrowed pointers; the unique_ptr members own the devices and must not be replaced
  // while the list is in use. device_at takes the first match, so RAM large enough to reach
  // kRomPhys would hide the ROM.
  devices_ = {ram_.get(), rom_.get(), board_.get()};
}

Device* Bus::device_at(std::uint32_t phys) {
  for (Device* d : devices_)
    if (d->owns(phys)) return d;
  return nullptr;
}

bool Bus::load(std::uint32_t vaddr, unsigned bytes, std::uint32_t& value, const Access& who) {
  const auto phys = translate(vaddr);
  if (!phys) return false;
  Device* d = device_at(*phys);
  return d && d->load(*phys - d->base(), bytes, value, who);
}

bool Bus::store(std::uint32_t vaddr, unsigned bytes, std::uint32_t value, const Access& who) {
  const auto phys = translate(vaddr);
  if (!phys) return false;
  Device* d = device_at(*phys);
  return d && d->store(*phys - d->base(), bytes, value, who);
}

bool Bus::fetch(std::uint32_t vaddr, std::uint32_t& word) {
  const auto phys = translate(vaddr);
  if (!phys) return false;
  Device* d = device_at(*phys);
  // Board keeps the default fetch_words, which returns nullptr, so code cannot be fetched from the
  // register page.
  if (!d || !d->fetch_words()) return false;
  // The shift drops the low two address bits, so a misaligned address reads the word that contains
  // it.
  word = d->fetch_words()[(*phys - d->base()) >> 2];
  return true;
}

}  // namespace sbst::sim
