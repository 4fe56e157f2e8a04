// The Yosys side: the list of mutations, the netlist that holds them all
// behind the select input, and the wrapper that takes the module's place.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>

#include "mutate/mutate.hpp"
#include "util/file.hpp"

namespace sbst::mutate {

namespace {

// The characters of a plain Verilog name after its first. The cast matters because isalnum is
// undefined for a negative char.
bool ident_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$'; }

// Accepts digits only, so a sign or a blank fails. Nine digits make at most 999,999,999, which
// fits a 32-bit int, so stoi cannot throw. v is untouched on failure.
bool to_int(const std::string& s, int& v) {
  if (s.empty() || s.size() > 9) return false;
  for (char c : s)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  v = std::stoi(s);
  return true;
}

}  // namespace

// These texts are stored in result lines and compared in decode_result, so a change has to be made
// in both. The last return serves a value outside the enum.
std::string_view status_name(Status s) {
  switch (s) {
    case Status::Killed: return "killed";
    case Status::Survived: return "survived";
    case Status::NotDistinguished: return "not-distinguished";
    case Status::Equivalent: return "equivalent";
  }
  return "survived";
}

// Splits the line at blanks, reads the options in pairs, and then works out the instance path and
// the source line the mutation belongs to. Because of the splitting, no value may hold a space. A
// mutation whose place cannot be found is still returned, with no line set.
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
      // Lands on the value, and the loop's own step goes on to the next option: with -ctrl at 1, i
      // becomes 4 and the next word read is 5.
      i += 3;
      if (i >= w.size()) throw MutateError(kStatusBadInput, "-ctrl needs a name, a width and a value: '" + line + "'");
      continue;
    }
    // Each other option is a dash word with exactly one value, so a last word standing alone is
    // refused.
    if (i + 1 >= w.size() || k.size() < 2 || k[0] != '-')
      throw MutateError(kStatusBadInput, "cannot read the mutate command '" + line + "' at '" + k + "'");
    const std::string& v = w[++i];
    // The command is rebuilt with single spaces and without -ctrl, so the same mutation gives the
    // same text whatever select it was listed with.
    cmd += " " + k + " " + v;
    int n = 0;
    if (k == "-mode") m.mode = v;
    else if (k == "-module") m.module = v;
    else if (k == "-cell") m.cell = v;
    else if (k == "-port") m.port = v;
    else if (k == "-wire") m.wire = v;
    else if (k == "-src") m.src.push_back(v);
    else if (k == "-portbit" || k == "-ctrlbit" || k == "-wirebit") {
      // The number is checked once, then the option's name decides which of the three fields
      // receives it.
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
  // A submodule's cell, flattened: "$flatten\\u_pipe.\\u_rf.$and$...", or a
  // public one "u_rf.r". Its instance path goes beside its place.
  std::string local = m.cell;
  if (local.rfind("$flatten\\", 0) == 0) {
    // Nine characters are "$flatten" and the first backslash.
    std::string rest = local.substr(9);
    std::string path;
    for (std::size_t dot; !rest.empty() && rest[0] != '$' && (dot = rest.find('.')) != std::string::npos;) {
      std::string part = rest.substr(0, dot);
      if (!part.empty() && part[0] == '\\') part.erase(0, 1);
      path += (path.empty() ? "" : ".") + part;
      rest = rest.substr(dot + 1);
    }
    m.instance = path;
    local = rest;
  } else if (local[0] != '$' && local.find('.') != std::string::npos) {
    m.instance = local.substr(0, local.rfind('.'));
  }
  // The name without its instance path, so that the tests by prefix below also hold for a
  // flattened cell.
  std::string flat = m.cell;
  if (flat.rfind("$flatten", 0) == 0) flat = local;
  const bool flop = flat.rfind("$procdff$", 0) == 0 || flat.rfind("$dff", 0) == 0 || flat.rfind("$adff", 0) == 0;
  // "$xor$/path/rf.v:4$10": the cell's own file and line are in its name.
  if (flat.size() > 1 && flat[0] == '$') {
    // The file and line stand between the second "$" and the last. "$procdff$12" has only two, so
    // a equals b and the place is taken from the src options instead.
    const std::size_t a = flat.find('$', 1), b = flat.rfind('$');
    if (a != std::string::npos && b > a) {
      const std::string fl = flat.substr(a + 1, b - a - 1);
      const std::size_t colon = fl.rfind(':');
      int ln = 0;
      // A line found in the name settles the place and the src list is not read. The last colon is
      // used, as the path may hold others.
      if (colon != std::string::npos && colon > 0 && to_int(fl.substr(colon + 1), ln) && ln > 0) {
        m.file = fl.substr(0, colon);
        m.line = static_cast<unsigned>(ln);
        return m;
      }
    }
  }
  for (const std::string& s : m.src) {
    // A flip-flop stops at its first usable src; other cells run on, each usable one replacing the
    // one before.
    if (flop && m.line) break;
    const std::size_t colon = s.rfind(':');
    if (colon == std::string::npos) continue;
    int ln = 0;
    // A src such as "rf.v:12.3-12.20" has its line between the last colon and the next dot, here
    // 12. The search starts at the colon because the file name has a dot as well. A src that does
    // not fit is passed over.
    const std::size_t dot = s.find('.', colon);
    if (!to_int(s.substr(colon + 1, dot == std::string::npos ? std::string::npos : dot - colon - 1), ln) || ln == 0)
      continue;
    m.file = s.substr(0, colon);
    m.line = static_cast<unsigned>(ln);
  }
  return m;
}

