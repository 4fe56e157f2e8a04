/*
 * Turns the raw bytes of a 32-bit little-endian MIPS executable into a Program, and answers
 * lookups by address, symbol name and section name on the result. Reading goes from the
 * identification bytes to the ELF header, then the program headers, the first symbol table and
 * last the named sections that are not loaded. Reader checks each offset taken from the file
 * against the file's size before the bytes there are used, so a damaged header ends in an
 * ElfError. Segment and section contents stay views into the caller's buffer, while names are
 * copied into strings.
 */
#include <cstdio>

#include "elf/elf.hpp"
#include "elf/format.hpp"

namespace sbst::elf {

using namespace fmt;

namespace {

// Holds only a view of the file, so it is cheap to make but must not outlive the buffer. The what
// argument names the item being read and ends up in the error text.
class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> b) : b_(b) {}
  std::uint32_t u8(std::size_t off, const char* what) const { need(off, 1, what); return b_[off]; }
  // Assembles the bytes by shifts, which gives the little-endian value whatever the host's byte
  // order and needs no alignment.
  std::uint32_t u16(std::size_t off, const char* what) const {
    need(off, 2, what);
    return b_[off] | (b_[off + 1] << 8);
  }
  std::uint32_t u32(std::size_t off, const char* what) const {
    need(off, 4, what);
    // The top byte is widened to unsigned first: as a promoted int, a byte of 0x80 or more shifted
    // by 24 would run into the sign bit.
    return b_[off] | (b_[off + 1] << 8) | (b_[off + 2] << 16) | (static_cast<std::uint32_t>(b_[off + 3]) << 24);
  }
  void need(std::size_t off, std::size_t n, const char* what) const {
    // Compares n with the room left instead of forming off + n, which could wrap. In a file of 100
    // bytes, off 98 with n 4 fails because only 2 bytes remain, while off 100 with n 0 passes.
    if (off > b_.size() || n > b_.size() - off)
      throw ElfError(std::string("truncated: ") + what + " lies past the end of the file (" +
                     std::to_string(b_.size()) + " bytes)");
  }
  std::span<const std::uint8_t> bytes(std::size_t off, std::size_t n, const char* what) const {
    // The check has to come first, since subspan does no range check of its own that could be
    // relied on.
    need(off, n, what);
    return b_.subspan(off, n);
  }
  std::size_t size() const { return b_.size(); }

 private:
  std::span<const std::uint8_t> b_;
};

}  // namespace

// Tests against memsz, so an address in the part of a segment beyond its file bytes is found too;
// check the offset against bytes.size() before indexing. The subtraction follows the vaddr
// comparison and so cannot wrap, and a segment ending at the top of the address space needs no
// special case. Where segments overlap, the first in file order wins.
const Segment* Program::segment_containing(std::uint32_t vaddr) const {
  for (const auto& s : segments)
    if (vaddr >= s.vaddr && vaddr - s.vaddr < s.memsz) return &s;
  return nullptr;
}

// The pointer leads into the info vector, so it lasts only until that vector changes or the
// Program goes away. With duplicate names the first section is returned.
const Program::Info* Program::find_info(std::string_view name) const {
  for (const auto& s : info)
    if (s.name == name) return &s;
  return nullptr;
}

std::optional<std::uint32_t> Program::symbol(std::string_view name) const {
  for (const auto& s : symbols)
    if (s.name == name) return s.value;
  return std::nullopt;
}

