// The table of subcommands.
#include "cli/commands.hpp"

namespace sbst::cli {

namespace {

constexpr Command kCommands[] = {
    {"build", "[--seed N] [-o FILE | -o DIR/ [--format LIST] [--endian ORDER] [--rom-words N] [--data-file]]",
     "generate the boot image (ELF, and ROM files with -o DIR)",
     "Generates the boot image for a seed: one ELF file (default boot.elf), or with -o DIR/ the files a "
     "simulation or FPGA flow loads. Every file is made in memory first and written atomically; if any check "
     "fails, nothing is written. A summary lists the units, their addresses, sizes and cases. The same seed "
     "gives a byte-identical image on any machine.",
     build_options, build_main},
    {"run", "[IMAGE] [OPTIONS]", "run an image on the reference core and report what happened",
     "Runs an image (default: the image for --seed, built in memory) on the reference core, a little-endian "
     "MIPS-I integer core with delay slots, and reports the progress words as the core writes them, the lamps, "
     "the done marker and the verdict. A failed test is explained from the image's case records: the case, "
     "its vector, the expected and the actual value.",
     run_options, run_main},
    {"disasm", "[OPTIONS] FILE", "list an image with symbols, units and cases",
     "Lists an ELF or ROM file (bin, hex, coe, mif): every word with its disassembly, the symbols, and the unit "
     "and case boundaries, from --cases or when FILE is the image sbst builds for the seed.",
     disasm_options, disasm_main},
    {"help", "[COMMAND]", "describe a command, or write the man page or a shell completion",
     "Prints the help of COMMAND, the same as 'sbst COMMAND --help', or without COMMAND the list of commands. "
     "The build writes the man page and the shell completions with it; they can also be made by hand, as in "
     "'source <(sbst help --completion bash)'.",
     help_options, help_main},
};

}  // namespace

std::span<const Command> commands() { return kCommands; }

const Command* find_command(std::string_view name) {
  for (const Command& c : kCommands)
    if (c.name == name) return &c;
  return nullptr;
}

}  // namespace sbst::cli
