// Test 9: slti. 301 cases of the immediate template case_slti (16 words,
// image/inst/alu_templates.cpp): load A and the expected E with li_spaced,
// execute slti $v0, $t0, I once with the vector's immediate in its own word,
// compare with bne $v0, $v1.
// Signed compare with the sign-extended immediate.
//
// Vector table (cases 1-200 random, 201-250 I = 0, 251-300 A = 0, 301 both
// 0), A a three-factor random word, I a two-factor random halfword, from this
// test's own engine. Unit: 2 + 301 * 16 + 13 words.
#include "image/inst/alu_templates.hpp"

namespace sbst::image {

std::uint32_t slti_expected(std::uint32_t a, std::uint32_t imm) { return static_cast<std::int32_t>(a) < static_cast<std::int32_t>(sext16(imm)) ? 1u : 0u; }

std::vector<ImmVector> slti_table(std::uint64_t seed) { return draw_immediate_table(seed, 9, slti_expected); }
void case_slti(Unit& u, const ImmVector& v) { immediate_case(u, "case_slti", isa::Op::SLTI, v); }
Unit make_n9_slti(const UnitRequest& r) { return table_unit(r, slti_table(r.seed), case_slti); }

}  // namespace sbst::image
