// What the Yosys side's files share. Internal to mutate/.
#pragma once

#include <cctype>

namespace sbst::mutate::yosys_parts {

inline bool ident_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$'; }

}  // namespace sbst::mutate::yosys_parts
