// sbst help: a command's help, the list of commands, and the files made from
// the option tables (the man page, the shell completions) and the words those
// completions ask for while a user types.
#include <cstdio>
#include <string>
#include <vector>

#include "cli/commands.hpp"
#include "cli/options.hpp"
#include "diff/log_reader.hpp"
#include "faults/catalogue.hpp"
#include "image/include/image.hpp"
#include "rom/formats.hpp"
#include "rom/rom.hpp"
#include "run/machine.hpp"
#include "util/file.hpp"
#include "util/suggest.hpp"

namespace sbst::cli {

namespace {

// Prints what the tool can say about itself: the command list, one command's help, the man page,
// completion scripts and word lists. help_main first rejects arguments that do not go together. A
// COMMAND, or no argument at all, is answered on standard output at once, while --man,
// --completion and --words fill one string that goes to standard output or to the --output file.
// list_words draws on the tables of other modules, such as rom::formats() and
// run::pipeline_models(), so the words offered follow those tables.
constexpr Option kHelpOptions[] = {
    {"--man", "", "", takes::nothing, "write the man page, sbst.1, made from the same option tables as every --help"},
    {"--completion", "", "SHELL", takes::words("shells"), "write the completion script for SHELL: bash or zsh"},
    {"--words", "", "KIND", takes::words("kinds"), "list the words a completion offers for KIND: commands, faults, scopes, units, formats, "
                            "input-formats, log-formats, pipelines, orders, shells, kinds, members, catalogue"},
    {"--output", "-o", "FILE", takes::output, "with --man, --completion or --words: write to FILE (atomically), not to standard "
                               "output"},
};

}  // namespace

// The options as this command looks them up.
namespace help_command {
constexpr Opt kMan = option(kHelpOptions, "--man");
constexpr Opt kCompletion = option(kHelpOptions, "--completion");
constexpr Opt kWords = option(kHelpOptions, "--words");
constexpr Opt kOutput = option(kHelpOptions, "--output");
}  // namespace help_command

namespace {

// Feeds the "kinds" list and the spelling suggestions, but does not decide what is accepted:
// list_words compares against its own literals. A new kind needs an entry here, a branch there and
// a mention in the --words help text.
constexpr std::string_view kKinds[] = {"catalogue", "commands", "formats",   "faults", "input-formats", "kinds",
                                       "log-formats", "members", "orders", "pipelines", "scopes", "shells", "units"};
// Used for listing and suggestions only; whether a shell is accepted depends on completion_script
// returning text for it.
constexpr std::string_view kShells[] = {"bash", "zsh"};

void add_line(std::string& out, std::string_view word) {
  out += word;
  out += '\n';
}

}  // namespace

// kHelpOptions sits in an unnamed namespace, so this function is how other source files reach the
// table.
std::span<const Option> help_options() { return kHelpOptions; }

std::string usage_text() {
  std::string s =
      "usage: sbst COMMAND [OPTIONS]\n\n"
      "Self-checking boot test image for MIPS-I cores without forwarding or interlocks.\n\n"
      "commands:\n";
  for (const Command& c : commands()) {
    std::string left = "  " + std::string(c.name);
    // Pads the name column to 12 characters, indent included: "  faults" is 8 long and gets 4
    // spaces. resize also cuts, so a name needs at most 9 characters to keep a gap before its
    // summary.
    left.resize(12, ' ');
    s += left + std::string(c.summary) + "\n";
  }
  s += "\n'sbst help COMMAND' or 'sbst COMMAND --help' describes a command; 'sbst --version' prints the version.\n";
  return s;
}

// Appends the words of one kind to out, one per line, and returns true. An unknown kind returns
// false with out untouched, which keeps it distinct from a known kind that has no words.
bool list_words(std::string_view kind, std::string& out) {
  if (kind == "commands") {
    for (const Command& c : commands()) add_line(out, c.name);
  } else if (kind == "faults") {
    for (const auto& k : faults::aliases()) {
      add_line(out, k.name);
      // Not every alias has a second name; without the test such an entry would add a blank line.
      if (!k.other.empty()) add_line(out, k.other);
    }
  } else if (kind == "members") {
    // Every member of the catalogue by name, which --fault takes too.
    for (const std::string& n : faults::catalogue_names()) add_line(out, n);
  } else if (kind == "catalogue") {
    // What --filter matches: each family as a glob, then every member.
    std::string family;
    // Compares each family with the previous one only, so members of a family must stand together
    // in the catalogue or its glob is repeated. Names a:1, a:2, b:1 give a:* and b:*. A name
    // without a colon counts whole as its family, since find then returns npos.
    for (const std::string& n : faults::catalogue_names()) {
      const std::string f = n.substr(0, n.find(':'));
      if (f != family) add_line(out, (family = f) + ":*");
    }
    for (const std::string& n : faults::catalogue_names()) add_line(out, n);
  } else if (kind == "scopes") {
    for (std::string_view s : {"core", "iut", "iut:", "unit:"}) add_line(out, s);
  } else if (kind == "units") {
    // The units of the image sbst builds: every seed has the same ones.
    for (const auto& u : image::build_image(image::kDefaultSeed).units) add_line(out, u.name);
  } else if (kind == "formats") {
    for (const auto& f : rom::formats()) add_line(out, f.name);
  } else if (kind == "input-formats") {
    for (const auto& f : rom::formats())
      if (f.read != nullptr) add_line(out, f.name);
  } else if (kind == "pipelines") {
    for (const auto& m : run::pipeline_models()) add_line(out, m.name);
  } else if (kind == "log-formats") {
    for (const cosim::LogFormat& f : cosim::log_formats()) add_line(out, f.name);
  } else if (kind == "orders") {
    for (std::string_view o : {"little", "big"}) add_line(out, o);
  } else if (kind == "shells") {
    for (std::string_view s : kShells) add_line(out, s);
  } else if (kind == "kinds") {
    for (std::string_view k : kKinds) add_line(out, k);
  } else {
    return false;
  }
  return true;
}

int help_main(int argc, char** argv) {
  using namespace help_command;
  std::string text;
  Parsed p;
  p = parse(kHelpOptions, argc, argv, 2);
  if (p.help) {
    // The result is used without a test, so the command table must keep an entry named "help".
    const Command* self = find_command("help");
    std::fputs(help_text("help", "[COMMAND | --man | --completion SHELL | --words KIND] [-o FILE]",
                         "Describe COMMAND, the same as 'sbst COMMAND --help', or list the commands; write the man "
                         "page or a shell completion, as in 'source <(sbst help --completion bash)'.",
                         self->options())
                   .c_str(),
               stdout);
    return kExitOk;
  }
  // Each bool adds 0 or 1. Several positionals count as one mode, so 'help run --man' gives 2 and
  // is refused here, while two command names pass on to the next check.
  const int modes = (p.positionals.empty() ? 0 : 1) + p.has(kMan) + p.has(kCompletion) + p.has(kWords);
  if (modes > 1) throw UsageError("give one of COMMAND, --man, --completion and --words");
  if (p.positionals.size() > 1) throw UsageError("expects at most one COMMAND, got '" + p.positionals[1] + "' too");
  // The command list and a command's help are written straight to standard output, so --output
  // would have no effect on them and is refused.
  if (p.has(kOutput) && (modes == 0 || !p.positionals.empty()))
    throw UsageError("--output goes with --man, --completion or --words");
  if (!p.positionals.empty()) {
    const std::string& name = p.positionals.front();
    const Command* c = find_command(name);
    if (!c) {
      std::vector<std::string_view> names;
      for (const Command& k : commands()) names.push_back(k.name);
      throw UsageError("unknown command '" + name + "'" + util::did_you_mean(name, names));
    }
    // Exactly what 'sbst COMMAND --help' prints.
    std::string cmd(c->name), flag("--help");
    // argv entries must be writable char pointers, hence the string copies, which live until the
    // call returns. 'sbst help faults' becomes sbst, faults, --help: three arguments and the
    // closing null, with the flag at index 2, where the commands start parsing.
    char* args[] = {argv[0], cmd.data(), flag.data(), nullptr};
    return c->main(3, args);
  }
  if (modes == 0) {
    std::fputs(usage_text().c_str(), stdout);
    return kExitOk;
  }
  if (p.has(kMan)) {
    text = man_page();
  } else if (p.has(kCompletion)) {
    const std::string shell = p.get(kCompletion);
    text = completion_script(shell);
    // An empty script is how completion_script reports a shell it does not know.
    if (text.empty())
      throw UsageError("--completion: '" + shell + "' is not a shell sbst completes for (bash, zsh)" + util::did_you_mean(shell, kShells));
  } else {
    const std::string kind = p.get(kWords);
    if (!list_words(kind, text))
      throw UsageError("--words: unknown kind '" + kind + "'" + util::did_you_mean(kind, kKinds));
  }
  // The text is complete by now, so an unknown shell or kind has already thrown and the output
  // file is not touched for it.
  if (p.has(kOutput)) {
    util::write_file_atomic(p.get(kOutput), text);
  } else {
    std::fputs(text.c_str(), stdout);
  }
  return kExitOk;
}

}  // namespace sbst::cli
