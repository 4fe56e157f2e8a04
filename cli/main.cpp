// sbst: dispatch to a subcommand.
#include <cstdio>
#include <cstring>
#include <string_view>

#include "cli/commands.hpp"
#include "cli/options.hpp"

#ifndef SBST_VERSION
// Used only when the build does not define the version itself.
#define SBST_VERSION "0.0.0"
#endif

namespace {

// The handler receives argc and argv unchanged, program and command names included, so its own
// arguments begin at argv[2].
struct Command {
  std::string_view name;
  std::string_view summary;
  int (*main)(int, char**);
};

// The order here is the order in the usage text.
constexpr Command kCommands[] = {
    {"build", "generate the boot image (ELF, and ROM files with -o DIR)", sbst::cli::build_main},
    {"run", "run an image on the reference core and report what happened", sbst::cli::run_main},
    {"disasm", "list an image with symbols, units and cases", sbst::cli::disasm_main},
    {"faults", "run the image once per fault of the catalogue: what it catches, what escapes and why",
     sbst::cli::faults_main},
};

void usage(std::FILE* out) {
  std::fprintf(out,
               "usage: sbst COMMAND [OPTIONS]\n\n"
               "Self-checking boot test image for MIPS-I cores without forwarding or interlocks.\n\n"
               "commands:\n");
  // A string_view need not end in a null byte, so name and summary are printed with an explicit
  // length, which printf expects as an int.
  for (const auto& c : kCommands)
    std::fprintf(out, "  %-10.*s%.*s\n", static_cast<int>(c.name.size()), c.name.data(),
                 static_cast<int>(c.summary.size()), c.summary.data());
  std::fprintf(out, "\n'sbst COMMAND --help' describes a command; 'sbst --version' prints the version.\n");
}

}  // namespace

int main(int argc, char** argv) {
  // Usage shown because the command is missing goes to stderr with an error status; when asked
  // for, it goes to stdout with success.
  if (argc < 2) {
    usage(stderr);
    return sbst::cli::kExitUsage;
  }
  const std::string_view cmd = argv[1];
  if (cmd == "--help" || cmd == "-h" || cmd == "help") {
    usage(stdout);
    return sbst::cli::kExitOk;
  }
  if (cmd == "--version") {
    std::printf("sbst %s\n", SBST_VERSION);
    return sbst::cli::kExitOk;
  }
  // The handler's return value becomes the exit status of the process.
  for (const auto& c : kCommands)
    if (c.name == cmd) return c.main(argc, argv);
  std::fprintf(stderr, "sbst: unknown command '%s' (see 'sbst --help')\n", argv[1]);
  return sbst::cli::kExitUsage;
}
