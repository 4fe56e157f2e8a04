// The catalogue as one list, the same for `sbst run --list-faults` and
// `sbst faults --list`: a header, then a row per member (name, hook, what it
// changes) with each of its aliases on a row of its own right after it,
// marked "alias" with its default scope, its second name indented below it.
#pragma once

#include <string>
#include <vector>

#include "faults/catalogue.hpp"

namespace sbst::faults {

// The rows of the given members (in their order) and their aliases.
std::string list_text(const Catalogue& catalogue, const std::vector<std::string>& members);

// "jal-link-off[=N]": an alias's name as the list shows it.
std::string listed_name(const Alias& alias);
const char* scope_name(Scope::Kind kind);  // "core", "iut", "unit"

}  // namespace sbst::faults
