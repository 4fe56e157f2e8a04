// Test 4: beq. 301 cases: 100 with two different random operands, 100 with
// one random operand twice, 50 with the second operand 0, 50 with the first
// operand 0 and one with both 0. Only the equal-operand cases (101-200 and
// 301) expect the branch to go, and then to go both ways.
#include "image/include/frame.hpp"
#include "image/include/tests.hpp"
#include "image/inst/branch_templates.hpp"

namespace sbst::image {

std::vector<BranchVector> beq_vectors(std::uint64_t seed) {
  Rng rng = Rng::for_test(seed, 4);
  return draw_branch_vectors(rng, beq_taken);
}

Unit make_n4_beq(std::uint64_t seed) {
  Unit u = begin_test_unit(4);
  for (const BranchVector& v : beq_vectors(seed)) case_beq(u, v);
  end_test_unit(u);
  return u;
}

}  // namespace sbst::image
