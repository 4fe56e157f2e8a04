// What the campaign runs on: the list of mutations, and the checks on its
// inputs made before any tool reads them.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>

#include "mutate/campaign_parts.hpp"
#include "run/format.hpp"

namespace sbst::mutate::detail {

namespace fs = std::filesystem;

// The mutations: Yosys's even sample over the module's netlist, or the lines
// of a file.
std::vector<Mutation> list_mutations(const Plan& p) {
  const Options& o = p.o;
  std::vector<std::string> lines;
  if (o.mutations) {
    std::istringstream in(read_text(*o.mutations));
    for (std::string l; std::getline(in, l);) {
      const std::size_t first = l.find_first_not_of(" \t");
      if (first == std::string::npos || l[first] == '#') continue;
      lines.push_back(l.substr(first));
    }
  } else {
    std::string s = yosys_reads(p.rtl);
    s += yosys_params(p);
    s += "prep -flatten -top " + o.module + "\n";
    s += "mutate -list " + std::to_string(o.mutants + 1) + " -seed " + std::to_string(o.seed) + " -none -o list.txt\n";
    run_yosys(p, "list", s, true);
    std::istringstream in(read_text(p.work + "/list.txt"));
    for (std::string l; std::getline(in, l);)
      if (!l.empty()) lines.push_back(l);
  }
  std::vector<Mutation> out;
  for (const std::string& l : lines) {
    Mutation m = parse_mutation(l);
    if (m.mode == "none") continue;
    if (!plain_identifier(m.module) && !m.module.empty())
      throw MutateError(kStatusBadInput, "a mutation of the module '" + util::printable(m.module) + "', which is no plain name: '" + util::printable(l) + "'");
    // A script's word is split off at a ';' that ends it, a '#' starts a
    // comment and a '"' a string; no name here may do either (a cell's name
    // holds its file's, which may hold a ';' or a '#' inside).
    {
      std::istringstream words(m.command);
      for (std::string w; words >> w;)
        if (w.back() == ';' || w[0] == '#' || w.find('"') != std::string::npos ||
            std::any_of(w.begin(), w.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; }))
          throw MutateError(kStatusBadInput, "a mutation whose names Yosys cannot be given safely: '" + util::printable(l) + "'");
    }
    out.push_back(std::move(m));
  }
  if (out.empty()) throw MutateError(kStatusBadInput, "no mutations to run" + (o.mutations ? " in " + *o.mutations : ""));
  if (out.size() > kMaxMutants)
    throw MutateError(kStatusBadInput, std::to_string(out.size()) + " mutations: at most " + run::grouped(kMaxMutants) + " in one campaign");
  refine_places(out);
  return out;
}

// A file that includes itself (or a file that includes it back) would make
// Yosys and Verilator read for ever: refused before either runs.
void refuse_include_cycles(const std::vector<std::string>& files, const std::vector<std::string>& dirs) {
  std::map<std::string, int> state;  // 1 on the path now, 2 done
  std::vector<std::string> path;
  std::function<void(const std::string&)> visit = [&](const std::string& f) {
    std::error_code ec;
    const std::string key = fs::weakly_canonical(f, ec).string();
    if (state[key] == 2) return;
    if (state[key] == 1) {
      std::string chain;
      bool on = false;
      for (const std::string& q : path) {
        if (fs::weakly_canonical(q, ec).string() == key) on = true;
        if (on) chain += util::printable(q) + " -> ";
      }
      throw MutateError(kStatusBadInput, util::printable(f) + " includes itself (" + chain + util::printable(f) +
                                             "): the tools would read it for ever");
    }
    state[key] = 1;
    path.push_back(f);
    std::string text;
    try {
      text = read_text(f);
    } catch (const util::InputError&) {
    }
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) {
      const std::size_t at = l.find("`include");
      if (at == std::string::npos || l.find("//") < at) continue;
      const std::size_t q1 = l.find('"', at), q2 = q1 == std::string::npos ? q1 : l.find('"', q1 + 1);
      if (q2 == std::string::npos) continue;
      const std::string name = l.substr(q1 + 1, q2 - q1 - 1);
      std::vector<std::string> tries;
      if (!name.empty() && name[0] == '/') tries.push_back(name);
      else {
        tries.push_back((fs::path(f).parent_path() / name).string());
        for (const std::string& d : dirs) tries.push_back((fs::path(d) / name).string());
        tries.push_back(name);
      }
      for (const std::string& t : tries) {
        if (fs::is_regular_file(t, ec)) {
          visit(t);
          break;
        }
      }
    }
    path.pop_back();
    state[key] = 2;
  };
  for (const std::string& f : files) visit(f);
}

// Checks a name that goes into a tool's input: a plain identifier or nothing.
void need_identifier(const std::string& what, const std::string& name) {
  if (!plain_identifier(name))
    throw MutateError(kStatusBadInput, what + " '" + util::printable(name) +
                                           "' is not a plain Verilog name (letters, digits, _ and $; not a digit first)");
}

}  // namespace sbst::mutate::detail
