// The campaign as one self-contained HTML page, in the fault campaign's
// look: the summary, the kills by test as an inline SVG bar chart, the
// survivors and the equivalent mutants as sortable tables. Rows carry data-
// attributes, so scripts (and the tests) read the numbers the JSON has.
#include <cstdio>
#include <map>
#include <sstream>
#include <vector>

#include "mutate/report.hpp"
#include "run/format.hpp"
#include "run/html.hpp"
#include "util/file.hpp"
#include "util/html.hpp"

namespace sbst::mutate {

namespace {

// The only escape the page applies itself, so text from the campaign has to pass through it before
// it joins the markup.
std::string esc(const std::string& s) { return run::html_escape(s); }

// The page's own, after the look every report's page shares (util/html.hpp).
constexpr const char* kStyle = R"(th{background:#eee;cursor:pointer;user-select:none;white-space:nowrap}
th[aria-sort=ascending]::after{content:" \25B2"}th[aria-sort=descending]::after{content:" \25BC"}
pre.src{margin:0;font-size:12px}pre.src b{background:#fde2a7})";

}  // namespace

// Appends the page to one string from top to bottom; row and table write into it directly, while
// source returns a fragment. The summary takes its counts from c.summary, the chart recounts
// c.results through kill_table, and the tables filter c.results by status.
std::string html(const Campaign& c) {
  using run::grouped;
  const Summary& s = c.summary;
  std::string o = util::html_page_head("sbst mutate: " + c.module, kStyle);
  o += "<h1>Mutation campaign: " + esc(c.module) + "</h1>\n";
  std::string files;
  for (const auto& f : c.rtl) files += (files.empty() ? "" : ", ") + f;
  o += "<p class=\"small\">" + grouped(s.mutants) + " mutants of " + esc(files) + " (Yosys mutate, seed " +
       std::to_string(c.seed) + "); bench " + esc(c.top) + "; " + esc(c.image) + "; good run " + grouped(c.good_cycles) +
       " cycles, limit " + grouped(c.limit) + " per mutant.</p>\n";
  if (!c.suite_fallback.empty()) o += "<p id=\"suite-fallback\"><b>" + esc(c.suite_fallback) + "</b></p>\n";
  o += "<h2>Summary</h2>\n<table id=\"summary\"><tbody>\n";
  // Each count is passed twice, as the plain number and as the grouped text to read. Labels are
  // already markup, since the indented ones begin with entities.
  auto row = [&](const char* id, const char* label, std::size_t n) { o += util::html_summary_row(id, label, n, grouped(n)); };
  row("mutants", "mutants", s.mutants);
  row("killed", "killed", s.killed);
  row("killed_failed", "&nbsp;&nbsp;by the verdict: failed", s.killed_failed);
  row("killed_no_verdict", "&nbsp;&nbsp;by the verdict: no verdict (exception or cycle limit)", s.killed_none);
  row("killed_lockstep_only", "&nbsp;&nbsp;by the lock-step checker only (the board said passed)", s.killed_lockstep);
  row("survived", "survived", s.survived);
  row("never_activated", "&nbsp;&nbsp;never activated: the mutated bit never differed from the bit it replaces", s.never_activated);
  row("activated", "&nbsp;&nbsp;activated, not caught", s.activated);
  row("not_distinguished", "not distinguished: no run told them apart (not shown equivalent)", s.not_distinguished);
  row("equivalent", "equivalent, proved by the formal stage", s.equivalent);
  // Each score is given in two forms: four decimals in data-value for scripts and a percentage for
  // people. A score of 0.87654 gives 0.8765, the same format as in the JSON report.
  char b[32];
  std::snprintf(b, sizeof b, "%.4f", s.score());
  o += std::string("<tr data-key=\"score\" data-value=\"") + b +
       "\"><td>mutation score: killed of the mutants not proved equivalent</td><td class=\"n\">" + run::percent(s.score()) +
       "</td></tr>\n";
  std::snprintf(b, sizeof b, "%.4f", s.score_distinguished());
  o += std::string("<tr data-key=\"score_distinguished\" data-value=\"") + b +
       "\"><td>distinguished score: killed of the mutants some run told apart</td><td class=\"n\">" +
       run::percent(s.score_distinguished()) + "</td></tr>\n";
  o += "</tbody></table>\n";

  // Kills by test: one bar per test, split into kills by the verdict and by the checker only.
  const KillTable t = kill_table(c);
  // Starts at 1 because the bar widths are divided by it: a campaign without kills then draws bars
  // of width 0 instead of dividing by zero.
  std::size_t most = 1;
  for (const auto& r : t) most = std::max(most, r.killed);
  const int label_w = 90, bar_w = 420, rh = 18, top = 8;
  const int shown = tests_shown(t);
  // One row more than the tests shown, for the start row: 20 tests give 8 + 21 * 18 + 8 = 394
  // pixels.
  const int h = top + (shown + 1) * rh + 8;
  o += "<h2>Kills by test (the test of the first wrong commit)</h2>\n";
  o += "<svg id=\"by-test\" xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(label_w + bar_w + 80) +
       "\" height=\"" + std::to_string(h) + "\">\n";
  for (int k = 0; k <= shown; ++k) {
    const TestKills& r = t[static_cast<std::size_t>(k)];
    const int y = top + k * rh;
    // Multiplied before dividing, as the division drops the fraction. With most at 9, a test with
    // 4 verdict kills and 5 checker kills gets 186 and 233 pixels, 419 together. The two counts
    // add up to killed in kill_table, and killed is never above most, so the stacked bar stays
    // within bar_w.
    const int wv = static_cast<int>(bar_w * r.by_verdict / most), wl = static_cast<int>(bar_w * r.lockstep_only / most);
    o += "<g class=\"test\" data-test=\"" + std::to_string(k) + "\" data-killed=\"" + std::to_string(r.killed) +
         "\" data-by-verdict=\"" + std::to_string(r.by_verdict) + "\" data-lockstep-only=\"" +
         std::to_string(r.lockstep_only) + "\"><text x=\"4\" y=\"" + std::to_string(y + 13) + "\">" +
         esc(test_label(k)) + "</text>";
    o += "<rect x=\"" + std::to_string(label_w) + "\" y=\"" + std::to_string(y + 2) + "\" width=\"" + std::to_string(wv) +
         "\" height=\"" + std::to_string(rh - 4) + "\" fill=\"#d9534f\"><title>by the verdict: " +
         std::to_string(r.by_verdict) + "</title></rect>";
    o += "<rect x=\"" + std::to_string(label_w + wv) + "\" y=\"" + std::to_string(y + 2) + "\" width=\"" +
         std::to_string(wl) + "\" height=\"" + std::to_string(rh - 4) + "\" fill=\"#f0ad4e\"><title>by the checker only: " +
         std::to_string(r.lockstep_only) + "</title></rect>";
    o += "<text x=\"" + std::to_string(label_w + wv + wl + 4) + "\" y=\"" + std::to_string(y + 13) + "\">" +
         std::to_string(r.killed) + "</text></g>\n";
  }
  o += "</svg>\n<p class=\"small\">red: caught by the board's verdict; orange: caught by the lock-step checker only.</p>\n";

  // The source around each listed mutant's line, read once per file.
  std::map<std::string, std::vector<std::string>> sources;
  // Gives an empty string when the mutant has no line, its file could not be read or the file is
  // shorter than that line.
  auto source = [&](const Mutation& m) {
    std::string out;
    if (!m.line) return out;
    auto it = sources.find(m.file);
    if (it == sources.end()) {
      std::vector<std::string> lines;
      try {
        std::istringstream in(util::read_text(m.file));
        for (std::string l; std::getline(in, l);) lines.push_back(l);
      } catch (const std::exception&) {
      }
      // A file that could not be read is stored as an empty list, so it is tried once and not
      // again for each of its mutants; the range test below then leaves their cells empty.
      it = sources.emplace(m.file, std::move(lines)).first;
    }
    const auto& lines = it->second;
    if (m.line > lines.size()) return out;
    out = "<pre class=\"src\">";
    for (unsigned n = m.line > 2 ? m.line - 2 : 1; n <= std::min<std::size_t>(lines.size(), m.line + 2); ++n)
      out += std::string(n == m.line ? "<b>" : "") + std::to_string(n) + "  " + esc(lines[n - 1]) + (n == m.line ? "</b>" : "") + "\n";
    return out + "</pre>";
  };
  // Writes the heading and the table even when no result has the wanted status, so scripts find
  // the id in every campaign.
  auto table = [&](const char* id, const char* title, Status want) {
    o += std::string("<h2>") + title + " (click a heading to sort)</h2>\n<table id=\"" + id + "\"><thead><tr>" +
         "<th onclick=\"sortBy(this)\">id</th><th onclick=\"sortBy(this)\">place</th>"
         "<th onclick=\"sortBy(this)\">mode</th><th onclick=\"sortBy(this)\">class</th>"
         "<th onclick=\"sortBy(this)\">cell</th><th>source</th></tr></thead><tbody>\n";
    for (const Result& r : c.results) {
      if (r.status != want) continue;
      const std::string cls = want == Status::Survived ? survivor_class(r) : std::string(status_name(want));
      // From here on what holds markup: each piece is escaped as it is added, and the row inserts
      // it as it is. The bare class stays in cls for data-class.
      std::string what = esc(cls);
      if (!r.told_apart_by.empty()) what += "<br><span class=\"small\">told apart by " + esc(r.told_apart_by) + "</span>";
      if (!r.proof.empty()) what += "<br><span class=\"small\">proof: " + esc(r.proof) + (r.proof_detail.empty() ? "" : ": " + esc(r.proof_detail)) + "</span>";
      if (!r.counterexample.empty()) what += "<br><span class=\"small\">counterexample: " + esc(r.counterexample) + "</span>";
      o += "<tr class=\"mutant\" data-id=\"" + std::to_string(r.id) + "\" data-class=\"" + esc(cls) + "\"><td class=\"n\">" +
           std::to_string(r.id) + "</td><td>" + esc(place(r.mutation)) +
           (r.mutation.instance.empty() ? "" : "<br><span class=\"small\">in " + esc(r.mutation.instance) + "</span>") +
           "</td><td>" + esc(r.mutation.mode) + "</td><td>" + what + "</td><td>" + esc(cell_text(r.mutation)) + "</td><td>" +
           source(r.mutation) + "</td></tr>\n";
    }
    o += "</tbody></table>\n";
  };
  // Killed mutants get no table; they show only in the summary and the chart.
  table("survivors", "Survivors", Status::Survived);
  table("not-distinguished", "Not distinguished (no run told them apart; not shown equivalent)", Status::NotDistinguished);
  table("equivalent", "Equivalent mutants (proved)", Status::Equivalent);
  o += util::html_page_end();
  return o;
}

}  // namespace sbst::mutate
