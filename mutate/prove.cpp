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
#include "util/file.hpp"

namespace sbst::mutate {

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// A name goes into a script as one bare word: Yosys splits a line at blanks,
// ends a command at a ';' closing a word, reads a word opening with '#' as a
// comment and a '"' as a quote. Such names (and control bytes) are refused,
// never escaped. Inside a word ';' and '#' are plain: Yosys's own cell names
// hold the source file's name ("$and$a$20b;c.v:9$4").
bool bare_word(const std::string& s) {
  if (s.empty() || s[0] == '-' || s[0] == '#' || s.back() == ';') return false;
  for (unsigned char c : s)
    if (c <= 0x20 || c == 0x7f || c == '"') return false;
  return true;
}

// A path goes in quotes, which Yosys's readers take off; only a quote, a
// control byte and a backslash before the closing quote cannot be quoted.
std::optional<std::string> quoted_path(const std::string& p) {
  if (p.empty() || p.back() == '\\') return std::nullopt;
  for (unsigned char c : p)
    if (c < 0x20 || c == 0x7f || c == '"') return std::nullopt;
  return "\"" + p + "\"";
}

std::string shown(const std::string& s) { return "'" + util::printable(s) + "'"; }

// The good module, read and elaborated once: its netlist (good.il, module
// "gold"), its ports and the cells a clock comes through.
struct Design {
  std::string dir;
  std::string error;  // non-empty: nothing can be proved
  std::vector<std::string> inputs, outputs;
  std::set<std::string> clock_cone;  // cells and wires, by name, that drive a clock input
};

struct Run {
  bool ran = false, timed_out = false, out_of_memory = false;
  int status = -1;
  std::string log;    // the whole log Yosys wrote
  std::string error;  // its ERROR line, else the last lines it printed
  double seconds = 0;
};

std::string read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Yosys under a wall-clock limit (killed at it), a CPU-time and an
// address-space limit the kernel holds it to even if this process is gone,
// in a process group of its own (run_process).
// It runs in `cwd` (by default the folder of its files, dir).
Run run_yosys(const std::string& dir, const std::string& name, const std::string& script, double seconds,
              std::size_t memory_mb, const std::optional<std::string>& cwd = std::nullopt) {
  Run r;
  const std::string ys = dir + "/" + name + ".ys", log = dir + "/" + name + ".log";
  std::error_code ec;
  fs::remove(log, ec);
  util::write_file_atomic(ys, script);
  const std::size_t bytes = std::max<std::size_t>(memory_mb, 64) * 1024 * 1024;
  const long cpu = static_cast<long>(std::ceil(std::max(seconds, 1.0))) + 5;
  const std::vector<std::string> argv = {"prlimit", "--as=" + std::to_string(bytes), "--cpu=" + std::to_string(cpu),
                                         "--", "yosys", "-q", "-l", log, "-s", ys};
  const auto t0 = Clock::now();
  const ProcessResult p = run_process(argv, cwd ? *cwd : dir, Bounds{std::max(seconds, 0.5), 0});
  r.seconds = std::chrono::duration<double>(Clock::now() - t0).count();
  r.ran = p.spawned;
  r.timed_out = p.timed_out;
  r.status = p.status;
  r.log = read_all(log);
  if (!p.spawned) {
    r.error = p.error;
    return r;
  }
  std::istringstream in(p.tail);
  for (std::string l; std::getline(in, l);) {
    if (l.find("ERROR:") != std::string::npos && r.error.empty()) r.error = l.substr(l.find("ERROR:"));
    if (l.find("bad_alloc") != std::string::npos || l.find("out of memory") != std::string::npos)
      r.out_of_memory = true;
  }
  // A CPU limit reached is the time limit by another clock.
  if (!r.timed_out && p.status == -1 && r.seconds + 1 >= static_cast<double>(cpu) - 5) r.timed_out = true;
  if (r.error.empty()) {
    std::string t = p.tail;
    while (!t.empty() && t.back() == '\n') t.pop_back();
    const std::size_t nl = t.rfind('\n', t.size() > 400 ? t.size() - 400 : 0);
    r.error = nl == std::string::npos ? t : t.substr(nl + 1);
  }
  return r;
}

std::vector<std::string> lines(const std::string& s) {
  std::vector<std::string> out;
  std::istringstream in(s);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

std::vector<std::string> words(const std::string& s) {
  std::vector<std::string> w;
  std::istringstream in(s);
  for (std::string t; in >> t;) w.push_back(t);
  return w;
}

// Ports of module \gold in RTLIL: "wire width 32 input 3 \i_rdata".
void read_ports(const std::string& il, Design& d) {
  bool in_gold = false;
  for (const std::string& l : lines(il)) {
    const std::vector<std::string> w = words(l);
    if (w.empty()) continue;
    if (w[0] == "module") in_gold = w.size() == 2 && w[1] == "\\gold";
    if (w[0] == "end") in_gold = false;
    if (!in_gold || w[0] != "wire" || w.size() < 2) continue;
    const std::string& n = w.back();
    const std::string name = n[0] == '\\' ? n.substr(1) : n;
    if (std::find(w.begin(), w.end(), "input") != w.end()) d.inputs.push_back(name);
    if (std::find(w.begin(), w.end(), "output") != w.end()) d.outputs.push_back(name);
  }
}

Design prepare(const ProveOptions& o, const std::string& dir) {
  Design d;
  d.dir = dir;
  if (!on_path("yosys")) {
    d.error = "yosys not found (Debian package yosys)";
    return d;
  }
  for (const char* tool : {"prlimit", "setsid"})
    if (!on_path(tool)) {
      d.error = std::string(tool) + " not found (Debian package util-linux)";
      return d;
    }
  if (!bare_word(o.module)) {
    d.error = "the module name " + shown(o.module) + " cannot be given to Yosys (a blank, a quote, a closing ';' or an opening '#' in it)";
    return d;
  }
  if (o.rtl.empty()) {
    d.error = "no RTL files to read";
    return d;
  }
  std::string s;
  for (const std::string& f : o.rtl) {
    const std::optional<std::string> q = quoted_path(f);
    if (!q) {
      d.error = "the file name " + shown(f) + " cannot be given to Yosys (a quote or a control character in it)";
      return d;
    }
    const bool sv = f.size() > 3 && f.compare(f.size() - 3, 3, ".sv") == 0;
    s += std::string("read_verilog ") + (sv ? "-sv " : "") + *q + "\n";
  }
  // The same elaboration the mutations were listed on, from the folder they
  // were listed in (a cell's name holds its file's name as given), so the
  // cell names match; an x is 0 in both copies alike (it would otherwise be
  // free in each, and differ).
  const std::optional<std::string> il = quoted_path(dir + "/good.il");
  if (!il) {
    d.error = "the work folder " + shown(dir) + " cannot be given to Yosys (a quote or a control character in it)";
    return d;
  }
  s += "prep -flatten -top " + o.module + "\n";
  s += "setundef -zero -undriven\n";
  s += "rename " + o.module + " gold\n";
  s += "write_rtlil " + *il + "\n";
  const double limit = std::max(o.seconds, 60.0);
  auto failed = [&](const Run& r) {
    if (r.ran && r.status == 0) return false;
    d.error = r.timed_out ? "yosys took longer than " + std::to_string(static_cast<long>(limit)) + " s to read the design"
                          : "yosys failed on the design: " + util::printable(r.error);
    return true;
  };
  if (failed(run_yosys(dir, "good", s, limit, o.memory_mb, ""))) return d;
  const std::string c = "read_rtlil good.il\nselect -set flops gold/t:*dff* gold/t:*DFF* gold/t:$mem*\n"
                        "select -write clocks.txt @flops %ci1:+[CLK,C,RD_CLK,WR_CLK] @flops %d %ci*\n";
  if (failed(run_yosys(dir, "clocks", c, limit, o.memory_mb))) return d;
  read_ports(read_all(dir + "/good.il"), d);
  for (const std::string& l : lines(read_all(dir + "/clocks.txt")))
    if (l.rfind("gold/", 0) == 0) d.clock_cone.insert(l.substr(5));
  if (d.outputs.empty()) d.error = "module " + o.module + " has no outputs to compare";
  return d;
}

// The mutate command for the copy "gate", from the fields (never the line as
// given: it is data).
std::optional<std::string> mutate_command(const Mutation& m, std::string& why) {
  static const std::set<std::string> modes = {"inv", "const0", "const1", "cnot0", "cnot1"};
  if (!modes.count(m.mode)) {
    why = "mode " + shown(m.mode) + " is no mutation";
    return std::nullopt;
  }
  for (const std::string* f : {&m.cell, &m.port})
    if (!bare_word(*f)) {
      why = "the name " + shown(*f) + " cannot be given to Yosys";
      return std::nullopt;
    }
  if (m.portbit < 0) {
    why = "the mutation names no port bit";
    return std::nullopt;
  }
  std::string c = "mutate -mode " + m.mode + " -module gate -cell " + m.cell + " -port " + m.port + " -portbit " +
                  std::to_string(m.portbit);
  if (m.mode == "cnot0" || m.mode == "cnot1") {
    if (m.ctrlbit < 0) {
      why = "a " + m.mode + " mutation without -ctrlbit";
      return std::nullopt;
    }
    c += " -ctrlbit " + std::to_string(m.ctrlbit);
  }
  return c;
}

bool touches_clock(const Design& d, const Mutation& m) {
  static const std::set<std::string> clock_ports = {"CLK", "C", "RD_CLK", "WR_CLK"};
  return clock_ports.count(m.port) != 0 || d.clock_cone.count(m.cell) != 0;
}

std::string prologue(const std::string& mutate) {
  return "read_rtlil ../good.il\ncopy gold gate\n" + mutate + "\nmemory_map\n";
}

// "32'h0000000a" from Yosys's binary column; one bit "1'b1".
std::string literal(const std::string& bin) {
  if (bin.size() <= 4) return std::to_string(bin.size()) + "'b" + bin;
  std::string hex;
  const std::size_t lead = bin.size() % 4;
  auto digit = [&](std::size_t from, std::size_t n) {
    unsigned v = 0;
    for (std::size_t i = 0; i < n; ++i) v = v * 2 + (bin[from + i] == '1' ? 1 : 0);
    hex += "0123456789abcdef"[v];
  };
  if (lead) digit(0, lead);
  for (std::size_t i = lead; i < bin.size(); i += 4) digit(i, 4);
  return std::to_string(bin.size()) + "'h" + hex;
}

// The model Yosys printed for a failed base case: rows "  3 \in_a  6  6  0110".
bool read_trace(const std::string& log, const Design& d, bool clock_input, Counterexample& cx) {
  const std::size_t at = log.find("model found for base case: FAIL!");
  if (at == std::string::npos) return false;
  std::map<unsigned, std::map<std::string, std::string>> steps;
  for (const std::string& l : lines(log.substr(at))) {
    const std::vector<std::string> w = words(l);
    if (w.size() < 4 || w[1].size() < 2 || w[1][0] != '\\') continue;
    if (!std::all_of(w[0].begin(), w[0].end(), [](char c) { return c >= '0' && c <= '9'; })) continue;
    const std::string& bin = w.back();
    if (!std::all_of(bin.begin(), bin.end(), [](char c) { return c == '0' || c == '1'; })) continue;
    steps[static_cast<unsigned>(std::stoul(w[0]))][w[1].substr(1)] = bin;
  }
  for (const auto& [step, v] : steps) {
    auto t = v.find("trigger");
    if (t == v.end() || t->second != "1") continue;
    cx.cycle = step;
    for (const std::string& out : d.outputs) {
      auto g = v.find("gold_" + out), m = v.find("gate_" + out);
      if (g != v.end() && m != v.end() && g->second != m->second)
        cx.outputs.push_back({out, literal(g->second), literal(m->second)});
    }
    break;
  }
  if (!cx.cycle) return false;
  for (unsigned s = 1; s <= cx.cycle; ++s) {
    std::vector<CounterexampleInput> in;
    const auto& v = steps[s];
    for (const std::string& name : d.inputs) {
      // One step a cycle: the clock's value is no part of the model.
      if (!clock_input && d.clock_cone.count(name)) continue;
      auto f = v.find("in_" + name);
      if (f != v.end()) in.push_back({name, literal(f->second)});
    }
    cx.inputs.push_back(std::move(in));
  }
  return true;
}

std::string trace_text(const Counterexample& cx, bool clock_input) {
  const std::string unit = clock_input ? "step" : "cycle";
  std::string s = unit + " " + std::to_string(cx.cycle) + " from the all-zero state: ";
  for (std::size_t i = 0; i < cx.outputs.size(); ++i)
    s += (i ? ", " : "") + cx.outputs[i].name + " good " + cx.outputs[i].good + " mutant " + cx.outputs[i].mutant;
  s += "; inputs per " + unit + ":";
  for (std::size_t c = 0; c < cx.inputs.size(); ++c) {
    s += " " + std::to_string(c + 1) + ":";
    for (const CounterexampleInput& in : cx.inputs[c]) s += " " + in.name + "=" + in.value;
    s += ";";
  }
  s.pop_back();
  return s;
}

// The highest step the bounded search finished: each "[base case K]" starts K.
unsigned steps_done(const std::string& log, unsigned max) {
  if (log.find("Reached maximum number of time steps") != std::string::npos) return max;
  unsigned k = 0;
  for (std::size_t at = 0; (at = log.find("[base case ", at)) != std::string::npos; at += 11)
    k = std::max(k, static_cast<unsigned>(std::strtoul(log.c_str() + at + 11, nullptr, 10)));
  return k ? k - 1 : 0;
}

// equiv_status's "Unproven $equiv CELL: \r_gold [3] \r_gate [3]" (or, for a
// pair equiv_struct made, "\r [3] $auto$..._gate"): the shared names still
// unproven ("r"); false when a line does not read so (an unproven signal
// with no name of the design's own cannot be dropped from the match).
bool unproven_names(const std::string& log, std::set<std::string>& names) {
  bool any = false;
  for (const std::string& l : lines(log)) {
    const std::size_t at = l.find("Unproven $equiv ");
    if (at == std::string::npos) continue;
    const std::size_t colon = l.find(": ", at);
    if (colon == std::string::npos) return false;
    std::string n = words(l.substr(colon + 2)).empty() ? "" : words(l.substr(colon + 2))[0];
    if (n.size() < 2 || n[0] != '\\') return false;
    n = n.substr(1);
    if (n.size() > 5 && n.compare(n.size() - 5, 5, "_gold") == 0) n.resize(n.size() - 5);
    names.insert(n);
    any = true;
  }
  return any;
}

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
