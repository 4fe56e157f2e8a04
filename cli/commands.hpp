// The subcommands of sbst. Each lives in its own file and parses its own
// options; the registry below is what main, help, the man page and the shell
// completion all read, so that none of them can disagree with another.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "cli/options.hpp"

namespace sbst::cli {

int build_main(int argc, char** argv);   // cli/build.cpp
int run_main(int argc, char** argv);     // cli/run.cpp
int disasm_main(int argc, char** argv);  // cli/disasm.cpp
int help_main(int argc, char** argv);    // cli/help.cpp
int trace_main(int argc, char** argv);   // cli/trace.cpp
int diff_main(int argc, char** argv);    // cli/diff.cpp
int explain_main(int argc, char** argv); // cli/explain.cpp
int faults_main(int argc, char** argv);  // cli/faults.cpp
int mutate_main(int argc, char** argv);  // cli/mutate.cpp

// Each subcommand's option table, as its parser reads it.
std::span<const Option> build_options();   // cli/build.cpp
std::span<const Option> run_options();     // cli/run.cpp
std::span<const Option> disasm_options();  // cli/disasm.cpp
std::span<const Option> help_options();    // cli/help.cpp
std::span<const Option> trace_options();   // cli/trace.cpp
std::span<const Option> diff_options();    // cli/diff.cpp
std::span<const Option> explain_options(); // cli/explain.cpp
std::span<const Option> faults_options();  // cli/faults.cpp
std::span<const Option> mutate_options();  // cli/mutate.cpp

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
