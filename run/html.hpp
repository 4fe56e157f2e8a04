// Text into an HTML page: util/html.hpp.
#pragma once

#include "util/html.hpp"

namespace sbst::run {

using util::html_escape;

}  // namespace sbst::run
