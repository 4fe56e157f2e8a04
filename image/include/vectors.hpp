// The seeded random sources of the vector tables. One engine per unit, seeded
// from (image seed, test number). The engine is std::mt19937_64, whose output
// sequence the C++ standard fixes; every reduction below is written out here,
// so the same seed gives the same tables with any standard library.
#pragma once

#include <cstdint>
#include <random>
#include <set>

namespace sbst::image {

class Rng {
 public:
  // The engine of one test's table.
  static Rng for_test(std::uint64_t image_seed, int test);
  explicit Rng(std::uint64_t seed) : engine_(seed) {}

  std::uint32_t u32() { return static_cast<std::uint32_t>(engine_() >> 32); }
  std::uint32_t u16() { return u32() >> 16; }
  // Uniform on [0, n), n > 0, by rejection (no modulo bias).
  std::uint32_t below(std::uint32_t n);
  // Uniform on [lo, hi].
  std::uint32_t between(std::uint32_t lo, std::uint32_t hi) { return lo + below(hi - lo + 1); }

  // Product mod 2^32 of three independent uniform words, redrawn while 0.
  std::uint32_t word3();
  // Product mod 2^16 of two independent uniform halfwords, redrawn while 0.
  std::uint32_t half2();
  // Uniform on 0..31.
  unsigned shift_amount() { return u32() >> 27; }

 private:
  std::mt19937_64 engine_;
};

// Three-factor random words of which each occurs once: a word already handed
// out is redrawn.
class DistinctWords {
 public:
  explicit DistinctWords(Rng& rng) : rng_(rng) {}
  std::uint32_t next();

 private:
  Rng& rng_;
  std::set<std::uint32_t> used_;
};

}  // namespace sbst::image
