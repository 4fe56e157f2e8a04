/*
 * Turns the core's virtual addresses into accesses on devices. A load, store or fetch goes through
 * translate(), device_at() then picks the first device whose range holds the physical address, and
 * that device is handed the offset from its own base; a failure on the way comes back as false.
 * Memory holds 32-bit words, reading through view_ and writing through own_, which is null when
 * the words are kept elsewhere.
 */
#include "core/bus.hpp"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace sbst::core {

std::optional<std::uint32_t> translate(std::uint32_t vaddr) {
  // The unsigned subtraction wraps, so one comparison tests both ends: 0xBFC00000 gives 0x3FC00000
  // and passes, to become 0x1FC00000, while 0x00001000 wraps to 0x80001000 and fails.
  if (vaddr - 0x80000000u < 0x40000000u) return vaddr & 0x1FFFFFFFu;  // kseg0, kseg1
  if (vaddr >= 0xC0000000u) return vaddr;  // kseg2, kseg3
  return std::nullopt;
}

// ---------------------------------------------------------------- Memory

Memory::Memory(std::string name, std::uint32_t base, std::uint32_t size, bool writable)
    : Device(std::move(name), base, size), count_((size + 3) / 4), writable_(writable) {
  // calloc: a large block comes as fresh pages, zero without being written.
  own_.reset(static_cast<std::uint32_t*>(std::calloc(count_ ? count_ : 1, sizeof(std::uint32_t))));
  // A size of 0 still asks for one word, since calloc may answer an empty request with null, which
  // would read here as out of memory.
  if (!own_) throw std::bad_alloc();
  view_ = own_.get();
}

Memory::Memory(std::string name, std::uint32_t base, std::span<const std::uint32_t> words)
    : Device(std::move(name), base, static_cast<std::uint32_t>(words.size() * 4)),
      view_(words.data()),
      count_(words.size()),
      writable_(false) {}

void Memory::Free::operator()(std::uint32_t* p) const { std::free(p); }

bool Memory::load(std::uint32_t offset, unsigned bytes, std::uint32_t& value, const Access&) {
  const std::uint32_t w = view_[offset >> 2];
  // The lowest byte comes first: a halfword at offset 6 is in word 1, shifted down by 16.
  const unsigned shift = (offset & 3) * 8;
  switch (bytes) {
    case 4: value = w; break;
    case 2: value = (w >> shift) & 0xFFFFu; break;
    default: value = (w >> shift) & 0xFFu; break;
  }
  return true;
}

bool Memory::store(std::uint32_t offset, unsigned bytes, std::uint32_t value, const Access&) {
  if (!writable_) return false;
  std::uint32_t& w = own_[offset >> 2];
  const unsigned shift = (offset & 3) * 8;
  switch (bytes) {
    case 4: w = value; break;
    // Clearing the field first keeps its neighbours: 0xABCD stored at offset 2 turns 0x11223344
    // into 0xABCD3344.
    case 2: w = (w & ~(0xFFFFu << shift)) | ((value & 0xFFFFu) << shift); break;
    default: w = (w & ~(0xFFu << shift)) | ((value & 0xFFu) << shift); break;
  }
  return true;
}

// Unlike store(), this does not look at writable_; bytes past the end are dropped.
void Memory::fill(std::uint32_t offset, const std::vector<std::uint8_t>& bytes) {
  if (!own_) return;
  for (std::size_t i = 0; i < bytes.size() && offset + i < size(); ++i) {
    const std::uint32_t o = offset + static_cast<std::uint32_t>(i);
    const unsigned shift = (o & 3) * 8;
    std::uint32_t& w = own_[o >> 2];
    w = (w & ~(0xFFu << shift)) | (static_cast<std::uint32_t>(bytes[i]) << shift);
  }
}

void Memory::fill_words(std::uint32_t offset, const std::vector<std::uint32_t>& words) {
  if (!own_) return;
  for (std::size_t i = 0; i < words.size() && (offset >> 2) + i < count_; ++i)
    own_[(offset >> 2) + i] = words[i];
}

// ---------------------------------------------------------------- Bus

Bus::Bus(std::vector<std::uint32_t> rom_words, std::uint32_t ram_size) : rom_words_(std::move(rom_words)) {
  // The ROM reads straight from rom_words_, whose buffer must not be reallocated while the bus
  // lives.
  rom_ = std::make_unique<Memory>("boot ROM", kRomPhys, rom_words_);
  ram_ = std::make_unique<Memory>("data RAM", 0, ram_size, /*writable=*/true);
  devices_ = {ram_.get(), rom_.get()};
}

Bus::Bus(std::span<const std::uint32_t> rom_words, std::uint32_t ram_size) {
  rom_ = std::make_unique<Memory>("boot ROM", kRomPhys, rom_words);
  ram_ = std::make_unique<Memory>("data RAM", 0, ram_size, /*writable=*/true);
  devices_ = {ram_.get(), rom_.get()};
}

void Bus::attach(Device& device) { devices_.push_back(&device); }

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
  // Only a device that exposes its words can be fetched from. The index drops the low two address
  // bits, so alignment is not checked here.
  if (!d || !d->fetch_words()) return false;
  word = d->fetch_words()[(*phys - d->base()) >> 2];
  return true;
}

}  // namespace sbst::core
