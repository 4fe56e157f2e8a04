// boot.bin: the text segment as the ROM holds it, from the reset address, in
// address order, each word in the bus's byte order.
#include "rom/rom.hpp"

namespace sbst::rom {

std::string write_bin(const image::Image& img, const RomOptions& o) { return word_bytes(rom_words(img, o), o.endian); }

}  // namespace sbst::rom
