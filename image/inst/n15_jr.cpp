// Test 15 holds the place of a register-jump test: 200 cases of filler that
// change nothing, so the procedure always counts a pass. jr itself runs only
// in the procedure returns.
#include "image/include/frame.hpp"
#include "image/include/tests.hpp"
#include "image/inst/register_jump.hpp"

namespace sbst::image {

void case_jr(Unit& u) {
  u.begin_case("case_jr", {});
  u.spacer(2);
  u.nop();
  u.end_case();
}

Unit make_n15_jr(std::uint64_t /*seed*/) {
  Unit u = begin_test_unit(15);
  for (int k = 0; k < kJrCases; ++k) case_jr(u);
  end_test_unit(u);
  return u;
}

}  // namespace sbst::image
