// The formal stage, in three Yosys runs per mutant at most, all under one
// budget:
//   1. a bounded search from the all-zero state for inputs that make an
//      output differ (a miter of the good and the mutated copy): Refuted;
//   2. an induction over the signals the two copies share by name (equiv_make,
//      equiv_struct, equiv_simple, equiv_induct); a shared signal that is not
//      an output and cannot be proved equal (the mutated wire itself, mostly)
//      is dropped from the match and the induction is run again;
//   3. once it closes, the base the induction stands on: every $equiv cell
//      holds through the first cycles from the all-zero state. Then Proved.
// A mutant differs from the good copy in one cell: everything outside that
// cell's fan-out is the same logic on the same signals. equiv_struct -fwd
// pairs a cell of the two copies whose type, parameters and inputs (the same
// signals, or signals an $equiv cell pairs) are the same, with an $equiv cell
// on their outputs that has to be proved like every other one; forwards only,
// it never pairs inputs because outputs are paired. Pairs on the same
// signals are proved at once, so the shared part is modelled once and only
// the fan-out is left to the SAT solver. On the kit's core the induction of
// an unmutated copy took 72 s of Yosys without it and 3.6 s with it.
// The model of time is one step per clock cycle (flip-flops as Yosys's SAT
// model has them), which cannot see which edge a flip-flop takes: a mutation
// that reaches a clock is searched on a model whose clock is an input
// (clk2fflogic) and never proved.
#include "mutate/prove.hpp"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <thread>

#include "mutate/process.hpp"
#include "mutate/prove_parts.hpp"
#include "util/file.hpp"

namespace sbst::mutate {

namespace fs = std::filesystem;

using namespace prove_parts;

namespace {

Proof prove_one(const ProveOptions& o, const Design& d, const Mutation& m, std::size_t index) {
  Proof p;
  const auto start = Clock::now();
  auto left = [&] { return o.seconds - std::chrono::duration<double>(Clock::now() - start).count(); };
  auto finish = [&](ProofVerdict v, std::string detail) {
    p.verdict = v;
    p.detail = std::move(detail);
    p.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return p;
  };
  if (!d.error.empty()) return finish(ProofVerdict::Error, d.error);
  if (m.module != o.module)
    return finish(ProofVerdict::Error, "the mutation is of module " + shown(m.module) + ", not " + o.module);
  std::string why;
  const std::optional<std::string> mutate = mutate_command(m, why);
  if (!mutate) return finish(ProofVerdict::Error, why);
  const std::string dir = d.dir + "/m" + std::to_string(index);
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) return finish(ProofVerdict::Error, "cannot make " + dir + ": " + ec.message());
  const bool clocked = touches_clock(d, m);
  auto failed = [&](const Run& r, const std::string& what) {
    if (r.timed_out || r.out_of_memory) return false;
    return !r.ran || r.status != 0 || r.log.find(what) == std::string::npos;
  };
  auto tool_error = [&](const Run& r) {
    return finish(ProofVerdict::Error, std::string(r.ran ? "yosys: " : "") + util::printable(r.error));
  };

