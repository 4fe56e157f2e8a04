// The Yosys side: the list of mutations, the netlist that holds them all
// behind the select input, and the wrapper that takes the module's place.
#include <cctype>
#include <optional>
#include <set>
#include <sstream>

#include "mutate/mutate.hpp"

namespace sbst::mutate {

namespace {

bool to_int(const std::string& s, int& v) {
  if (s.empty() || s.size() > 9) return false;
  for (char c : s)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  v = std::stoi(s);
  return true;
}

}  // namespace

std::string_view status_name(Status s) {
  switch (s) {
    case Status::Killed: return "killed";
    case Status::Survived: return "survived";
    case Status::Equivalent: return "equivalent";
  }
  return "survived";
}

Mutation parse_mutation(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> w;
  for (std::string t; in >> t;) w.push_back(t);
  if (w.empty() || w[0] != "mutate") throw MutateError(kStatusBadInput, "not a Yosys mutate command: '" + line + "'");
  Mutation m;
  std::string cmd = "mutate";
  for (std::size_t i = 1; i < w.size(); ++i) {
    const std::string& k = w[i];
    if (k == "-ctrl") {  // name width value: the campaign assigns its own
      i += 3;
      if (i >= w.size()) throw MutateError(kStatusBadInput, "-ctrl needs a name, a width and a value: '" + line + "'");
      continue;
    }
    if (i + 1 >= w.size() || k.size() < 2 || k[0] != '-')
      throw MutateError(kStatusBadInput, "cannot read the mutate command '" + line + "' at '" + k + "'");
    const std::string& v = w[++i];
    cmd += " " + k + " " + v;
    int n = 0;
    if (k == "-mode") m.mode = v;
    else if (k == "-module") m.module = v;
    else if (k == "-cell") m.cell = v;
    else if (k == "-port") m.port = v;
    else if (k == "-wire") m.wire = v;
    else if (k == "-src") m.src.push_back(v);
    else if (k == "-portbit" || k == "-ctrlbit" || k == "-wirebit") {
      if (!to_int(v, n)) throw MutateError(kStatusBadInput, k + " needs a bit number in '" + line + "'");
      (k == "-portbit" ? m.portbit : k == "-ctrlbit" ? m.ctrlbit : m.wirebit) = n;
    } else {
      throw MutateError(kStatusBadInput, "unknown mutate option " + k + " in '" + line + "'");
    }
  }
  if (m.mode.empty()) throw MutateError(kStatusBadInput, "a mutate command without -mode: '" + line + "'");
  m.command = cmd;
  // The place: a cell's own src (the expression) is more telling than the
  // wire's declaration, so the last src with a line wins when there are
  // several.
  // A flip-flop's own src is the whole always block: the register's
  // declaration (the first src) says more.
  const bool flop = m.cell.rfind("$procdff$", 0) == 0 || m.cell.rfind("$dff", 0) == 0 || m.cell.rfind("$adff", 0) == 0;
  for (const std::string& s : m.src) {
    if (flop && m.line) break;
    const std::size_t colon = s.rfind(':');
    if (colon == std::string::npos) continue;
    int ln = 0;
    const std::size_t dot = s.find('.', colon);
    if (!to_int(s.substr(colon + 1, dot == std::string::npos ? std::string::npos : dot - colon - 1), ln) || ln == 0)
      continue;
    m.file = s.substr(0, colon);
    m.line = static_cast<unsigned>(ln);
  }
  return m;
}

std::string place(const Mutation& m) {
  if (!m.line) return "?";
  const std::size_t slash = m.file.rfind('/');
  return (slash == std::string::npos ? m.file : m.file.substr(slash + 1)) + ":" + std::to_string(m.line);
}

std::vector<Port> netlist_ports(const std::string& verilog, const std::string& module) {
  // The header's port list, then the declarations of those names at the
  // module's own level (not inside the functions Yosys writes for $pmux).
  std::vector<Port> ports;
  const std::size_t head = verilog.find("module " + module + "(");
  if (head == std::string::npos) return ports;
  const std::size_t close = verilog.find(");", head);
  if (close == std::string::npos) return ports;
  std::vector<std::string> names;
  {
    std::string list = verilog.substr(head + module.size() + 8, close - head - module.size() - 8);
    for (char& ch : list)
      if (ch == ',' || ch == '\n') ch = ' ';
    std::istringstream ls(list);
    for (std::string n; ls >> n;) names.push_back(n);
  }
  std::vector<std::optional<Port>> found(names.size());
  std::istringstream in(verilog.substr(close + 2));
  std::string line;
  bool in_function = false;
  while (std::getline(in, line)) {
    std::istringstream ls(line);
    std::string dir;
    ls >> dir;
    if (dir == "endmodule") break;
    if (dir == "function") in_function = true;
    if (dir == "endfunction") in_function = false;
    if (in_function || (dir != "input" && dir != "output" && dir != "inout")) continue;
    Port p;
    p.dir = dir;
    std::string t;
    ls >> t;
    if (!t.empty() && t[0] == '[') {
      const std::size_t colon = t.find(':');
      if (colon == std::string::npos || t.back() != ']') continue;
      p.msb = std::stoi(t.substr(1, colon - 1));
      p.lsb = std::stoi(t.substr(colon + 1, t.size() - colon - 2));
      p.vector = true;
      ls >> t;
    }
    if (!t.empty() && t.back() == ';') t.pop_back();
    p.name = t;
    for (std::size_t i = 0; i < names.size(); ++i)
      if (names[i] == p.name && !found[i]) found[i] = p;
  }
  for (const auto& f : found)
    if (f) ports.push_back(*f);
  return ports;
}

std::string clock_of(const std::vector<Port>& ports) {
  // clk, clock or clk_i; else the first one-bit input.
  for (const Port& p : ports)
    if (p.dir == "input" && !p.vector && (p.name == "clk" || p.name == "clock" || p.name == "clk_i")) return p.name;
  for (const Port& p : ports)
    if (p.dir == "input" && !p.vector) return p.name;
  return "clk";
}

std::string add_changed_output(const std::string& netlist, const std::string& module, std::size_t& found) {
  found = 0;
  const std::size_t head = netlist.find("module " + module + "(");
  if (head == std::string::npos) return netlist;
  const std::size_t close = netlist.find(");", head);
  const std::size_t end = netlist.find("\nendmodule", close);
  if (close == std::string::npos || end == std::string::npos) return netlist;
  // The selects: "assign EQ = mutsel == 10'h001;"; the muxes they drive:
  // "assign Y = EQ ? MUTATED : ORIGINAL;" (escaped names end in a space).
  std::set<std::string> selects;
  std::vector<std::string> terms;
  std::istringstream in(netlist.substr(close, end - close));
  for (std::string line; std::getline(in, line);) {
    std::istringstream ls(line);
    std::vector<std::string> t;
    for (std::string w; ls >> w;) t.push_back(w);
    if (!t.empty() && t.back().size() > 1 && t.back().back() == ';') {
      t.back().pop_back();
      t.push_back(";");
    }
    if (t.size() == 7 && t[0] == "assign" && t[2] == "=" && t[3] == "mutsel" && t[4] == "==" && t[6] == ";") {
      selects.insert(t[1]);
    } else if (t.size() == 9 && t[0] == "assign" && t[2] == "=" && t[4] == "?" && t[6] == ":" && t[8] == ";" &&
               selects.count(t[3])) {
      auto name = [](const std::string& n) { return n[0] == '\\' ? n + " " : n; };
      terms.push_back("(" + name(t[3]) + " & (" + name(t[5]) + " ^ " + name(t[7]) + "))");
    }
  }
  found = terms.size();
  if (terms.empty()) return netlist;
  // Registered: the OR of every select's term is then evaluated once a
  // cycle, not at every change of its inputs (it costs half a run otherwise).
  const std::string clk = clock_of(netlist_ports(netlist, module));
  std::string decl = "  output " + std::string(kChangedPort) + ";\n  reg " + kChangedPort + " = 1'b0;\n  always @(posedge " +
                     clk + ") " + kChangedPort + " <= |{";
  for (std::size_t i = 0; i < terms.size(); ++i) decl += (i ? ",\n    " : "\n    ") + terms[i];
  decl += "\n  };";
  return netlist.substr(0, close) + ", " + kChangedPort + netlist.substr(close, end - close) + "\n" + decl +
         netlist.substr(end);
}

std::string wrapper(const std::string& module, const std::vector<Port>& ports, unsigned select_width) {
  const std::string W = std::to_string(select_width);
  auto range = [](const Port& p) {
    return p.vector ? "[" + std::to_string(p.msb) + ":" + std::to_string(p.lsb) + "] " : std::string();
  };
  std::string o;
  o += "// Made by sbst mutate: takes the place of " + module +
       ". Inside, the mutants (one chosen by +mutsel=K, 0 the good design)\n"
       "// and a good copy fed the same inputs; the first cycle their outputs differ is printed.\n";
  o += "module " + module + "(";
  std::vector<const Port*> outs;
  bool changed = false;
  bool first = true;
  for (const Port& p : ports) {
    if (p.name == kChangedPort) changed = true;
    if (p.name == "mutsel" || p.name == kChangedPort) continue;
    o += (first ? "" : ", ") + p.name;
    first = false;
    if (p.dir == "output") outs.push_back(&p);
  }
  o += ");\n";
  for (const Port& p : ports)
    if (p.name != "mutsel" && p.name != kChangedPort) o += "  " + p.dir + " " + range(p) + p.name + ";\n";
  o += "  reg [" + W + "-1:0] mutsel;\n  reg [63:0] mut_limit;\n  reg [63:0] mut_cycle = 64'd0;\n  reg mut_seen = 1'b0;\n";
  if (changed) o += "  wire mut_changed, good__mut_changed;\n  reg mut_changed_seen = 1'b0;\n";
  o += "  initial begin\n    if (!$value$plusargs(\"mutsel=%d\", mutsel)) mutsel = " + W + "'d0;\n"
       "    if (!$value$plusargs(\"sbst_mutate_limit=%d\", mut_limit)) mut_limit = 64'd0;\n  end\n";
  for (const Port* p : outs) o += "  wire " + range(*p) + "good__" + p->name + ";\n";
  auto inst = [&](const std::string& name, bool good) {
    o += "  " + module + "__mutants " + name + " (";
    for (const Port& p : ports) {
      if (p.name == "mutsel") continue;
      o += "." + p.name + "(" + (good && p.dir == "output" ? "good__" : "") + p.name + "), ";
    }
    o += std::string(".mutsel(") + (good ? W + "'d0" : "mutsel") + "));\n";
  };
  inst("mutant", false);
  inst("good", true);
  std::string a, b;
  for (const Port* p : outs) {
    a += (a.empty() ? "" : ", ") + p->name;
    b += (b.empty() ? "" : ", ") + ("good__" + p->name);
  }
  o += "  wire mut_differ = {" + a + "} != {" + b + "};\n";
  const std::string clk = clock_of(ports);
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
  return o;
}

}  // namespace sbst::mutate
