// boot.bin: the text segment as the ROM holds it, from the reset address, in
// address order, each word in the bus's byte order.
#include "rom/parse.hpp"
#include "rom/readers.hpp"
#include "rom/rom.hpp"

namespace sbst::rom {

std::string write_bin(const image::Image& img, const RomOptions& o) { return word_bytes(rom_words(img, o), o.endian); }

Contents load_bin(std::span<const std::uint8_t> b, const ReadOptions& o) { return rom_contents(read_bin(b, o.endian)); }

std::vector<std::uint32_t> read_bin(std::span<const std::uint8_t> b, Endian e) {
  if (b.size() % 4)
    throw ParseError(0, std::to_string(b.size()) + " bytes is not a whole number of 32-bit words");
  if (b.empty()) throw ParseError(0, "the file is empty");
  if (b.size() / 4 > kMaxRomWords)
    throw ParseError(0, std::to_string(b.size()) + " bytes is more than the largest boot ROM holds, " +
                            parse::largest_rom());
  std::vector<std::uint32_t> w(b.size() / 4);
  for (std::size_t i = 0; i < w.size(); ++i)
    for (int k = 0; k < 4; ++k) {
      const int shift = e == Endian::Little ? 8 * k : 8 * (3 - k);
      w[i] |= static_cast<std::uint32_t>(b[4 * i + static_cast<std::size_t>(k)]) << shift;
    }
  return w;
}

}  // namespace sbst::rom