// Changes only mutations inside a submodule whose recorded line looks like an instance; the others
// keep the place parse_mutation gave them.
void refine_places(std::vector<Mutation>& ms) {
  // A flattened submodule's cell lists the line of its instance among its
  // places: that line says where the submodule is used, not what was mutated.
  std::map<std::string, std::vector<std::string>> files;
  auto text_of = [&](const std::string& f, unsigned line) -> std::string {
    auto it = files.find(f);
    if (it == files.end()) {
      std::vector<std::string> lines;
      try {
        std::istringstream in(util::read_text(f));
        for (std::string l; std::getline(in, l);) lines.push_back(l);
      } catch (const std::exception&) {
      }
      it = files.emplace(f, std::move(lines)).first;
    }
    return line && line <= it->second.size() ? it->second[line - 1] : std::string();
  };
  for (Mutation& m : ms) {
    if (m.instance.empty()) continue;
    std::vector<std::string> names;
    // Splits the path into its instance names, so "u_pipe.u_rf" is tested for both levels.
    for (std::size_t from = 0;;) {
      const std::size_t dot = m.instance.find('.', from);
      names.push_back(m.instance.substr(from, dot == std::string::npos ? std::string::npos : dot - from));
      if (dot == std::string::npos) break;
      from = dot + 1;
    }
    // Tells whether one of the names stands on the line as a whole word with an opening bracket or
    // the line's end after it. With u_rf, "regfile u_rf (" matches, while "u_rf2 (" and "u_rf.r"
    // do not.
    auto instance_site = [&](const std::string& line) {
      for (const std::string& n : names) {
        for (std::size_t at = line.find(n); at != std::string::npos; at = line.find(n, at + 1)) {
          if (at && ident_char(line[at - 1])) continue;
          std::size_t e = at + n.size();
          if (e < line.size() && ident_char(line[e])) continue;
          while (e < line.size() && (line[e] == ' ' || line[e] == '\t')) ++e;
          // The end of the line counts because the port list may open on the next one.
          if (e == line.size() || line[e] == '(') return true;
        }
      }
      return false;
    };
    if (!m.line || !instance_site(text_of(m.file, m.line))) continue;
    // Searches the whole name, not just its start, since m.cell still carries the instance path
    // here.
    const bool flop = m.cell.find("$procdff$") != std::string::npos || m.cell.find("$dff") != std::string::npos ||
                      m.cell.find("$adff") != std::string::npos;
    std::string file;
    unsigned line = 0;
    // Chooses as parse_mutation does, first for a flip-flop and last otherwise, but leaves out the
    // places that are instance lines.
    for (const std::string& s : m.src) {
      const std::size_t colon = s.rfind(':');
      if (colon == std::string::npos) continue;
      const std::size_t dot = s.find('.', colon);
      int ln = 0;
      if (!to_int(s.substr(colon + 1, dot == std::string::npos ? std::string::npos : dot - colon - 1), ln) || ln == 0)
        continue;
      const std::string f = s.substr(0, colon);
      if (instance_site(text_of(f, static_cast<unsigned>(ln)))) continue;
      file = f;
      line = static_cast<unsigned>(ln);
      if (flop) break;
    }
    // If no other place is left, the instance line stays; it is still better than none.
    if (line) {
      m.file = file;
      m.line = line;
    }
  }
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
  // Expects the header as "module NAME(" without a blank before the bracket. The bracket keeps a
  // longer name with the same beginning from matching. An absent module gives an empty list, not
  // an error.
  const std::size_t head = verilog.find("module " + module + "(");
  if (head == std::string::npos) return ports;
  const std::size_t close = verilog.find(");", head);
  if (close == std::string::npos) return ports;
  std::vector<std::string> names;
  {
    // The 8 is the seven characters of "module " and the opening bracket.
    std::string list = verilog.substr(head + module.size() + 8, close - head - module.size() - 8);
    for (char& ch : list)
      if (ch == ',' || ch == '\n') ch = ' ';
    std::istringstream ls(list);
    for (std::string n; ls >> n;) names.push_back(n);
  }
  // One slot for each header name, so the result keeps the header's order even if the declarations
  // come in another. A name without a declaration is dropped at the end.
  std::vector<std::optional<Port>> found(names.size());
  std::istringstream in(verilog.substr(close + 2));
  std::string line;
  bool in_function = false;
  while (std::getline(in, line)) {
    std::istringstream ls(line);
    std::string dir;
    ls >> dir;
    // Ends the search here, or the ports of a later module with the same names could be taken.
    if (dir == "endmodule") break;
    if (dir == "function") in_function = true;
    if (dir == "endfunction") in_function = false;
    if (in_function || (dir != "input" && dir != "output" && dir != "inout")) continue;
    Port p;
    p.dir = dir;
    std::string t;
    ls >> t;
    // For "[31:0]" the colon is at 3, which gives msb 31 and, from the 6 - 3 - 2 = 1 character
    // after it, lsb 0. A single bit has no range and keeps Port's defaults.
    if (!t.empty() && t[0] == '[') {
      const std::size_t colon = t.find(':');
      if (colon == std::string::npos || t.back() != ']') continue;
      p.msb = std::stoi(t.substr(1, colon - 1));
      p.lsb = std::stoi(t.substr(colon + 1, t.size() - colon - 2));
      p.vector = true;
      ls >> t;
    }
    // The semicolon may stick to the name, as in "clk;".
    if (!t.empty() && t.back() == ';') t.pop_back();
    p.name = t;
    // The first declaration of a name fills its slot; later ones are ignored, and so are names
    // that are not in the header.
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
  const std::size_t head = netlist.find("module " + module + "(");
  if (head == std::string::npos) return "";
  // endmodule is looked for at the start of a line and left out of the text. If there is none, the
  // text runs to the netlist's end.
  const std::size_t end = netlist.find("\nendmodule", head);
  return netlist.substr(head, end == std::string::npos ? std::string::npos : end - head);
}

}  // namespace

