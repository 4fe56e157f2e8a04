// Every command that writes a file, against every kind of name it may be
// given: a symbolic link, a link like /dev/stdout, a character device, an
// existing file with its own mode, a new file under the umask, a name of 254
// characters, a signal during the write, an empty name. And every command
// with its standard output on a full device, and every command asked to
// write over its own input. Devices are made with mknod in the test's own
// folder, never the machine's /dev.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "tests/util/fs_support.hpp"

namespace sbst {
namespace {

using testutil::names_in;
using testutil::run;
using testutil::slurp;
using testutil::TempDir;

const std::string kSbstBinary = SBST_BINARY;

int line_count(const std::string& s) { return static_cast<int>(std::count(s.begin(), s.end(), '\n')); }

// A command that writes a file: how to ask it to write to T, and a piece of
// what it writes.
struct Writer {
  std::string name;
  std::function<std::string(const std::string& target)> args;
  std::string marker;
};

// Inputs the writers read, made once per test.
class Outputs : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(run(kSbstBinary + " build -q --seed 1 -o " + in_.file("rom/") + " --format bin,hex,cases").status, 0);
    ASSERT_EQ(run(kSbstBinary + " build -q -o " + in_.file("boot.elf")).status, 0);
  }
  std::vector<Writer> writers() const {
    const std::string bin = in_.file("rom/boot.bin");
    return {
        {"build", [](const std::string& t) { return "build -q -o " + t; }, "\x7F" "ELF"},
        {"disasm", [bin](const std::string& t) { return "disasm " + bin + " --stop-address 0xbfc00100 -o " + t; },
         "; sbst listing:"},
        {"help --man", [](const std::string& t) { return "help --man -o " + t; }, ".TH SBST"},
        {"help --completion", [](const std::string& t) { return "help --completion bash -o " + t; },
         "complete -F _sbst sbst"},
        {"trace -o", [](const std::string& t) { return "trace --tests 1 -o " + t; }, "addiu"},
        {"trace --vcd", [](const std::string& t) { return "trace --tests 1 --vcd " + t; }, "$enddefinitions"},
        {"faults --html", [](const std::string& t) { return "faults --filter 'as:slt:*' --jobs 2 --html " + t; },
         "<!DOCTYPE html>"},
    };
  }
  static testutil::Result sbst(const std::string& args) { return run(kSbstBinary + " " + args); }
  TempDir in_;
};

// No temporary (".sbst" and six characters) is left in dir.
std::vector<std::string> leftovers(const std::string& dir) {
  std::vector<std::string> v;
  for (const auto& n : names_in(dir))
    if (n.rfind(".sbst", 0) == 0 || n.find(".XXXXXX") != std::string::npos) v.push_back(n);
  return v;
}

