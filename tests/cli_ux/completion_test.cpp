// Bash completion, run in bash on command lines as a user types them: the
// commands, each command's options, and the values that follow them, with
// the names of faults, units and formats asked of sbst as it completes.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <map>

#include "cli_ux.hpp"
#include "support/tools.hpp"

namespace {

using namespace sbst::cli_ux;
using sbst::testutil::run;

// Drives the generated completion scripts in real shells and compares what they offer with tables
// written here or with the binary's own help. The bash tests go through complete_here(), which
// hands one line to a fresh bash and returns the replies; the zsh test sends its whole table to
// one interactive session. Tests that loop over commands ask sbst for the list, so a new command
// is covered without an edit. Each test first looks for its shell and skips when it is absent.
const std::string kScript = kBuildDir + "/generated/sbst.bash";

// Puts the directory of the sbst under test ahead of PATH, so the words the script asks for come
// from that binary and not from an installed one. The line ends up between single quotes in a
// shell command, so it must not contain one itself.
std::vector<std::string> complete_here(const std::string& line) { return complete(kScript, line, dir_of(kSbst)); }

// Takes a copy, so the caller's order stays as it was. Duplicates are kept: a word offered twice
// still makes a comparison fail.
std::vector<std::string> sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

TEST(BashCompletion, CompletesCommandsOptionsAndValues) {
  // GTEST_SKIP returns from the test, so nothing below runs without bash.
  if (run("command -v bash").status != 0) GTEST_SKIP() << sbst::tools::needs("bash");
  struct Row {
    std::string line;
    std::vector<std::string> want;  // what bash puts in place of the word after the last break
  };
  // What counts as the word depends on the break characters complete() sets. '=' and ':' are among
  // them, so "--fault=slt-uns" is answered by "slt-unsigned" alone; ',' is not, so "hex,c" is
  // answered by the whole "hex,cases". An empty list means no reply at all, since the driver
  // prints nothing when COMPREPLY is empty.
  const std::vector<Row> rows = {
      {"sbst ", {"build", "diff", "disasm", "explain", "faults", "help", "mutate", "run", "trace"}},
      {"sbst b", {"build"}},
      {"sbst --v", {"--version"}},
      {"sbst help r", {"run"}},
      {"sbst run --fa", {"--fault"}},
      {"sbst run --seed 3 --li", {"--list-faults"}},
      {"sbst build -", sorted({"--seed", "--suite", "--muldiv-distance", "--tests", "--cases", "--output", "-o", "--format", "--endian", "--rom-words", "--data-file",
                               "--quiet", "-q", "--json", "--help", "-h"})},
      {"sbst run --fault slt-u", {"slt-unsigned"}},
      {"sbst run --fault jal-link", {"jal-link-off"}},
      {"sbst run --fault bne-unequal", {"bne-unequal-not-taken"}},  // an alias
      // '@' breaks no word: the whole argument is replaced.
      {"sbst run --fault slt-unsigned@", {"slt-unsigned@core", "slt-unsigned@iut", "slt-unsigned@iut:",
                                          "slt-unsigned@unit:"}},
      {"sbst run --fault slt-unsigned@un", {"slt-unsigned@unit:"}},
      // After "iut:" bash's word is what follows the colon.
      {"sbst run --fault slt-unsigned@iut:n9_sl", {"n9_slti"}},
      {"sbst run --fault jal-link-off=8@unit:n14", {"n14_jal"}},
      {"sbst run --fault=slt-uns", {"slt-unsigned"}},
      {"sbst run --pipeline ", {"ideal", "no-forwarding"}},
      {"sbst run --pipeline=n", {"no-forwarding"}},
      {"sbst build --endian ", {"big", "little"}},
      {"sbst build --format ", {"asm", "bin", "cases", "coe", "data", "elf", "hex", "lst", "mif"}},
      {"sbst build --format hex,c", {"hex,cases", "hex,coe"}},
      {"sbst build --format=elf,hex,m", {"elf,hex,mif"}},
      // A list item is offered once.
      {"sbst build --format elf,", {"elf,asm", "elf,bin", "elf,cases", "elf,coe", "elf,data", "elf,hex", "elf,lst",
                                    "elf,mif"}},
      {"sbst build --format elf,hex,e", {}},
      {"sbst build --format bin,cases,c", {"bin,cases,coe"}},
      // The catalogue's members, for --fault and --filter; bash's word is what follows the last colon.
      {"sbst run --fault as:s", {"slt:sltu", "slt:subu", "sll:srl", "sll:sra", "slti:sltiu", "sltiu:slti"}},
      {"sbst trace --fault mem-load:s", {"swapped"}},
      {"sbst faults --filter mem-st", {"mem-store:*", "mem-store:lost", "mem-store:lost-in-delay-slot",
                                       "mem-store:low-half", "mem-store:high-half", "mem-store:byte0",
                                       "mem-store:byte1", "mem-store:byte2", "mem-store:byte3"}},
      {"sbst faults --filter=pipeline:late", {"late-writeback", "late-writeback-zero"}},
      {"sbst disasm --input-format c", {"coe"}},
      {"sbst help --completion ", {"bash", "zsh"}},
      {"sbst help --words u", {"units"}},
      {"sbst build --seed ", {}},  // a number: nothing to offer
      {"sbst build --frob", {}},
  };
  // Both sides are sorted because the order of the replies is not under test. A bash that fails
  // returns one "<bash failed: ...>" element, so even the rows that expect nothing notice it.
  for (const Row& r : rows) EXPECT_EQ(sorted(complete_here(r.line)), sorted(r.want)) << "'" << r.line << "'";
}

TEST(BashCompletion, OffersEveryOptionOfEveryCommand) {
  if (run("command -v bash").status != 0) GTEST_SKIP() << sbst::tools::needs("bash");
  for (const std::string& c : lines_of(run(kSbst + " help --words commands").out)) {
    const auto want = help_options(run(kSbst + " " + c + " --help").out);
    // A single dash is a prefix of short and long names alike, so one completion brings back both
    // "-o" and "--output".
    const auto got = complete_here("sbst " + c + " -");
    EXPECT_EQ(std::set<std::string>(got.begin(), got.end()), want) << c;
  }
}

// What follows each option that takes a value, as the option's kind of value
// has it: file names for a file, the words of its kind, the choices, or
// nothing for a number or free text. Every such option of every command has
// its row here, so an option added without one, or a kind that offers the
// wrong words (fault names after --log-format), fails.
TEST(BashCompletion, EveryOptionThatTakesAValueCompletesByItsKind) {
  if (run("command -v bash").status != 0) GTEST_SKIP() << sbst::tools::needs("bash");
  const std::string none = "none", file = "file";
  // Keys are the command and the option with one space between, the form in which the help scan
  // below builds its names and the shell loop splits them. The map's fixed order lets the answers
  // be matched to the rows by position.
  const std::map<std::string, std::string> rows = {
      {"build --seed", none}, {"build --tests", none}, {"build --cases", none}, {"build --output", file},
      {"build --format", "formats-list"}, {"build --endian", "orders"}, {"build --rom-words", none},
      {"run --seed", none}, {"run --cases", file}, {"run --pipeline", "pipelines"}, {"run --skip-delay", none},
      {"run --skip-delay-after", none}, {"run --max-instructions", none}, {"run --ram-size", none},
      {"run --fault", "faults"},
      {"disasm --seed", none}, {"disasm --cases", file}, {"disasm --base", none}, {"disasm --endian", "orders"},
      {"disasm --input-format", "input-formats"}, {"disasm --output", file}, {"disasm --start-address", none},
      {"disasm --stop-address", none},
      {"help --completion", "shells"}, {"help --words", "kinds"}, {"help --output", file},
      {"trace --output", file}, {"trace --seed", none}, {"trace --tests", none}, {"trace --cases", none},
      {"trace --skip-delay", none}, {"trace --from", none}, {"trace --to", none}, {"trace --vcd", file},
      {"trace --fault", "faults"}, {"trace --pipeline", "pipelines"}, {"trace --max-instructions", none},
      {"diff --seed", none}, {"diff --tests", none}, {"diff --cases", none}, {"diff --skip-delay", none},
      {"diff --context", none}, {"diff --log-format", "log-formats"}, {"diff --stores", "choice:yes no auto"},
      {"diff --from-commit", none},
      {"explain --seed", none}, {"explain --tests", none}, {"explain --cases", none},
      {"faults --seed", none}, {"faults --jobs", none}, {"faults --filter", "catalogue"}, {"faults --html", file},
      {"mutate --module", none}, {"mutate --bench", file}, {"mutate --top", none}, {"mutate --mutants", none},
      {"mutate --seed", none}, {"mutate --mutations", file}, {"mutate --sim", "choice:verilator"},
      {"mutate --jobs", none}, {"mutate --max-cycles", none}, {"mutate --programs", none},
      {"mutate --program-isa", "choice:image all"}, {"mutate --image-seed", none}, {"mutate --tests", none},
      {"mutate --cases", none}, {"mutate --image", file}, {"mutate --cache", file}, {"mutate --kit", file},
      {"mutate --cosim-lib", file}, {"mutate --cosim-include", file}, {"mutate --ldflags", none},
      {"mutate --shard", none}, {"mutate --output", file}, {"mutate --html", file},
      {"mutate --prove-seconds", none}, {"mutate --batch", none}, {"mutate --memory", none},
      {"build --suite", "choice:seed full"}, {"build --muldiv-distance", none}, {"run --suite", "choice:seed full"},
      {"trace --suite", "choice:seed full"}, {"diff --suite", "choice:seed full"}, {"explain --suite", "choice:seed full"},
      {"faults --suite", "choice:seed full"}, {"mutate --suite", "choice:seed full"},
  };
  // The options that take a value, as each command's help shows them ("  --seed N  ...").
  std::set<std::string> valued;
  for (const std::string& c : lines_of(run(kSbst + " help --words commands").out))
    for (const std::string& line : lines_of(run(kSbst + " " + c + " --help").out)) {
      const std::size_t at = line.find("--");
      // An option name starts at column 2 ("  --seed N") or, after a short name, at column 6 ("
      // -o, --output PATH"). A "--" further right belongs to the description and is passed over.
      if (!line.starts_with("  ") || at == std::string::npos || at > 6) continue;
      const std::size_t end = line.find(' ', at);
      // One space and then text means a value: in "  --seed N" the name ends at 8 and column 9
      // holds 'N'. Two spaces, or the end of the line, mean a flag. The size check keeps the index
      // inside a line that ends in a space.
      if (end != std::string::npos && end + 1 < line.size() && line[end + 1] != ' ')
        valued.insert(c + " " + line.substr(at, end - at));
    }
  std::set<std::string> listed;
  for (const auto& [option, kind] : rows) listed.insert(option);
  // Comparing whole sets catches a difference in either direction, and the failure does not stop
  // the checks that follow.
  EXPECT_EQ(valued, listed) << "an option that takes a value without its row here, or a row of no such option";
  sbst::testutil::TempDir d;
  // The unnamed stream closes at the end of this statement, so the script is complete on disk
  // before bash reads it. In the loop, "build --seed" is cut at its space into the two arguments
  // of _sbst_value.
  std::ofstream(d.file("ask.sh")) << "source \"$1\" || exit 9\nshift\nfor a; do _sbst_value ${a% *} ${a#* }; done\n";
  std::string args;
  // The quotes keep command and option together as one shell argument; one bash then answers for
  // all the rows.
  for (const auto& [option, kind] : rows) args += " '" + option + "'";
  const auto r = run("bash --norc --noprofile " + d.file("ask.sh") + " '" + kScript + "'" + args);
  ASSERT_EQ(r.status, 0) << r.err;
  const auto got = lines_of(r.out);
  // Must stop the test on a mismatch: the loop below indexes got by row, and an option that
  // printed no line or two would shift the answers after it.
  ASSERT_EQ(got.size(), rows.size()) << r.out;
  std::size_t i = 0;
  for (const auto& [option, kind] : rows) EXPECT_EQ(got[i++], kind) << option;
  // and what a choice offers
  EXPECT_EQ(sorted(complete_here("sbst diff --stores ")), sorted({"auto", "no", "yes"}));
  EXPECT_EQ(complete_here("sbst diff --log-format pc-r"), std::vector<std::string>{"pc-reg-value"});
  // Free text gets no offer, although fault names such as "slt-unsigned" begin with these letters.
  EXPECT_EQ(complete_here("sbst mutate --module sl"), std::vector<std::string>{});
}

TEST(BashCompletion, CompletesFileNames) {
  if (run("command -v bash").status != 0) GTEST_SKIP() << sbst::tools::needs("bash");
  sbst::testutil::TempDir d;
  // Two names share the prefix "bo" and the third does not, so the first check shows both that
  // several matches are offered and that others are left out.
  for (const char* f : {"boot.elf", "boot.hex", "cases.tsv"}) std::ofstream(d.file(f)) << "x";
  const std::string dir = d.path().string();
  // '/' breaks no word, so the replies carry the directory as well as the file name.
  EXPECT_EQ(sorted(complete_here("sbst disasm " + dir + "/bo")), sorted({dir + "/boot.elf", dir + "/boot.hex"}));
  EXPECT_EQ(complete_here("sbst disasm --cases " + dir + "/c"), std::vector<std::string>{dir + "/cases.tsv"});
  EXPECT_EQ(complete_here("sbst run " + dir + "/boot.e"), std::vector<std::string>{dir + "/boot.elf"});
  EXPECT_EQ(complete_here("sbst build -o " + dir + "/boot.e"), std::vector<std::string>{dir + "/boot.elf"});
}

TEST(ZshCompletion, CompletesCommandsOptionsAndValues) {
  if (run("command -v zsh").status != 0) GTEST_SKIP() << sbst::tools::needs("zsh");
  const std::string script = kBuildDir + "/generated/sbst.zsh";
  // The inner zsh starts with an empty environment, so this is its entire PATH: the sbst under
  // test first, then the system's tools.
  const std::string path = dir_of(kSbst) + ":/usr/bin:/bin";
  struct Row {
    std::string line, want;  // the line after one TAB
  };
  // The end of each wanted line matters. A finished word gains a space; "--fault=" and "@unit:"
  // gain none because more must follow; a list item gains a comma so that another can be typed.
  // Where nothing fits, the line stays as typed.
  const Row rows[] = {
      {"sbst b", "sbst build "},
      {"sbst run --fa", "sbst run --fault="},
      {"sbst run --fault slt-uns", "sbst run --fault slt-unsigned "},
      {"sbst run --fault slt-unsigned@iut:n9_sl", "sbst run --fault slt-unsigned@iut:n9_slti "},
      {"sbst run --fault=slt-unsigned@un", "sbst run --fault=slt-unsigned@unit:"},
      {"sbst build --format hex,co", "sbst build --format hex,coe,"},
      {"sbst build --format coe,co", "sbst build --format coe,co"},  // coe is in the list already
      {"sbst run --fault as:slt:su", "sbst run --fault as:slt:subu "},
      {"sbst faults --filter mem-load:sw", "sbst faults --filter mem-load:swapped "},
      {"sbst build --endian l", "sbst build --endian little "},
      {"sbst help ru", "sbst help run "},
      {"sbst build --seed 1", "sbst build --seed 1"},  // a number: nothing to add
  };
  // Split into two lists because complete_in_zsh() types all the lines into one session, which
  // loads the completion system once and returns the results in the order typed.
  std::vector<std::string> lines, want;
  for (const Row& r : rows) {
    lines.push_back(r.line);
    want.push_back(r.want);
  }
  // Compares the lists whole, so a missing line or a "<zsh failed: ...>" element fails too.
  EXPECT_EQ(complete_in_zsh(script, lines, path), want);
}

}  // namespace
