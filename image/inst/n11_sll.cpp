// Test 11: sll. 301 cases of case_sll: load A and the expected E with
// li_spaced, execute sll $v0, $t0, sa once with the vector's shift amount in
// its own word, compare with bne $v0, $v1. Bits shifted past bit 31 are lost
// and zeros enter from bit 0. With sa = 0 the word is 0x00081000, a copy of
// $t0 into $v0, not the all-zero nop.
//
// Vector table (cases 1-200 random, 201-250 sa = 0, 251-300 A = 0, 301 both
// 0), A a three-factor random word, sa uniform on 0..31 (a random sa may be
// 0), from this test's own engine. Unit: 2 + 301 * 16 + 13 words.
#include "image/include/frame.hpp"
#include "image/include/tests.hpp"
#include "image/include/vectors.hpp"
#include "image/inst/alu_templates.hpp"

namespace sbst::image {

using isa::Op;

namespace {
constexpr int kTest = 11;
constexpr unsigned kA = isa::t0;       // operand, rt of sll
constexpr unsigned kWant = isa::v1;    // E
constexpr unsigned kResult = isa::v0;  // rd of sll
}  // namespace

std::uint32_t sll_expected(std::uint32_t a, unsigned sa) { return a << (sa & 31u); }

std::vector<SllVector> sll_table(std::uint64_t seed) {
  Rng rng = Rng::for_test(seed, kTest);
  std::vector<SllVector> t;
  t.reserve(kTableCases);
  for (auto [a, sa] : draw_operands([&] { return rng.word3(); }, [&] { return rng.shift_amount(); }))
    t.push_back({a, sa, sll_expected(a, sa)});
  return t;
}

// case_sll:
//   1-5    li_spaced A -> $t0
//   6-10   li_spaced E -> $v1
//   11     sll $v0, $t0, sa     under test; $t0 was written 6 slots before
//   12-14  spacers
//   15     bne $v0, $v1 -> inst_error
//   16     nop
void case_sll(Unit& u, const SllVector& v) {
  u.begin_case("case_sll", {{"A", v.a, kA}, {"sa", v.sa, -1}, {"E", v.e, kWant}});
  u.li_spaced(kA, v.a);
  u.li_spaced(kWant, v.e);
  u.iut(isa::shift(Op::SLL, kResult, kA, v.sa));
  u.spacer(3);
  u.check_bne(kResult, kWant, "comparison");
  u.end_case();
}

Unit make_n11_sll(std::uint64_t seed) {
  Unit u = begin_test_unit(kTest);
  for (const SllVector& v : sll_table(seed)) case_sll(u, v);
  end_test_unit(u);
  return u;
}

}  // namespace sbst::image
