// ELF32 little-endian MIPS: the writer for the boot image and a reader for any
// image a user hands us.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "image/include/image.hpp"

namespace sbst::elf {

class ElfError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

inline constexpr std::uint32_t kFlags = 0x00001001;  // MIPS-I, o32, noreorder
inline constexpr std::uint32_t kSegmentAlign = 0x10000;

// The boot image as an executable: text at 0xBFC00000 (R+X), data at
// 0x80000000 loaded directly after the text (R+W), section headers and a
// symbol table. The same image gives the same bytes.
std::vector<std::uint8_t> write(const image::Image& img);

struct Segment {
  std::uint32_t vaddr = 0, paddr = 0, memsz = 0, flags = 0, offset = 0;
  std::vector<std::uint8_t> bytes;  // filesz bytes
};

struct Sym {
  std::string name;
  std::uint32_t value = 0, size = 0;
  std::uint8_t type = 0, bind = 0;  // STT_*, STB_*
  std::uint16_t shndx = 0;
};

struct Program {
  std::uint32_t entry = 0;
  std::uint32_t flags = 0;
  std::vector<Segment> segments;  // PT_LOAD only, in file order
  std::vector<Sym> symbols;       // empty when the file has no .symtab
  const Segment* segment_containing(std::uint32_t vaddr) const;
  std::optional<std::uint32_t> symbol(std::string_view name) const;  // first of that name
};

// Reads a 32-bit little-endian MIPS executable. ElfError says what is wrong
// ("not an ELF file", "big-endian", "truncated: ..."), without the file name.
Program read(std::span<const std::uint8_t> bytes);

}  // namespace sbst::elf
