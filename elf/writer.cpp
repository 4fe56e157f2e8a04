#include <cstring>

#include "elf/elf.hpp"
#include "elf/format.hpp"

namespace sbst::elf {

using namespace fmt;

namespace {

struct StrTab {
  std::vector<std::uint8_t> bytes{0};
  std::uint32_t add(std::string_view s) {
    const auto off = static_cast<std::uint32_t>(bytes.size());
    bytes.insert(bytes.end(), s.begin(), s.end());
    bytes.push_back(0);
    return off;
  }
};

void align(std::vector<std::uint8_t>& out, std::size_t a) {
  while (out.size() % a) out.push_back(0);
}

}  // namespace

std::vector<std::uint8_t> write(const image::Image& img) {
  const std::uint32_t text_size = static_cast<std::uint32_t>(img.text.size() * 4);
  const std::uint32_t data_size = static_cast<std::uint32_t>(img.data.size() * 4);

  // Symbols: locals first, as the format requires.
  StrTab strtab;
  std::vector<Elf32_Sym> syms(1);  // the null symbol
  auto push = [&](const image::Symbol& s) {
    Elf32_Sym e{};
    e.st_name = strtab.add(s.name);
    e.st_value = s.addr;
    e.st_size = s.size;
    const std::uint8_t type = s.function ? STT_FUNC : s.object ? STT_OBJECT : STT_NOTYPE;
    e.st_info = static_cast<std::uint8_t>(((s.global ? STB_GLOBAL : STB_LOCAL) << 4) | type);
    e.st_shndx = s.section == image::Symbol::Section::Text ? 1 : s.section == image::Symbol::Section::Data ? 2 : SHN_ABS;
    syms.push_back(e);
  };
  for (const auto& s : img.symbols)
    if (!s.global) push(s);
  const auto first_global = static_cast<std::uint32_t>(syms.size());
  for (const auto& s : img.symbols)
    if (s.global) push(s);

  StrTab shstr;
  const std::uint32_t n_text = shstr.add(".text"), n_data = shstr.add(".data"), n_symtab = shstr.add(".symtab"),
                      n_strtab = shstr.add(".strtab"), n_shstrtab = shstr.add(".shstrtab");

  std::vector<std::uint8_t> out(sizeof(Elf32_Ehdr) + 2 * sizeof(Elf32_Phdr), 0);
  // Text, aligned in the file as in memory.
  align(out, kSegmentAlign);
  const auto text_off = static_cast<std::uint32_t>(out.size());
  for (std::uint32_t w : img.text) put32(out, w);
  align(out, kSegmentAlign);
  const auto data_off = static_cast<std::uint32_t>(out.size());
  for (std::uint32_t w : img.data) put32(out, w);
  align(out, 4);
  const auto sym_off = static_cast<std::uint32_t>(out.size());
  for (const auto& s : syms) {
    put32(out, s.st_name);
    put32(out, s.st_value);
    put32(out, s.st_size);
    out.push_back(s.st_info);
    out.push_back(s.st_other);
    put16(out, s.st_shndx);
  }
  const auto str_off = static_cast<std::uint32_t>(out.size());
  out.insert(out.end(), strtab.bytes.begin(), strtab.bytes.end());
  const auto shstr_off = static_cast<std::uint32_t>(out.size());
  out.insert(out.end(), shstr.bytes.begin(), shstr.bytes.end());
  align(out, 4);
  const auto sh_off = static_cast<std::uint32_t>(out.size());

  auto section = [&](std::uint32_t name, std::uint32_t type, std::uint32_t flags, std::uint32_t addr, std::uint32_t off,
                     std::uint32_t size, std::uint32_t link, std::uint32_t info, std::uint32_t al, std::uint32_t entsize) {
    for (std::uint32_t v : {name, type, flags, addr, off, size, link, info, al, entsize}) put32(out, v);
  };
  section(0, SHT_NULL, 0, 0, 0, 0, 0, 0, 0, 0);
  section(n_text, SHT_PROGBITS, SHF_ALLOC | SHF_EXECINSTR, img.text_base, text_off, text_size, 0, 0, 16, 0);
  section(n_data, SHT_PROGBITS, SHF_ALLOC | SHF_WRITE, img.data_base, data_off, data_size, 0, 0, 16, 0);
  section(n_symtab, SHT_SYMTAB, 0, 0, sym_off, static_cast<std::uint32_t>(syms.size() * 16), 4, first_global, 4, 16);
  section(n_strtab, SHT_STRTAB, 0, 0, str_off, static_cast<std::uint32_t>(strtab.bytes.size()), 0, 0, 1, 0);
  section(n_shstrtab, SHT_STRTAB, 0, 0, shstr_off, static_cast<std::uint32_t>(shstr.bytes.size()), 0, 0, 1, 0);

  // Header and program headers, now that the offsets are known.
  std::vector<std::uint8_t> head;
  const std::uint8_t ident[16] = {0x7F, 'E', 'L', 'F', ELFCLASS32, ELFDATA2LSB, EV_CURRENT, 0};
  head.insert(head.end(), ident, ident + 16);
  put16(head, ET_EXEC);
  put16(head, EM_MIPS);
  put32(head, EV_CURRENT);
  put32(head, img.text_base);  // entry: the reset address
  put32(head, sizeof(Elf32_Ehdr));
  put32(head, sh_off);
  put32(head, kFlags);
  put16(head, sizeof(Elf32_Ehdr));
  put16(head, sizeof(Elf32_Phdr));
  put16(head, 2);
  put16(head, 40);
  put16(head, 6);
  put16(head, 5);
  auto phdr = [&](std::uint32_t off, std::uint32_t vaddr, std::uint32_t paddr, std::uint32_t size, std::uint32_t flags) {
    for (std::uint32_t v : {std::uint32_t{PT_LOAD}, off, vaddr, paddr, size, size, flags, kSegmentAlign}) put32(head, v);
  };
  phdr(text_off, img.text_base, img.text_base, text_size, PF_R | PF_X);
  // The data segment's load address is directly after the text in the ROM.
  phdr(data_off, img.data_base, img.text_base + text_size, data_size, PF_R | PF_W);
  std::memcpy(out.data(), head.data(), head.size());
  return out;
}

}  // namespace sbst::elf
