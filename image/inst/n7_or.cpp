// Test 7: or. 301 cases of the three-register template case_or (21 words,
// image/inst/alu_templates.cpp): load A, B and the expected E with li_spaced,
// execute or $v0, $t0, $t1 once, compare with bne $v0, $v1.
// Bit by bit OR.
//
// Vector table (cases 1-200 random, 201-250 B = 0, 251-300 A = 0, 301 both
// 0), A and B three-factor random words from this test's own engine.
// Unit: prologue, 301 cases, pass epilogue, inst_error: 2 + 301 * 21 + 13 words.
#include "image/inst/alu_templates.hpp"

namespace sbst::image {

std::uint32_t or_expected(std::uint32_t a, std::uint32_t b) { return a | b; }

std::vector<RegVector> or_table(std::uint64_t seed) { return draw_register_table(seed, 7, or_expected); }
void case_or(Unit& u, const RegVector& v) { register_case(u, "case_or", isa::Op::OR, v); }
Unit make_n7_or(const UnitRequest& r) { return table_unit(r, or_table(r.seed), case_or); }

}  // namespace sbst::image
