// Logs made the way other tools make them: a bench's $display with its own
// format string, an instruction-set simulator's commit log, a two-wide
// core's, key=value pairs, a log among the simulation's own messages, one
// that starts 1,000 commits late, one with x-numbered registers, and a few
// more columns and signs benches use. Each is
// written by a script of tests/diff/bench_logs from a neutral list of the
// correct core's retired instructions: the correct log agrees to the run's
// end, and the same log with one wrong value at its 20,000th register write
// diverges there, with the diagnosis the plain log gets.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>

#include "support/commits.hpp"
#include "support/tools.hpp"
#include "util/file.hpp"

namespace sbst {
namespace bench_log_test {

namespace fs = std::filesystem;

const fs::path kScripts = fs::path(__FILE__).parent_path() / "bench_logs";
constexpr std::uint64_t kWrong = 20000;  // the register write given a wrong value
constexpr std::uint32_t kFlip = 0x00000100;

struct Bench {
  const char* name;
  const char* script;     // in bench_logs: NAME.awk, or NAME.v for a Verilog bench
  const char* layout;     // the layout the report names
  bool stores;            // the log has store lines (compared)
  std::uint64_t late = 0; // register writes the log leaves out at its start
};

const Bench kBenches[] = {
    {"display_format_string", "display_bench.v", "key-value", false},
    {"iss_commit_log", "iss_commit.awk", "iss-commit", true},
    {"two_wide_core", "two_wide.awk", "two-wide", false},
    {"key_value_pairs", "key_value.awk", "key-value", false},
    {"among_chatter", "chatter.awk", "pc-reg-value", false},
    {"starts_1000_late", "late_start.awk", "pc-reg-value", false, 1000},
    {"x_register_names", "x_names.awk", "pc-reg-value", false},
    {"bracketed_cycle", "bracket_cycle.awk", "bracket-pc-reg-value", false},
    {"assignments", "arrow_writes.awk", "key-value", false},
    {"with_instruction_words", "pc_word.awk", "pc-insn-reg-value", false},
};

void PrintTo(const Bench& b, std::ostream* os) { *os << b.name; }

// The neutral list of the correct run, and of the run with the wrong value;
// the retired instruction that carries it, and the store lines before it.
struct Neutral {
  testutil::TempDir dir;
  std::string good, bad;                // paths of the neutral lists
  std::string good_writes, bad_writes;  // PC RD VALUE, for the Verilog bench
  std::uint64_t ordinal = 0;
  std::uint32_t pc = 0;
  std::uint64_t stores_before = 0;
  std::string diagnosis;  // the plain log's, with the wrong value
};

std::string hex(std::uint32_t v) {
  char b[12];
  std::snprintf(b, sizeof b, "%08x", v);
  return b;
}

const Neutral& neutral() {
  static const Neutral* n = [] {
    auto* out = new Neutral;
    std::string good, bad, gw, bw, plain;
    std::uint64_t writes = 0;
    for (const cosim::Retired& c : testutil::good_run()) {
      std::uint32_t value = c.value;
      if (c.rd && ++writes == kWrong) {
        value ^= kFlip;
        out->ordinal = c.ordinal;
        out->pc = c.pc;
      }
      if (c.mem == core::Commit::Mem::Store && !out->ordinal) ++out->stores_before;
      std::string mem = "-";
      if (c.mem == core::Commit::Mem::Load) mem = "L\t" + hex(c.addr);
      if (c.mem == core::Commit::Mem::Store) mem = "S\t" + hex(c.addr) + "\t" + hex(c.data);
      const std::string head = hex(c.pc) + "\t" + hex(c.word) + "\t" + std::to_string(c.rd) + "\t";
      good += head + hex(c.value) + "\t" + mem + "\n";
      bad += head + hex(value) + "\t" + mem + "\n";
      if (c.rd) {
        gw += hex(c.pc) + " " + hex(c.rd) + " " + hex(c.value) + "\n";
        bw += hex(c.pc) + " " + hex(c.rd) + " " + hex(value) + "\n";
        plain += hex(c.pc) + " " + std::to_string(c.rd) + " " + hex(value) + "\n";
      }
    }
    out->good = out->dir.file("good.tsv");
    out->bad = out->dir.file("bad.tsv");
    out->good_writes = out->dir.file("good.writes");
    out->bad_writes = out->dir.file("bad.writes");
    util::write_file_atomic(out->good, good);
    util::write_file_atomic(out->bad, bad);
    util::write_file_atomic(out->good_writes, gw);
    util::write_file_atomic(out->bad_writes, bw);
    const std::string p = out->dir.file("plain.log");
    util::write_file_atomic(p, plain);
    const auto r = testutil::run(testutil::sbst() + " diff --json " + p);
    const std::size_t at = r.out.find("\"diagnosis\": \"");
    if (at != std::string::npos) out->diagnosis = r.out.substr(at + 14, r.out.find('"', at + 14) - at - 14);
    return out;
  }();
  return *n;
}

// The logs of one bench, written once for the whole binary.
struct Logs {
  std::string good, bad;
  std::string skip;  // why there are none
};

const Logs& logs(const Bench& b) {
  static std::map<std::string, Logs> made;
  auto it = made.find(b.name);
  if (it != made.end()) return it->second;
  Logs& l = made[b.name];
  const Neutral& n = neutral();
  const std::string script = (kScripts / b.script).string();
  l.good = n.dir.file(std::string(b.name) + ".good.log");
  l.bad = n.dir.file(std::string(b.name) + ".bad.log");
  if (std::string(b.script).ends_with(".v")) {
    if (!tools::find("iverilog") || !tools::find("vvp")) {
      l.skip = tools::needs("iverilog");
      return l;
    }
    const std::string sim = n.dir.file("display_bench.vvp");
    const auto c = testutil::run(tools::path("iverilog") + " -o " + sim + " " + script);
    if (c.status != 0) {
      l.skip = "iverilog failed: " + c.err;
      return l;
    }
    util::write_file_atomic(l.good, testutil::run(tools::path("vvp") + " -n " + sim + " +commits=" + n.good_writes).out);
    util::write_file_atomic(l.bad, testutil::run(tools::path("vvp") + " -n " + sim + " +commits=" + n.bad_writes).out);
  } else {
    if (!tools::find("awk")) {
      l.skip = tools::needs("awk");
      return l;
    }
    util::write_file_atomic(l.good, testutil::run(tools::path("awk") + " -f " + script + " " + n.good).out);
    util::write_file_atomic(l.bad, testutil::run(tools::path("awk") + " -f " + script + " " + n.bad).out);
  }
  return l;
}

std::string member(const std::string& json, const std::string& key) {
  const std::size_t at = json.find("\"" + key + "\": ");
  if (at == std::string::npos) return "";
  const std::size_t b = at + key.size() + 4;
  return json.substr(b, json.find_first_of(",}", b) - b);
}

class BenchLog : public ::testing::TestWithParam<Bench> {};

TEST_P(BenchLog, TheCorrectLogAgreesAndOneWrongValueDivergesThere) {
  const Bench& b = GetParam();
  const Logs& l = logs(b);
  if (!l.skip.empty()) GTEST_SKIP() << l.skip;
  const Neutral& n = neutral();
  ASSERT_FALSE(n.diagnosis.empty()) << "the plain log with the wrong value did not diverge";
  ASSERT_GT(fs::file_size(l.good), 100000u) << b.script << " wrote next to nothing";

  auto r = testutil::run(testutil::sbst() + " diff " + l.good);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("no divergence: "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("the run reached test_finish (0xBFC00100) after 96,789 instructions"), std::string::npos) << r.out;
  if (std::string(b.layout) != "pc-reg-value") {
    EXPECT_NE(r.out.find("log " + std::string(b.layout) + " (detected"), std::string::npos) << r.out.substr(0, 400);
  }
  EXPECT_EQ(r.out.find("register writes and stores compared") != std::string::npos, b.stores) << r.out.substr(0, 400);
  if (b.late) {
    EXPECT_EQ(r.out.rfind("start      the log starts at reference commit 1,001 (", 0), 0u) << r.out.substr(0, 400);
  }

  r = testutil::run(testutil::sbst() + " diff --json " + l.bad);
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  if (b.late) {
    EXPECT_NE(r.out.find("\"start\": {\"how\": \"joined\", \"ref_commit\": 1001,"), std::string::npos) << r.out.substr(0, 600);
  }
  r.out = r.out.substr(r.out.find("\"divergence\""));
  EXPECT_EQ(member(r.out, "diagnosis"), "\"" + n.diagnosis + "\"");
  const std::size_t ref = r.out.find("\"ref\": {");
  ASSERT_NE(ref, std::string::npos) << r.out.substr(0, 600);
  EXPECT_EQ(member(r.out.substr(ref), "instruction"), std::to_string(n.ordinal));
  EXPECT_EQ(member(r.out.substr(ref), "pc"), "\"" + util::hex32(n.pc) + "\"");
  const std::uint64_t ref_commit = kWrong + (b.stores ? n.stores_before : 0);
  EXPECT_EQ(member(r.out, "ref_commit"), std::to_string(ref_commit));
  EXPECT_EQ(member(r.out, "rtl_commit"), std::to_string(ref_commit - b.late));

  // The layout given by name reads the same.
  const auto g = testutil::run(testutil::sbst() + " diff --log-format " + b.layout + " " + l.good);
  EXPECT_EQ(g.status, 0) << g.out.substr(0, 400) << g.err;
}

INSTANTIATE_TEST_SUITE_P(Benches, BenchLog, ::testing::ValuesIn(kBenches),
                         [](const auto& i) { return std::string(i.param.name); });

// The late log's start given by hand, and a log whose first commits are
// nowhere in the run.
TEST(BenchLog, ALateStartIsGivenOrJoinsNowhere) {
  const Logs& l = logs(kBenches[5]);
  if (!l.skip.empty()) GTEST_SKIP() << l.skip;
  auto r = testutil::run(testutil::sbst() + " diff --from-commit 1001 " + l.good);
  EXPECT_EQ(r.status, 0) << r.out.substr(0, 600) << r.err;
  EXPECT_EQ(r.out.rfind("start      the log starts at reference commit 1,001 (instruction 2,595, --from-commit 1001)\n", 0), 0u)
      << r.out.substr(0, 400);
  r = testutil::run(testutil::sbst() + " diff --from-commit 1 " + l.good);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("divergence at RTL commit 1 (log line 1) and reference commit 1 "), std::string::npos) << r.out.substr(0, 400);
  r = testutil::run(testutil::sbst() + " diff --from-commit 0 " + l.good);
  EXPECT_EQ(r.status, 64) << r.err;
  r = testutil::run(testutil::sbst() + " diff --from-commit 99999999 " + l.good);
  EXPECT_EQ(r.status, 65) << r.err;
  EXPECT_NE(r.err.find("fewer commits"), std::string::npos) << r.err;

