// The front door: help for each command, the hint after a near-miss, and no
// input that ends anywhere but in one line and a documented exit code.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "cli_ux.hpp"

namespace {

using namespace sbst::cli_ux;
using sbst::testutil::run;

std::vector<std::string> commands() { return lines_of(run(kSbst + " help --words commands").out); }

TEST(Help, HelpCommandPrintsWhatCommandHelpPrints) {
  const auto names = commands();
  ASSERT_EQ(names, (std::vector<std::string>{"build", "run", "disasm", "trace", "diff", "explain", "faults", "mutate", "help"}));
  for (const std::string& c : names) {
    const auto via_help = run(kSbst + " help " + c);
    const auto direct = run(kSbst + " " + c + " --help");
    EXPECT_EQ(via_help.status, 0) << c << ": " << via_help.err;
    EXPECT_EQ(via_help.out, direct.out) << c;
    EXPECT_EQ(via_help.out.rfind("usage: sbst " + c, 0), 0u) << c << ": " << via_help.out;
  }
  // Without a command: the list of commands, the same as --help.
  const auto top = run(kSbst + " help");
  EXPECT_EQ(top.status, 0);
  EXPECT_EQ(top.out, run(kSbst + " --help").out);
  for (const std::string& c : names) EXPECT_NE(top.out.find("\n  " + c + " "), std::string::npos) << c;
}

struct Mistake {
  std::string args;
  int status;
  std::string says;  // the whole of stderr is one line that holds this
};

TEST(Help, ANearMissGetsAHint) {
  const Mistake rows[] = {
      {"bulid", 64, "sbst: unknown command 'bulid' (did you mean 'build'?)"},
      {"rn", 64, "unknown command 'rn' (did you mean 'run'?)"},
      {"frobnicate", 64, "unknown command 'frobnicate' (see 'sbst --help')"},
      {"--verison", 64, "sbst: unknown option '--verison' (did you mean '--version'?)"},
      {"help rnu", 64, "sbst help: unknown command 'rnu' (did you mean 'run'?)"},
      {"run --fualt slt-unsigned", 64, "sbst run: unknown option '--fualt' (did you mean '--fault'?)"},
      {"run --fa", 64, "unknown option '--fa' (did you mean '--fault'?)"},
      {"build --sed 3", 64, "sbst build: unknown option '--sed' (did you mean '--seed'?)"},
      {"disasm --no-alias x.bin", 64, "unknown option '--no-alias' (did you mean '--no-aliases'?)"},
      {"help --words fault", 64, "unknown kind 'fault' (did you mean 'faults'?)"},
      {"help --completion bahs", 64, "'bahs' is not a shell sbst completes for (bash, zsh) (did you mean 'bash'?)"},
      // One letter is too little to guess from: no '-h' for '-x'.
      {"run -x", 64, "sbst run: unknown option '-x'\n"},
      {"trace -O out", 64, "sbst trace: unknown option '-O'\n"},
      {"-x", 64, "sbst: unknown option '-x' (see 'sbst --help')\n"},
      // A fault given with the list is checked as a run checks it.
      {"run --list-faults --json --fault x", 64, "sbst run: unknown fault 'x'"},
      {"run --list-faults --fault slt-unsigned@iut:n9_slt", 64, "has no unit 'n9_slt' (did you mean 'n9_slti'?)"},
  };
  for (const Mistake& m : rows) {
    const auto r = run(kSbst + " " + m.args);
    EXPECT_EQ(r.status, m.status) << m.args;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << m.args << ": " << r.err;
    EXPECT_NE(r.err.find(m.says), std::string::npos) << m.args << ": " << r.err;
    EXPECT_EQ(r.out, "") << m.args;
  }
  // Nothing close: no hint at all.
  EXPECT_EQ(run(kSbst + " frobnicate").err.find("did you mean"), std::string::npos);
}

TEST(Help, BadHelpLinesAreUsageErrorsAndWriteNothing) {
  sbst::testutil::TempDir d;
  const Mistake rows[] = {
      {"help run build", 64, "at most one COMMAND"},
      {"help --man --words faults", 64, "one of"},
      {"help run --man", 64, "one of"},
      {"help -o " + d.file("x"), 64, "--output goes with"},
      {"help --words", 64, "needs a value"},
      {"help --man -o " + d.file("no/such/dir/sbst.1"), 73, "sbst.1"},
  };
  for (const Mistake& m : rows) {
    const auto r = run(kSbst + " " + m.args);
    EXPECT_EQ(r.status, m.status) << m.args;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << m.args << ": " << r.err;
    EXPECT_NE(r.err.find(m.says), std::string::npos) << m.args << ": " << r.err;
  }
  EXPECT_TRUE(std::filesystem::is_empty(d.path()));
}

TEST(Help, WordsForTheCompletionFollowTheirCatalogues) {
  // Every named fault --list-faults prints is a word of the completion, and
  // every one of them is.
  const auto faults = lines_of(run(kSbst + " help --words faults").out);
  const auto listed = run(kSbst + " run --list-faults").out;
  ASSERT_GT(faults.size(), 10u);
  // The table: a header, one line per member of the catalogue, each named
  // fault on a line of its own after its member (its second name on an
  // indented line), then a blank line and the scopes.
  const auto table = lines_of(listed);
  ASSERT_FALSE(table.empty());
  std::set<std::string> named;
  // The full suite's named faults follow in a table of their own.
  for (std::size_t i = 1; i < table.size() && !table[i].starts_with("A named fault is"); ++i) {
    const std::string& l = table[i];
    if (l.empty() || l.starts_with("The named faults of") || l.starts_with("lists its whole")) continue;
    if (l.starts_with(' ')) {
      const auto also = l.find("also known as ");
      ASSERT_NE(also, std::string::npos) << l;
      named.insert(l.substr(also + 14));
      continue;
    }
    std::string name = l.substr(0, l.find(' '));
    if (l.find(" alias, ") == std::string::npos) continue;  // a member: not completed
    if (name.ends_with("[=N]")) name.resize(name.size() - 4);
    named.insert(name);
  }
  EXPECT_EQ(named, std::set<std::string>(faults.begin(), faults.end()));
  // The units of the image: the start unit and the twenty tests, the one the
  // faults' unit scopes name among them.
  const auto units = lines_of(run(kSbst + " help --words units").out);
  EXPECT_EQ(units.size(), 21u);
  EXPECT_NE(std::find(units.begin(), units.end(), "n9_slti"), units.end());
  EXPECT_NE(std::find(units.begin(), units.end(), "start"), units.end());
  // Every format the build's help lists.
  const auto formats = lines_of(run(kSbst + " help --words formats").out);
  const auto build_help = run(kSbst + " build --help").out;
  for (const std::string& f : formats) EXPECT_NE(build_help.find("\n  " + f + " "), std::string::npos) << f;
  EXPECT_NE(std::find(formats.begin(), formats.end(), "coe"), formats.end());
  // -o writes the same words to a file.
  sbst::testutil::TempDir d;
  ASSERT_EQ(run(kSbst + " help --words faults -o " + d.file("f")).status, 0);
  EXPECT_EQ(lines_of(sbst::testutil::slurp(d.file("f"))), faults);
}

// An exception no subcommand expects (here, memory running out for a large
// RAM) ends as one line and exit 70, not in terminate.
TEST(Main, AnUnexpectedFailureIsOneLineAndExit70) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit this test sets";
#else
  const auto r = run("ulimit -v 300000; " + kSbst + " run --ram-size 0x1FC00000");
  EXPECT_EQ(r.status, 70) << r.err;
  EXPECT_EQ(r.err, "sbst run: internal error: out of memory\n");
#endif
}

}  // namespace