// Names that can stand in Verilog without a leading backslash: a letter or underscore first, then
// letters, digits, "_" or "$", at most 1024 in all. Empty names fail.
bool plain_identifier(const std::string& s) {
  if (s.empty() || s.size() > 1024 || !(std::isalpha(static_cast<unsigned char>(s[0])) || s[0] == '_')) return false;
  for (char c : s)
    if (!ident_char(c)) return false;
  return true;
}

// Returns the path in double quotes for a Yosys script. A quote inside would end it early, and a
// space, though legal within quotes, would break the name in two when parse_mutation splits the
// mutation list. Bytes above 0x7F pass.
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

// Collects the names in the netlist's edge-triggered blocks and picks an input among them. An
// empty result means that no single-bit input clocks anything directly.
std::string clock_of(const std::string& netlist, const std::string& module, const std::vector<Port>& ports) {
  // The inputs that clock a flip-flop: "always @(posedge clk)" in Yosys's netlist.
  const std::string text = module_text(netlist, module);
  std::set<std::string> clocks;
  // Only the name right after "@(" is taken, so a reset listed second in the same event control is
  // not mistaken for a clock.
  for (const char* edge : {"@(posedge ", "@(negedge "}) {
    for (std::size_t at = text.find(edge); at != std::string::npos; at = text.find(edge, at + 1)) {
      std::size_t b = at + std::strlen(edge), e = b;
      while (e < text.size() && ident_char(text[e])) ++e;
      clocks.insert(text.substr(b, e - b));
    }
  }
  std::string first;
  for (const Port& p : ports) {
    if (p.dir != "input" || p.vector || !clocks.count(p.name)) continue;
    // One of the usual clock names wins even if another clocking input came earlier in the port
    // list; otherwise the first such input is used.
    if (p.name == "clk" || p.name == "clock" || p.name == "clk_i") return p.name;
    if (first.empty()) first = p.name;
  }
  return first;
}

