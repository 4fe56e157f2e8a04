// The registry of output formats: what --format and --input-format name,
// which files each writes, how each is read back, and which of them -o DIR
// writes by default.
#include "rom/formats.hpp"

#include <algorithm>
#include <cctype>
#include <iterator>

namespace sbst::rom {

// Each format's entry points live in its own file, rom/<fmt>.cpp, beside its
// writer and reader; its row here is their only caller, so they are declared
// here and a format adds nothing to a header. (The writers and readers that
// tests and fuzz targets call by name are declared in rom.hpp and readers.hpp.)
Contents load_elf(std::span<const std::uint8_t> b, const ReadOptions& o);  // rom/elf_text.cpp
Contents load_bin(std::span<const std::uint8_t> b, const ReadOptions& o);  // rom/bin.cpp
Contents load_hex(std::span<const std::uint8_t> b, const ReadOptions& o);  // rom/hex.cpp
Contents load_coe(std::span<const std::uint8_t> b, const ReadOptions& o);  // rom/coe.cpp
Contents load_mif(std::span<const std::uint8_t> b, const ReadOptions& o);  // rom/mif.cpp

// A ROM file holds words only: the user places them (--base).
Contents rom_contents(std::vector<std::uint32_t> words) {
  Contents c;
  c.words = std::move(words);
  return c;
}

namespace {

// These arrays have static storage because the rows of kFormats hold spans over them. Their order
// is the order in which Format::write() returns the files.
constexpr FileWriter kElf[] = {{"boot.elf", write_elf}};
// The true sets byte_order, which a filter passed to file_names() can test.
constexpr FileWriter kBin[] = {{"boot.bin", write_bin, true}};
constexpr FileWriter kHex[] = {{"boot.hex", write_hex}};
constexpr FileWriter kCoe[] = {{"boot.coe", write_coe}};
constexpr FileWriter kMif[] = {{"boot.mif", write_mif}};
constexpr FileWriter kAsm[] = {{"boot.S", write_asm_source}, {"boot.ld", write_linker_script}};
constexpr FileWriter kCases[] = {{"cases.tsv", write_cases_tsv}};
constexpr FileWriter kLst[] = {{"boot.lst", write_lst}};
constexpr FileWriter kData[] = {{"data.bin", write_data_bin, true}, {"data.hex", write_data_hex}};

// Extensions that are accepted for reading only; no writer produces a file with one of them.
constexpr std::string_view kHexAlso[] = {"vmem", "mem"};

// Each row: name, files, summary; written by default, holds the ROM's words;
// reader, more extensions it reads.
constexpr Format kFormats[] = {
    {"elf", kElf, "the executable: text at 0xBFC00000, data at 0x80000000 loaded after the text",
     true, false, load_elf, {}},
    {"bin", kBin, "the text segment as the ROM holds it, byte by byte (--endian)",
     true, true, load_bin, {}},
    {"hex", kHex, "$readmemh / VHDL textio: one 8-digit hex word per line",
     true, true, load_hex, kHexAlso},
    {"coe", kCoe, "coefficient file for a block-memory generator (radix 16)",
     true, true, load_coe, {}},
    {"mif", kMif, "memory initialisation file, WIDTH=32, DEPTH the ROM's depth",
     true, true, load_mif, {}},
    {"asm", kAsm, "assembler source and linker script that rebuild the same bytes",
     true, false, nullptr, {}},
    {"cases", kCases, "one row per case: test, case, template, address range, vector",
     true, false, nullptr, {}},
    {"lst", kLst, "the annotated listing",
     true, false, nullptr, {}},
    {"data", kData, "the data segment's initial words, for flows that load RAM from a file",
     false, false, nullptr, {}},
};

// The sizes are compared first, since this form of std::equal takes the length of a alone and
// would run past a shorter b.
bool same_text(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

// Calls each writer in table order with the same image and options, and returns the contents in
// memory under their file names.
std::vector<RomFile> Format::write(const image::Image& img, const RomOptions& o) const {
  std::vector<RomFile> out;
  for (const FileWriter& f : files) out.push_back({std::string(f.name), f.write(img, o)});
  return out;
}

std::string Format::file_names() const {
  std::string out;
  for (const FileWriter& f : files) out += (out.empty() ? "" : " ") + std::string(f.name);
  return out;
}

// Takes what follows the last dot, so "boot.ld" gives "ld". The views point at string literals and
// stay valid after the call.
std::vector<std::string_view> Format::extensions() const {
  std::vector<std::string_view> out;
  for (const FileWriter& f : files) out.push_back(f.name.substr(f.name.rfind('.') + 1));
  out.insert(out.end(), more_extensions.begin(), more_extensions.end());
  return out;
}

FormatTable::FormatTable(std::vector<Format> rows) : rows_(std::move(rows)) {}

const Format* FormatTable::find(std::string_view name) const {
  for (const Format& f : rows_)
    if (f.name == name) return &f;
  return nullptr;
}

const Format* FormatTable::for_extension(std::string_view ext) const {
  // A format that reads the extension wins over one that only writes it:
  // data.bin is read as bin.
  const Format* writer = nullptr;
  for (const Format& f : rows_)
    for (std::string_view e : f.extensions())
      if (same_text(e, ext)) {
        if (f.read) return &f;
        if (!writer) writer = &f;
      }
  return writer;
}

std::string FormatTable::names(bool (*keep)(const Format&)) const {
  std::string out;
  for (const Format& f : rows_)
    if (keep(f)) out += (out.empty() ? "" : ", ") + std::string(f.name);
  return out;
}

std::string FormatTable::file_names(bool (*keep)(const Format&, const FileWriter&)) const {
  std::vector<std::string_view> names;
  for (const Format& f : rows_)
    for (const FileWriter& w : f.files)
      if (keep(f, w)) names.push_back(w.name);
  std::string out;
  for (std::size_t i = 0; i < names.size(); ++i)
    out += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + std::string(names[i]);
  return out;
}

std::span<const Format> standard_format_rows() { return kFormats; }

const FormatTable& standard_formats() {
  static const FormatTable t({std::begin(kFormats), std::end(kFormats)});
  return t;
}

std::span<const Format> formats() { return standard_formats().formats(); }
const Format* find_format(std::string_view name) { return standard_formats().find(name); }
const Format* format_for_extension(std::string_view ext) { return standard_formats().for_extension(ext); }
std::string format_names(bool (*keep)(const Format&)) { return standard_formats().names(keep); }
std::string file_names(bool (*keep)(const Format&, const FileWriter&)) { return standard_formats().file_names(keep); }
std::string rom_file_formats() { return format_names([](const Format& f) { return f.read && f.rom_words; }); }

}  // namespace sbst::rom
