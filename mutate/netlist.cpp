// The netlist that holds every mutation behind the select input: its ports,
// its clock, the wires a bench taps, and the output that tells a mutation
// changed something.
#include <cctype>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "mutate/mutate.hpp"
#include "mutate/yosys_parts.hpp"
#include "util/file.hpp"

namespace sbst::mutate {

using namespace yosys_parts;

// Gives the ports in the header's order, whatever the order of their declarations. A missing
// module gives an empty list, and a header name without a declaration is left out.
std::vector<Port> netlist_ports(const std::string& verilog, const std::string& module) {
  // The header's port list, then the declarations of those names at the
  // module's own level (not inside the functions Yosys writes for $pmux).
  std::vector<Port> ports;
  // The "(" is part of the search so that a longer name with the same beginning, such as the
  // module's name with "__mutants" added, does not match.
  const std::size_t head = verilog.find("module " + module + "(");
  if (head == std::string::npos) return ports;
  const std::size_t close = verilog.find(");", head);
  if (close == std::string::npos) return ports;
  std::vector<std::string> names;
  {
    // The 8 is the length of "module " plus the opening parenthesis.
    std::string list = verilog.substr(head + module.size() + 8, close - head - module.size() - 8);
    for (char& ch : list)
      if (ch == ',' || ch == '\n') ch = ' ';
    std::istringstream ls(list);
    for (std::string n; ls >> n;) names.push_back(n);
  }
  std::vector<std::optional<Port>> found(names.size());
  std::istringstream in(verilog.substr(close + 2));
  std::string line;
  // A function declares inputs of its own, and one that shares a port's name could otherwise fill
  // that port's slot with the wrong width.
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
      // "[31:0]" has its colon at 3: the two characters before it give msb 31, the one between it
      // and the bracket gives lsb 0.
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

namespace {

// The netlist's text of one module: from its header to its endmodule.
std::string module_text(const std::string& netlist, const std::string& module) {
  // Same search as in netlist_ports. The end is looked for at the start of a line, and the text
  // runs to the end of the netlist when there is none.
  const std::size_t head = netlist.find("module " + module + "(");
  if (head == std::string::npos) return "";
  const std::size_t end = netlist.find("\nendmodule", head);
  return netlist.substr(head, end == std::string::npos ? std::string::npos : end - head);
}

}  // namespace

bool plain_identifier(const std::string& s) {
  if (s.empty() || s.size() > 1024 || !(std::isalpha(static_cast<unsigned char>(s[0])) || s[0] == '_')) return false;
  for (char c : s)
    if (!ident_char(c)) return false;
  return true;
}

// Quotes the path as it is given, so making it absolute is up to the caller. Spaces are refused
// although the quotes would hold them, because parse_mutation splits its line at whitespace. Bytes
// above 0x7F pass.
std::string yosys_path(const std::string& path) {
  for (char c : path) {
    const auto u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u == 0x7F || c == '"')
      throw MutateError(kStatusBadInput, util::printable(path) + ": a name Yosys cannot be given safely (it holds " +
                                             (c == '"' ? std::string("a double quote")
                                              : c == ' ' ? std::string("a space, which its list of mutations cannot carry")
                                                         : "a control character") +
                                             "): rename the file");
  }
  return "\"" + path + "\"";
}

std::string clock_of(const std::string& netlist, const std::string& module, const std::vector<Port>& ports) {
  // The inputs that clock a flip-flop: "always @(posedge clk)" in Yosys's netlist.
  const std::string text = module_text(netlist, module);
  std::set<std::string> clocks;
  // Only the first signal of a sensitivity list follows "@(", so in "@(posedge clk or negedge
  // rst_n)" the reset is not collected.
  for (const char* edge : {"@(posedge ", "@(negedge "}) {
    for (std::size_t at = text.find(edge); at != std::string::npos; at = text.find(edge, at + 1)) {
      std::size_t b = at + std::strlen(edge), e = b;
      while (e < text.size() && ident_char(text[e])) ++e;
      clocks.insert(text.substr(b, e - b));
    }
  }
  std::string first;
  for (const Port& p : ports) {
    // Only a one-bit input can be the answer: a clock made inside the module is collected above
    // but matches no port here.
    if (p.dir != "input" || p.vector || !clocks.count(p.name)) continue;
    if (p.name == "clk" || p.name == "clock" || p.name == "clk_i") return p.name;
    if (first.empty()) first = p.name;
  }
  return first;
}

// Works in three passes: it indexes the module's wires by the name a bench would write, blanks
// comments and strings out of the bench's text, then looks up the tail of each dotted name in the
// index. Taps come in the order the bench first uses them.
std::vector<Tap> taps_for(const std::string& bench_text, const std::string& netlist, const std::string& module) {
  // The module's wires: "wire [31:0] \u_issue.pc ;" and "reg [4:0] wb_rd;".
  struct Wire {
    std::string name;
    int msb = 0, lsb = 0;
    bool vector = false;
  };
  std::map<std::string, Wire> wires;  // by the name a bench writes: "u_issue.pc"
  std::set<std::string> ports;
  // Ports are left out of the index, as the wrapper already has them under their own names.
  for (const Port& p : netlist_ports(netlist, module)) ports.insert(p.name);
  {
    std::istringstream in(module_text(netlist, module));
    for (std::string line; std::getline(in, line);) {
      std::istringstream ls(line);
      std::string kind, t;
      ls >> kind;
      if (kind != "wire" && kind != "reg") continue;
      Wire w;
      ls >> t;
      if (!t.empty() && t[0] == '[') {
        const std::size_t colon = t.find(':');
        if (colon == std::string::npos || t.back() != ']') continue;
        w.msb = std::stoi(t.substr(1, colon - 1));
        w.lsb = std::stoi(t.substr(colon + 1, t.size() - colon - 2));
        w.vector = true;
        ls >> t;
      }
      if (t.empty()) continue;
      std::string plain = t;
      if (plain[0] == '\\') {
        plain.erase(0, 1);
        // An escaped Verilog name runs until whitespace, so the space is kept as part of it;
        // without it, whatever is written next would join the name.
        w.name = t + " ";
      } else {
        if (plain.back() == ';') plain.pop_back();
        w.name = plain;
      }
      if (plain.empty() || ports.count(plain)) continue;
      wires.emplace(plain, w);
    }
  }
  // The bench's dotted names, outside comments and strings.
  std::string code;
  // Each comment or string leaves a blank or a newline behind, so that the words on its two sides
  // do not run together into one name.
  for (std::size_t i = 0; i < bench_text.size(); ++i) {
    if (bench_text.compare(i, 2, "//") == 0) {
      while (i < bench_text.size() && bench_text[i] != '\n') ++i;
      code += '\n';
    } else if (bench_text.compare(i, 2, "/*") == 0) {
      const std::size_t e = bench_text.find("*/", i + 2);
      i = e == std::string::npos ? bench_text.size() : e + 1;
      code += ' ';
    } else if (bench_text[i] == '"') {
      // A backslash skips the character after it, so \" does not close the string. A newline does,
      // which keeps an unclosed quote from swallowing the rest of the bench.
      while (++i < bench_text.size() && bench_text[i] != '"' && bench_text[i] != '\n')
        if (bench_text[i] == '\\') ++i;
      code += ' ';
    } else {
      code += bench_text[i];
    }
  }
  std::vector<Tap> taps;
  std::set<std::string> seen;
  for (std::size_t i = 0; i < code.size();) {
    // A name may start only where the character before is not part of an identifier, so the scan
    // does not begin in the middle of a word.
    if (!(std::isalpha(static_cast<unsigned char>(code[i])) || code[i] == '_') || (i && ident_char(code[i - 1]))) {
      ++i;
      continue;
    }
    std::vector<std::string> parts;
    std::size_t j = i;
    for (;;) {
      std::size_t e = j;
      while (e < code.size() && ident_char(code[e])) ++e;
      parts.push_back(code.substr(j, e - j));
      j = e;
      // The dot must be followed by the start of another name; an index such as "[0]" ends the
      // dotted name.
      if (j + 1 < code.size() && code[j] == '.' && (std::isalpha(static_cast<unsigned char>(code[j + 1])) || code[j + 1] == '_'))
        ++j;
      else
        break;
    }
    i = j;
    // Any name after the first (the bench's instance of the module may sit below its top).
    for (std::size_t k = 1; k < parts.size(); ++k) {
      // Tries the longest tail first. "tb.dut.u_issue.valid" is looked up as "dut.u_issue.valid",
      // then as "u_issue.valid"; the first hit ends the search, so a wire called plain "valid" is
      // not tapped as well. A name without a dot is not looked up at all.
      std::string rest;
      for (std::size_t q = k; q < parts.size(); ++q) rest += (rest.empty() ? "" : ".") + parts[q];
      const auto w = wires.find(rest);
      if (w == wires.end()) continue;
      if (seen.insert(rest).second) taps.push_back({rest, w->second.name, w->second.msb, w->second.lsb, w->second.vector});
      break;
    }
  }
  return taps;
}

// Watches each pair of a select and the mux it drives, and adds one registered output that ORs
// them. The netlist comes back unchanged, with found at 0, when the module or such a pair is not
// there. clock goes into the text as given, so it must name a signal of the module.
std::string add_changed_output(const std::string& netlist, const std::string& module, const std::string& clock,
                               std::size_t& found) {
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
    // Splits a semicolon stuck to the last word ("10'h001;"), while one after an escaped name
    // already stands alone. Both spellings then give the same count: 7 words for a select, 9 for a
    // mux.
    if (!t.empty() && t.back().size() > 1 && t.back().back() == ';') {
      t.back().pop_back();
      t.push_back(";");
    }
    if (t.size() == 7 && t[0] == "assign" && t[2] == "=" && t[3] == "mutsel" && t[4] == "==" && t[6] == ";") {
      // Collected in the same pass that reads the muxes, so a select counts only for muxes on
      // later lines.
      selects.insert(t[1]);
    } else if (t.size() == 9 && t[0] == "assign" && t[2] == "=" && t[4] == "?" && t[6] == ":" && t[8] == ";" &&
               selects.count(t[3])) {
      // Puts back the space that splitting the line took from an escaped name; the parenthesis or
      // operator after it would otherwise become part of the name.
      auto name = [](const std::string& n) { return n[0] == '\\' ? n + " " : n; };
      // High only while this mutation is selected and its two bits differ, so at most the chosen
      // mutant's term raises the output.
      terms.push_back("(" + name(t[3]) + " & (" + name(t[5]) + " ^ " + name(t[7]) + "))");
    }
  }
  found = terms.size();
  if (terms.empty()) return netlist;
  // Registered: the OR of every select's term is then evaluated once a
  // cycle, not at every change of its inputs (it costs half a run otherwise).
  const std::string& clk = clock;
  // Starts at 0, so the output is defined before the first clock edge; from then on it shows what
  // the terms were at the latest edge.
  std::string decl = "  output " + std::string(kChangedPort) + ";\n  reg " + kChangedPort + " = 1'b0;\n  always @(posedge " +
                     clk + ") " + kChangedPort + " <= |{";
  for (std::size_t i = 0; i < terms.size(); ++i) decl += (i ? ",\n    " : "\n    ") + terms[i];
  decl += "\n  };";
  // The port's name goes in just before the header's ");" and the declarations just before
  // endmodule; the text between and around them is copied as it stands.
  return netlist.substr(0, close) + ", " + kChangedPort + netlist.substr(close, end - close) + "\n" + decl +
         netlist.substr(end);
}

}  // namespace sbst::mutate
