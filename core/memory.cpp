// Loads and stores that leave the fast word path: sub-word and partial
// accesses, devices, and the faults that change how memory answers.
#include "core/block.hpp"

namespace sbst::core {

// Pages are 4 KiB, so a store to 0x2ABC marks entry 2. For a page that holds code the flush is
// only requested here: run_fast reads flush_pending_ after the block's last micro-op, so a running
// block is not pulled away in the middle.
void Core::note_ram_store(std::uint32_t phys) {
  ram_dirty_[phys >> 12] = 1;
  if (ram_has_code_ && ram_code_pages_[phys >> 12]) flush_pending_ = true;
}

// Returns 0 or an exception code, testing alignment first, then translation, then the device.
// value is written only when a load succeeds, so a failing load leaves the caller's copy alone.
unsigned Core::access(K kind, std::uint32_t flags, std::uint32_t addr, std::uint32_t rt, std::uint32_t& value,
                      const Access& who) {
  const bool store = is_store(kind);
  unsigned bytes = 4;
  bool partial = false;  // lwl, lwr, swl, swr: any alignment, one word
  switch (kind) {
    case K::Lb: case K::Lbu: case K::Sb: bytes = 1; break;
    case K::Lh: case K::Lhu: case K::Sh: bytes = 2; break;
    case K::Lwl: case K::Lwr: case K::Swl: case K::Swr: partial = true; break;
    default: break;
  }
  if (!partial && (addr & (bytes - 1))) return store ? exc::kAdES : exc::kAdEL;
  const auto phys = translate(addr);
  if (!phys) return exc::kDBE;
  Device* dev = bus_.device_at(*phys);
  if (!dev) return exc::kDBE;
  std::uint32_t off = *phys - dev->base();
  const bool ram = dev == &bus_.ram();
  if (ram) {
    if (flags & kMemIgnoreBit2) off &= ~4u;
    if (flags & kMemIgnoreBit3) off &= ~8u;
  }
  if (store && !dev->is_memory() && (flags & kMemDeviceStoreError)) return exc::kDBE;

  if (partial) {
    const unsigned b = off & 3;
    const bool whole = (kind == K::Lwl || kind == K::Swl) ? b == 3 : b == 0;
    if (!dev->is_memory() && !whole) return exc::kDBE;  // a register device takes whole words only
    std::uint32_t w = 0;
    // A whole-word store to a register device replaces the full word, so the device is not read
    // first; other partial stores need the old word for the merge.
    if (!(!dev->is_memory() && store) && !dev->load(off & ~3u, 4, w, who)) return exc::kDBE;
    std::uint32_t nw = 0;
    switch (kind) {
      // With rt = 0x11223344, w = 0xAABBCCDD and b = 1, lwl gives 0xCCDD3344, lwr 0x11AABBCC, swl
      // stores 0xAABB1122 and swr 0x223344DD. The tests for b == 3 and b == 0 avoid a shift by 32,
      // which C++ leaves undefined.
      case K::Lwl: value = (b == 3 ? 0 : rt & (0xFFFFFFFFu >> (8 * (b + 1)))) | (w << (8 * (3 - b))); return 0;
      case K::Lwr: value = (rt & ~(0xFFFFFFFFu >> (8 * b))) | (w >> (8 * b)); return 0;
      case K::Swl: nw = (w & ~(0xFFFFFFFFu >> (8 * (3 - b)))) | (rt >> (8 * (3 - b))); break;
      default: nw = (b == 0 ? 0 : w & (0xFFFFFFFFu >> (8 * (4 - b)))) | (rt << (8 * b)); break;
    }
    if (!dev->store(off & ~3u, 4, nw, who)) return exc::kDBE;
    if (ram) note_ram_store(*phys);
    return 0;
  }

  if (store) {
    if (ram && (flags & kMemStoreLost)) return 0;
    std::uint32_t v = rt;
    unsigned n = bytes;
    if (ram && (flags & kMemStoreLowHalf) && bytes == 4) n = 2;  // the upper byte enables never fire
    if (!dev->store(off, n, v, who)) return exc::kDBE;
    // The address before the bit 2 and bit 3 faults will do, since those bits lie below the page
    // number.
    if (ram) note_ram_store(*phys);
    return 0;
  }
  std::uint32_t v = 0;
  if (!dev->load(off, bytes, v, who)) return exc::kDBE;
  if (ram && (flags & kMemLoadZero)) v = 0;
  if (kind == K::Lb) v = static_cast<std::uint32_t>(static_cast<std::int8_t>(v));
  if (kind == K::Lh) v = static_cast<std::uint32_t>(static_cast<std::int16_t>(v));
  value = v;
  return 0;
}

}  // namespace sbst::core
