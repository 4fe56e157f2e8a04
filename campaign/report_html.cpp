// The campaign as one self-contained HTML page: no network, the style and
// the sorting script inline, the family x test matrix as an inline SVG heat
// map. Cells and rows carry data- attributes, so scripts (and the tests)
// read the same numbers the JSON has.
#include <cstdio>

#include "campaign/campaign.hpp"
#include "image/include/frame.hpp"
#include "run/format.hpp"

namespace sbst::campaign {

namespace {

using run::percent;

// Works one character at a time, so an ampersand is replaced once and text that already looks like
// an entity is shown literally: "&lt;" becomes "&amp;lt;". The apostrophe passes through
// unchanged, so a value escaped here may go into element text or a double-quoted attribute, but
// not into a single-quoted one.
std::string esc(const std::string& s) {
  std::string o;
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


// White to a deep red by the share of the family's faults in the cell.
std::string heat(std::size_t n, std::size_t of) {
  // An empty cell gets a neutral grey, and the test on the family's size keeps the division below
  // from dividing by zero.
  if (!n || !of) return "#f7f7f7";
  // The share starts at 0.15, so a single fault in a large family still differs visibly from an
  // empty cell. For 5 of 10, x is 0.575, which gives green 125 and blue 110, and so "#fa7d6e". The
  // channels stay in range as long as n is at most the family's fault count.
  const double x = 0.15 + 0.85 * static_cast<double>(n) / static_cast<double>(of);
  const unsigned g = static_cast<unsigned>(235 - 190 * x) & 0xFFu, b = static_cast<unsigned>(220 - 190 * x) & 0xFFu;
  char buf[32];
  std::snprintf(buf, sizeof buf, "#fa%02x%02x", g, b);
  return buf;
}

// The text goes into the page verbatim. As a raw string it ends at the first closing parenthesis
// followed by a double quote, so that pair must not occur inside the style.
constexpr const char* kStyle = R"(body{font:14px/1.4 system-ui,sans-serif;margin:2em;color:#222}
h1{font-size:1.4em}h2{font-size:1.15em;margin-top:1.6em}
table{border-collapse:collapse}td,th{padding:2px 8px;border-bottom:1px solid #ddd;text-align:left;vertical-align:top}
th{background:#eee;cursor:pointer;user-select:none}td.n{text-align:right;font-variant-numeric:tabular-nums}
svg text{font:11px system-ui,sans-serif}.small{color:#666})";

// The same raw string limit holds here, which is why the script keeps to single quotes. A heading
// without a stored direction sorts ascending first and flips on every later click. Appending a row
// that is already in the table moves it, so no row is duplicated. The numeric comparison puts 9
// before 10.
constexpr const char* kScript = R"(function sortBy(th){var t=th.closest('table'),b=t.tBodies[0],i=th.cellIndex;
var rows=Array.from(b.rows),up=th.dataset.dir!=='up';th.dataset.dir=up?'up':'down';
rows.sort(function(x,y){var a=x.cells[i].textContent,c=y.cells[i].textContent;return (up?1:-1)*a.localeCompare(c,undefined,{numeric:true});});
rows.forEach(function(r){b.appendChild(r);});})";

}  // namespace

// Builds the page in one string from top to bottom. Names and reasons taken from the campaign pass
// through esc() before they are appended, while the fixed labels are appended as they are.
std::string html(const Campaign& c) {
  std::string o = "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>sbst faults: " + esc(c.source) +
                  "</title>\n<style>" + kStyle + "</style><script>" + kScript + "</script></head><body>\n";
  o += "<h1>Fault campaign: " + esc(c.source) + ", seed " + std::to_string(c.seed) + "</h1>\n";
  o += "<p class=\"small\">" + run::grouped(c.faults.size()) + " faults (filter " + esc(c.filter) + "); fault-free run " +
       run::grouped(c.baseline_instructions) + " instructions, limit " + run::grouped(c.limit) + " per run; " +
       (c.records ? "case records available" : "no case records") + ".</p>\n";
  const Summary& s = c.summary;
  o += "<h2>Summary</h2>\n<table id=\"summary\"><tbody>\n";
  // Appends to the page string through the reference capture, so the order of the calls is the
  // order of the rows. The attribute holds the plain digits for scripts and the cell the grouped
  // form for readers. The label is not escaped, because some labels below carry "&nbsp;" as markup
  // for their indent.
  auto row = [&](const char* id, const char* label, std::size_t n) {
    o += std::string("<tr data-key=\"") + id + "\" data-value=\"" + std::to_string(n) + "\"><td>" + label +
         "</td><td class=\"n\">" + run::grouped(n) + "</td></tr>\n";
  };
  row("run", "faults run", s.run);
  row("failed", "caught with a failed verdict", s.failed);
  row("exception", "caught with no verdict: exception", s.exception);
  row("limit", "caught with no verdict: instruction limit", s.limit);
  row("escaped", "escaped", s.escaped);
  row("never_fired", "&nbsp;&nbsp;never fired on the executed path", s.never_fired);
  row("masked", "&nbsp;&nbsp;fired, masked before any comparison", s.masked);
  row("compared", "&nbsp;&nbsp;fired, reached a comparison that passed", s.compared);
  row("lamps_passed", "caught by the progress words alone, the lamps showing passed", s.lamps_passed);
  // The two rates carry no data-key or data-value, so a script that selects rows by those
  // attributes finds the counts but not the rates.
  o += "<tr><td>detection rate</td><td class=\"n\">" + percent(s.rate()) + "</td></tr>\n";
  o += "<tr><td>detection rate of the faults that fired</td><td class=\"n\">" + percent(s.rate_fired()) + "</td></tr>\n";
  o += "</tbody></table>\n";

  // The heat map: one row per family, one column per test and per outcome without a test.
  const int label_w = 120, cw = 34, ch = 20, top = 24;
  // The five extra columns are the outcomes named in col_name. This number, that list of names and
  // the chain that picks n below must change together, or a count lands under the wrong heading.
  const int cols = image::kTestCount + 5;
  // With 20 tests there are 25 columns, so the width is 120 + 25 * 34 + 60 = 1030. The height
  // grows by 20 for each family.
  const int w = label_w + cols * cw + 60, h = top + static_cast<int>(c.matrix.size()) * ch + 4;
  o += "<h2>Family &times; test: how many faults of the family each test catches first</h2>\n";
  o += "<svg id=\"matrix\" xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(w) + "\" height=\"" +
       std::to_string(h) + "\">\n";
  // Columns count from 0 but tests from 1, so column 0 is headed "1". Indexes from kTestCount on
  // select from the five names, and an index of cols or more would read past the array.
  auto col_name = [](int i) -> std::string {
    if (i < image::kTestCount) return std::to_string(i + 1);
    static const char* extra[] = {"none", "exc", "lim", "esc", "never"};
    return extra[i - image::kTestCount];
  };
  for (int i = 0; i < cols; ++i)
    o += "<text x=\"" + std::to_string(label_w + i * cw + cw / 2) + "\" y=\"16\" text-anchor=\"middle\">" + col_name(i) +
         "</text>\n";
  int y = top;
  for (const MatrixRow& r : c.matrix) {
    o += "<text x=\"4\" y=\"" + std::to_string(y + 14) + "\">" + esc(r.family) + " (" + std::to_string(r.faults) +
         ")</text>\n";
    for (int i = 0; i < cols; ++i) {
      // Picks the count for the column: by_test[0] belongs to test 1, and the outcomes follow in
      // the order of the headings. The row must hold at least kTestCount entries in by_test.
      std::size_t n = 0;
      if (i < image::kTestCount) n = r.by_test[static_cast<std::size_t>(i)];
      else if (i == image::kTestCount) n = r.no_test;
      else if (i == image::kTestCount + 1) n = r.exception;
      else if (i == image::kTestCount + 2) n = r.limit;
      else if (i == image::kTestCount + 3) n = r.escaped;
      else n = r.never_fired;
      const int x = label_w + i * cw;
      // The group is written for empty cells too, so a script finds every family and column pair
      // with an explicit data-count of 0. The rectangle is 2 smaller than its cell both ways,
      // which leaves the gap between neighbours.
      o += "<g class=\"cell\" data-family=\"" + esc(r.family) + "\" data-column=\"" + col_name(i) + "\" data-count=\"" +
           std::to_string(n) + "\"><rect x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) + "\" width=\"" +
           std::to_string(cw - 2) + "\" height=\"" + std::to_string(ch - 2) + "\" fill=\"" + heat(n, r.faults) +
           "\"><title>" + esc(r.family) + ", " + col_name(i) + ": " + std::to_string(n) + "</title></rect>";
      // Zeros stay blank to keep the map readable. The offset cw / 2 - 1 is 16, the middle of the
      // 32 wide rectangle.
      if (n)
        o += "<text x=\"" + std::to_string(x + cw / 2 - 1) + "\" y=\"" + std::to_string(y + 13) +
             "\" text-anchor=\"middle\">" + std::to_string(n) + "</text>";
      o += "</g>\n";
    }
    y += ch;
  }
  o += "</svg>\n";

  o += "<h2>Escapes (click a heading to sort)</h2>\n<table id=\"escapes\"><thead><tr>"
       "<th onclick=\"sortBy(this)\">fault</th><th onclick=\"sortBy(this)\">family</th>"
       "<th onclick=\"sortBy(this)\">why</th><th onclick=\"sortBy(this)\">firings</th>"
       "<th onclick=\"sortBy(this)\">reason</th></tr></thead><tbody>\n";
  for (const FaultResult& f : c.faults) {
    if (f.outcome != Outcome::Escaped) continue;
    // The firings are written as ungrouped digits, which the numeric comparison in sortBy can
    // order directly.
    o += "<tr class=\"escape\" data-name=\"" + esc(f.member.name) + "\" data-triage=\"" +
         std::string(triage_name(f.triage)) + "\"><td>" + esc(f.member.name) + "</td><td>" + esc(f.member.family) +
         "</td><td>" + std::string(triage_name(f.triage)) + "</td><td class=\"n\">" + std::to_string(f.firings) +
         "</td><td>" + esc(f.reason) + "</td></tr>\n";
  }
  o += "</tbody></table>\n</body></html>\n";
  return o;
}

}  // namespace sbst::campaign
