// Test 3: addiu. 301 cases of the immediate template case_addiu (16 words,
// image/inst/alu_templates.cpp): load A and the expected E with li_spaced,
// execute addiu $v0, $t0, I once with the vector's immediate in its own word,
// compare with bne $v0, $v1.
// The immediate is sign-extended; the sum wraps and raises no exception.
//
// Vector table (cases 1-200 random, 201-250 I = 0, 251-300 A = 0, 301 both
// 0), A a three-factor random word, I a two-factor random halfword, from this
// test's own engine. Unit: 2 + 301 * 16 + 13 words.
#include "image/inst/alu_templates.hpp"

namespace sbst::image {

std::uint32_t addiu_expected(std::uint32_t a, std::uint32_t imm) { return a + sext16(imm); }

std::vector<ImmVector> addiu_table(std::uint64_t seed) { return draw_immediate_table(seed, 3, addiu_expected); }
void case_addiu(Unit& u, const ImmVector& v) { immediate_case(u, "case_addiu", isa::Op::ADDIU, v); }
Unit make_n3_addiu(const UnitRequest& r) { return table_unit(r, addiu_table(r.seed), case_addiu); }

}  // namespace sbst::image
