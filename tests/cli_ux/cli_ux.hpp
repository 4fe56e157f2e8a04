// What the command-line tests share: the sbst under test, its build folder,
// and completing a command line in bash with a completion script.
#pragma once

#include <filesystem>
#include <fstream>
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

// Types each line and one TAB into one interactive zsh that has the
// completion function `_sbst` from `script` on its fpath, and returns each
// line as it then stands; `path` is the PATH of that zsh.
inline std::vector<std::string> complete_in_zsh(const std::string& script, const std::vector<std::string>& lines,
                                                const std::string& path) {
  testutil::TempDir d;
  std::filesystem::copy_file(script, d.file("_sbst"));
  const std::string driver = d.file("drive.zsh"), buffer = d.file("buffer");
  {
    std::ofstream f(driver);
    f << "zmodload zsh/zpty\n"
         "zpty z env -i HOME=" << d.path().string() << " TERM=dumb PATH=" << path << " zsh -f -i\n"
         "zpty -w z \"PS1='>'; fpath=(" << d.path().string() << " \\$fpath); autoload -Uz compinit; compinit -u -D\"\n"
         // A key that adds the line to a file, and clears it, shows what each TAB left.
         "zpty -w z \"_dump() { print -r -- \\\"\\$BUFFER\\\" >>" << buffer << "; BUFFER=; }; zle -N _dump; "
         "bindkey '^T' _dump\"\n"
         "for l in \"$@\"; do zpty -w -n z \"$l\"$'\\t'$'\\x14'; done\n"
         "for i in {1..200}; do [[ -f " << buffer << " && $(wc -l <" << buffer << ") -ge $# ]] && break; "
         "sleep 0.05; done\n"
         "zpty -d z\n"
         "cat " << buffer << "\n";
  }
  std::string cmd = "zsh -f " + driver;
  for (const std::string& l : lines) cmd += " '" + l + "'";
  const auto r = testutil::run(cmd);
  if (r.status != 0) return {"<zsh failed: " + r.err + ">"};
  return lines_of(r.out);
}

}  // namespace sbst::cli_ux
