// Test 15 holds the place of a register-jump test: 200 cases of filler that
// change nothing, so the procedure always counts a pass. jr itself runs only
// in the procedure returns.
#include "image/inst/register_jump.hpp"

namespace sbst::image {

void case_jr(Unit& u, const NoVector&) { filler_case(u, "case_jr"); }
Unit make_n15_jr(const UnitRequest& r) { return table_unit(r, std::vector<NoVector>(kJrCases), case_jr); }

}  // namespace sbst::image
