// The formal stage's Yosys runs: the good design read and elaborated once,
// each run under its limits, the mutate command a mutant is made with, and
// what the logs say (a counterexample, the steps searched, what is unproven).
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "mutate/process.hpp"
#include "mutate/prove.hpp"
#include "mutate/prove_parts.hpp"
#include "util/file.hpp"

namespace sbst::mutate {

namespace fs = std::filesystem;

namespace prove_parts {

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
              std::size_t memory_mb, const std::optional<std::string>& cwd) {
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

}  // namespace prove_parts

}  // namespace sbst::mutate
