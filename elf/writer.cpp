/*
 * Serialises an Executable as a little-endian ELF32 MIPS file. Space for the ELF header and
 * program headers is reserved first; then come the loadable sections, the symbol table, the two
 * string tables, the info sections and the section header table. Each part's offset is noted as it
 * is appended, and the headers that need those offsets are built last and copied over the reserved
 * space. Section header order is fixed by index arithmetic, so the name tables, the header calls
 * and the counts must change together.
 */
#include <cstring>

#include "elf/elf.hpp"
#include "elf/format.hpp"

namespace sbst::elf {

using namespace fmt;

namespace {

// A string table under construction. Offset 0 holds the lone NUL that serves as the empty name;
// add returns where its string starts and does not merge duplicates. Adding "ab" and then "c"
// gives offsets 1 and 4.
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

std::vector<std::uint8_t> write(const Executable& exe) {
  const auto n = static_cast<std::uint32_t>(exe.sections.size());

  // Symbols: locals first, as the format requires.
  StrTab strtab;
  std::vector<Elf32_Sym> syms(1);  // the null symbol
  auto push = [&](const Sym& s) {
    Elf32_Sym e{};
    e.st_name = strtab.add(s.name);
    e.st_value = s.value;
    e.st_size = s.size;
    // The reverse of the reader's split: binding 1 and type 2 give 0x12.
    e.st_info = static_cast<std::uint8_t>((s.bind << 4) | (s.type & 0xF));
    e.st_shndx = s.shndx;
    syms.push_back(e);
  };
  for (const auto& s : exe.symbols)
    if (s.bind == STB_LOCAL) push(s);
  // The index of the first non-local symbol, counting the null one: three locals give 4. It goes
  // into the symbol table's sh_info, so it must be taken between the two passes.
  const auto first_global = static_cast<std::uint32_t>(syms.size());
  for (const auto& s : exe.symbols)
    if (s.bind != STB_LOCAL) push(s);

  StrTab shstr;
  std::vector<std::uint32_t> names;
  for (const auto& sec : exe.sections) names.push_back(shstr.add(sec.name));
  const std::uint32_t n_symtab = shstr.add(".symtab"), n_strtab = shstr.add(".strtab"),
                      n_shstrtab = shstr.add(".shstrtab");
  // All section names must be in shstr before its bytes are copied to the output, including those
  // of sections written after it.
  std::vector<std::uint32_t> info_names;
  for (const auto& sec : exe.info) info_names.push_back(shstr.add(sec.name));
  const auto n_info = static_cast<std::uint32_t>(exe.info.size());

  // Zeros hold the place of the headers: 52 + 32 * n bytes, 116 for two sections. Everything
  // appended later gets its final offset because this size is already settled.
  std::vector<std::uint8_t> out(sizeof(Elf32_Ehdr) + n * sizeof(Elf32_Phdr), 0);
  // The whole file at once: an image is half a megabyte, and growing the
  // buffer step by step would copy it again and again.
  std::size_t size = out.size() + syms.size() * 16 + strtab.bytes.size() + shstr.bytes.size() +
                     (n + 4 + n_info) * 40 + 4;
  for (const auto& sec : exe.sections) size += kSegmentAlign + sec.bytes.size();
  for (const auto& sec : exe.info) size += 4 + sec.bytes.size();
  out.reserve(size);
  // Each section aligned in the file as in memory.
  std::vector<std::uint32_t> offsets;
  for (const auto& sec : exe.sections) {
    align(out, kSegmentAlign);
    offsets.push_back(static_cast<std::uint32_t>(out.size()));
    out.insert(out.end(), sec.bytes.begin(), sec.bytes.end());
  }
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
  std::vector<std::uint32_t> info_offsets;
  for (const auto& sec : exe.info) {
    align(out, 4);
    info_offsets.push_back(static_cast<std::uint32_t>(out.size()));
    out.insert(out.end(), sec.bytes.begin(), sec.bytes.end());
  }
  align(out, 4);
  const auto sh_off = static_cast<std::uint32_t>(out.size());

  auto section = [&](std::uint32_t name, std::uint32_t type, std::uint32_t flags, std::uint32_t addr, std::uint32_t off,
                     std::uint32_t size, std::uint32_t link, std::uint32_t info, std::uint32_t al, std::uint32_t entsize) {
    // Ten words make one 40-byte header, in the order the format lays the fields out.
    for (std::uint32_t v : {name, type, flags, addr, off, size, link, info, al, entsize}) put32(out, v);
  };
  section(0, SHT_NULL, 0, 0, 0, 0, 0, 0, 0, 0);
  for (std::uint32_t i = 0; i < n; ++i) {
    const LoadSection& sec = exe.sections[i];
    // Segment permissions and section flags use different bits: R|X (5) becomes ALLOC|EXECINSTR
    // (6), and R|W (6) becomes ALLOC|WRITE (3).
    const std::uint32_t shf = SHF_ALLOC | ((sec.flags & PF_X) ? SHF_EXECINSTR : 0u) | ((sec.flags & PF_W) ? SHF_WRITE : 0u);
    section(names[i], SHT_PROGBITS, shf, sec.vaddr, offsets[i], static_cast<std::uint32_t>(sec.bytes.size()), 0, 0, 16,
            0);
  }
  // Headers run null, the n loadable sections, .symtab, .strtab, .shstrtab, then info. With n = 2,
  // .symtab is 3, .strtab 4, .shstrtab 5, and info starts at 6.
  const std::uint32_t strtab_index = n + 2;
  section(n_symtab, SHT_SYMTAB, 0, 0, sym_off, static_cast<std::uint32_t>(syms.size() * 16), strtab_index, first_global,
          4, 16);
  section(n_strtab, SHT_STRTAB, 0, 0, str_off, static_cast<std::uint32_t>(strtab.bytes.size()), 0, 0, 1, 0);
  section(n_shstrtab, SHT_STRTAB, 0, 0, shstr_off, static_cast<std::uint32_t>(shstr.bytes.size()), 0, 0, 1, 0);
  // PROGBITS without SHF_ALLOC is what the reader looks for when it fills Program::info, so these
  // sections survive a round trip.
  for (std::uint32_t i = 0; i < n_info; ++i)
    section(info_names[i], SHT_PROGBITS, 0, 0, info_offsets[i], static_cast<std::uint32_t>(exe.info[i].bytes.size()), 0,
            0, 4, 0);

  // Header and program headers, now that the offsets are known.
  std::vector<std::uint8_t> head;
  const std::uint8_t ident[16] = {0x7F, 'E', 'L', 'F', ELFCLASS32, ELFDATA2LSB, EV_CURRENT, 0};
  head.insert(head.end(), ident, ident + 16);
  put16(head, ET_EXEC);
  put16(head, EM_MIPS);
  put32(head, EV_CURRENT);
  put32(head, exe.entry);
  put32(head, sizeof(Elf32_Ehdr));
  put32(head, sh_off);
  put32(head, exe.flags);
  put16(head, sizeof(Elf32_Ehdr));
  put16(head, sizeof(Elf32_Phdr));
  put16(head, n);
  put16(head, 40);
  put16(head, n + 4 + n_info);
  put16(head, n + 3);
  for (std::uint32_t i = 0; i < n; ++i) {
    const LoadSection& sec = exe.sections[i];
    const auto size = static_cast<std::uint32_t>(sec.bytes.size());
    // File size and memory size are the same, so a zero-filled tail must be present in the
    // section's bytes.
    for (std::uint32_t v : {std::uint32_t{PT_LOAD}, offsets[i], sec.vaddr, sec.paddr, size, size, sec.flags, kSegmentAlign})
      put32(head, v);
  }
  // The header bytes must fill exactly the space reserved at the start; one entry more would
  // overwrite the first section or its padding.
  std::memcpy(out.data(), head.data(), head.size());
  return out;
}

}  // namespace sbst::elf
