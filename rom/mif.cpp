// boot.mif: a memory initialisation file. Addresses are word indices; DEPTH is
// the depth of the memory, so a padded image ends with one range that fills the
// rest with zero.
#include <cstdio>

#include "rom/rom.hpp"

namespace sbst::rom {

namespace {

// v as exactly `digits` upper-case hex digits.
std::string hex_digits(std::uint32_t v, int digits) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string s(static_cast<std::size_t>(digits), '0');
  for (int d = 0; d < digits; ++d) s[static_cast<std::size_t>(digits - 1 - d)] = kDigits[(v >> (4 * d)) & 0xF];
  return s;
}

}  // namespace

std::string write_mif(const image::Image& img, const RomOptions& o) {
  const std::uint32_t depth = rom_depth(img, o);
  const auto used = static_cast<std::uint32_t>(img.text.size());
  // Enough digits for the last address, and at least four.
  int digits = 4;
  while (digits < 8 && (static_cast<std::uint64_t>(depth - 1) >> (4 * digits)) != 0) ++digits;

  std::string out;
  out.reserve(used * 17 + 512);
  char buf[160];
  std::snprintf(buf, sizeof buf, "-- sbst boot image, seed %llu: text segment from 0x%08X, %u words\n",
                static_cast<unsigned long long>(img.seed), img.text_base, used);
  out += buf;
  out += "-- 32-bit word values, most significant digit first (the byte order of boot.bin does not apply)\n";
  std::snprintf(buf, sizeof buf, "WIDTH=32;\nDEPTH=%u;\n\nADDRESS_RADIX=HEX;\nDATA_RADIX=HEX;\n\nCONTENT BEGIN\n", depth);
  out += buf;
  for (std::uint32_t i = 0; i < used; ++i) {
    std::snprintf(buf, sizeof buf, " : %08X;\n", img.text[i]);
    out += "\t" + hex_digits(i, digits) + buf;
  }
  if (depth - used == 1) out += "\t" + hex_digits(used, digits) + " : 0;\n";
  else if (depth > used) out += "\t[" + hex_digits(used, digits) + ".." + hex_digits(depth - 1, digits) + "] : 0;\n";
  out += "END;\n";
  return out;
}

}  // namespace sbst::rom
