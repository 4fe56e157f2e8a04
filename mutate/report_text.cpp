/*
 * Builds the terminal report and holds the helpers that the HTML and JSON reports call too, so a
 * change to the counting or the naming here shows in them as well. kill_table sorts the killed
 * results into rows, and tests_shown decides how many of these rows a report prints. text()
 * collects the summary, the kills by test, three listings and the timings in one string, and
 * filters that string as a whole at the end.
 */
#include <cstdio>

#include "mutate/report.hpp"
#include "run/format.hpp"

namespace sbst::mutate {

// Each killed result lands in one row and in one half of its split, so by_verdict plus
// lockstep_only equals killed in every row. The HTML bars rely on that sum.
KillTable kill_table(const Campaign& c) {
  KillTable t{};
  for (const Result& r : c.results) {
    if (r.status != Status::Killed) continue;
    // A test number outside the suite goes to row 0, which also keeps the index within the array.
    const int k = r.test >= 1 && r.test <= image::kSuiteTestCount ? r.test : 0;
    ++t[static_cast<std::size_t>(k)].killed;
    if (r.by_verdict()) ++t[static_cast<std::size_t>(k)].by_verdict;
    else ++t[static_cast<std::size_t>(k)].lockstep_only;
  }
  return t;
}

std::string test_label(int test) {
  if (test < 1 || test > image::kSuiteTestCount) return "start";
  return std::to_string(test) + " " + std::string(image::kSuiteTests[static_cast<std::size_t>(test - 1)].mnemonic);
}

// Returns one of two sizes: a single kill in a test past kTestCount brings in the whole suite,
// rows without kills included. Changing n inside the loop does not affect its bounds.
int tests_shown(const KillTable& t) {
  int n = image::kTestCount;
  for (int k = n + 1; k <= image::kSuiteTestCount; ++k)
    if (t[static_cast<std::size_t>(k)].killed) n = image::kSuiteTestCount;  // a full-suite image: all of its tests
  return n;
}

std::string cell_text(const Mutation& m) {
  std::string cell = m.cell;
  // "$lt$/abs/path/sbst_core.v:291$98": the folder says nothing here.
  const std::size_t slash = cell.rfind('/');
  if (slash != std::string::npos) {
    // The search starts at 1 to pass the leading dollar. In the name above it finds the one after
    // "lt", and the text between it and the last slash is cut, leaving "$lt$sbst_core.v:291$98". A
    // name with no such dollar before the slash is kept whole.
    const std::size_t dollar = cell.find('$', 1);
    if (dollar != std::string::npos && dollar < slash) cell = cell.substr(0, dollar + 1) + cell.substr(slash + 1);
  }
  std::string o = cell + " " + m.port;
  // A negative bit number means that there is none, so no brackets are printed; the wire bit
  // follows the same rule.
  if (m.portbit >= 0) o += "[" + std::to_string(m.portbit) + "]";
  if (!m.wire.empty()) o += " (" + m.wire + (m.wirebit >= 0 ? "[" + std::to_string(m.wirebit) + "]" : "") + ")";
  return o;
}

// Tests whether a cycle was recorded, not its value, so a change in cycle 0 counts as activated.
std::string survivor_class(const Result& r) { return r.activated_cycle ? "activated" : "never-activated"; }

namespace {

// Text that fills its column still gets one space, so it cannot run into the next; the rest of
// that row then shifts right.
std::string pad(const std::string& s, std::size_t w) { return s.size() >= w ? s + " " : s + std::string(w - s.size(), ' '); }
std::string rpad(const std::string& s, std::size_t w) { return s.size() >= w ? s : std::string(w - s.size(), ' ') + s; }

std::string mode_text(const Mutation& m) {
  return m.mode + (m.ctrlbit >= 0 ? " (bit " + std::to_string(m.ctrlbit) + ")" : "");
}

}  // namespace

std::string text(const Campaign& c) {
  using run::grouped;
  const Summary& s = c.summary;
  std::string o;
  std::string files;
  for (const auto& f : c.rtl) files += (files.empty() ? "" : ", ") + f;
  o += "mutation campaign: module " + c.module + " (" + files + "), bench " + c.top + ", " + c.image + "\n";
  if (!c.suite_fallback.empty()) o += "  " + c.suite_fallback + "\n";
  o += "  mutants            " + rpad(grouped(s.mutants), 7) + "  (" + (c.mutations.empty() ? "Yosys mutate -list, seed " + std::to_string(c.seed) : "the mutate lines of " + c.mutations) + ")\n";
  o += "  killed             " + rpad(grouped(s.killed), 7) + "  by the verdict " + grouped(s.killed_failed + s.killed_none) +
       " (failed " + grouped(s.killed_failed) + ", no verdict " + grouped(s.killed_none) +
       "), by the lock-step checker only " + grouped(s.killed_lockstep) + "\n";
  // The told-apart count is added only when programs were run or the formal stage ran, as only
  // these can tell a survivor apart.
  o += "  survived           " + rpad(grouped(s.survived), 7) + "  the image did not kill them: never activated " + grouped(s.never_activated) +
       ", activated and not caught " + grouped(s.activated) + (!c.programs_text.empty() || c.proved ? "; told apart by a program or a counterexample " + grouped(s.told_apart) : "") + "\n";
  o += "  not distinguished  " + rpad(grouped(s.not_distinguished), 7) + "  no run told them apart" +
       (!c.programs_text.empty() ? " (the image and " + c.programs_text + ")" : " (no programs were run but the image)") + "\n";
  o += "  equivalent         " + rpad(grouped(s.equivalent), 7) + "  proved by the formal stage" +
       (c.proved ? " (refuted " + grouped(s.refuted) + ", open " + grouped(s.open) + ", failed " + grouped(s.proof_errors) + ")"
                 : " (not run: --prove)") + "\n";
  // The two scores have different bases: of 200 mutants with 10 equivalent and 20 not
  // distinguished, this line names 190 and the next 170.
  o += "  mutation score     " + rpad(run::percent(s.score()), 7) + "  killed of the " + grouped(s.mutants - s.equivalent) +
       " mutants not proved equivalent\n";
  o += "  distinguished score " + rpad(run::percent(s.score_distinguished()), 7) + " killed of the " +
       grouped(s.mutants - s.equivalent - s.not_distinguished) + " that some run told apart (not distinguished left out too)\n";
  o += "  good run           " + grouped(c.good_cycles) + " cycles; each mutant's limit " + grouped(c.limit) + " cycles\n";

  o += "\nkills by test (the test of the first wrong commit)\n";
  o += "  test        killed  by verdict  lock-step only\n";
  const KillTable t = kill_table(c);
  std::size_t best = 0;
  std::string none;
  for (int k = 0; k <= tests_shown(t); ++k) {
    const TestKills& row = t[static_cast<std::size_t>(k)];
    o += "  " + pad(test_label(k), 10) + rpad(grouped(row.killed), 7) + rpad(grouped(row.by_verdict), 12) +
         rpad(grouped(row.lockstep_only), 16) + "\n";
    // The strict comparison keeps the lower-numbered test on a tie. Row 0 is no test, so it is
    // left out here and in the list of tests without kills.
    if (k && row.killed > t[best].killed) best = static_cast<std::size_t>(k);
    if (k && !row.killed) none += (none.empty() ? "" : ", ") + test_label(k);
  }
  if (best) o += "  most kills: test " + test_label(static_cast<int>(best)) + " (" + grouped(t[best].killed) + ")\n";
  o += "  tests that kill none first: " + (none.empty() ? std::string("none") : none) + "\n";

  // The count n comes from the summary and sets the heading and the early return; the rows come
  // from c.results, so the two must agree.
  auto listing = [&](const char* title, Status want, std::size_t n) {
    o += std::string("\n") + title + " (" + grouped(n) + ")\n";
    if (!n) return;
    o += "  id     place                  mode             class             cell\n";
    for (const Result& r : c.results) {
      if (r.status != want) continue;
      std::string cls = want == Status::Survived ? survivor_class(r) : want == Status::Equivalent ? "proved" : "not-distinguished";
      // The widths 7, 23, 17 and 18 match the spacing of the heading string above; change them
      // together.
      o += "  " + pad(std::to_string(r.id), 7) + pad(place(r.mutation), 23) + pad(mode_text(r.mutation), 17) + pad(cls, 18) +
           cell_text(r.mutation) + (r.mutation.instance.empty() ? "" : "  in " + r.mutation.instance) + "\n";
      if (!r.told_apart_by.empty()) o += "         told apart by " + r.told_apart_by + "\n";
      if (!r.program_ports.empty()) o += "         ports differed on " + r.program_ports + "\n";
      if (!r.proof.empty()) o += "         proof: " + r.proof + (r.proof_detail.empty() ? "" : ": " + r.proof_detail) + "\n";
      if (!r.counterexample.empty()) o += "         counterexample: " + r.counterexample + "\n";
    }
  };
  listing("survivors", Status::Survived, s.survived);
  listing("not distinguished", Status::NotDistinguished, s.not_distinguished);
  if (s.not_distinguished) o += "  by: the image and " + c.programs_text + "; not shown equivalent\n";
  listing("equivalent (proved)", Status::Equivalent, s.equivalent);

  char buf[512];
  const Timing& tm = c.timing;
  // With no runs both averages print as 0 instead of dividing by zero. For example, 30 s for 600
  // runs gives 50 ms each, and 240 s of run_seconds gives 400 ms of one job. The grouped()
  // temporaries live until the call ends, so their c_str() pointers stay valid, and snprintf cuts
  // the line rather than write past buf.
  std::snprintf(buf, sizeof buf,
                "\ntime: yosys %.1f s, build %.1f s, good run %.2f s, mutants %.1f s (%s runs, %.0f ms each, "
                "%.0f ms of one job each), random programs %.1f s, proofs %.1f s, total %.1f s; %s netlists built; %s results from the cache\n",
                tm.yosys, tm.build, tm.good, tm.mutants, grouped(tm.runs).c_str(),
                tm.runs ? 1000.0 * tm.mutants / static_cast<double>(tm.runs) : 0.0,
                tm.runs ? 1000.0 * tm.run_seconds / static_cast<double>(tm.runs) : 0.0, tm.equivalence, tm.prove, tm.total,
                grouped(tm.batches).c_str(), grouped(s.cached).c_str());
  o += buf;
  // Paths and mutate lines come from the user: nothing in them drives the terminal.
  return util::printable(o, util::Breaks::Keep);
}

}  // namespace sbst::mutate
