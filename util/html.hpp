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

// What every report's page looks like: its text, headings, tables and charts.
inline constexpr std::string_view kHtmlBaseStyle =
    R"(body{font:14px/1.4 system-ui,sans-serif;margin:1.5em;color:#222;max-width:960px}
h1{font-size:1.35em}h2{font-size:1.1em;margin-top:1.5em}
table{border-collapse:collapse}td,th{padding:2px 8px;border-bottom:1px solid #ddd;text-align:left;vertical-align:top}
td.n{text-align:right;font-variant-numeric:tabular-nums;white-space:nowrap}
svg text{font:11px system-ui,sans-serif}.small{color:#666}
)";

// Sorting a table by a column, from its heading (onclick="sortBy(this)"): its
// cells' data-key when they have one, else their text, numbers by value. The
// heading shows the direction (aria-sort); the rows keep their order among equals.
inline constexpr std::string_view kHtmlSortScript = R"(function sortBy(th){var t=th.closest('table'),b=t.tBodies[0],i=th.cellIndex;
var up=th.getAttribute('aria-sort')!=='ascending';
Array.from(th.parentNode.cells).forEach(function(h){h.removeAttribute('aria-sort');});
th.setAttribute('aria-sort',up?'ascending':'descending');
var key=function(r){var c=r.cells[i];return c.dataset.key!==undefined?c.dataset.key:c.textContent;};
var rows=Array.from(b.rows).map(function(r,n){return [r,n];});
rows.sort(function(x,y){var d=key(x[0]).localeCompare(key(y[0]),undefined,{numeric:true});return d?(up?d:-d):x[1]-y[1];});
rows.forEach(function(r){b.appendChild(r[0]);});})";

// The page up to its body: title (escaped here), the base style then the
// page's own, the sorting script then the page's own.
inline std::string html_page_head(std::string_view title, std::string_view style, std::string_view script = {}) {
  return "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>" + html_escape(title) +
         "</title>\n<style>" + std::string(kHtmlBaseStyle) + std::string(style) + "</style><script>" +
         std::string(kHtmlSortScript) + std::string(script) + "</script></head><body>\n";
}

// The page after its last element.
inline std::string html_page_end() { return "</body></html>\n"; }

// One row of a report's summary table, with its key and count for scripts
// that read the page: <tr data-key="ID" data-value="N"><td>LABEL</td><td class="n">SHOWN</td></tr>.
inline std::string html_summary_row(std::string_view id, std::string_view label, std::size_t n, std::string_view shown) {
  return "<tr data-key=\"" + std::string(id) + "\" data-value=\"" + std::to_string(n) + "\"><td>" + std::string(label) +
         "</td><td class=\"n\">" + std::string(shown) + "</td></tr>\n";
}

}  // namespace sbst::util