TEST_F(Outputs, EveryWriterKeepsLinksDevicesAndModesAndTakesLongNames) {
  const bool root = ::geteuid() == 0;
  for (const Writer& w : writers()) {
    TempDir d;
    const std::string dir = d.path().string();
    SCOPED_TRACE(w.name);

    // A symbolic link to a private file: the file is replaced, the link and the mode stay.
    testutil::make_file(d.file("old"), "old", 0600);
    std::filesystem::create_symlink("old", d.file("link"));
    auto r = sbst(w.args(d.file("link")));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(std::filesystem::is_symlink(d.file("link")));
    EXPECT_NE(slurp(d.file("old")).find(w.marker), std::string::npos);
    EXPECT_EQ(testutil::mode_of(d.file("old")), S_IFREG | 0600);

    // A link like /dev/stdout: the output reaches standard output; the link stays.
    std::filesystem::create_symlink("/proc/self/fd/1", d.file("stdout"));
    r = sbst(w.args(d.file("stdout")));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find(w.marker), std::string::npos);
    EXPECT_TRUE(std::filesystem::is_symlink(d.file("stdout")));

    // An existing file with a mode of its own keeps it.
    testutil::make_file(d.file("shared"), "old", 0640);
    r = sbst(w.args(d.file("shared")));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(testutil::mode_of(d.file("shared")), S_IFREG | 0640);
    EXPECT_NE(slurp(d.file("shared")).find(w.marker), std::string::npos);

    // A new file takes its mode from the umask, as any program's does.
    for (const auto& [mask, mode] : {std::pair{"022", 0644}, std::pair{"077", 0600}, std::pair{"002", 0664}}) {
      const std::string name = d.file(std::string("new-") + mask);
      r = run("umask " + std::string(mask) + " && " + kSbstBinary + " " + w.args(name));
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(testutil::mode_of(name), static_cast<mode_t>(S_IFREG | mode)) << "umask " << mask;
    }

    // The longest name a directory holds.
    const std::string long_name = d.file(std::string(254, 'n'));
    r = sbst(w.args(long_name));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(slurp(long_name).find(w.marker), std::string::npos);

    // A character device is written in place and stays one.
    if (const auto null = testutil::char_device(d, "null", 1, 3)) {
      r = sbst(w.args(*null));
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_TRUE(S_ISCHR(testutil::mode_of(*null)));
    } else {
      EXPECT_FALSE(root) << "mknod failed as root";
    }

    // A folder that does not exist: one line naming the name and the reason.
    r = sbst(w.args(d.file("no/such/dir/out")));
    EXPECT_EQ(r.status, 73);
    EXPECT_EQ(r.err.find(d.file("no/such/dir/out") + ": cannot write: No such file or directory"), r.err.find(':') + 2)
        << r.err;
    EXPECT_EQ(line_count(r.err), 1) << r.err;

    EXPECT_EQ(leftovers(dir), std::vector<std::string>{});
  }
}

TEST_F(Outputs, AnEmptyNameIsRefusedBeforeAnyWork) {
  for (const Writer& w : writers()) {
    const auto r = sbst(w.args("''"));
    EXPECT_EQ(r.status, 64) << w.name << ": " << r.err;
    EXPECT_NE(r.err.find("needs a file name, not an empty one"), std::string::npos) << w.name << ": " << r.err;
    EXPECT_EQ(line_count(r.err), 1) << w.name << ": " << r.err;
    EXPECT_EQ(r.out, "") << w.name << ": the work was done";
  }
}

