// Test 11: sll. 301 cases of case_sll: load A and the expected E with
// li_spaced, execute sll $v0, $t0, sa once with the vector's shift amount in
// its own word, compare with bne $v0, $v1. Bits shifted past bit 31 are lost
// and zeros enter from bit 0. With sa = 0 the word is 0x00081000, a copy of
// $t0 into $v0, not the all-zero nop.
//
// Vector table (cases 1-200 random, 201-250 sa = 0, 251-300 A = 0, 301 both
// 0), A a three-factor random word, sa uniform on 0..31 (a random sa may be
// 0), from this test's own engine. Unit: 2 + 301 * 16 + 13 words.
#include "image/inst/alu_templates.hpp"

namespace sbst::image {

std::uint32_t sll_expected(std::uint32_t a, unsigned sa) { return a << (sa & 31u); }

std::vector<SllVector> sll_table(std::uint64_t seed) { return draw_shift_table(seed, 11, sll_expected); }
void case_sll(Unit& u, const SllVector& v) { shift_case(u, "case_sll", isa::Op::SLL, v); }
Unit make_n11_sll(const UnitRequest& r) { return table_unit(r, sll_table(r.seed), case_sll); }

}  // namespace sbst::image