  // 1. The bounded search. A clocked model takes two steps a cycle.
  const unsigned depth = clocked ? 2 * o.bmc_depth : o.bmc_depth;
  const double slice = clocked ? left() : std::max(1.0, left() * 0.4);
  const std::string sat_limit = std::to_string(std::max(1L, static_cast<long>(slice)));
  std::string s = prologue(*mutate);
  s += clocked ? "clk2fflogic\n" : "async2sync\n";
  s += "miter -equiv -flatten -make_assert -make_outputs gold gate miter\nhierarchy -top miter\n";
  s += "sat -tempinduct-baseonly -maxsteps " + std::to_string(depth) +
       " -prove-asserts -set-init-zero -show-inputs -show-outputs -timeout " + sat_limit + " miter\n";
  const Run bmc = o.search || clocked ? run_yosys(dir, "search", s, slice, o.memory_mb) : Run{};
  p.search_seconds = bmc.seconds;
  if ((o.search || clocked) && failed(bmc, "Executing SAT pass")) return tool_error(bmc);
  if (read_trace(bmc.log, d, clocked, p.trace)) {
    p.counterexample = trace_text(p.trace, clocked);
    return finish(ProofVerdict::Refuted, "an output differs at " + std::string(clocked ? "step " : "cycle ") +
                                             std::to_string(p.trace.cycle) + " of a bounded search");
  }
  const unsigned clean = steps_done(bmc.log, depth);
  const std::string searched =
      !o.search && !clocked ? std::string("no bounded search")
                            : "no output differs within " + std::to_string(clean) +
                                  (clocked ? " steps (half-cycles)" : " cycles") + " from the all-zero state" +
                                  (clean < depth ? " (the search stopped at the time limit)" : "");
  if (clocked)
    return finish(ProofVerdict::Open,
                  "the mutation reaches a flip-flop's clock, which the proof's model cannot see: not proved; " +
                      searched);

  // 2. The induction, dropping unproven shared signals that are not outputs.
  const std::set<std::string> outputs(d.outputs.begin(), d.outputs.end());
  std::set<std::string> dropped;
  const std::string n = std::to_string(o.induct_depth);
  for (int round = 0;; ++round) {
    if (left() < 1) return finish(ProofVerdict::Open, searched + "; no time left for the induction");
    std::string bl;
    for (const std::string& x : dropped) {
      if (!bare_word(x)) return finish(ProofVerdict::Open, searched + "; a signal name the induction cannot drop");
      bl += x + "\n";
    }
    util::write_file_atomic(dir + "/unmatched.txt", bl);
    const std::string matched = prologue(*mutate) + "async2sync\nopt -fast\nequiv_make " +
                                (dropped.empty() ? "" : "-blacklist unmatched.txt ") +
                                "gold gate equiv\nhierarchy -top equiv\nequiv_struct -fwd -icells\n";
    std::string e = matched + "equiv_simple\nequiv_induct -seq " + n + "\nequiv_status -assert\n";
    const Run r = run_yosys(dir, "induct" + std::to_string(round), e, left(), o.memory_mb);
    p.induct_seconds += r.seconds;
    if (r.timed_out || r.out_of_memory)
      return finish(ProofVerdict::Open, searched + "; the induction " +
                                            (r.out_of_memory ? "ran out of its memory bound (" +
                                                                   std::to_string(o.memory_mb) + " MB)"
                                                             : std::string("did not close within the time limit")));
    if (!r.ran) return tool_error(r);
    if (r.log.find("Equivalence successfully proven!") == std::string::npos) {
      std::set<std::string> names;
      if (r.log.find("unproven $equiv cells in 'equiv_status -assert'") == std::string::npos) return tool_error(r);
      if (!unproven_names(r.log, names))
        return finish(ProofVerdict::Open, searched + "; the induction left signals unproven");
      std::vector<std::string> outs;
      for (const std::string& x : names)
        if (outputs.count(x)) outs.push_back(x);
      if (!outs.empty() || round >= 3) {
        std::string list;
        for (std::size_t i = 0; i < outs.size() && i < 4; ++i) list += (i ? ", " : "") + outs[i];
        return finish(ProofVerdict::Open, searched + "; induction -seq " + n + " left " +
                                              (outs.empty() ? std::to_string(names.size()) + " signals"
                                                            : "outputs " + list +
                                                                  (outs.size() > 4 ? " ..." : "")) +
                                              " unproven");
      }
      dropped.insert(names.begin(), names.end());
      continue;
    }
    // 3. The base the induction stands on: every matched signal agrees
    // through as many cycles from the all-zero state as the induction
    // assumed (equiv_induct stops at the first length that holds).
    unsigned length = 1;
    for (std::size_t at = 0; (at = r.log.find("Proving induction step ", at)) != std::string::npos; at += 23)
      length = std::max(length, static_cast<unsigned>(std::strtoul(r.log.c_str() + at + 23, nullptr, 10)));
    const std::string k = std::to_string(length);
    if (left() < 1) return finish(ProofVerdict::Open, searched + "; the induction closed, no time left for its base");
    const std::string base = matched + "equiv_miter -assert base equiv\nhierarchy -top base\nsat -seq " + k +
                             " -prove-asserts -set-init-zero -timeout " +
                             std::to_string(std::max(1L, static_cast<long>(left()))) + " base\n";
    const Run b = run_yosys(dir, "base" + std::to_string(round), base, left(), o.memory_mb);
    p.base_seconds += b.seconds;
    if (b.timed_out || b.out_of_memory || b.log.find("TIMEOUT") != std::string::npos)
      return finish(ProofVerdict::Open, searched + "; the induction closed, its base did not within the time limit");
    if (!b.ran || b.status != 0) return tool_error(b);
    if (b.log.find("no model found: SUCCESS!") != std::string::npos)
      return finish(ProofVerdict::Proved,
                    "equiv_induct closed at length " + k +
                        (dropped.empty() ? "" : " (" + std::to_string(dropped.size()) + " internal signals unmatched)") +
                        " and the matched signals agree through the first " + k + " cycles from the all-zero state");
    if (b.log.find("model found: FAIL!") != std::string::npos)
      return finish(ProofVerdict::Open, searched + "; the induction closed but matched signals differ within the first " +
                                            k + " cycles");
    return tool_error(b);
  }
}

std::string make_temp_dir() {
  std::string t = (fs::temp_directory_path() / "sbst-prove-XXXXXX").string();
  if (!mkdtemp(t.data())) return {};
  return t;
}

}  // namespace