// A signal while the output is being written leaves the old file whole and
// no temporary beside it. The writers that stream (trace, faults --html)
// keep their temporary open for a long run; the others write in one step,
// which the writer's own signal test covers.
TEST_F(Outputs, ASignalDuringALongWriteLeavesNoTemporary) {
  struct Row {
    std::string name;
    std::function<std::string(const std::string&)> args;
  };
  const std::vector<Row> rows = {
      // With pauses, the run is some hundred million instructions long.
      {"trace -o", [](const std::string& t) { return "trace --skip-delay 0 -o " + t; }},
      {"trace --vcd", [](const std::string& t) { return "trace --skip-delay 0 --vcd " + t; }},
      {"faults --html", [](const std::string& t) { return "faults --jobs 1 --html " + t; }},
  };
  for (const Row& row : rows)
    for (const int sig : {SIGINT, SIGTERM}) {
      TempDir d;
      const std::string dir = d.path().string();
      testutil::make_file(d.file("out"), "old");
      const pid_t pid = ::fork();
      ASSERT_GE(pid, 0);
      if (pid == 0) {
        ::execl("/bin/sh", "sh", "-c", ("exec " + kSbstBinary + " " + row.args(d.file("out")) + " >/dev/null 2>&1").c_str(),
                static_cast<char*>(nullptr));
        ::_exit(127);
      }
      bool writing = false;
      for (int i = 0; i < 500 && !writing; ++i) {
        for (const auto& n : names_in(dir)) writing |= n.rfind(".sbst", 0) == 0;
        if (!writing) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      EXPECT_TRUE(writing) << row.name << ": no temporary appeared";
      ::kill(pid, sig);
      int status = 0;
      ::waitpid(pid, &status, 0);
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << row.name << ", status " << status;
      EXPECT_EQ(names_in(dir), std::vector<std::string>{"out"}) << row.name << ", signal " << sig;
      EXPECT_EQ(slurp(d.file("out")), "old") << row.name << ", signal " << sig;
    }
}

// Standard output on a full device: every command fails with 73 and one
// line, never 0, whatever it printed.
TEST_F(Outputs, EveryCommandOnAFullDeviceFailsWith73) {
  TempDir d;
  const auto full = testutil::char_device(d, "full", 1, 7);
  if (!full) GTEST_SKIP() << "needs root for mknod (device nodes are made in the test's own folder)";
  ASSERT_EQ(sbst("trace --writes-only -o " + d.file("good.log")).status, 0);
  const std::string elf = in_.file("boot.elf"), bin = in_.file("rom/boot.bin");
  const std::vector<std::string> commands = {
      "run",
      "run --json",
      "run " + bin + " --cases " + in_.file("rom/cases.tsv"),
      "run --fault slt-unsigned",  // a failed verdict, exit 1 otherwise
      "run --list-faults",
      "run --list-faults --json",
      "build",  // the summary; the ELF goes to -o
      "build --json",
      "disasm " + elf,
      "disasm " + bin + " --stop-address 0xbfc00010",
      "trace --tests 1",
      "trace --tests 1 --writes-only",
      "diff " + d.file("good.log"),
      "diff --json " + d.file("good.log"),
      "explain 0xbfc00100",
      "explain 0x08000007",
      "faults --filter 'as:slt:*' --jobs 2",
      "faults --filter 'as:slt:*' --jobs 2 --json",
      "faults --list",
      "help --man",
      "help --completion zsh",
      "help --words faults",
      "help run",
      "run --help",
      "--help",
      "--version",
  };
  for (const std::string& c : commands) {
    const std::string cmd = c.rfind("build", 0) == 0 ? c + " -o " + d.file("b.elf") : c;
    const auto r = run("(" + kSbstBinary + " " + cmd + " >" + *full + ")");
    EXPECT_EQ(r.status, 73) << c << ": " << r.err;
    EXPECT_EQ(line_count(r.err), 1) << c << ": " << r.err;
    const std::string tail = "standard output: cannot write: No space left on device\n";
    EXPECT_TRUE(r.err.size() >= tail.size() && r.err.compare(r.err.size() - tail.size(), tail.size(), tail) == 0)
        << c << ": " << r.err;
  }
}

// The same on a small file system that fills up, in a mount namespace of
// its own: the JSON report that does not fit is a failure.
TEST_F(Outputs, AReportThatDoesNotFitItsDiskFailsWith73) {
  TempDir d;
  const std::string dir = d.path().string();
  const std::string out = testutil::in_private_tmpfs(dir, "16k", [&]() -> std::string {
    std::string why;
    for (const std::string& c : {std::string("faults --filter 'mem-*' --jobs 2 --json"), "disasm " + in_.file("boot.elf")}) {
      const auto r = run("(" + kSbstBinary + " " + c + " >" + dir + "/r.json)");
      if (r.status != 73) why += c + ": exit " + std::to_string(r.status) + "\n";
      if (r.err.find("standard output: cannot write: No space left on device") == std::string::npos)
        why += c + ": " + r.err;
    }
    return why;
  });
  if (out.rfind("skip: ", 0) == 0) GTEST_SKIP() << out;
  EXPECT_EQ(out, "");
}

// An output that names an input of the same command, by any name: refused
// with one line before anything is written, and the input stays whole.
TEST_F(Outputs, AnOutputThatIsAnInputIsRefused) {
  TempDir d;
  for (const char* f : {"i.elf", "h.hex", "c.tsv"})
    std::filesystem::copy_file(f == std::string("i.elf") ? in_.file("boot.elf")
                               : f == std::string("h.hex") ? in_.file("rom/boot.hex")
                                                           : in_.file("rom/cases.tsv"),
                               d.file(f));
  std::filesystem::create_symlink("i.elf", d.file("i-link.elf"));
  std::filesystem::create_hard_link(d.file("h.hex"), d.file("h-hard.hex"));
  struct Row {
    std::string args, says;
  };
  const std::string i = d.file("i.elf"), h = d.file("h.hex");
  const std::vector<Row> rows = {
      {"trace " + i + " -o " + i, "-o '" + i + "' is the same file as the input image"},
      {"trace " + i + " --vcd " + d.file("i-link.elf"), "is the same file as the input image"},
      {"trace " + d.file("i-link.elf") + " -o " + d.path().string() + "/./i.elf", "is the same file as the input image"},
      {"trace -o " + d.file("s") + " --vcd " + d.file("s"), "--vcd '" + d.file("s") + "' is the same file as -o"},
      {"trace -o " + d.file("s") + " --vcd " + d.path().string() + "/../" + d.path().filename().string() + "/s",
       "is the same file as -o"},
      {"disasm " + h + " -o " + h, "is the same file as FILE"},
      {"disasm " + h + " -o " + d.file("h-hard.hex"), "is the same file as FILE"},
      {"disasm " + h + " --cases " + d.file("c.tsv") + " -o " + d.file("c.tsv"), "is the same file as --cases"},
      {"faults " + i + " --filter 'as:slt:*' --html " + i, "is the same file as the input image"},
  };
  const std::string elf = slurp(i), hex = slurp(h), tsv = slurp(d.file("c.tsv"));
  for (const Row& r : rows) {
    const auto x = sbst(r.args);
    EXPECT_EQ(x.status, 64) << r.args << ": " << x.err;
    EXPECT_NE(x.err.find(r.says), std::string::npos) << r.args << ": " << x.err;
    EXPECT_EQ(line_count(x.err), 1) << r.args << ": " << x.err;
    EXPECT_EQ(x.out, "") << r.args;
  }
  EXPECT_EQ(slurp(i), elf);
  EXPECT_EQ(slurp(h), hex);
  EXPECT_EQ(slurp(d.file("c.tsv")), tsv);
  EXPECT_FALSE(std::filesystem::exists(d.file("s")));
  // Two outputs to a device harm nothing.
  if (const auto null = testutil::char_device(d, "null", 1, 3)) {
    EXPECT_EQ(sbst("trace --tests 1 -o " + *null + " --vcd " + *null).status, 0);
  }
}

}  // namespace
}  // namespace sbst

