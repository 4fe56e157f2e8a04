// Test 2: addu. 301 cases of the three-register template case_addu (21 words,
// image/inst/alu_templates.cpp): load A, B and the expected E with li_spaced,
// execute addu $v0, $t0, $t1 once, compare with bne $v0, $v1.
// The sum wraps modulo 2^32: a signed overflow raises no exception.
//
// Vector table (cases 1-200 random, 201-250 B = 0, 251-300 A = 0, 301 both
// 0), A and B three-factor random words from this test's own engine.
// Unit: prologue, 301 cases, pass epilogue, inst_error: 2 + 301 * 21 + 13 words.
#include "image/inst/alu_templates.hpp"

namespace sbst::image {

std::uint32_t addu_expected(std::uint32_t a, std::uint32_t b) { return a + b; }

std::vector<RegVector> addu_table(std::uint64_t seed) { return draw_register_table(seed, 2, addu_expected); }
void case_addu(Unit& u, const RegVector& v) { register_case(u, "case_addu", isa::Op::ADDU, v); }
Unit make_n2_addu(const UnitRequest& r) { return table_unit(r, addu_table(r.seed), case_addu); }

}  // namespace sbst::image
