// The campaign as one self-contained HTML page: no network, the style and
// the sorting script inline, the family x test matrix as an inline SVG heat
// map. Cells and rows carry data- attributes, so scripts (and the tests)
// read the same numbers the JSON has.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <utility>
#include <vector>

#include "campaign/campaign.hpp"
#include "image/include/frame.hpp"
#include "run/format.hpp"
#include "util/format.hpp"
#include "util/html.hpp"

namespace sbst::campaign {

namespace {

using run::percent;

std::string esc(const std::string& s) { return util::html_escape(s); }


// What a cell means, by its column: the colour says it, the shade says how
// many faults, on one scale for the whole page (a lone fault is pale
// wherever it stands, seventy are dark wherever they stand).
enum class Meaning { Verdict, NoVerdict, Escaped, NeverFired };

// What a column's meaning looks like on the page. cls is both the class of the cells and that of
// the legend entry; hue and sat are fixed per meaning, and fill() adds the lightness from the
// count.
struct MeaningStyle {
  const char* cls;      // the cell's class
  const char* label;    // the legend's words
  int hue, sat;         // HSL
};

// Indexed by the enumerator's value in style(), so the entries must stay in the order of Meaning,
// with one for each enumerator. The last has saturation 0 and comes out grey.
constexpr MeaningStyle kMeanings[] = {
    {"caught", "caught by a failed verdict (the test that caught it first)", 145, 55},
    {"no-verdict", "caught without a verdict (exception, instruction limit)", 215, 65},
    {"escaped", "escaped after firing (masked, or compared and passed)", 5, 75},
    {"never", "never fired on the executed path", 0, 0},
};

const MeaningStyle& style(Meaning m) { return kMeanings[static_cast<int>(m)]; }

// Lightness from 90% (one fault) to 32% (the page's largest cell), by the
// logarithm of the count, so that 1, 10 and 100 stay apart.
std::string fill(Meaning m, std::size_t n, std::size_t most) {
  // Zero has no logarithm, so an empty cell gets a fixed near-white outside the scale.
  if (!n) return "#fbfbfb";
  // When most is 1 its logarithm is 0 and the division would fail, so a lone fault then takes the
  // darkest shade. With most at 100, counts of 1, 10 and 100 give x of 0, 0.5 and 1, and so
  // lightness 90, 61 and 32.
  const double x = most > 1 ? std::log(static_cast<double>(n)) / std::log(static_cast<double>(most)) : 1.0;
  const int light = static_cast<int>(std::lround(90 - 58 * x));
  const MeaningStyle& s = style(m);
  char buf[48];
  std::snprintf(buf, sizeof buf, "hsl(%d,%d%%,%d%%)", s.hue, s.sat, light);
  return buf;
}

// Dark cells take white digits.
const char* ink(std::size_t n, std::size_t most) {
  if (!n) return "#222";
  // The same scale as in fill(), and the two must change together or digits lose their contrast.
  // With most at 100, a count of 12 gives about 0.54 and keeps dark digits, while 13 gives about
  // 0.56 and turns them white.
  const double x = most > 1 ? std::log(static_cast<double>(n)) / std::log(static_cast<double>(most)) : 1.0;
  return x > 0.55 ? "#fff" : "#222";
}

// Escapes in the order a designer should read them: a fault that reached a
// comparison and passed it first (the test looked and missed), then masked,
// then never fired (the image does not go there at all).
int escape_rank(Triage t) {
  switch (t) {
    case Triage::Compared: return 0;
    case Triage::Masked: return 1;
    case Triage::NeverFired: return 2;
    case Triage::None: break;
  }
  // An escape without a triage sorts after the others.
  return 3;
}

const char* triage_words(Triage t) {
  switch (t) {
    case Triage::Compared: return "compared, passed";
    case Triage::Masked: return "masked";
    case Triage::NeverFired: return "never fired";
    case Triage::None: break;
  }
  return "";
}

// A raw string, so the backslashes in the content values reach the browser as CSS escapes. The
// compared, masked and never-fired selectors must match the strings of triage_name(), which the
// escapes table uses as row classes. The arrows follow the aria-sort attribute of a heading.
constexpr const char* kStyle = R"(svg{max-width:100%;height:auto;display:block}
#legend{display:flex;flex-wrap:wrap;gap:4px 18px;margin:.4em 0 .6em;padding:0;list-style:none;font-size:13px}
#legend li{display:flex;align-items:center;gap:6px}
#legend .swatch{display:inline-block;width:28px;height:14px;border:1px solid #bbb}
#legend .ramp{display:inline-flex}#legend .ramp span{width:14px;height:14px}
#escapes{width:100%;table-layout:fixed}#escapes td{overflow-wrap:anywhere}
#escapes th{background:#eee;cursor:pointer;user-select:none;white-space:nowrap}
#escapes th[aria-sort=ascending]::after{content:" \25B2"}#escapes th[aria-sort=descending]::after{content:" \25BC"}
#escapes th:not([aria-sort])::after{content:" \21C5";color:#999}
#escapes tr.compared td:first-child{border-left:4px solid hsl(5,75%,45%)}
#escapes tr.masked td:first-child{border-left:4px solid hsl(5,75%,75%)}
#escapes tr.never-fired td:first-child{border-left:4px solid #bbb})";

// At most this many names in a cell's tooltip.
constexpr std::size_t kTipNames = 40;

}  // namespace

std::string html(const Campaign& c) {
  std::string o = util::html_page_head("sbst faults: " + c.source, kStyle);
  o += "<h1>Fault campaign: " + esc(c.source) + ", seed " + std::to_string(c.seed) + "</h1>\n";
  o += "<p class=\"small\">" + run::grouped(c.faults.size()) + " faults (filter " + esc(c.filter) + "); fault-free run " +
       run::grouped(c.baseline_instructions) + " instructions, limit " + run::grouped(c.limit) + " per run; " +
       (c.records ? "case records available" : "no case records") + ".</p>\n";
  const Summary& s = c.summary;
  o += "<h2>Summary</h2>\n<table id=\"summary\"><tbody>\n";
  // The rows do not add up to the number of faults run: compared, masked and never_fired break
  // down the escaped row, and lamps_passed counts faults that one() has already given the outcome
  // Failed.
  auto row = [&](const char* id, const char* label, std::size_t n) {
    o += util::html_summary_row(id, label, n, util::grouped(n));
  };
  row("run", "faults run", s.run);
  row("failed", "caught with a failed verdict", s.failed);
  row("exception", "caught with no verdict: exception", s.exception);
  row("limit", "caught with no verdict: instruction limit", s.limit);
  row("escaped", "escaped", s.escaped);
  row("compared", "&nbsp;&nbsp;fired, reached a comparison that passed", s.compared);
  row("masked", "&nbsp;&nbsp;fired, masked before any comparison", s.masked);
  row("never_fired", "&nbsp;&nbsp;never fired on the executed path", s.never_fired);
  row("lamps_passed", "caught by the progress words alone, the lamps showing passed", s.lamps_passed);
  o += "<tr><td>detection rate</td><td class=\"n\">" + percent(s.rate()) + "</td></tr>\n";
  o += "<tr><td>detection rate of the faults that fired</td><td class=\"n\">" + percent(s.rate_fired()) + "</td></tr>\n";
  o += "</tbody></table>\n";

  // The heat map: one row per family, one column per test and per outcome
  // without a test. Each cell's faults by name, for its tooltip.
  const int cols = c.tests + 5;
  // The column layout, which col_meaning, col_of and count below must all follow: indexes from 0
  // are tests 1 and up, then come five columns without a test. With 10 tests, index 9 is test 10
  // and indexes 10 to 14 are none, exc, lim, esc and never.
  auto col_name = [&c](int i) -> std::string {
    if (i < c.tests) return std::to_string(i + 1);
    static const char* extra[] = {"none", "exc", "lim", "esc", "never"};
    return extra[i - c.tests];
  };
  auto col_meaning = [&c](int i) {
    // The bound is inclusive because the "none" column also holds faults caught by a failed
    // verdict, just without a known test.
    if (i <= c.tests) return Meaning::Verdict;
    if (i <= c.tests + 2) return Meaning::NoVerdict;
    return i == c.tests + 3 ? Meaning::Escaped : Meaning::NeverFired;
  };
  auto col_of = [&c](const FaultResult& f) {
    switch (f.outcome) {
      case Outcome::Failed:
        // Test numbers start at 1 and columns at 0, so test 3 goes to column 2. A first_test
        // outside 1 to c.tests goes to the "none" column rather than onto a neighbour's.
        return f.first_test >= 1 && f.first_test <= c.tests ? f.first_test - 1 : c.tests;
      // The outcome decides here even if first_test is set, as it can be for runs that ended
      // without a verdict.
      case Outcome::Exception: return c.tests + 1;
      case Outcome::Limit: return c.tests + 2;
      case Outcome::Escaped: break;
    }
    return f.triage == Triage::NeverFired ? c.tests + 4 : c.tests + 3;
  };
  // Holds pointers to the names inside c.faults, so the campaign must not change while the page is
  // built. Within a cell the names keep the campaign's order.
  std::map<std::pair<std::string, int>, std::vector<const std::string*>> names;
  for (const FaultResult& f : c.faults) names[{f.member.family, col_of(f)}].push_back(&f.member.name);
  // The numbers come from the campaign's matrix, while the tooltip names come from c.faults
  // through col_of. Both must sort faults into columns by the same rule, or a cell's count and its
  // names disagree.
  auto count = [&](const MatrixRow& r, int i) -> std::size_t {
    // Not bounds-checked: each row's by_test needs at least c.tests entries.
    if (i < c.tests) return r.by_test[static_cast<std::size_t>(i)];
    if (i == c.tests) return r.no_test;
    if (i == c.tests + 1) return r.exception;
    if (i == c.tests + 2) return r.limit;
    if (i == c.tests + 3) return r.escaped;
    return r.never_fired;
  };
  // Starting at 1 keeps the scale usable when the matrix is empty or holds only zeros.
  std::size_t most = 1;
  for (const MatrixRow& r : c.matrix)
    for (int i = 0; i < cols; ++i) most = std::max(most, count(r, i));

  o += "<h2>Family &times; test: how many faults of the family each test catches first</h2>\n<ul id=\"legend\">";
  for (const Meaning m : {Meaning::Verdict, Meaning::NoVerdict, Meaning::Escaped, Meaning::NeverFired}) {
    const MeaningStyle& st = style(m);
    o += std::string("<li class=\"") + st.cls + "\"><span class=\"swatch\" style=\"background:" + fill(m, most, most) +
         "\"></span>" + st.label + "</li>";
  }
  o += "<li class=\"scale\"><span class=\"ramp\">";
  // Capping at most keeps a sample from being darker than the darkest cell. With most at 5 the
  // ramp shows 1, 3, 5, 5, 5.
  for (const std::size_t n : {std::size_t{1}, std::size_t{3}, std::size_t{10}, std::size_t{30}, most})
    o += "<span style=\"background:" + fill(Meaning::Verdict, std::min(n, most), most) + "\"></span>";
  o += "</span>shade: 1 to " + run::grouped(most) + " faults, the same scale in every column</li></ul>\n";

  const int label_w = 118, cw = 31, ch = 20, top = 20;
  // The size follows from the number of columns and families: 10 tests make 15 columns and a width
  // of 118 + 15 * 31 + 4 = 587, and 3 families make a height of 20 + 3 * 20 + 4 = 84.
  const int w = label_w + cols * cw + 4, h = top + static_cast<int>(c.matrix.size()) * ch + 4;
  o += "<svg id=\"matrix\" xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(w) + "\" height=\"" +
       std::to_string(h) + "\" viewBox=\"0 0 " + std::to_string(w) + " " + std::to_string(h) + "\">\n";
  for (int i = 0; i < cols; ++i)
    o += "<text x=\"" + std::to_string(label_w + i * cw + cw / 2 - 1) + "\" y=\"14\" text-anchor=\"middle\">" +
         col_name(i) + "</text>\n";
  int y = top;
  for (const MatrixRow& r : c.matrix) {
    o += "<text x=\"2\" y=\"" + std::to_string(y + 14) + "\">" + esc(r.family) + " (" + std::to_string(r.faults) +
         ")</text>\n";
    for (int i = 0; i < cols; ++i) {
      const std::size_t n = count(r, i);
      const Meaning m = col_meaning(i);
      const int x = label_w + i * cw;
      // The tooltip is pasted into the title element as it stands, so each family and fault name
      // has to be escaped while it is put together.
      std::string tip = esc(r.family) + ", " +
                        (i < c.tests ? "test " + col_name(i) : col_name(i)) + ": " + std::to_string(n) +
                        (n == 1 ? " fault" : " faults");
      if (n) {
        tip += " " + std::string(style(m).label);
        // find() rather than operator[], which would insert an empty list for a cell that has a
        // count but no names.
        const auto it = names.find({r.family, i});
        if (it != names.end()) {
          std::size_t k = 0;
          for (const std::string* name : it->second) {
            // Tested before a name is added, so a cell of 43 faults lists 40 names and "and 3
            // more", while one of exactly 40 lists them all without that line.
            if (k++ == kTipNames) {
              tip += "\n… and " + std::to_string(it->second.size() - kTipNames) + " more";
              break;
            }
            tip += "\n" + esc(*name);
          }
        }
      }
      // Empty cells are written too, with class zero and data-count 0, so a script finds every
      // pair of family and column. The rectangle is 2 units smaller than the grid step, which
      // leaves a gap between cells.
      o += "<g class=\"cell " + std::string(n ? style(m).cls : "zero") + "\" data-family=\"" + esc(r.family) +
           "\" data-column=\"" + col_name(i) + "\" data-count=\"" + std::to_string(n) + "\"><title>" + tip +
           "</title><rect x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) + "\" width=\"" +
           std::to_string(cw - 2) + "\" height=\"" + std::to_string(ch - 2) + "\" fill=\"" + fill(m, n, most) + "\"/>";
      // An empty cell shows no digit; its zero appears only in the tooltip and in data-count.
      if (n)
        o += "<text x=\"" + std::to_string(x + cw / 2 - 1) + "\" y=\"" + std::to_string(y + 13) +
             "\" text-anchor=\"middle\" fill=\"" + ink(n, most) + "\">" + std::to_string(n) + "</text>";
      o += "</g>\n";
    }
    y += ch;
  }
  o += "</svg>\n";

  // The escapes, the ones to look at first on top.
  std::vector<const FaultResult*> escapes;
  for (const FaultResult& f : c.faults)
    if (f.outcome == Outcome::Escaped) escapes.push_back(&f);
  // The stable sort keeps escapes of equal rank in the order of the campaign.
  std::stable_sort(escapes.begin(), escapes.end(), [](const FaultResult* a, const FaultResult* b) {
    return escape_rank(a->triage) < escape_rank(b->triage);
  });
  // The "why" heading starts out marked ascending because the rows are already written in the
  // order of escape_rank. If the sort above changes, this mark must change with it.
  o += "<h2>Escapes, the ones that reached a comparison first (click a heading to sort)</h2>\n"
       "<table id=\"escapes\"><colgroup><col style=\"width:22%\"><col style=\"width:12%\"><col style=\"width:17%\">"
       "<col style=\"width:9%\"><col></colgroup><thead><tr>"
       "<th onclick=\"sortBy(this)\">fault</th><th onclick=\"sortBy(this)\">family</th>"
       "<th onclick=\"sortBy(this)\" aria-sort=\"ascending\">why</th><th onclick=\"sortBy(this)\">firings</th>"
       "<th onclick=\"sortBy(this)\">reason</th></tr></thead><tbody>\n";
  for (const FaultResult* f : escapes) {
    const std::string triage(triage_name(f->triage));
    // The row's class selects the coloured left edge in kStyle. The "why" cell carries its rank in
    // data-key, so the reading order is there as a number beside the words shown. The reason is
    // escaped like the names, since it is free text.
    o += "<tr class=\"escape " + triage + "\" data-name=\"" + esc(f->member.name) + "\" data-triage=\"" + triage +
         "\"><td>" + esc(f->member.name) + "</td><td>" + esc(f->member.family) + "</td><td data-key=\"" +
         std::to_string(escape_rank(f->triage)) + "\">" + triage_words(f->triage) + "</td><td class=\"n\">" +
         std::to_string(f->firings) + "</td><td>" + esc(f->reason) + "</td></tr>\n";
  }
  o += "</tbody></table>\n" + util::html_page_end();
  return o;
}

}  // namespace sbst::campaign
