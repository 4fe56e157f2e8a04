// Words read from a ROM file as an image the writers take, for round trips.
#pragma once

#include <vector>

#include "image/include/frame.hpp"
#include "image/include/image.hpp"

namespace sbst::fuzz {

inline image::Image text_image(std::vector<std::uint32_t> words) {
  image::Image img;
  img.text_base = image::kTextBase;
  img.text = std::move(words);
  img.data_base = 0x80000000u;
  return img;
}

}  // namespace sbst::fuzz
