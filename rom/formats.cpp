// The registry of output formats: what --format names, which files each
// writes, and which of them -o DIR writes by default.
#include "rom/rom.hpp"

namespace sbst::rom {

namespace {

template <std::string (*W)(const image::Image&, const RomOptions&)>
RomFile one(const char* name, const image::Image& img, const RomOptions& o) {
  return RomFile{name, W(img, o)};
}

constexpr Format kFormats[] = {
    {"elf", "boot.elf", "the executable: text at 0xBFC00000, data at 0x80000000 loaded after the text", true,
     [](const image::Image& i, const RomOptions& o) { return std::vector{one<write_elf>("boot.elf", i, o)}; }},
    {"bin", "boot.bin", "the text segment as the ROM holds it, byte by byte (--endian)", true,
     [](const image::Image& i, const RomOptions& o) { return std::vector{one<write_bin>("boot.bin", i, o)}; }},
    {"hex", "boot.hex", "$readmemh / VHDL textio: one 8-digit hex word per line", true,
     [](const image::Image& i, const RomOptions& o) { return std::vector{one<write_hex>("boot.hex", i, o)}; }},
    {"coe", "boot.coe", "coefficient file for a block-memory generator (radix 16)", true,
     [](const image::Image& i, const RomOptions& o) { return std::vector{one<write_coe>("boot.coe", i, o)}; }},
    {"mif", "boot.mif", "memory initialisation file, WIDTH=32, DEPTH the ROM's depth", true,
     [](const image::Image& i, const RomOptions& o) { return std::vector{one<write_mif>("boot.mif", i, o)}; }},
    {"asm", "boot.S boot.ld", "assembler source and linker script that rebuild the same bytes", true,
     [](const image::Image& i, const RomOptions& o) {
       return std::vector{one<write_asm_source>("boot.S", i, o), one<write_linker_script>("boot.ld", i, o)};
     }},
    {"cases", "cases.tsv", "one row per case: test, case, template, address range, vector", true,
     [](const image::Image& i, const RomOptions& o) { return std::vector{one<write_cases_tsv>("cases.tsv", i, o)}; }},
    {"lst", "boot.lst", "the annotated listing", true,
     [](const image::Image& i, const RomOptions& o) { return std::vector{one<write_lst>("boot.lst", i, o)}; }},
    {"data", "data.bin data.hex", "the data segment's initial words, for flows that load RAM from a file", false,
     [](const image::Image& i, const RomOptions& o) {
       return std::vector{one<write_data_bin>("data.bin", i, o), one<write_data_hex>("data.hex", i, o)};
     }},
};

}  // namespace

std::span<const Format> formats() { return kFormats; }

const Format* find_format(std::string_view name) {
  for (const Format& f : kFormats)
    if (f.name == name) return &f;
  return nullptr;
}

}  // namespace sbst::rom
