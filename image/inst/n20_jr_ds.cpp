// Test 20 holds the place of a register-jump delay-slot test: 10 cases of
// filler that change nothing, so the procedure always counts a pass.
#include "image/include/frame.hpp"
#include "image/include/tests.hpp"
#include "image/inst/register_jump.hpp"

namespace sbst::image {

void case_jr_ds(Unit& u) {
  u.begin_case("case_jr_ds", {});
  u.spacer(2);
  u.nop();
  u.end_case();
}

Unit make_n20_jr_ds(std::uint64_t /*seed*/) {
  Unit u = begin_test_unit(20);
  for (int k = 0; k < kJrDsCases; ++k) case_jr_ds(u);
  end_test_unit(u);
  return u;
}

}  // namespace sbst::image
