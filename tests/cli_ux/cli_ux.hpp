// What the command-line tests share: the sbst under test, its build folder,
// and completing a command line in bash with a completion script.
#pragma once

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/process.hpp"

namespace sbst::cli_ux {

inline const std::string kSbst = SBST_BINARY;
inline const std::string kBuildDir = SBST_BUILD_DIR;

inline std::string dir_of(const std::string& path) { return path.substr(0, path.rfind('/')); }

inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// The option names a command's --help lists: "--seed", "-o", "--output", ...
inline std::set<std::string> help_options(const std::string& help) {
  std::set<std::string> out;
  for (const std::string& l : lines_of(help)) {
    if (!l.starts_with("  -")) continue;
    std::istringstream words(l);
    for (std::string w; words >> w;) {
      if (w.back() == ',') w.pop_back();
      if (!w.starts_with("-")) break;
      out.insert(w);
    }
  }
  return out;
}

// Completes `line` (the cursor at its end) as bash would with `script`
// loaded, the word breaks at bash's defaults; `path` goes before PATH, where
// the script finds the sbst it asks for words. What bash would put in place
// of the word after the last break character, one per element.
inline std::vector<std::string> complete(const std::string& script, const std::string& line,
                                         const std::string& path) {
  testutil::TempDir d;
  const std::string driver = d.file("driver.sh");
  {
    std::ofstream f(driver);
    f << "source \"$1\" || exit 9\n"
         "COMP_WORDBREAKS=$' \\t\\n\"\\'><=;|&(:'\n"
         "COMP_LINE=$2\nCOMP_POINT=${#COMP_LINE}\n"
         "_sbst\n"
         "((${#COMPREPLY[@]})) && printf '%s\\n' \"${COMPREPLY[@]}\"\nexit 0\n";
  }
  const auto r = testutil::run("PATH='" + path + "':\"$PATH\" bash --norc --noprofile " + driver + " '" + script +
                               "' '" + line + "'");
  if (r.status != 0) return {"<bash failed: " + r.err + ">"};
  return lines_of(r.out);
}

}  // namespace sbst::cli_ux
