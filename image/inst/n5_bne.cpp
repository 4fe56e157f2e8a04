// Test 5: bne. The same 301-case layout as test 4 with its own vectors: here
// the cases with different operands (1-100 and the 100 with one zero operand)
// expect the branch to go both ways, the equal-operand ones expect it to stay.
#include "image/include/frame.hpp"
#include "image/include/tests.hpp"
#include "image/inst/branch_templates.hpp"

namespace sbst::image {

std::vector<BranchVector> bne_vectors(std::uint64_t seed) {
  Rng rng = Rng::for_test(seed, 5);
  return draw_branch_vectors(rng, bne_taken);
}

Unit make_n5_bne(std::uint64_t seed) {
  Unit u = begin_test_unit(5);
  for (const BranchVector& v : bne_vectors(seed)) case_bne(u, v);
  end_test_unit(u);
  return u;
}

}  // namespace sbst::image
