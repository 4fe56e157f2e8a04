// data.bin and data.hex: the data segment's initial words, for flows that load
// RAM from a file rather than copying it from behind the text. Nothing in the
// program reads them; they exist so that the RAM matches the ELF.
#include "rom/rom.hpp"

namespace sbst::rom {

std::string write_data_bin(const image::Image& img, const RomOptions& o) { return word_bytes(img.data, o.endian); }
std::string write_data_hex(const image::Image& img, const RomOptions&) { return hex_lines(img.data); }

}  // namespace sbst::rom