std::string_view proof_verdict_name(ProofVerdict v) {
  switch (v) {
    case ProofVerdict::Proved: return "proved";
    case ProofVerdict::Refuted: return "refuted";
    case ProofVerdict::Open: return "open";
    case ProofVerdict::Error: return "error";
  }
  return "error";
}

Proof prove(const ProveOptions& o, const Mutation& m) { return prove_all(o, {m}).front(); }

std::vector<Proof> prove_all(const ProveOptions& o, const std::vector<Mutation>& ms) {
  std::vector<Proof> out(ms.size());
  if (ms.empty()) return out;
  const bool temporary = o.work_dir.empty();
  std::string dir = temporary ? make_temp_dir() : o.work_dir;
  Design d;
  std::error_code ec;
  if (dir.empty()) {
    d.error = "cannot make a temporary folder";
  } else {
    if (!temporary) fs::create_directories(dir, ec);
    if (ec) d.error = "cannot make " + util::printable(dir) + ": " + ec.message();
    else {
      try {
        d = prepare(o, fs::absolute(dir, ec).string());
      } catch (const std::exception& e) {  // a script that could not be written
        d.error = util::printable(e.what());
      }
    }
  }
  unsigned jobs = o.jobs ? o.jobs : std::max(1u, std::thread::hardware_concurrency());
  jobs = static_cast<unsigned>(std::min<std::size_t>(jobs, ms.size()));
  std::atomic<std::size_t> next{0}, done{0};
  std::mutex progress;
  auto work = [&] {
    for (std::size_t i; (i = next++) < ms.size();) {
      try {
        out[i] = prove_one(o, d, ms[i], i + 1);
      } catch (const std::exception& e) {
        out[i].verdict = ProofVerdict::Error;
        out[i].detail = e.what();
      }
      const std::size_t k = ++done;
      if (o.progress) {
        std::lock_guard<std::mutex> g(progress);
        o.progress(k, ms.size());
      }
    }
  };
  std::vector<std::thread> pool;
  for (unsigned j = 1; j < jobs; ++j) pool.emplace_back(work);
  work();
  for (std::thread& t : pool) t.join();
  if (temporary && !dir.empty()) fs::remove_all(dir, ec);
  return out;
}

}  // namespace sbst::mutate
