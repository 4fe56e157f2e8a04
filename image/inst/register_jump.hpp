// Tests 15 and 20 hold the places of a register-jump test and a register-jump
// delay-slot test. Their cases are filler only: no jump, no comparison, so
// both procedures always count a pass. The image's jr instructions are the
// procedure returns.
#pragma once

#include <vector>

#include "image/include/procedure.hpp"

namespace sbst::image {

inline constexpr int kJrCases = 200;   // as many as the jump tests have
inline constexpr int kJrDsCases = 10;  // as many as the delay-slot tests have

// A filler case's vector: it has none.
struct NoVector {};

// spacer, spacer, nop: three words that change nothing.
void filler_case(Unit& u, const char* tmpl);
void case_jr(Unit& u, const NoVector& = {});
void case_jr_ds(Unit& u, const NoVector& = {});

}  // namespace sbst::image
