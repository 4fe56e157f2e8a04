// What every ROM writer shares: the depth check, padding and byte order.
#include "rom/rom.hpp"

namespace sbst::rom {

std::string_view endian_name(Endian e) { return e == Endian::Big ? "big" : "little"; }

// Checks the lower bound first, so a text larger than the requested depth is reported as not
// fitting even when that depth is also past kMaxRomWords. A depth equal to either bound is
// accepted.
std::uint32_t rom_depth(const image::Image& img, const RomOptions& o) {
  const auto words = static_cast<std::uint32_t>(img.text.size());
  if (!o.rom_words) return words;
  if (*o.rom_words < words)
    throw RomError("the image does not fit a ROM of " + std::to_string(*o.rom_words) + " words: its text segment is " +
                   std::to_string(words) + " words (" + std::to_string(words * 4ull) + " bytes)");
  if (*o.rom_words > kMaxRomWords)
    throw RomError("a ROM of " + std::to_string(*o.rom_words) + " words at the reset address would reach past " +
                   "0xC0000000; the boot region holds at most " + std::to_string(kMaxRomWords) + " words");
  return *o.rom_words;
}

std::vector<std::uint32_t> rom_words(const image::Image& img, const RomOptions& o) {
  std::vector<std::uint32_t> w = img.text;
  // rom_depth throws when the text is longer than the depth, so this resize can only add words and
  // never cuts the text.
  w.resize(rom_depth(img, o), 0);  // padding reads as nop
  return w;
}

std::string word_bytes(std::span<const std::uint32_t> words, Endian e) {
  std::string out(words.size() * 4, '\0');
  for (std::size_t i = 0; i < words.size(); ++i)
    for (int b = 0; b < 4; ++b) {
      // Byte 0 is the lowest address. For 0x12345678 the little-endian shifts 0, 8, 16, 24 give 78
      // 56 34 12; the big-endian shifts 24, 16, 8, 0 give 12 34 56 78.
      const int shift = e == Endian::Little ? 8 * b : 8 * (3 - b);
      out[4 * i + static_cast<std::size_t>(b)] = static_cast<char>((words[i] >> shift) & 0xFF);
    }
  return out;
}

}  // namespace sbst::rom
