// Tests 58-63: HI and LO. mthi and mtlo set them and mfhi and mflo read them
// back (58, 59: the two orders, each checking that the other register kept
// its value); mult, multu, div and divu (60-63) compute them:
//
//   li_spaced A -> $t0; li_spaced B -> $t1; three spacers;
//   <mult/div> $t0, $t1;  li_spaced HI -> $v1; li_spaced LO -> $a1;
//   spacers up to the distance (--muldiv-distance, 36 by default);
//   mfhi $v0; mflo $a0; three spacers; bne $v0, $v1; nop; bne $a0, $a1; nop
//
// A core that computes a product or quotient over many cycles without an
// interlock has it ready by the distance; nothing writes HI or LO (mult, div,
// mthi, mtlo) within two slots after an mfhi or mflo. Division by zero leaves
// HI and LO unpredictable, so no row divides by zero. The corners include
// 0x80000000 * -1 and 0x80000000 / -1 (quotient 0x80000000, remainder 0) and
// each sign combination of dividend and divisor (the remainder takes the
// dividend's sign).
#include "image/suite/suite.hpp"

namespace sbst::image {

using namespace suite;

namespace {

struct HiLoVector {
  std::uint32_t a = 0, b = 0;  // $t0, $t1
  std::uint32_t hi = 0, lo = 0;
};

using HiLoRule = HiLoVector (*)(std::uint32_t a, std::uint32_t b);

HiLoVector rule_mult(std::uint32_t a, std::uint32_t b) {
  const std::int64_t p = static_cast<std::int64_t>(static_cast<std::int32_t>(a)) * static_cast<std::int32_t>(b);
  const auto u = static_cast<std::uint64_t>(p);
  return {a, b, static_cast<std::uint32_t>(u >> 32), static_cast<std::uint32_t>(u)};
}
HiLoVector rule_multu(std::uint32_t a, std::uint32_t b) {
  const std::uint64_t p = static_cast<std::uint64_t>(a) * b;
  return {a, b, static_cast<std::uint32_t>(p >> 32), static_cast<std::uint32_t>(p)};
}
HiLoVector rule_div(std::uint32_t a, std::uint32_t b) {
  if (a == 0x80000000u && b == 0xFFFFFFFFu) return {a, b, 0, 0x80000000u};  // the quotient does not fit: it wraps
  const auto x = static_cast<std::int32_t>(a), y = static_cast<std::int32_t>(b);
  return {a, b, static_cast<std::uint32_t>(x % y), static_cast<std::uint32_t>(x / y)};
}
HiLoVector rule_divu(std::uint32_t a, std::uint32_t b) { return {a, b, a % b, a / b}; }

std::vector<HiLoVector> hilo_table(const UnitRequest& r, HiLoRule rule, bool divides) {
  Rng rng = r.rng();
  std::vector<HiLoVector> t;
  for (int i = 0; i < 40; ++i) {
    const std::uint32_t a = rng.word3();
    // Half the divisors small, so that quotients have many bits.
    std::uint32_t b = rng.word3();
    if (divides && i % 2) b >>= 16 + rng.below(14);
    if (divides && b == 0) b = 3;
    t.push_back(rule(a, b));
  }
  for (std::uint32_t a : kCorners)
    for (std::uint32_t b : kCorners)
      if (!divides || b != 0) t.push_back(rule(a, b));
  if (divides)
    for (auto [a, b] : {std::pair{7u, 2u}, {0xFFFFFFF9u, 2u}, {7u, 0xFFFFFFFEu}, {0xFFFFFFF9u, 0xFFFFFFFEu}})
      t.push_back(rule(a, b));
  return t;
}

void hilo_case(Unit& u, const char* tmpl, Op op, int distance, const HiLoVector& v) {
  using namespace isa;
  u.begin_case(tmpl, {{"A", v.a, t0}, {"B", v.b, t1}, {"HI", v.hi, v1}, {"LO", v.lo, a1}});
  u.li_spaced(t0, v.a);
  u.li_spaced(t1, v.b);
  u.spacer(3);
  const std::uint32_t start = u.here();
  u.iut(encode(op, Fields{.rs = t0, .rt = t1}));
  u.li_spaced(v1, v.hi);
  u.li_spaced(a1, v.lo);
  while (u.here() - start < static_cast<std::uint32_t>(distance)) u.spacer();
  u.iut(encode(Op::MFHI, Fields{.rd = v0}));
  u.iut(encode(Op::MFLO, Fields{.rd = a0}));
  u.spacer(3);
  u.check_bne(v0, v1, "HI");
  u.check_bne(a0, a1, "LO");
  u.end_case();
}

Unit hilo_unit(const UnitRequest& r, const char* tmpl, Op op, HiLoRule rule, bool divides) {
  const int distance = r.muldiv_distance;
  return table_unit(r, hilo_table(r, rule, divides),
                    [&](Unit& u, const HiLoVector& v) { hilo_case(u, tmpl, op, distance, v); });
}

// mthi/mtlo X, Y in the given order, read back with mfhi and mflo.
void move_case(Unit& u, const char* tmpl, bool hi_first, const HiLoVector& v) {
  using namespace isa;
  u.begin_case(tmpl, {{"X", v.hi, t0}, {"Y", v.lo, t1}});
  u.li_spaced(t0, v.hi);
  u.li_spaced(t1, v.lo);
  u.spacer(3);
  const std::uint32_t to_hi = encode(Op::MTHI, Fields{.rs = t0}), to_lo = encode(Op::MTLO, Fields{.rs = t1});
  u.iut(hi_first ? to_hi : to_lo);
  u.iut(hi_first ? to_lo : to_hi);
  u.li_spaced(v1, v.hi);
  u.li_spaced(a1, v.lo);
  u.iut(encode(Op::MFHI, Fields{.rd = v0}));
  u.iut(encode(Op::MFLO, Fields{.rd = a0}));
  u.spacer(3);
  u.check_bne(v0, v1, "HI");
  u.check_bne(a0, a1, "LO");
  u.end_case();
}

Unit move_unit(const UnitRequest& r, const char* tmpl, bool hi_first) {
  Rng rng = r.rng();
  std::vector<HiLoVector> t;
  for (std::uint32_t x : kCorners) t.push_back({0, 0, x, ~x});
  for (int i = 0; i < 24; ++i) {
    const std::uint32_t x = rng.word3(), y = rng.word3();
    t.push_back({0, 0, x, y});
  }
  return table_unit(r, t, [&](Unit& u, const HiLoVector& v) { move_case(u, tmpl, hi_first, v); });
}

}  // namespace

Unit make_n58_mthi(const UnitRequest& r) { return move_unit(r, "case_mthi", true); }
Unit make_n59_mtlo(const UnitRequest& r) { return move_unit(r, "case_mtlo", false); }
Unit make_n60_mult(const UnitRequest& r) { return hilo_unit(r, "case_mult", Op::MULT, rule_mult, false); }
Unit make_n61_multu(const UnitRequest& r) { return hilo_unit(r, "case_multu", Op::MULTU, rule_multu, false); }
Unit make_n62_div(const UnitRequest& r) { return hilo_unit(r, "case_div", Op::DIV, rule_div, true); }
Unit make_n63_divu(const UnitRequest& r) { return hilo_unit(r, "case_divu", Op::DIVU, rule_divu, true); }

}  // namespace sbst::image
