// Test 8: slt. 301 cases of the three-register template case_slt (21 words,
// image/inst/alu_templates.cpp): load A, B and the expected E with li_spaced,
// execute slt $v0, $t0, $t1 once, compare with bne $v0, $v1.
// The compare is signed: where A and B differ in sign, an unsigned compare
// would give the other answer.
//
// Vector table (cases 1-200 random, 201-250 B = 0, 251-300 A = 0, 301 both
// 0), A and B three-factor random words from this test's own engine.
// Unit: prologue, 301 cases, pass epilogue, inst_error: 2 + 301 * 21 + 13 words.
#include "image/inst/alu_templates.hpp"

namespace sbst::image {

std::uint32_t slt_expected(std::uint32_t a, std::uint32_t b) { return static_cast<std::int32_t>(a) < static_cast<std::int32_t>(b) ? 1u : 0u; }

std::vector<RegVector> slt_table(std::uint64_t seed) { return draw_register_table(seed, 8, slt_expected); }
void case_slt(Unit& u, const RegVector& v) { register_case(u, "case_slt", isa::Op::SLT, v); }
Unit make_n8_slt(const UnitRequest& r) { return table_unit(r, slt_table(r.seed), case_slt); }

}  // namespace sbst::image
