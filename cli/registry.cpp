// The table of subcommands.
#include "cli/commands.hpp"

#include <string>

#include "rom/formats.hpp"

namespace sbst::cli {

// Each command's entry points, defined in its own file (cli/<name>.cpp) and
// called only through its row: its main, and its option table as its parser
// reads it.
int build_main(int argc, char** argv);
// Each command has a pair of functions with these same two signatures, so one row type can hold
// any of them as plain pointers. Adding a command takes a pair declared here and a row in
// kCommands; without the row, find_command returns null for its name. Because a row stores the
// function and not the span it returns, filling the table needs nothing from the other commands'
// option arrays.
std::span<const Option> build_options();
// Receives the whole command line, not a shortened one: run_main parses from argv[2], so argv[1]
// must still be the command's name. The int returned is the process's exit status, such as kExitOk
// after printing help. A UsageError from parsing is not caught inside run_main, so whoever calls
// through the row has to handle it.
int run_main(int argc, char** argv);
// For run, this returns a view of the same constexpr array that its parse() call reads, so whoever
// lists the options through the row sees what the parser accepts. The array has static storage, so
// the span stays valid for the whole run.
std::span<const Option> run_options();
int disasm_main(int argc, char** argv);
std::span<const Option> disasm_options();
int trace_main(int argc, char** argv);
std::span<const Option> trace_options();
int diff_main(int argc, char** argv);
std::span<const Option> diff_options();
int explain_main(int argc, char** argv);
std::span<const Option> explain_options();
int faults_main(int argc, char** argv);
std::span<const Option> faults_options();
int mutate_main(int argc, char** argv);
std::span<const Option> mutate_options();
int help_main(int argc, char** argv);
std::span<const Option> help_options();

namespace {

// The ROM files disasm reads are the format registry's, named as it names them.
const std::string disasm_text = "Lists an ELF or ROM file (" + rom::rom_file_formats() +
                                "): every word with its disassembly, the symbols, and the unit and case boundaries, "
                                "from --cases or when FILE is the image sbst builds for the seed.";

// Rows are filled by position: name, arguments, one-line summary, long description, option
// function, main function. The first four are all text, so swapping two of them still compiles.
// The disasm row reads disasm_text, which is built at start-up; objects in one source file are
// initialized in the order they are defined, so that string must stay above this table. It also
// means rom::rom_file_formats() runs before main() and must work that early. The argument text of
// run is repeated in run_main's own help_text call, so a change to one needs the same change in
// the other.
const Command kCommands[] = {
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
     disasm_text,
     disasm_options, disasm_main},
    {"trace", "[IMAGE] [OPTIONS]",
     "the reference core's commit trace (one line per retired instruction) and waveform",
     "Runs the image on the reference core and writes one line per retired instruction: the ordinal, PC, word, "
     "disassembly, the register written and its value, and the data access. --writes-only keeps the register "
     "writes and stores an RTL testbench logs at writeback; --vcd writes the same run as a waveform.",
     trace_options, trace_main},
    {"diff", "RTL_LOG [IMAGE] [OPTIONS]",
     "compare an RTL commit log with the reference core; explain the first divergence",
     "Runs the reference core alongside the commit log of an RTL testbench and stops at the first commit that "
     "differs: where it stands in the image (unit, case, the word's role), the case's vector, the last agreeing "
     "commits and a diagnosis in words. The log's layout is detected from its first lines (--log-format gives "
     "one); a log with no store line by the reference's first store is compared on register writes alone.",
     diff_options, diff_main},
    {"explain", "ADDRESS|PROGRESS_WORD... [IMAGE] [OPTIONS]",
     "what stands at an address, or what the progress words read off the board mean",
     "For an address of the image: its unit, case, the word's role and instruction and, in a case, the vector, "
     "the expected value and the comparisons that guard it. For progress words read off the board, in the order "
     "the board showed them: which tests failed, what a single word can and cannot tell, and what to do next to "
     "find the case.",
     explain_options, explain_main},
    {"faults", "[IMAGE] [OPTIONS]",
     "run the image once per fault of the catalogue: what it catches, what escapes and why",
     "Runs the image on the reference core once for every fault of the catalogue (or those --filter picks), "
     "in parallel, with pauses skipped and each run bounded by the fault-free run's length, and reports what "
     "was caught (a failed verdict, or no verdict: an exception or the limit), what escaped, and why each "
     "escape escaped: never fired, fired but masked, or compared and still passed. --json and --html give "
     "the same report as data and as one self-contained page.",
     faults_options, faults_main},
    {"mutate", "[RTL...] [OPTIONS]",
     "mutate a core's RTL and run the image on every mutant: what it kills, where, and what survives",
     "Mutates the module with Yosys (mutate -list picks the mutations evenly over its netlist), builds the "
     "mutants in batches behind a select input into Verilator simulations and runs the image on each under the "
     "lock-step checker: a killed mutant is placed in the image (test, case, diagnosis of the first wrong commit; "
     "caught by the board's verdict or by the checker only), a survivor in the RTL (file and line, activated at "
     "the core's ports or never); survivors no random program tells apart are reported as not distinguished, and "
     "only the formal check of --prove reports a mutant equivalent. "
     "--shard and --merge split the campaign over machines; --json and --html give the same report as data and "
     "as one self-contained page.",
     mutate_options, mutate_main},
    {"help", "[COMMAND]", "describe a command, or write the man page or a shell completion",
     "Prints the help of COMMAND, the same as 'sbst COMMAND --help', or without COMMAND the list of commands. "
     "The build writes the man page and the shell completions with it; they can also be made by hand, as in "
     "'source <(sbst help --completion bash)'.",
     help_options, help_main},
};

}  // namespace

// The span views the table itself, in row order, and stays valid until the program ends. As the
// disasm row depends on a string built at start-up, call this from main() onwards and not from
// another source file's static initializer.
std::span<const Command> commands() { return kCommands; }

// Compares the whole name, case included, with no prefixes or abbreviations: "run" gives the
// second row, while "Run", "ru" and an empty name give null. The pointer refers to a row of the
// static table, so the caller must not free it and may keep it.
const Command* find_command(std::string_view name) {
  // The loop variable has to be a reference: its address is returned, and the address of a copy
  // would dangle once the loop ends. If two rows shared a name, the earlier one would win.
  for (const Command& c : kCommands)
    if (c.name == name) return &c;
  // An unknown name is an ordinary result here, not an exception, so the caller must test for null
  // before using the row.
  return nullptr;
}

}  // namespace sbst::cli