  // Every value of the late log changed: its first commits are nowhere in the run.
  std::string text = testutil::slurp(l.good), odd;
  for (std::size_t b = 0, e = text.find('\n'); e != std::string::npos; b = e + 1, e = text.find('\n', b))
    odd += text.substr(b, e - b - 1) + (text[e - 1] == '0' ? "1\n" : "0\n");  // the value's last digit changed
  testutil::TempDir dir;
  const std::string p = dir.file("odd.log");
  util::write_file_atomic(p, odd);
  r = testutil::run(testutil::sbst() + " diff " + p);
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(r.out.rfind("start      the log's first commit (line 1, ", 0), 0u) << r.out.substr(0, 400);
  EXPECT_NE(r.out.find("join the reference's commit stream nowhere"), std::string::npos) << r.out.substr(0, 400);
}

// Chatter under --strict is an error at its line; a log of chatter alone is
// one that names the layouts tried.
TEST(BenchLog, ChatterUnderStrictAndALogOfLittleElse) {
  const Logs& l = logs(kBenches[4]);
  if (!l.skip.empty()) GTEST_SKIP() << l.skip;
  auto r = testutil::run(testutil::sbst() + " diff " + l.good);
  EXPECT_NE(r.out.find("skipped    10 lines that no layout reads as a commit (--strict makes them errors); the first 3:\n"
                       "  line 1        VCD info: dumpfile tb.vcd opened for output.\n"),
            std::string::npos)
      << r.out.substr(0, 600);
  r = testutil::run(testutil::sbst() + " diff --strict " + l.good);
  EXPECT_EQ(r.status, 65);
  EXPECT_NE(r.err.find(".good.log:1:1: bad hex digit 'V' in the PC 'VCD'"), std::string::npos) << r.err;
  testutil::TempDir dir;
  const std::string p = dir.file("mostly.log");
  std::string text = testutil::slurp(l.good).substr(0, 2000);
  text = text.substr(0, text.rfind('\n') + 1);
  for (int i = 0; i < 400; ++i) text += "INFO: cycle " + std::to_string(i) + " idle\n";
  util::write_file_atomic(p, text);
  r = testutil::run(testutil::sbst() + " diff " + p);
  EXPECT_EQ(r.status, 65) << r.out.substr(0, 300);
  EXPECT_NE(r.err.find("of its lines are no commit in any layout (tried pc-reg-value, "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("two-wide)"), std::string::npos) << r.err;
}

// The wrong value the table plants is one the diagnosis places: an
// instruction's wrong result, not a log the reader got wrong.
TEST(BenchLog, ThePlantedValueIsDiagnosedAsAWrongValue) {
  EXPECT_TRUE(neutral().diagnosis.starts_with("wrong-value")) << neutral().diagnosis;
}

}  // namespace bench_log_test
}  // namespace sbst