// Finds the inner signals the bench reads by dotted name. It first lists the module's wires from
// the netlist, then blanks out the bench's comments and strings, and finally looks up the tails of
// the dotted names left in the code.
std::vector<Tap> taps_for(const std::string& bench_text, const std::string& netlist, const std::string& module) {
  // The module's wires: "wire [31:0] \u_issue.pc ;" and "reg [4:0] wb_rd;".
  struct Wire {
    std::string name;
    int msb = 0, lsb = 0;
    bool vector = false;
  };
  std::map<std::string, Wire> wires;  // by the name a bench writes: "u_issue.pc"
  std::set<std::string> ports;
  // Ports are left out because the wrapper already declares them; a tap of the same name would
  // declare it twice.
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
        // An escaped name ends at white space, so the blank has to be kept with it wherever it is
        // pasted into Verilog. The map's key goes without the backslash, as a bench writes the
        // name.
        w.name = t + " ";
      } else {
        if (plain.back() == ';') plain.pop_back();
        w.name = plain;
      }
      // For a name declared more than once, emplace below keeps the first.
      if (plain.empty() || ports.count(plain)) continue;
      wires.emplace(plain, w);
    }
  }
  // The bench's dotted names, outside comments and strings.
  std::string code;
  // What is removed leaves a blank or a newline behind, so that the words on either side do not
  // grow together into a name the bench never wrote.
  for (std::size_t i = 0; i < bench_text.size(); ++i) {
    if (bench_text.compare(i, 2, "//") == 0) {
      while (i < bench_text.size() && bench_text[i] != '\n') ++i;
      // The inner loop stops on the newline and the outer step passes over it, so it is added by
      // hand.
      code += '\n';
    } else if (bench_text.compare(i, 2, "/*") == 0) {
      const std::size_t e = bench_text.find("*/", i + 2);
      // Leaves i on the closing slash for the loop to step over. A comment that is never closed
      // swallows the rest of the text.
      i = e == std::string::npos ? bench_text.size() : e + 1;
      code += ' ';
    } else if (bench_text[i] == '"') {
      // A backslash skips the character after it, so an escaped quote does not end the string. The
      // end of the line does, which keeps one missing quote from hiding the rest of the bench.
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
    // A name may begin only where no name character stands before it, so a scan never starts in
    // the middle of a word.
    if (!(std::isalpha(static_cast<unsigned char>(code[i])) || code[i] == '_') || (i && ident_char(code[i - 1]))) {
      ++i;
      continue;
    }
    std::vector<std::string> parts;
    std::size_t j = i;
    // Reads on through the dots as long as a letter or underscore follows; j ends behind the last
    // part, where the outer scan resumes.
    for (;;) {
      std::size_t e = j;
      while (e < code.size() && ident_char(code[e])) ++e;
      parts.push_back(code.substr(j, e - j));
      j = e;
      if (j + 1 < code.size() && code[j] == '.' && (std::isalpha(static_cast<unsigned char>(code[j + 1])) || code[j + 1] == '_'))
        ++j;
      else
        break;
    }
    i = j;
    // Any name after the first (the bench's instance of the module may sit below its top).
    for (std::size_t k = 1; k < parts.size(); ++k) {
      std::string rest;
      for (std::size_t q = k; q < parts.size(); ++q) rest += (rest.empty() ? "" : ".") + parts[q];
      const auto w = wires.find(rest);
      if (w == wires.end()) continue;
      // One tap per path however often the bench uses it, as the wrapper declares a wire for each.
      if (seen.insert(rest).second) taps.push_back({rest, w->second.name, w->second.msb, w->second.lsb, w->second.vector});
      break;
    }
  }
  return taps;
}

