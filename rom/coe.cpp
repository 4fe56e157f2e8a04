// boot.coe: a coefficient file for block-memory generators. The radix line,
// then the vector keyword, which must be the last keyword of the file, and the
// words separated by commas with a semicolon after the last one.
#include <cstdio>

#include "rom/rom.hpp"

namespace sbst::rom {

std::string write_coe(const image::Image& img, const RomOptions& o) {
  const std::vector<std::uint32_t> words = rom_words(img, o);
  std::string out;
  out.reserve(words.size() * 10 + 512);
  char buf[160];
  std::snprintf(buf, sizeof buf, "; sbst boot image, seed %llu: text segment from 0x%08X, %zu words",
                static_cast<unsigned long long>(img.seed), img.text_base, img.text.size());
  out += buf;
  if (words.size() > img.text.size()) {
    std::snprintf(buf, sizeof buf, ", zero-padded to %zu", words.size());
    out += buf;
  }
  out += "\n; 32-bit word values, most significant digit first (the byte order of boot.bin does not apply)\n";
  out += "memory_initialization_radix=16;\nmemory_initialization_vector=\n";
  for (std::size_t i = 0; i < words.size(); ++i) {
    std::snprintf(buf, sizeof buf, "%08X%c\n", words[i], i + 1 < words.size() ? ',' : ';');
    out += buf;
  }
  return out;
}

}  // namespace sbst::rom