namespace {

// Every output option takes "-" for standard output, written in place of a
// file of that name; a number is read strictly whatever the command.
TEST(Main, DashIsStandardOutputForEveryOutputOptionAndNumbersAreStrict) {
  sbst::testutil::TempDir d;
  const std::string elf = d.file("boot.elf");
  ASSERT_EQ(run(kSbst + " build -qo " + elf).status, 0);
  struct Row {
    std::string args;  // run in d
    std::string starts;
  };
  const std::vector<Row> rows = {
      {"disasm -o - boot.elf", "; sbst listing: "},
      {"trace boot.elf --to 1 -o -", "1\tbfc00000\t"},
      {"help --man -o -", ".\\\" Made by 'sbst help --man'"},
      {"help --words=shells --output=-", "bash\n"},
  };
  for (const Row& r : rows) {
    const auto got = run("cd " + d.path().string() + " && " + kSbst + " " + r.args);
    EXPECT_EQ(got.status, 0) << r.args << ": " << got.err;
    EXPECT_EQ(got.out.substr(0, r.starts.size()), r.starts) << r.args;
    EXPECT_FALSE(std::filesystem::exists(d.file("-"))) << r.args << " wrote a file named '-'";
  }
  for (const char* args : {"run --seed _", "build --seed 1__2 -o x.elf", "trace --from _1", "faults --jobs 4_"}) {
    const auto got = run("cd " + d.path().string() + " && " + kSbst + " " + args);
    EXPECT_EQ(got.status, 64) << args << ": " << got.err;
    EXPECT_NE(got.err.find("is not a number"), std::string::npos) << args << ": " << got.err;
    EXPECT_TRUE(got.out.empty()) << args;
  }
}

}  // namespace
