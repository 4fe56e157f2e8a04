// What the ROM tests share: the default image, built once per test process,
// the words a ROM of a given depth must hold, and small text helpers.
#pragma once

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "image/include/image.hpp"

namespace sbst::romtest {

inline const image::Image& seed1() {
  static const image::Image img = image::build_image(1);
  return img;
}

// The reset entry is "j locate" and locate stands at offset 0x38C: the first
// ROM word follows from the jump encoding (opcode 2, word index of the target).
inline constexpr std::uint32_t kResetJump = (2u << 26) | ((0xBFC0038Cu >> 2) & 0x03FFFFFFu);

// The text words followed by zero words up to depth.
inline std::vector<std::uint32_t> padded(const image::Image& img, std::size_t depth) {
  std::vector<std::uint32_t> w = img.text;
  w.resize(depth, 0);
  return w;
}

inline std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

inline std::string view(const std::vector<std::uint8_t>& b) { return std::string(b.begin(), b.end()); }

}  // namespace sbst::romtest
