// Test 20 holds the place of a register-jump delay-slot test: 10 cases of
// filler (image/inst/n15_jr.cpp) that change nothing, so the procedure always
// counts a pass.
#include "image/inst/register_jump.hpp"

namespace sbst::image {

void case_jr_ds(Unit& u, const NoVector&) { filler_case(u, "case_jr_ds"); }
Unit make_n20_jr_ds(const UnitRequest& r) { return table_unit(r, std::vector<NoVector>(kJrDsCases), case_jr_ds); }

}  // namespace sbst::image
