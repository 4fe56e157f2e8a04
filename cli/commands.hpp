// The subcommands of sbst. Each lives in its own file and parses its own
// options; the registry below is what main, help, the man page and the shell
// completion all read, so that none of them can disagree with another. A
// command's main and option table are named only by its row in
// cli/registry.cpp, which declares them.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "cli/options.hpp"

namespace sbst::cli {

struct Command {
  std::string_view name;         // "run"
  std::string_view args;         // "[IMAGE] [OPTIONS]": what follows the name in a synopsis
  std::string_view summary;      // one line, for 'sbst --help'
  std::string_view description;  // a paragraph, for the man page
  std::span<const Option> (*options)();
  int (*main)(int argc, char** argv);  // argv[1] is the command's name
};

// In the order 'sbst --help' lists them.                     cli/registry.cpp
std::span<const Command> commands();
const Command* find_command(std::string_view name);  // nullptr if unknown

// The top-level usage: "usage: sbst COMMAND [OPTIONS]" and the command list.
std::string usage_text();  // cli/help.cpp

// Words the shell completion asks for at the time it completes, so that it
// follows the fault catalogue, the image's units and the formats as they grow:
// commands, faults, scopes, units, formats, input-formats, log-formats, pipelines, orders,
// shells, kinds, members (the catalogue's), catalogue (its families as globs,
// then its members). False for an unknown kind.             cli/help.cpp
bool list_words(std::string_view kind, std::string& out);

// sbst.1: one page with a section for each subcommand.      cli/man.cpp
std::string man_page();
// The completion script for "bash" or "zsh"; empty for another shell.  cli/completion.cpp
std::string completion_script(std::string_view shell);

}  // namespace sbst::cli
