// Names matching a glob, as --filter picks faults: * any run of characters,
// ? one character, [..] a set ([!..] or [^..] its complement, a-z a range).
#pragma once

#include <string_view>

namespace sbst::faults {

bool glob_match(std::string_view pattern, std::string_view text);

}  // namespace sbst::faults
