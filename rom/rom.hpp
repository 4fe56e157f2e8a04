// The files a hardware flow loads, one writer per format. Every writer is a
// pure function of the finished image and the ROM options: the same image and
// options give the same bytes, and nothing is written here (the caller writes
// the files, atomically, once every writer has succeeded).
//
// Word-valued formats (hex, COE, MIF) carry each 32-bit word as a number whose
// most significant digit is bit 31 of the instruction, so the byte order of the
// ROM bus does not apply to them; only the raw binaries (boot.bin, data.bin)
// are laid out byte by byte and follow --endian.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "elf/elf.hpp"
#include "image/include/image.hpp"
#include "util/file.hpp"

namespace sbst::rom {

// A request the image cannot meet (a ROM too small for it); nothing is written.
class RomError : public std::runtime_error {
 public:
  explicit RomError(const std::string& what) : std::runtime_error(util::printable(what)) {}
};

enum class Endian : std::uint8_t { Little, Big };
std::string_view endian_name(Endian e);  // "little", "big"

// The boot region from 0xBFC00000 up to 0xC0000000, where kseg1 ends: no ROM
// at the reset address can be deeper.
inline constexpr std::uint32_t kMaxRomWords = 0x100000;

struct RomOptions {
  Endian endian = Endian::Little;            // byte order of the raw binaries
  std::optional<std::uint32_t> rom_words;    // depth of the ROM memory; none: the image's word count
};

// The number of words a padded format holds: the ROM depth, or the text's own
// size. RomError naming both numbers when the text does not fit the depth.
std::uint32_t rom_depth(const image::Image& img, const RomOptions& o);
// The text words padded with zero words to rom_depth().
std::vector<std::uint32_t> rom_words(const image::Image& img, const RomOptions& o);

// Words as bytes in the chosen order.
std::string word_bytes(std::span<const std::uint32_t> words, Endian e);

// ---- one writer per format (each in its own file)
std::string write_elf(const image::Image& img, const RomOptions& o);        // rom/elf_file.cpp
// The image as the ELF writer takes it, and the executable's bytes (rom/elf_file.cpp).
elf::Executable elf_executable(const image::Image& img);
std::vector<std::uint8_t> elf_bytes(const image::Image& img);
std::string write_bin(const image::Image& img, const RomOptions& o);        // rom/bin.cpp
std::string write_hex(const image::Image& img, const RomOptions& o);        // rom/hex.cpp
std::string write_coe(const image::Image& img, const RomOptions& o);        // rom/coe.cpp
std::string write_mif(const image::Image& img, const RomOptions& o);        // rom/mif.cpp
std::string write_asm_source(const image::Image& img, const RomOptions& o); // rom/asm.cpp
std::string write_linker_script(const image::Image& img, const RomOptions& o);
std::string write_cases_tsv(const image::Image& img, const RomOptions& o);  // rom/cases.cpp
std::string write_lst(const image::Image& img, const RomOptions& o);        // rom/listing.cpp
std::string write_data_bin(const image::Image& img, const RomOptions& o);   // rom/data.cpp
std::string write_data_hex(const image::Image& img, const RomOptions& o);

// The hex text of any word list: one 8-digit word per line, final newline.
std::string hex_lines(std::span<const std::uint32_t> words);

// What boot.S calls a symbol. GNU as cannot define one name twice in a source,
// so a local label that several units share (inst_error) is qualified with its
// unit: "n7_or.inst_error". Every other name is kept as it stands.
std::vector<std::string> asm_symbol_names(const image::Image& img);  // parallel to img.symbols

// The registry of formats, which names and reads them: rom/formats.hpp.

}  // namespace sbst::rom
