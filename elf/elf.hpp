// ELF32 little-endian MIPS: a writer for executables described section by
// section, and a reader for any executable a user hands us.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "util/file.hpp"

namespace sbst::elf {

class ElfError : public std::runtime_error {
 public:
  explicit ElfError(const std::string& what) : std::runtime_error(util::printable(what)) {}
};

inline constexpr std::uint32_t kFlags = 0x00001001;  // MIPS-I, o32, noreorder
inline constexpr std::uint32_t kSegmentAlign = 0x10000;

// Bytes of the file read, in place.
struct Bytes : std::span<const std::uint8_t> {
  using std::span<const std::uint8_t>::span;
  Bytes(std::span<const std::uint8_t> s) : std::span<const std::uint8_t>(s) {}
  friend bool operator==(Bytes a, Bytes b) { return std::ranges::equal(a, b); }
};

struct Segment {
  std::uint32_t vaddr = 0, paddr = 0, memsz = 0, flags = 0, offset = 0;
  Bytes bytes;  // filesz bytes
};

struct Sym {
  std::string name;
  std::uint32_t value = 0, size = 0;
  std::uint8_t type = 0, bind = 0;  // STT_*, STB_*
  std::uint16_t shndx = 0;
};

// A section that is not loaded (SHT_PROGBITS without SHF_ALLOC): notes that
// tools read, which change nothing the core sees.
struct InfoSection {
  std::string name;
  std::vector<std::uint8_t> bytes;
};

struct Program {
  std::uint32_t entry = 0;
  std::uint32_t flags = 0;
  std::vector<Segment> segments;  // PT_LOAD only, in file order
  std::vector<Sym> symbols;       // empty when the file has no .symtab
  // The non-allocated PROGBITS sections, in file order.
  struct Info {
    std::string name;
    Bytes bytes;
  };
  std::vector<Info> info;
  const Info* find_info(std::string_view name) const;
  const Segment* segment_containing(std::uint32_t vaddr) const;
  std::optional<std::uint32_t> symbol(std::string_view name) const;  // first of that name
};

// What the writer lays out: each section becomes one PT_LOAD segment of its
// own, in the order given, aligned to kSegmentAlign in the file as in memory.
struct LoadSection {
  std::string name;                 // ".text"
  std::uint32_t vaddr = 0, paddr = 0;
  std::uint32_t flags = 0;          // PF_R | PF_X, ...: also gives the section's SHF_* flags
  std::vector<std::uint8_t> bytes;  // file and memory size alike
};

struct Executable {
  std::uint32_t entry = 0;
  std::uint32_t flags = kFlags;
  std::vector<LoadSection> sections;
  // shndx: 1 + the index of the symbol's section, or SHN_ABS (0xFFF1). The
  // writer puts the locals first, each group in the order given.
  std::vector<Sym> symbols;
  // Non-allocated sections, after the symbol table and its strings; their
  // section headers follow the others, so no symbol's section index moves.
  std::vector<InfoSection> info;
};

// The executable's bytes: ELF header, program headers, the sections, the
// symbol table and its strings, the section headers. The same description
// gives the same bytes.
std::vector<std::uint8_t> write(const Executable& exe);

// Reads a 32-bit little-endian MIPS executable. ElfError says what is wrong
// ("not an ELF file", "big-endian", "truncated: ..."), without the file name.
// The segments and sections are views into bytes, which must outlive the
// Program (and its copies).
Program read(std::span<const std::uint8_t> bytes);

}  // namespace sbst::elf