namespace sbst {
namespace {

// Two builds of different seeds into one folder at once: the folder ends
// with the whole set of one of them, every file of it, never some files of
// each (the sets go in one after the other). Many pairs, as a mix shows in a
// few of them at most.
TEST(OutputSets, TwoBuildsIntoOneFolderAtOnceLeaveOneWholeSet) {
  TempDir dir;
  const std::string build = SBST_BINARY + std::string(" build -q --tests 8 --format elf,bin,hex,coe,mif,lst ");
  std::vector<std::map<std::string, std::string>> sets;
  for (const char* seed : {"1", "2"}) {
    const std::string ref = dir.file(std::string("ref") + seed + "/");
    ASSERT_EQ(run(build + "--seed " + seed + " -o " + ref).status, 0);
    std::map<std::string, std::string> files;
    for (const auto& n : names_in(ref)) files[n] = slurp(ref + n);
    sets.push_back(std::move(files));
  }
  ASSERT_TRUE(sets[0]["boot.hex"] != sets[1]["boot.hex"]) << "the seeds give other words";
  for (int pair = 0; pair < 40; ++pair) {
    SCOPED_TRACE("pair " + std::to_string(pair));
    const std::string out = dir.file("out/");
    const auto r = run("(" + build + "--seed 1 -o " + out + " & " + build + "--seed 2 -o " + out + " & wait)");
    ASSERT_EQ(r.status, 0) << r.err;
    std::map<std::string, std::string> got;
    for (const auto& n : names_in(out)) got[n] = slurp(out + n);
    EXPECT_TRUE(got == sets[0] || got == sets[1]) << "a mixed set: boot.elf of seed "
                                                  << (got["boot.elf"] == sets[0]["boot.elf"] ? 1 : 2) << ", boot.hex of seed "
                                                  << (got["boot.hex"] == sets[0]["boot.hex"] ? 1 : 2);
  }
}

}  // namespace
}  // namespace sbst
