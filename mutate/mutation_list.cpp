// The list of mutations Yosys gives: each line read into a Mutation, and the
// places of those that name no source line told apart.
#include <cctype>
#include <exception>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "mutate/mutate.hpp"
#include "mutate/yosys_parts.hpp"
#include "util/file.hpp"

namespace sbst::mutate {

using namespace yosys_parts;

namespace {

// Takes one to nine decimal digits and nothing else, so std::stoi can neither throw nor overflow
// (999999999 still fits an int). A sign, a space or a tenth digit gives false and leaves v
// untouched.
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
    case Status::NotDistinguished: return "not-distinguished";
    case Status::Equivalent: return "equivalent";
  }
  return "survived";
}

// Options are read as pairs of words split at whitespace, so a value cannot hold a space. The
// command is rebuilt from the pairs it accepts, which is how the -ctrl part drops out. The
// instance path then comes from the cell's name, and the place from that name or, failing that,
// from the src list.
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
      // Lands on the third value, and the loop's own ++i steps past it. With -ctrl at index 1, i
      // becomes 4, so the line must have at least five words.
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
      // A minus sign is no digit, so a negative bit is refused here and -1 is left to mean that
      // the option was not given.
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
    // Nine characters cover "$flatten" and the backslash of the first instance; later parts still
    // carry their own backslash, which the loop strips.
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
    // Cut at the last dot: "u_pipe.u_rf.r" belongs to the instance "u_pipe.u_rf". Names starting
    // with '$' are kept out by the test above, since their dot may be that of a file extension.
    m.instance = local.substr(0, local.rfind('.'));
  }
  std::string flat = m.cell;
  if (flat.rfind("$flatten", 0) == 0) flat = local;
  const bool flop = flat.rfind("$procdff$", 0) == 0 || flat.rfind("$dff", 0) == 0 || flat.rfind("$adff", 0) == 0;
  // "$xor$/path/rf.v:4$10": the cell's own file and line are in its name.
  if (flat.size() > 1 && flat[0] == '$') {
    // In the example, a is the '$' before the path and b the one before the 10, which leaves
    // "/path/rf.v:4". A name such as "$procdff$12" has a equal to b and falls through to the src
    // list.
    const std::size_t a = flat.find('$', 1), b = flat.rfind('$');
    if (a != std::string::npos && b > a) {
      const std::string fl = flat.substr(a + 1, b - a - 1);
      const std::size_t colon = fl.rfind(':');
      int ln = 0;
      if (colon != std::string::npos && colon > 0 && to_int(fl.substr(colon + 1), ln) && ln > 0) {
        m.file = fl.substr(0, colon);
        m.line = static_cast<unsigned>(ln);
        return m;
      }
    }
  }
  for (const std::string& s : m.src) {
    // A flip-flop keeps the first src with a usable line; for other cells each later one
    // overwrites the place.
    if (flop && m.line) break;
    const std::size_t colon = s.rfind(':');
    if (colon == std::string::npos) continue;
    int ln = 0;
    // Searched from the colon on, so the dot of the file extension is not taken for the one before
    // the column: "rf.v:291.5-291.20" gives 291, and so does a plain "rf.v:291".
    const std::size_t dot = s.find('.', colon);
    if (!to_int(s.substr(colon + 1, dot == std::string::npos ? std::string::npos : dot - colon - 1), ln) || ln == 0)
      continue;
    m.file = s.substr(0, colon);
    m.line = static_cast<unsigned>(ln);
  }
  return m;
}

// Changes file and line only, and only for a mutation inside an instance whose present line looks
// like an instantiation. The first src that is not such a line replaces it for a flip-flop, the
// last one for other cells, as in parse_mutation.
void refine_places(std::vector<Mutation>& ms) {
  // A flattened submodule's cell lists the line of its instance among its
  // places: that line says where the submodule is used, not what was mutated.
  std::map<std::string, std::vector<std::string>> files;
  // Reads each file once, however many mutations point into it. A file that cannot be read is
  // remembered as having no lines, and a line outside the file reads as empty, which no instance
  // name matches.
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
    // Splits "u_pipe.u_rf" into its levels, because a src may be the instantiation of an outer
    // level as well as that of the innermost one.
    for (std::size_t from = 0;;) {
      const std::size_t dot = m.instance.find('.', from);
      names.push_back(m.instance.substr(from, dot == std::string::npos ? std::string::npos : dot - from));
      if (dot == std::string::npos) break;
      from = dot + 1;
    }
    // Looks for an instance name as a whole word followed by '(' or by the end of the line, where
    // the port list may open on the next one. "regfile u_rf (" matches; "u_rf2 (" and "u_rf.we" do
    // not.
    auto instance_site = [&](const std::string& line) {
      for (const std::string& n : names) {
        for (std::size_t at = line.find(n); at != std::string::npos; at = line.find(n, at + 1)) {
          if (at && ident_char(line[at - 1])) continue;
          std::size_t e = at + n.size();
          if (e < line.size() && ident_char(line[e])) continue;
          while (e < line.size() && (line[e] == ' ' || line[e] == '\t')) ++e;
          if (e == line.size() || line[e] == '(') return true;
        }
      }
      return false;
    };
    if (!m.line || !instance_site(text_of(m.file, m.line))) continue;
    // The cell's name still has its $flatten prefix here, so the kind is searched for anywhere in
    // it rather than at its start.
    const bool flop = m.cell.find("$procdff$") != std::string::npos || m.cell.find("$dff") != std::string::npos ||
                      m.cell.find("$adff") != std::string::npos;
    std::string file;
    unsigned line = 0;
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
    // Still 0 when every src was an instantiation or had no line; the place found earlier then
    // stays.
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

}  // namespace sbst::mutate