// Adds an output that goes high when the selected mutation makes its signal differ from the
// original. found is set to the number of mutation points recognised; at 0 the netlist comes back
// unchanged and has no such port.
std::string add_changed_output(const std::string& netlist, const std::string& module, const std::string& clock,
                               std::size_t& found) {
  found = 0;
  const std::size_t head = netlist.find("module " + module + "(");
  if (head == std::string::npos) return netlist;
  const std::size_t close = netlist.find(");", head);
  const std::size_t end = netlist.find("\nendmodule", close);
  // A missing close makes the search for end fail too, so both can be tested together afterwards.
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
    // Splits a semicolon off the last word. After an escaped name it already stands alone, so both
    // forms reach the tests below with the same number of words.
    if (!t.empty() && t.back().size() > 1 && t.back().back() == ';') {
      t.back().pop_back();
      t.push_back(";");
    }
    // Seven words are a comparison with mutsel, nine a mux. One pass is enough as long as a select
    // is assigned before the mux that uses it; a mux whose condition is not yet in the set is
    // passed over.
    if (t.size() == 7 && t[0] == "assign" && t[2] == "=" && t[3] == "mutsel" && t[4] == "==" && t[6] == ";") {
      selects.insert(t[1]);
    } else if (t.size() == 9 && t[0] == "assign" && t[2] == "=" && t[4] == "?" && t[6] == ":" && t[8] == ";" &&
               selects.count(t[3])) {
      // An escaped name needs its closing blank back, or the bracket pasted after it would become
      // part of the name.
      auto name = [](const std::string& n) { return n[0] == '\\' ? n + " " : n; };
      // Non-zero only while this mutation is selected and its changed value differs from the
      // original. A mutation that forces a 0 onto a signal already at 0 gives nothing.
      terms.push_back("(" + name(t[3]) + " & (" + name(t[5]) + " ^ " + name(t[7]) + "))");
    }
  }
  found = terms.size();
  if (terms.empty()) return netlist;
  // Registered: the OR of every select's term is then evaluated once a
  // cycle, not at every change of its inputs (it costs half a run otherwise).
  const std::string& clk = clock;
  // The port is only named in the header and gets its direction here in the body. Being a
  // register, it shows a change one clock edge late, which the wrapper takes off again when it
  // prints the cycle.
  std::string decl = "  output " + std::string(kChangedPort) + ";\n  reg " + kChangedPort + " = 1'b0;\n  always @(posedge " +
                     clk + ") " + kChangedPort + " <= |{";
  for (std::size_t i = 0; i < terms.size(); ++i) decl += (i ? ",\n    " : "\n    ") + terms[i];
  decl += "\n  };";
  // Puts the name at the end of the header's list and the declarations just before endmodule. The
  // wrapper connects the port only if its port list has it, so that list has to be read from the
  // text returned here.
  return netlist.substr(0, close) + ", " + kChangedPort + netlist.substr(close, end - close) + "\n" + decl +
         netlist.substr(end);
}

