// What `sbst disasm` lists of an ELF: the loadable segment that holds the
// entry point, at its address, with the symbols that fall inside it.
#include "elf/elf.hpp"
#include "rom/readers.hpp"

namespace sbst::rom {

Contents read_elf_text(std::span<const std::uint8_t> bytes) {
  const elf::Program prog = elf::read(bytes);
  const elf::Segment* text = prog.segment_containing(prog.entry);
  if (!text || text->bytes.empty()) throw ParseError(0, "no loadable segment holds the entry point");
  if (text->bytes.size() % 4)
    throw ParseError(0, "the segment at the entry point holds " + std::to_string(text->bytes.size()) +
                            " bytes, not a whole number of 32-bit words");
  Contents c;
  c.base = text->vaddr;
  c.words.resize(text->bytes.size() / 4);
  for (std::size_t i = 0; i < c.words.size(); ++i)
    c.words[i] = text->bytes[4 * i] | (text->bytes[4 * i + 1] << 8) | (text->bytes[4 * i + 2] << 16) |
                 (static_cast<std::uint32_t>(text->bytes[4 * i + 3]) << 24);
  for (const auto& s : prog.symbols)
    if (!s.name.empty() && s.value >= text->vaddr && s.value - text->vaddr < text->bytes.size())
      c.labels.emplace_back(s.value, s.name);
  return c;
}

Contents load_elf(std::span<const std::uint8_t> b, const ReadOptions&) { return read_elf_text(b); }

}  // namespace sbst::rom
