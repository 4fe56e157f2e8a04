// What the formal stage's files share: the good design as read once, a Yosys
// run and its outcome, and the scripts and logs of those runs. Internal to
// mutate/.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "mutate/prove.hpp"

namespace sbst::mutate::prove_parts {

using Clock = std::chrono::steady_clock;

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

bool bare_word(const std::string& s);
std::string shown(const std::string& s);
// Yosys on dir/name.ys, logged to dir/name.log (run_yosys in prove_yosys.cpp).
Run run_yosys(const std::string& dir, const std::string& name, const std::string& script, double seconds,
              std::size_t memory_mb, const std::optional<std::string>& cwd = std::nullopt);
Design prepare(const ProveOptions& o, const std::string& dir);
std::optional<std::string> mutate_command(const Mutation& m, std::string& why);
bool touches_clock(const Design& d, const Mutation& m);
std::string prologue(const std::string& mutate);
bool read_trace(const std::string& log, const Design& d, bool clock_input, Counterexample& cx);
std::string trace_text(const Counterexample& cx, bool clock_input);
unsigned steps_done(const std::string& log, unsigned max);
bool unproven_names(const std::string& log, std::set<std::string>& names);

}  // namespace sbst::mutate::prove_parts
