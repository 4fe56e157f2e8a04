// Text into an HTML page: the reports' pages quote fault names, file names
// and reasons, any of which may hold markup characters.
#pragma once

#include <string>
#include <string_view>

namespace sbst::run {

// For element text and for attribute values in double quotes.
inline std::string html_escape(std::string_view s) {
  std::string o;
  o.reserve(s.size());
  for (char c : s) {
    switch (c) {
      case '&': o += "&amp;"; break;
      case '<': o += "&lt;"; break;
      case '>': o += "&gt;"; break;
      case '"': o += "&quot;"; break;
      default: o += c;
    }
  }
  return o;
}

}  // namespace sbst::run
