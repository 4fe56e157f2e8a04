// What the fuzz targets share: the input as text, a bounded listing of words,
// and the built image, made once per process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <span>
#include <string_view>
#include <vector>

#include "image/include/frame.hpp"
#include "image/include/image.hpp"
#include "rom/listing.hpp"

namespace sbst::fuzz {

inline std::string_view as_text(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// A listing of at most the first 4096 words: the disassembler and the
// listing see every word pattern without a huge input making every run slow.
inline std::string bounded_listing(std::uint32_t base, std::span<const std::uint32_t> words,
                                   std::vector<std::pair<std::uint32_t, std::string>> labels = {}) {
  rom::ListingInput li;
  li.base = base;
  const std::size_t n = std::min<std::size_t>(words.size(), 4096);
  // Words must not run past the top of the address space.
  li.words = words.first(std::min<std::uint64_t>(n, (0x100000000ull - base) / 4));
  li.labels = std::move(labels);
  return rom::listing(li);
}

inline const image::Image& built_image() {
  static const image::Image img = image::build_image(image::kDefaultSeed);
  return img;
}

// A broken property: print what and stop, as a crash would.
[[noreturn]] inline void broken(const char* what) {
  std::fprintf(stderr, "fuzz: %s\n", what);
  std::abort();
}

}  // namespace sbst::fuzz
