// boot.hex for $readmemh (and VHDL textio): one word per line, eight hex
// digits, no 0x, no comments and no addresses, so that line i is ROM word i
// and a reader reading one word per line needs no parser. The file ends with
// a newline: some simulators drop a last word that has none.
#include "rom/rom.hpp"

namespace sbst::rom {

std::string hex_lines(std::span<const std::uint32_t> words) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out(words.size() * 9, '\n');
  for (std::size_t i = 0; i < words.size(); ++i)
    for (int d = 0; d < 8; ++d) out[9 * i + static_cast<std::size_t>(d)] = kDigits[(words[i] >> (28 - 4 * d)) & 0xF];
  return out;
}

std::string write_hex(const image::Image& img, const RomOptions& o) { return hex_lines(rom_words(img, o)); }

}  // namespace sbst::rom
