// The campaign as text: the summary, the family x test matrix and every
// escape with its reason.
#include <cstdio>

#include "campaign/campaign.hpp"
#include "image/include/frame.hpp"
#include "run/format.hpp"

namespace sbst::campaign {

namespace {

using run::percent;


// Lays out a campaign as plain text for a terminal. line() formats one summary row, and text()
// appends the parts to a single string in reading order: heading, summary, matrix, then three
// lists of faults. The matrix header and its rows are formatted apart from each other, so their
// column widths have to be changed together.
std::string line(const char* label, std::size_t n) {
  char b[96];
  std::snprintf(b, sizeof b, "  %-44s %7s\n", label, run::grouped(n).c_str());
  return b;
}

}  // namespace

std::string text(const Campaign& c) {
  std::string o = "sbst faults: " + c.source + " (seed " + std::to_string(c.seed) + ", " +
                  (c.records ? "case records available" : "no case records: tests by number from the progress words") +
                  ")\n";
  o += "  " + run::grouped(c.faults.size()) + " faults (filter " + c.filter + "), fault-free run " +
       run::grouped(c.baseline_instructions) + " instructions, limit " + run::grouped(c.limit) + " per run\n\n";
  const Summary& s = c.summary;
  o += "summary\n";
  o += line("faults run", s.run);
  o += line("caught with a failed verdict", s.failed);
  o += line("caught with no verdict: exception", s.exception);
  o += line("caught with no verdict: instruction limit", s.limit);
  o += line("escaped", s.escaped);
  o += line("  never fired on the executed path", s.never_fired);
  o += line("  fired, masked before any comparison", s.masked);
  o += line("  fired, reached a comparison that passed", s.compared);
  o += "  detection rate                               " + percent(s.rate()) + " (" + percent(s.rate_fired()) +
       " of the faults that fired)\n";
  o += line("caught by progress words alone, lamps passed", s.lamps_passed);

  o += "\nfamily x test: how many faults of the family each test catches first (none: a failed verdict whose progress\n"
       "words name no failed test from 1 to " + std::to_string(c.tests) + "; exc, lim: no verdict; esc: escaped after firing;\n"
       "never: never fired; a dot: no fault)\n";
  // One scratch buffer serves the header, the row starts and the cells. Each result must be copied
  // out of it before the next snprintf.
  char b[64];
  std::string head;
  std::snprintf(b, sizeof b, "  %-14s %6s", "family", "faults");
  head = b;
  for (int t = 1; t <= c.tests; ++t) {
    std::snprintf(b, sizeof b, " %4d", t);
    head += b;
  }
  head += "  none   exc   lim   esc never\n";
  o += head;
  for (const MatrixRow& r : c.matrix) {
    std::snprintf(b, sizeof b, "  %-14s %6zu", r.family.c_str(), r.faults);
    // Copies the row's start out of b, which the first call of cell overwrites.
    std::string l = b;
    // Zero is "." in every column.
    auto cell = [&](std::size_t v, int width) {
      if (v) std::snprintf(b, sizeof b, " %*zu", width, v);
      else std::snprintf(b, sizeof b, " %*s", width, ".");
      l += b;
    };
    for (std::size_t v : r.by_test) cell(v, 4);
    // Width 5 plus the leading space makes six characters, as wide as each of the five titles that
    // end the header, such as "  none". The test columns use 4 plus a space, matching " %4d".
    for (std::size_t v : {r.no_test, r.exception, r.limit, r.escaped, r.never_fired}) cell(v, 5);
    o += l + "\n";
  }

  // Goes through all faults for each list and gathers the body first, because the title above it
  // carries the count.
  auto list = [&](const char* title, auto keep) {
    std::string body;
    std::size_t n = 0;
    for (const FaultResult& f : c.faults)
      if (keep(f)) {
        body += "  " + f.member.name + ": " + f.reason + "\n";
        ++n;
      }
    o += "\n" + std::string(title) + " (" + run::grouped(n) + ")\n" + (n ? body : "  none\n");
  };
  // Never-fired faults are left out here since the next list shows them; no fault is in both.
  list("escapes", [](const FaultResult& f) { return f.outcome == Outcome::Escaped && f.triage != Triage::NeverFired; });
  list("never fired: the image never exercises these",
       [](const FaultResult& f) { return f.triage == Triage::NeverFired; });
  list("caught only by the progress words: the lamps show passed", [](const FaultResult& f) { return f.lamps_passed; });
  return o;
}

}  // namespace sbst::campaign
