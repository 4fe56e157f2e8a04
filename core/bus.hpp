// What the reference core sees of the world: a bus of devices, each owning a
// range of physical addresses, and the address map that takes the core's
// virtual addresses there. No TLB: kseg0 and kseg1 are the unmapped windows
// onto physical memory, and kseg2 and kseg3 are delivered as they stand, to
// whatever device the caller attached there (memory-mapped registers, for
// one). Kuseg reaches nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace sbst::core {

inline constexpr std::uint32_t kRomPhys = 0x1FC00000;     // boot ROM, seen at 0xBFC00000 and 0x9FC00000
inline constexpr std::uint32_t kDefaultRamSize = 1u << 20;

// kseg0 (0x80000000, cached) and kseg1 (0xA0000000, uncached) both map to
// physical = virtual & 0x1FFFFFFF; kseg2 and kseg3 (0xC0000000 up) pass
// through unchanged; kuseg has no mapping.
std::optional<std::uint32_t> translate(std::uint32_t vaddr);

// Who made an access, for a device that logs them.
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
  // Memory takes any size of access and has no side effects on a load, so
  // the core may read a word to merge a partial store; a register device
  // takes only what it takes.
  virtual bool is_memory() const { return false; }

 private:
  std::string name_;
  std::uint32_t base_, size_;
};

// Little-endian word memory. Sub-word accesses pick bytes out of the words.
// Its own words start as zeros, and a page of them costs nothing until it
// is touched; a read-only memory may instead show words kept elsewhere.
class Memory : public Device {
 public:
  Memory(std::string name, std::uint32_t base, std::uint32_t size, bool writable);
  // Read-only, over words that must outlive it.
  Memory(std::string name, std::uint32_t base, std::span<const std::uint32_t> words);
  bool load(std::uint32_t offset, unsigned bytes, std::uint32_t& value, const Access& who) override;
  bool store(std::uint32_t offset, unsigned bytes, std::uint32_t value, const Access& who) override;
  const std::uint32_t* fetch_words() const override { return view_; }
  bool is_memory() const override { return true; }
  // The words to change from outside; nullptr for a memory over words kept elsewhere.
  std::uint32_t* words() { return own_.get(); }
  std::size_t word_count() const { return count_; }
  void fill(std::uint32_t offset, const std::vector<std::uint8_t>& bytes);
  void fill_words(std::uint32_t offset, const std::vector<std::uint32_t>& words);

 private:
  struct Free {
    void operator()(std::uint32_t* p) const;
  };
  std::unique_ptr<std::uint32_t[], Free> own_;
  const std::uint32_t* view_ = nullptr;  // own_'s words, or the ones shown
  std::size_t count_ = 0;
  bool writable_;
};

// ---------------------------------------------------------------- the bus

class Bus {
 public:
  // ROM (read-only) at kRomPhys with the given words, RAM at physical 0.
  Bus(std::vector<std::uint32_t> rom_words, std::uint32_t ram_size);
  // The same over ROM words kept by the caller, who keeps them alive and unchanged as long as the bus.
  Bus(std::span<const std::uint32_t> rom_words, std::uint32_t ram_size);

  Memory& rom() { return *rom_; }
  Memory& ram() { return *ram_; }
  // Another device (owned by the caller, who keeps it alive as long as the
  // bus); it must not overlap the ROM, the RAM or an earlier device.
  void attach(Device& device);
  Device* device_at(std::uint32_t phys);  // nullptr: nothing there

  // Data accesses by virtual address; false is a bus error (nothing there, a
  // store into ROM, an access a device refuses). Alignment is the core's check.
  bool load(std::uint32_t vaddr, unsigned bytes, std::uint32_t& value, const Access& who);
  bool store(std::uint32_t vaddr, unsigned bytes, std::uint32_t value, const Access& who);
  // The word an instruction fetch at vaddr reads; false: nothing to fetch there.
  bool fetch(std::uint32_t vaddr, std::uint32_t& word);

 private:
  std::vector<std::uint32_t> rom_words_;  // the ROM's words, when the bus keeps them
  std::unique_ptr<Memory> rom_, ram_;
  std::vector<Device*> devices_;
};

}  // namespace sbst::core
