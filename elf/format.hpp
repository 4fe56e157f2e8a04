// The few ELF32 constants and layouts we use, named as the format names them.
#pragma once

#include <cstdint>
#include <vector>

namespace sbst::elf::fmt {

inline constexpr std::uint8_t ELFCLASS32 = 1, ELFCLASS64 = 2, ELFDATA2LSB = 1, ELFDATA2MSB = 2, EV_CURRENT = 1;
inline constexpr std::uint16_t ET_EXEC = 2, EM_MIPS = 8;
inline constexpr std::uint32_t PT_LOAD = 1, PF_X = 1, PF_W = 2, PF_R = 4;
inline constexpr std::uint32_t SHT_NULL = 0, SHT_PROGBITS = 1, SHT_SYMTAB = 2, SHT_STRTAB = 3;
inline constexpr std::uint32_t SHF_WRITE = 1, SHF_ALLOC = 2, SHF_EXECINSTR = 4;
inline constexpr std::uint8_t STB_LOCAL = 0, STB_GLOBAL = 1, STT_NOTYPE = 0, STT_OBJECT = 1, STT_FUNC = 2;
inline constexpr std::uint16_t SHN_ABS = 0xFFF1;

// Every member sits on its natural alignment, so the struct has no padding and its offsets are the
// file's own: e_type at 16, e_phoff at 28, e_shstrndx at 50. The reader spells these offsets as
// plain numbers, so a change here does not reach it.
struct Elf32_Ehdr {
  std::uint8_t e_ident[16];
  std::uint16_t e_type, e_machine;
  std::uint32_t e_version, e_entry, e_phoff, e_shoff, e_flags;
  std::uint16_t e_ehsize, e_phentsize, e_phnum, e_shentsize, e_shnum, e_shstrndx;
};
static_assert(sizeof(Elf32_Ehdr) == 52);
struct Elf32_Phdr {
  std::uint32_t p_type, p_offset, p_vaddr, p_paddr, p_filesz, p_memsz, p_flags, p_align;
};
static_assert(sizeof(Elf32_Phdr) == 32);
// The zero defaults make a fresh entry the null symbol that index 0 of a symbol table must hold.
struct Elf32_Sym {
  std::uint32_t st_name = 0, st_value = 0, st_size = 0;
  std::uint8_t st_info = 0, st_other = 0;
  std::uint16_t st_shndx = 0;
};

// Takes 32 bits but keeps the low 16; higher bits are dropped without an error. 0x1234 goes out as
// 34 12, whatever the host's byte order.
inline void put16(std::vector<std::uint8_t>& o, std::uint32_t v) {
  o.push_back(static_cast<std::uint8_t>(v));
  o.push_back(static_cast<std::uint8_t>(v >> 8));
}
inline void put32(std::vector<std::uint8_t>& o, std::uint32_t v) {
  put16(o, v & 0xFFFF);
  put16(o, v >> 16);
}

}  // namespace sbst::elf::fmt
