/*
 * Emits a case with no vector fields and no checks.
 */
#include "image/inst/register_jump.hpp"

namespace sbst::image {

void filler_case(Unit& u, const char* tmpl) {
  u.begin_case(tmpl, {});
  u.spacer(2);
  u.nop();
  u.end_case();
}

}  // namespace sbst::image
