// The kit's manifest: the one list of its files and build flags, which
// hdl/sim.sh and the install read too.
#include <filesystem>
#include <sstream>

#include "mutate/mutate.hpp"
#include "util/file.hpp"

namespace sbst::mutate {

Kit read_kit(const std::string& dir) {
  namespace fs = std::filesystem;
  Kit k;
  k.manifest = (fs::path(dir) / "kit.txt").string();
  std::string text;
  try {
    text = util::read_text(k.manifest);
  } catch (const util::InputError& e) {
    throw MutateError(kStatusBadInput, std::string(e.what()) + " (the kit's manifest; give --kit the kit's hdl/ folder)");
  }
  std::istringstream in(text);
  unsigned n = 0;
  for (std::string line; std::getline(in, line);) {
    ++n;
    const std::size_t hash = line.find('#');
    if (hash != std::string::npos) line.erase(hash);
    std::istringstream words(line);
    std::string kind, rest, w;
    if (!(words >> kind)) continue;
    std::vector<std::string> args;
    while (words >> w) args.push_back(w);
    const std::string at = k.manifest + ":" + std::to_string(n) + ": ";
    if (kind == "verilator" || kind == "make") {
      (kind == "make" ? k.make_flags : k.verilator_flags) = args;
      continue;
    }
    if (args.size() != 1) throw MutateError(kStatusBadInput, at + "'" + kind + "' names one file, not " + std::to_string(args.size()));
    const std::string f = (fs::path(dir) / args[0]).lexically_normal().string();
    std::vector<std::string>* list = kind == "module"       ? &k.modules
                                     : kind == "bench"      ? &k.bench
                                     : kind == "attach"     ? &k.attach
                                     : kind == "core"       ? &k.core
                                     : kind == "checker-sv" ? &k.checker_sv
                                     : kind == "checker-v"  ? &k.checker_v
                                     : kind == "script"     ? &k.scripts
                                     : kind == "doc"        ? &k.docs
                                                            : nullptr;
    if (!list) throw MutateError(kStatusBadInput, at + "no kind of kit file '" + util::printable(kind) + "'");
    if (!fs::is_regular_file(f)) throw MutateError(kStatusBadInput, at + util::printable(f) + " is not there");
    list->push_back(f);
  }
  if (k.modules.empty() || k.bench.size() != 1 || k.checker_sv.size() != 1 || k.verilator_flags.empty())
    throw MutateError(kStatusBadInput, k.manifest + ": no kit (it names no module, not one bench, not one Verilator checker, or no Verilator flags)");
  return k;
}

}  // namespace sbst::mutate
