/*
 * Formats numbers as text, choosing a larger size unit only when nothing is rounded away.
 */
#include <cstdio>

#include "util/file.hpp"

namespace sbst::util {

std::string hex32(std::uint32_t v) {
  char b[16];
  std::snprintf(b, sizeof b, "0x%08X", v);
  return b;
}

std::string size_text(std::uint64_t bytes) {
  // Zero would pass either remainder test, so it is excluded and prints as "0 bytes".
  if (bytes != 0 && bytes % kMiB == 0) return std::to_string(bytes / kMiB) + " MiB";
  if (bytes != 0 && bytes % kKiB == 0) return std::to_string(bytes / kKiB) + " KiB";
  return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}

}  // namespace sbst::util
