// The kit's manifest: the one list of its files and build flags, which
// hdl/sim.sh and the install read too.
#include <algorithm>
#include <filesystem>
#include <sstream>

#include "mutate/mutate.hpp"
#include "util/file.hpp"

namespace sbst::mutate {

// Reads the kit's manifest into lists of files and flags, and judges from a bench's text whether
// it suits the full suite. The manifest is taken line by line, and a bad line or an incomplete kit
// throws with status kStatusBadInput. The bench check falls back on the manifest's bench when the
// caller gives none, then looks for preprocessor directives in the bench and the include files
// beside it. Its answer is a reason for the user, or an empty string when it has no objection.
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
    // The cut is made before the words are split, so a '#' starts a comment even inside a word,
    // and no flag or file name can hold one.
    if (hash != std::string::npos) line.erase(hash);
    std::istringstream words(line);
    std::string kind, rest, w;
    if (!(words >> kind)) continue;
    std::vector<std::string> args;
    while (words >> w) args.push_back(w);
    const std::string at = k.manifest + ":" + std::to_string(n) + ": ";
    // Flag lines take any number of words and are not checked as files. Each assigns its whole
    // list, so a second line of the same kind replaces the first, while file lines add up.
    if (kind == "verilator" || kind == "make") {
      (kind == "make" ? k.make_flags : k.verilator_flags) = args;
      continue;
    }
    // Words split at blanks, so a file name with a space in it counts as two and is refused here.
    if (args.size() != 1) throw MutateError(kStatusBadInput, at + "'" + kind + "' names one file, not " + std::to_string(args.size()));
    // An absolute name in the manifest replaces dir altogether, by the rule of path's operator/.
    // The normalizing works on the text alone: "hdl/../rtl/a.v" becomes "rtl/a.v" without a look
    // at the disk.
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
  // The other lists may stay empty. Callers can count on exactly one bench file and one checker_sv
  // file.
  if (k.modules.empty() || k.bench.size() != 1 || k.checker_sv.size() != 1 || k.verilator_flags.empty())
    throw MutateError(kStatusBadInput, k.manifest + ": no kit (it names no module, not one bench, not one Verilator checker, or no Verilator flags)");
  return k;
}

namespace {

// A directive of the preprocessor on a line with its comment cut off:
// "`ifdef NAME", "`ifndef NAME", "`elsif NAME", "`define NAME ...".
bool directive(const std::string& line, std::initializer_list<const char*> kinds, const std::string& name) {
  const std::string code = line.substr(0, line.find("//"));
  // Every backquote is tried, as one line can hold several directives: in "`endif `ifdef NAME" the
  // first gives the kind "endif" and fails, the second matches.
  for (std::size_t at = code.find('`'); at != std::string::npos; at = code.find('`', at + 1)) {
    std::istringstream words(code.substr(at + 1));
    std::string kind, what;
    if (!(words >> kind >> what)) continue;
    // The name must equal the whole word, so a longer name that merely begins with it does not
    // count.
    if (what == name && std::find_if(kinds.begin(), kinds.end(), [&](const char* k) { return kind == k; }) != kinds.end())
      return true;
  }
  return false;
}

}  // namespace

std::string bench_without_handler(const std::vector<std::string>& bench_given, const std::string& kit) {
  namespace fs = std::filesystem;
  const std::vector<std::string> bench = bench_given.empty() ? read_kit(kit).bench : bench_given;
  // The files the build reads: the bench's, then the include files of their folders.
  std::vector<std::string> files = bench, includes;
  for (const std::string& f : bench) {
    // A bare file name has an empty parent path, which could not be listed; "." stands for it.
    const fs::path dir = fs::path(f).parent_path().empty() ? fs::path(".") : fs::path(f).parent_path();
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec))
      if (e.path().extension() == ".vh" || e.path().extension() == ".svh") includes.push_back(e.path().string());
  }
  // Two bench files in one folder list its includes twice. Sorting brings the copies together for
  // unique, and makes the order, and so which file a message names, independent of the folder's
  // listing.
  std::sort(includes.begin(), includes.end());
  includes.erase(std::unique(includes.begin(), includes.end()), includes.end());
  files.insert(files.end(), includes.begin(), includes.end());
  bool tests_handler = false;
  for (const std::string& f : files) {
    std::string text;
    try {
      text = util::read_text(f);
    } catch (const util::InputError& e) {
      throw MutateError(kStatusBadInput, e.what());
    }
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
      // This define decides at once, even when a test of the handler was already found.
      if (directive(line, {"define"}, "SBST_NO_EXCEPTIONS"))
        return fs::path(f).filename().string() + " defines SBST_NO_EXCEPTIONS: the core drives no exception, and the full "
                                                 "suite's tests of exceptions need them";
      // One test anywhere is enough, but the scan goes on, since a later line or file may still
      // hold the define that rules the bench out.
      if (directive(line, {"ifdef", "ifndef", "elsif"}, "SBST_TB_EXC_HANDLER")) tests_handler = true;
    }
  }
  if (tests_handler) return {};
  std::string names;
  for (const std::string& f : bench) names += (names.empty() ? "" : ", ") + fs::path(f).filename().string();
  return "the bench (" + names + ") never tests SBST_TB_EXC_HANDLER: it ends a run at the exception vector, where the "
         "full suite's handler resumes the program";
}

}  // namespace sbst::mutate
