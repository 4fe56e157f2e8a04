// The bit profile of the random sources behind the arithmetic and logic
// tables, over 200,000 draws each, with five-sigma tolerances: the
// three-factor word has k trailing zeros with probability
// (k+1)(k+2)/2^(k+4), the two-factor halfword sets bits 0-2 in 1/4, 3/8 and
// 7/16 of its values and bit 15 in one half, and the shift amount is uniform
// on 0..31. Neither product source ever returns 0.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>

#include "image/include/vectors.hpp"

namespace sbst::image {
namespace alu_random_profile_test {
namespace {

constexpr int kDraws = 200000;

// |count - n p| within five standard deviations of a binomial count.
void expect_share(long count, double p, const char* what, int k) {
  const double mean = kDraws * p;
  const double sigma = std::sqrt(kDraws * p * (1 - p));
  EXPECT_NEAR(static_cast<double>(count), mean, 5 * sigma) << what << " " << k << ": share "
                                                           << static_cast<double>(count) / kDraws << ", want " << p;
}

TEST(AluRandomSources, ThreeFactorWordTrailingZeros) {
  Rng r = Rng::for_test(0x5EED, 2);
  std::array<long, 33> tz{};
  long top = 0;
  for (int i = 0; i < kDraws; ++i) {
    const std::uint32_t w = r.word3();
    ASSERT_NE(w, 0u);
    ++tz[static_cast<std::size_t>(std::countr_zero(w))];
    top += w >> 31;
  }
  for (int k = 0; k <= 5; ++k)
    expect_share(tz[static_cast<std::size_t>(k)], (k + 1.0) * (k + 2.0) / std::ldexp(1.0, k + 4), "trailing zeros",
                 k);
  expect_share(top, 0.5, "bit", 31);
}

TEST(AluRandomSources, ThreeFactorWordLowBits) {
  // Bit 0 needs all three factors odd; bit 1 is set in a quarter of the values.
  Rng r = Rng::for_test(0x5EED, 7);
  std::array<long, 2> set{};
  for (int i = 0; i < kDraws; ++i) {
    const std::uint32_t w = r.word3();
    for (int b = 0; b < 2; ++b) set[static_cast<std::size_t>(b)] += (w >> b) & 1;
  }
  expect_share(set[0], 1.0 / 8, "bit", 0);
  expect_share(set[1], 1.0 / 4, "bit", 1);
}

TEST(AluRandomSources, TwoFactorHalfwordBits) {
  Rng r = Rng::for_test(0x5EED, 3);
  std::array<long, 16> set{};
  for (int i = 0; i < kDraws; ++i) {
    const std::uint32_t h = r.half2();
    ASSERT_NE(h, 0u);
    ASSERT_LE(h, 0xFFFFu);
    for (int b = 0; b < 16; ++b) set[static_cast<std::size_t>(b)] += (h >> b) & 1;
  }
  expect_share(set[0], 1.0 / 4, "bit", 0);
  expect_share(set[1], 3.0 / 8, "bit", 1);
  expect_share(set[2], 7.0 / 16, "bit", 2);
  expect_share(set[15], 1.0 / 2, "bit", 15);
}

TEST(AluRandomSources, ShiftAmountUniform) {
  Rng r = Rng::for_test(0x5EED, 11);
  std::array<long, 32> n{};
  for (int i = 0; i < kDraws; ++i) {
    const unsigned sa = r.shift_amount();
    ASSERT_LE(sa, 31u);
    ++n[sa];
  }
  for (int s = 0; s < 32; ++s) expect_share(n[static_cast<std::size_t>(s)], 1.0 / 32, "shift amount", s);
}

}  // namespace
}  // namespace alu_random_profile_test
}  // namespace sbst::image
