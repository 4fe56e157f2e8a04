// The reports' HTML pages: text escaped for them (they quote fault names,
// file names and reasons, any of which may hold markup characters) and the
// page's frame, the same for every report.
#pragma once

#include <string>
#include <string_view>

namespace sbst::util {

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

// The page up to its body: title (escaped here), its own style and script.
inline std::string html_page_head(std::string_view title, std::string_view style, std::string_view script) {
  return "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>" + html_escape(title) +
         "</title>\n<style>" + std::string(style) + "</style><script>" + std::string(script) + "</script></head><body>\n";
}

// One row of a report's summary table, with its key and count for scripts
// that read the page: <tr data-key="ID" data-value="N"><td>LABEL</td><td class="n">SHOWN</td></tr>.
inline std::string html_summary_row(std::string_view id, std::string_view label, std::size_t n, std::string_view shown) {
  return "<tr data-key=\"" + std::string(id) + "\" data-value=\"" + std::to_string(n) + "\"><td>" + std::string(label) +
         "</td><td class=\"n\">" + std::string(shown) + "</td></tr>\n";
}

}  // namespace sbst::util
