// Small text helpers the explanation and the reports share: the numbers as
// util/format.hpp prints them, and a register by its name.
#pragma once

#include <string>

#include "isa/isa.hpp"
#include "util/format.hpp"

namespace sbst::run {

using util::grouped;
using util::percent;

inline std::string reg_text(unsigned r) { return "$" + std::string(isa::reg_name(r)); }

}  // namespace sbst::run
