// The wrapper that takes the module's place: the mutated netlist under the
// module's own name and ports, with the select input driven from the bench.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "mutate/mutate.hpp"

namespace sbst::mutate {

// Returns Verilog text that holds two instances of the netlist module, which must be named with
// "__mutants" after the module's name and have a mutsel input. One follows the chosen mutation,
// the other is tied to 0, and a clocked block compares their outputs. clock must name a signal
// visible in the wrapper, as it goes straight into the posedge.
std::string wrapper(const std::string& module, const std::vector<Port>& ports, unsigned select_width,
                    const std::string& clock, const std::vector<Tap>& taps, const std::vector<Parameter>& params) {
  const std::string W = std::to_string(select_width);
  // Ends in a space so that a name can follow directly: "[31:0] " for a vector, nothing for a
  // single bit.
  auto range = [](bool vector, int msb, int lsb) {
    return vector ? "[" + std::to_string(msb) + ":" + std::to_string(lsb) + "] " : std::string();
  };
  auto prange = [&](const Port& p) { return range(p.vector, p.msb, p.lsb); };
  std::string o;
  o += "// Made by sbst mutate: takes the place of " + module +
       ". Inside, the mutants (one chosen by +mutsel=K, 0 the good design)\n"
       "// and a good copy fed the same inputs; the first cycle their outputs differ is printed.\n";
  // One port a line: a module of thousands of ports stays within what a tool reads as one line.
  o += "module " + module;
  // The bench's overrides bind to these; the netlist inside already has their values.
  for (std::size_t i = 0; i < params.size(); ++i)
    o += std::string(i ? ", " : " #(") + "parameter " + params[i].name + " = " + params[i].value + (i + 1 == params.size() ? ")" : "");
  o += "(";
  // Pointers into ports, which outlives them. Only the direction "output" is gathered, so an inout
  // takes no part in the comparison.
  std::vector<const Port*> outs;
  bool changed = false;
  bool first = true;
  for (const Port& p : ports) {
    // Both helper ports stay out of the wrapper's own list, so the bench meets the ports it
    // expects.
    if (p.name == kChangedPort) changed = true;
    if (p.name == "mutsel" || p.name == kChangedPort) continue;
    o += std::string(first ? "\n  " : ",\n  ") + p.name;
    first = false;
    if (p.dir == "output") outs.push_back(&p);
  }
  o += "\n);\n";
  for (const Port& p : ports)
    if (p.name != "mutsel" && p.name != kChangedPort) o += "  " + p.dir + " " + prange(p) + p.name + ";\n";
  o += "  reg [" + W + "-1:0] mutsel;\n  reg [63:0] mut_limit;\n  reg [63:0] mut_cycle = 64'd0;\n  reg mut_seen = 1'b0;\n";
  // These names are written out here while inst connects the port by its own name, so the two meet
  // only as long as kChangedPort is mut_changed.
  if (changed) o += "  wire mut_changed, good__mut_changed;\n  reg mut_changed_seen = 1'b0;\n";
  // Without +mutsel the good design is chosen, and a limit of 0 means no limit.
  o += "  initial begin\n    $display(\"sbst_mutate: start\");\n    if (!$value$plusargs(\"mutsel=%d\", mutsel)) mutsel = " + W + "'d0;\n"
       "    if (!$value$plusargs(\"sbst_mutate_limit=%d\", mut_limit)) mut_limit = 64'd0;\n  end\n";
  for (const Port* p : outs) o += "  wire " + prange(*p) + "good__" + p->name + ";\n";
  // Both copies share the inputs by name. The mutant drives the module's real outputs and the good
  // copy drives the good__ wires. mutsel is connected last, which lets each line before it end in
  // a comma.
  auto inst = [&](const std::string& name, bool good) {
    o += "  " + module + "__mutants " + name + " (\n";
    for (const Port& p : ports) {
      if (p.name == "mutsel") continue;
      o += "    ." + p.name + "(" + (good && p.dir == "output" ? "good__" : "") + p.name + "),\n";
    }
    o += std::string("    .mutsel(") + (good ? W + "'d0" : "mutsel") + "));\n";
  };
  inst("mutant", false);
  inst("good", true);
  // What the bench reaches into the module by: the mutant's wires under the
  // same names, a submodule's as a port of a stand-in instance of that name.
  struct Scope {
    std::map<std::string, Scope> kids;
    std::vector<std::pair<std::string, std::size_t>> leaves;  // name, tap
  };
  Scope root;
  // A path such as "u_rf.r" becomes the leaf "r" in the scope "u_rf". The leaf keeps its index,
  // which leads back to the tap's width and its mut_tap wire.
  for (std::size_t k = 0; k < taps.size(); ++k) {
    const Tap& t = taps[k];
    o += "  wire " + range(t.vector, t.msb, t.lsb) + "mut_tap" + std::to_string(k) + " = mutant." + t.wire + ";\n";
    Scope* at = &root;
    std::size_t from = 0;
    for (std::size_t dot; (dot = t.path.find('.', from)) != std::string::npos; from = dot + 1)
      at = &at->kids[t.path.substr(from, dot - from)];
    at->leaves.push_back({t.path.substr(from), k});
  }
  // Paths without a dot belong to the module itself and become plain wires in the wrapper.
  for (const auto& [name, k] : root.leaves)
    o += "  wire " + range(taps[k].vector, taps[k].msb, taps[k].lsb) + name + " = mut_tap" + std::to_string(k) + ";\n";
  std::vector<std::string> stubs;
  // Returns the instance lines for the scopes directly below sc and puts the modules they need
  // into stubs. prefix carries the path, so u_b inside u_a gets a module name ending in
  // __tap_u_a_u_b.
  std::function<std::string(const std::string&, const Scope&)> body = [&](const std::string& prefix, const Scope& sc) {
    std::string text;
    for (const auto& [name, kid] : sc.kids) {
      const std::string mod = module + "__tap_" + prefix + name;
      std::vector<std::size_t> below;
      std::function<void(const Scope&)> collect = [&](const Scope& x) {
        for (const auto& l : x.leaves) below.push_back(l.second);
        for (const auto& kk : x.kids) collect(kk.second);
      };
      collect(kid);
      std::string conn, head, decl;
      for (std::size_t k : below) {
        const std::string t = "mut_tap" + std::to_string(k);
        conn += (conn.empty() ? "" : ", ") + ("." + t + "(" + t + ")");
        head += (head.empty() ? "" : ", ") + t;
        decl += "  input " + range(taps[k].vector, taps[k].msb, taps[k].lsb) + t + ";\n";
      }
      text += "  " + mod + " " + name + " (" + conn + ");\n";
      std::string m = "module " + mod + "(" + head + ");\n" + decl;
      for (const auto& [leaf, k] : kid.leaves)
        m += "  wire " + range(taps[k].vector, taps[k].msb, taps[k].lsb) + leaf + " = mut_tap" + std::to_string(k) + ";\n";
      m += body(prefix + name + "_", kid) + "endmodule\n";
      stubs.push_back(m);
    }
    return text;
  };
  o += body("", root);
  // Both lists are built in the same order, so each output faces its good copy in the comparison.
  std::string a, b;
  for (const Port* p : outs) {
    a += (a.empty() ? "\n    " : ",\n    ") + p->name;
    b += (b.empty() ? "\n    " : ",\n    ") + ("good__" + p->name);
  }
  o += "  wire mut_differ = {" + a + "} != {" + b + "};\n";
  const std::string& clk = clock;
  // The assignments are non-blocking, so the messages show the count before this edge's increment
  // and the first edge is cycle 0. mut_changed comes from a register and is seen one edge late,
  // hence the minus 1. The seen flags let each message print once.
  o += "  always @(posedge " + clk + ") begin\n"
       "    mut_cycle <= mut_cycle + 64'd1;\n"
       "    if (!mut_seen && mut_differ) begin\n"
       "      mut_seen <= 1'b1;\n"
       "      $display(\"sbst_mutate: ports differ at cycle %0d\", mut_cycle);\n"
       "    end\n"
       + std::string(changed ? "    if (!mut_changed_seen && mut_changed) begin\n"
                               "      mut_changed_seen <= 1'b1;\n"
                               "      $display(\"sbst_mutate: signal changed at cycle %0d\", mut_cycle - 64'd1);\n"
                               "    end\n"
                             : "") +
       "    if (mut_limit != 64'd0 && mut_cycle >= mut_limit) begin\n"
       "      $display(\"sbst_mutate: end limit cycles %0d\", mut_cycle);\n"
       "      $finish;\n"
       "    end\n"
       "  end\n"
       "  final $display(\"sbst_mutate: cycles %0d\", mut_cycle);\n"
       "endmodule\n";
  if (!stubs.empty()) o += "// Stand-ins for the submodules the bench reaches into: the mutant's wires under their names.\n";
  for (const std::string& m : stubs) o += m;
  return o;
}

}  // namespace sbst::mutate
