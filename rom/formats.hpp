// The registry of formats: one row per format, naming it as --format and
// --input-format do, the files it writes with their writers, its reader and
// what it holds. `sbst build`, `sbst disasm` and their help texts read it;
// nothing else lists the formats.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "image/include/image.hpp"
#include "rom/readers.hpp"
#include "rom/rom.hpp"

namespace sbst::rom {

struct RomFile {
  std::string name;   // "boot.hex"
  std::string bytes;  // the whole file
};

// One file a format writes.
struct FileWriter {
  std::string_view name;  // "boot.S"
  std::string (*write)(const image::Image&, const RomOptions&);
  bool byte_order = false;  // words laid out byte by byte, in the --endian order
};

struct Format {
  std::string_view name;               // as --format names it: "hex"
  std::span<const FileWriter> files;   // what it writes, in this order
  std::string_view summary;            // one line for --help
  bool by_default;                     // part of the set -o DIR writes without --format
  bool rom_words;                      // the ROM's words from the reset address, padded to --rom-words
  // What `sbst disasm` reads it with; nullptr for a format it does not read.
  Contents (*read)(std::span<const std::uint8_t> bytes, const ReadOptions& o);
  std::span<const std::string_view> more_extensions;  // read as this format too: "vmem"

  std::vector<RomFile> write(const image::Image& img, const RomOptions& o) const;
  std::string file_names() const;  // "boot.S boot.ld"
  // The extensions its files have ("S", "ld"), then more_extensions.
  std::vector<std::string_view> extensions() const;
};

// A table of formats, in the order they are listed and written. The
// registry is standard_formats(); a table with more rows beside its own
// (standard_format_rows()) is how a test tries a format the tool lacks.
class FormatTable {
 public:
  explicit FormatTable(std::vector<Format> rows);
  std::span<const Format> formats() const { return rows_; }
  const Format* find(std::string_view name) const;  // nullptr if unknown
  // The format whose files carry the extension `ext` (any case); nullptr if none.
  const Format* for_extension(std::string_view ext) const;
  // "elf, bin, hex" for the formats that pass `keep`, in table order.
  std::string names(bool (*keep)(const Format&)) const;
  // The names of the files that pass `keep`: "boot.bin, boot.hex, boot.coe and boot.mif".
  std::string file_names(bool (*keep)(const Format&, const FileWriter&)) const;

 private:
  std::vector<Format> rows_;
};

std::span<const Format> standard_format_rows();
const FormatTable& standard_formats();

// The registry's own table, as build, disasm, run and their help read it.
std::span<const Format> formats();
const Format* find_format(std::string_view name);
const Format* format_for_extension(std::string_view ext);
std::string format_names(bool (*keep)(const Format&));
std::string file_names(bool (*keep)(const Format&, const FileWriter&));
// The ROM files a run or a listing reads, as help names them: "bin, hex, coe, mif".
std::string rom_file_formats();

}  // namespace sbst::rom