Program read(std::span<const std::uint8_t> bytes) {
  const Reader r(bytes);
  // Guards the four direct index reads of the magic number below, and gives a short or empty file
  // its own message.
  if (bytes.size() < 4) throw ElfError("not an ELF file: it holds " + std::to_string(bytes.size()) + " bytes");
  if (bytes[0] != 0x7F || bytes[1] != 'E' || bytes[2] != 'L' || bytes[3] != 'F') {
    char found[32];
    std::snprintf(found, sizeof found, "%02X %02X %02X %02X", bytes[0], bytes[1], bytes[2], bytes[3]);
    throw ElfError(std::string("not an ELF file: it begins with the bytes ") + found + ", not 7F 45 4C 46");
  }
  // From here the whole header is known to be present, so the direct reads of bytes 4 and 5 and
  // the fixed-offset header fields cannot run past the end.
  r.need(0, sizeof(Elf32_Ehdr), "the ELF header");
  if (bytes[4] == ELFCLASS64) throw ElfError("64-bit ELF; a MIPS-I image is ELF32");
  if (bytes[4] != ELFCLASS32) throw ElfError("unknown ELF class " + std::to_string(bytes[4]));
  // Byte order is settled before any multi-byte field is read: u16 would see a big-endian machine
  // number of 8 as 0x0800, and the error would blame the machine instead.
  if (bytes[5] == ELFDATA2MSB) throw ElfError("big-endian ELF; the core is little-endian");
  if (bytes[5] != ELFDATA2LSB) throw ElfError("unknown ELF data encoding " + std::to_string(bytes[5]));
  if (r.u16(18, "e_machine") != EM_MIPS)
    throw ElfError("not a MIPS executable (machine " + std::to_string(r.u16(18, "e_machine")) + ")");
  if (r.u16(16, "e_type") != ET_EXEC) throw ElfError("not an executable (type " + std::to_string(r.u16(16, "e_type")) + ")");

  Program p;
  p.entry = r.u32(24, "e_entry");
  p.flags = r.u32(36, "e_flags");
  const std::uint32_t phoff = r.u32(28, "e_phoff"), shoff = r.u32(32, "e_shoff");
  const std::uint32_t phentsize = r.u16(42, "e_phentsize"), phnum = r.u16(44, "e_phnum");
  const std::uint32_t shentsize = r.u16(46, "e_shentsize"), shnum = r.u16(48, "e_shnum");
  // Larger entries are accepted, because the loop steps by the file's own phentsize and reads only
  // the leading fields it knows.
  if (phnum && phentsize < sizeof(Elf32_Phdr)) throw ElfError("program header entries too small");
  r.need(phoff, static_cast<std::size_t>(phnum) * phentsize, "the program header table");
  for (std::uint32_t i = 0; i < phnum; ++i) {
    // The product is formed in size_t, so that on a 64-bit host a large offset and index do not
    // wrap at 32 bits.
    const std::size_t o = phoff + static_cast<std::size_t>(i) * phentsize;
    if (r.u32(o, "a program header") != PT_LOAD) continue;
    Segment s;
    s.offset = r.u32(o + 4, "p_offset");
    s.vaddr = r.u32(o + 8, "p_vaddr");
    s.paddr = r.u32(o + 12, "p_paddr");
    const std::uint32_t filesz = r.u32(o + 16, "p_filesz");
    s.memsz = r.u32(o + 20, "p_memsz");
    s.flags = r.u32(o + 24, "p_flags");
    // memsz may exceed filesz: the rest is memory that starts as zeros and has no bytes in the
    // file. The reverse would leave file bytes with no place in memory. The number in the message
    // counts all program headers, not just the loadable ones.
    if (filesz > s.memsz) throw ElfError("segment " + std::to_string(i) + " has p_filesz above p_memsz");
    s.bytes = r.bytes(s.offset, filesz, "a loadable segment");
    p.segments.push_back(std::move(s));
  }
  if (p.segments.empty()) throw ElfError("no loadable segment");

  // Symbols, if there is a symbol table; a file without one still runs.
  if (shoff && shnum) {
    // 40 is the size of an ELF32 section header. With this and the table check below, header
    // fields of any index under shnum can be read.
    if (shentsize < 40) throw ElfError("section header entries too small");
    r.need(shoff, static_cast<std::size_t>(shnum) * shentsize, "the section header table");
    for (std::uint32_t i = 0; i < shnum; ++i) {
      const std::size_t o = shoff + static_cast<std::size_t>(i) * shentsize;
      if (r.u32(o + 4, "sh_type") != SHT_SYMTAB) continue;
      const std::uint32_t off = r.u32(o + 16, "sh_offset"), size = r.u32(o + 20, "sh_size");
      const std::uint32_t link = r.u32(o + 24, "sh_link");
      // The index comes from the file, so it is checked before it is used to locate the string
      // table's header.
      if (link >= shnum) throw ElfError("symbol table links to a missing string table");
      const std::size_t so = shoff + static_cast<std::size_t>(link) * shentsize;
      const std::uint32_t str_off = r.u32(so + 16, "sh_offset"), str_size = r.u32(so + 20, "sh_size");
      auto strs = r.bytes(str_off, str_size, "the string table");
      r.need(off, size, "the symbol table");
      // Starts at 16 to pass over the reserved null symbol at index 0, and leaves a partial entry
      // at the end unread: a size of 40 gives one symbol, at offset 16.
      for (std::uint32_t k = 16; k + 16 <= size; k += 16) {
        Sym s;
        const std::uint32_t name = r.u32(off + k, "a symbol");
        // An offset equal to the table's size is refused as well, so an empty string table fails
        // on the first symbol even if its name offset is 0.
        if (name >= strs.size()) throw ElfError("symbol name outside the string table");
        // Ends at the terminating zero or at the end of the table, so a last name without a
        // terminator is still read within bounds.
        for (std::uint32_t c = name; c < strs.size() && strs[c]; ++c) s.name.push_back(static_cast<char>(strs[c]));
        s.value = r.u32(off + k + 4, "a symbol");
        s.size = r.u32(off + k + 8, "a symbol");
        const std::uint32_t info = r.u8(off + k + 12, "a symbol");
        // The info byte packs both fields: 0x12 gives type 2 in the low four bits and bind 1 in
        // the high four.
        s.type = static_cast<std::uint8_t>(info & 15);
        s.bind = static_cast<std::uint8_t>(info >> 4);
        s.shndx = static_cast<std::uint16_t>(r.u16(off + k + 14, "a symbol"));
        p.symbols.push_back(std::move(s));
      }
      // Only the first symbol table is used; later ones are ignored.
      break;
    }
    // The non-allocated sections, by the names in the section name table.
    const std::uint32_t shstrndx = r.u16(50, "e_shstrndx");
    // Index 0 means the file has no section name table. In that case, or with an index out of
    // range, info stays empty and no error is raised.
    if (shstrndx && shstrndx < shnum) {
      const std::size_t no = shoff + static_cast<std::size_t>(shstrndx) * shentsize;
      auto names = r.bytes(r.u32(no + 16, "sh_offset"), r.u32(no + 20, "sh_size"), "the section name table");
      for (std::uint32_t i = 1; i < shnum; ++i) {
        const std::size_t o = shoff + static_cast<std::size_t>(i) * shentsize;
        if (r.u32(o + 4, "sh_type") != SHT_PROGBITS || (r.u32(o + 8, "sh_flags") & SHF_ALLOC)) continue;
        Program::Info sec;
        const std::uint32_t name = r.u32(o, "sh_name");
        // Unlike a symbol's, a name offset beyond the table is no error here: the loop does not
        // run and the section is kept with an empty name.
        for (std::uint32_t c = name; c < names.size() && names[c]; ++c) sec.name.push_back(static_cast<char>(names[c]));
        sec.bytes = r.bytes(r.u32(o + 16, "sh_offset"), r.u32(o + 20, "sh_size"), "a section");
        p.info.push_back(std::move(sec));
      }
    }
  }
  return p;
}

}  // namespace sbst::elf
