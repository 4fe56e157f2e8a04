#include "image/include/vectors.hpp"

namespace sbst::image {

namespace {
// SplitMix64 finaliser: spreads (seed, test) over the whole seed space so that
// neighbouring seeds and test numbers give unrelated engines.
std::uint64_t mix(std::uint64_t z) {
  z += 0x9E3779B97F4A7C15ull;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}
}  // namespace

Rng Rng::for_test(std::uint64_t image_seed, int test) {
  return Rng(mix(mix(image_seed) ^ static_cast<std::uint64_t>(test)));
}

std::uint32_t Rng::below(std::uint32_t n) {
  // Reject the top partial block of 2^32 so every residue is equally likely.
  const std::uint32_t limit = static_cast<std::uint32_t>(-n) % n;  // 2^32 mod n
  for (;;) {
    const std::uint32_t x = u32();
    if (x >= limit) return x % n;
  }
}

std::uint32_t Rng::word3() {
  for (;;) {
    const std::uint32_t a = u32(), b = u32(), c = u32();
    const std::uint32_t w = a * b * c;
    if (w != 0) return w;
  }
}

std::uint32_t Rng::half2() {
  for (;;) {
    const std::uint32_t a = u16(), b = u16();
    const std::uint32_t h = (a * b) & 0xFFFFu;
    if (h != 0) return h;
  }
}

std::uint32_t DistinctWords::next() {
  for (;;) {
    const std::uint32_t w = rng_.word3();
    if (used_.insert(w).second) return w;
  }
}

}  // namespace sbst::image
