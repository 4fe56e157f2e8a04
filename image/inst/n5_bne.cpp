// Test 5: bne. The same 301-case layout as test 4 with its own vectors: here
// the cases with different operands (1-100 and the 100 with one zero operand)
// expect the branch to go both ways, the equal-operand ones expect it to stay.
#include "image/inst/branch_templates.hpp"

namespace sbst::image {

std::vector<BranchVector> bne_table(std::uint64_t seed) { return draw_branch_table(seed, 5, bne_taken); }
void case_bne(Unit& u, const BranchVector& v) { branch_case(u, "case_bne", isa::Op::BNE, v); }
Unit make_n5_bne(const UnitRequest& r) { return table_unit(r, bne_table(r.seed), case_bne); }

}  // namespace sbst::image
