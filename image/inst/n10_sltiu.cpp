// Test 10: sltiu. 301 cases of the immediate template case_sltiu (16 words,
// image/inst/alu_templates.cpp): load A and the expected E with li_spaced,
// execute sltiu $v0, $t0, I once with the vector's immediate in its own word,
// compare with bne $v0, $v1.
// The immediate is sign-extended first, then compared unsigned: a negative
// I stands for a value from 0xFFFF8000 to 0xFFFFFFFF.
//
// Vector table (cases 1-200 random, 201-250 I = 0, 251-300 A = 0, 301 both
// 0), A a three-factor random word, I a two-factor random halfword, from this
// test's own engine. Unit: 2 + 301 * 16 + 13 words.
#include "image/inst/alu_templates.hpp"

namespace sbst::image {

std::uint32_t sltiu_expected(std::uint32_t a, std::uint32_t imm) { return a < sext16(imm) ? 1u : 0u; }

std::vector<ImmVector> sltiu_table(std::uint64_t seed) { return draw_immediate_table(seed, 10, sltiu_expected); }
void case_sltiu(Unit& u, const ImmVector& v) { immediate_case(u, "case_sltiu", isa::Op::SLTIU, v); }
Unit make_n10_sltiu(const UnitRequest& r) { return table_unit(r, sltiu_table(r.seed), case_sltiu); }

}  // namespace sbst::image
