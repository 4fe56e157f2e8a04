// How the alu tests print a word in their messages: 0x0000BEEF.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace sbst::image::alutest {

inline std::string hex(std::uint32_t w) {
  char b[16];
  std::snprintf(b, sizeof b, "0x%08X", w);
  return b;
}

}  // namespace sbst::image::alutest