// Builds the module's replacement as text: header, port declarations, two copies of the netlist,
// taps, and the clocked comparison. It does not check its arguments, so names, parameter values
// and the clock must already be valid Verilog.
std::string wrapper(const std::string& module, const std::vector<Port>& ports, unsigned select_width,
                    const std::string& clock, const std::vector<Tap>& taps, const std::vector<Parameter>& params) {
  const std::string W = std::to_string(select_width);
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
  std::vector<const Port*> outs;
  bool changed = false;
  bool first = true;
  for (const Port& p : ports) {
    // The flag is taken before the name is skipped; it decides whether the code that reports the
    // first changed signal is written at all.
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
  if (changed) o += "  wire mut_changed, good__mut_changed;\n  reg mut_changed_seen = 1'b0;\n";
  // The run's settings come from plusargs, so one built simulation serves each mutant without a
  // rebuild.
  o += "  initial begin\n    $display(\"sbst_mutate: start\");\n    if (!$value$plusargs(\"mutsel=%d\", mutsel)) mutsel = " + W + "'d0;\n"
       "    if (!$value$plusargs(\"sbst_mutate_limit=%d\", mut_limit)) mut_limit = 64'd0;\n  end\n";
  for (const Port* p : outs) o += "  wire " + prange(*p) + "good__" + p->name + ";\n";
  // The good copy's select is a constant 0, whatever mutsel holds, so it stays the reference for
  // the run.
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
  for (std::size_t k = 0; k < taps.size(); ++k) {
    const Tap& t = taps[k];
    // Reads the mutant copy, not the good one, so the bench sees the mutation's effect inside the
    // module too. An escaped wire name brings its own closing blank.
    o += "  wire " + range(t.vector, t.msb, t.lsb) + "mut_tap" + std::to_string(k) + " = mutant." + t.wire + ";\n";
    Scope* at = &root;
    std::size_t from = 0;
    for (std::size_t dot; (dot = t.path.find('.', from)) != std::string::npos; from = dot + 1)
      at = &at->kids[t.path.substr(from, dot - from)];
    // The part after the last dot is the signal; the parts before it have been opened as nested
    // scopes, made when first used.
    at->leaves.push_back({t.path.substr(from), k});
  }
  for (const auto& [name, k] : root.leaves)
    o += "  wire " + range(taps[k].vector, taps[k].msb, taps[k].lsb) + name + " = mut_tap" + std::to_string(k) + ";\n";
  std::vector<std::string> stubs;
  // Works from the outside in, but a module is put into stubs after those it contains; Verilog
  // accepts them in either order.
  std::function<std::string(const std::string&, const Scope&)> body = [&](const std::string& prefix, const Scope& sc) {
    std::string text;
    for (const auto& [name, kid] : sc.kids) {
      const std::string mod = module + "__tap_" + prefix + name;
      std::vector<std::size_t> below;
      // Gathers the scope's own taps first and then those of its children. The connections, the
      // header and the declarations are all written from this one list, which keeps them in step.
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
  std::string a, b;
  // The second list has the good copy's wires in the same order as the first, so the two
  // concatenations have equal width.
  for (const Port* p : outs) {
    a += (a.empty() ? "\n    " : ",\n    ") + p->name;
    b += (b.empty() ? "\n    " : ",\n    ") + ("good__" + p->name);
  }
  o += "  wire mut_differ = {" + a + "} != {" + b + "};\n";
  const std::string& clk = clock;
  // With a limit of 100 the run ends at the edge where the counter reads 100. The count of cycles
  // is printed from a final block, so it appears also when the bench ends the run by itself.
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
