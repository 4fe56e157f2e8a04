// Test 4: beq. 301 cases: 100 with two different random operands, 100 with
// one random operand twice, 50 with the second operand 0, 50 with the first
// operand 0 and one with both 0. Only the equal-operand cases (101-200 and
// 301) expect the branch to go, and then to go both ways.
#include "image/inst/branch_templates.hpp"

namespace sbst::image {

std::vector<BranchVector> beq_table(std::uint64_t seed) { return draw_branch_table(seed, 4, beq_taken); }
void case_beq(Unit& u, const BranchVector& v) { branch_case(u, "case_beq", isa::Op::BEQ, v); }
Unit make_n4_beq(const UnitRequest& r) { return table_unit(r, beq_table(r.seed), case_beq); }

}  // namespace sbst::image
