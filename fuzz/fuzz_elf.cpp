// The ELF reader on any bytes: an ElfError or a program whose parts hold
// together.
#include "elf/elf.hpp"
#include "fuzz/common.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace sbst;
  elf::Program p;
  try {
    p = elf::read(std::span<const std::uint8_t>(data, size));
  } catch (const elf::ElfError&) {
    return 0;
  }
  for (const elf::Segment& s : p.segments)
    if (s.bytes.size() > size) fuzz::broken("a segment holds more bytes than the file");
  if (const elf::Segment* s = p.segment_containing(p.entry))
    if (p.entry - s->vaddr >= s->memsz) fuzz::broken("segment_containing gave a segment without the entry");
  for (const elf::Sym& s : p.symbols) (void)p.symbol(s.name);
  return 0;
}
