// Set-up mistakes told apart from core bugs, in the report's first line: a
// board whose skip_delay_reg reads otherwise than sbst diff was told, and a
// log of another seed's image, named when the seed is one to try and
// suspected when it is not. The logs are a correct core's, written by the
// bench scripts of tests/diff/bench_logs.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/commits.hpp"
#include "support/tools.hpp"
#include "util/file.hpp"

namespace sbst {
namespace setup_test {

namespace fs = std::filesystem;

std::string hex(std::uint32_t v) {
  char b[12];
  std::snprintf(b, sizeof b, "%08x", v);
  return b;
}

// A correct core's run on the given program and board, as a bench script writes its log.
std::string bench_log(const testutil::TempDir& dir, const std::string& name, const run::Program& prog,
                      std::uint32_t skip_delay, std::uint64_t limit, const char* script) {
  run::RunOptions o = testutil::options({}, run::Pipeline::NoForwarding, limit);
  o.skip_delay = skip_delay;
  std::string tsv;
  for (const cosim::Retired& c : testutil::retired(prog, o))
    tsv += hex(c.pc) + "\t" + hex(c.word) + "\t" + std::to_string(c.rd) + "\t" + hex(c.value) + "\t-\n";
  const std::string neutral = dir.file(name + ".tsv"), log = dir.file(name + ".log");
  util::write_file_atomic(neutral, tsv);
  const fs::path s = fs::path(__FILE__).parent_path() / "bench_logs" / script;
  util::write_file_atomic(log, testutil::run(tools::path("awk") + " -f " + s.string() + " " + neutral).out);
  return log;
}

struct Row {
  const char* name;
  const char* log;      // which of the logs below
  const char* options;  // for sbst diff
  const char* first;    // the report's first line starts so
  const char* diagnosis;
};

const Row kRows[] = {
    // A log that stops inside the pause cannot tell a board that reads 0 from
    // a load that gives 0: the board is named, and the load as what else it may be.
    {"board_reads_zero", "zero", "", "set-up     the board's skip_delay_reg reads 0 on the RTL: run `sbst diff --skip-delay 0` or make it read non-zero",
     "skip-delay-reg"},
    // The load gave 0 and the core went on as the board that reads 1 has it:
    // the load's fault, not the board's.
    {"load_wrong_not_the_board", "load0", "", "divergence at RTL commit 806 ", "wrong-value"},
    {"board_reads_zero_told", "zero", "--skip-delay 0", "the RTL log ended after ", "log-ended-early"},
    {"board_reads_one_told_zero", "good", "--skip-delay 0",
     "set-up     the board's skip_delay_reg reads non-zero on the RTL (0x00000001), not 0 as --skip-delay 0 says", "skip-delay-reg"},
    // A core whose branch after a right load goes wrong is the core's.
    {"branch_wrong_after_the_load", "bne", "", "divergence at RTL commit ", "pc-went-elsewhere"},
    {"seed_named", "seed2", "--seed 1,2",
     "set-up     the log is the run of seed 2's image, not of this one (seed 1): its first ", "another-image"},
    {"seed_default_tried", "good", "--seed 2",
     "set-up     the log is the run of seed 1's image, not of this one (seed 2)", "another-image"},
    {"seed_unnamed", "seed2", "",
     "set-up     built with another seed? the first case of test 2 (case_addu) disagrees in every operand", "another-image"},
    {"seed_right", "seed2", "--seed 2", "no divergence: ", ""},
};

void PrintTo(const Row& r, std::ostream* os) { *os << r.name; }

class SetUpMistake : public ::testing::TestWithParam<Row> {};

TEST_P(SetUpMistake, IsNamedInTheReportsFirstLine) {
  if (!tools::find("awk")) GTEST_SKIP() << tools::needs("awk");
  const Row& row = GetParam();
  static testutil::TempDir dir;
  // A run that reaches well into test 2's pause when the board reads zero; the others whole.
  static const std::string zero = bench_log(dir, "zero", testutil::program(), 0, 40000, "x_names.awk");
  static const std::string good = bench_log(dir, "good", testutil::program(), 1, run::kDefaultMaxInstructions, "key_value.awk");
  static const std::string seed2 = bench_log(dir, "seed2", testutil::program_for(2), 1, run::kDefaultMaxInstructions, "chatter.awk");
  static const std::string bne = [] {
    testutil::TempDir& d = dir;
    run::RunOptions o = testutil::options({"bne-never-taken"}, run::Pipeline::NoForwarding, 40000);
    std::string tsv;
    for (const cosim::Retired& c : testutil::retired(testutil::program(), o))
      if (c.rd) tsv += hex(c.pc) + " " + std::to_string(c.rd) + " " + hex(c.value) + "\n";
    util::write_file_atomic(d.file("bne.log"), tsv);
    return d.file("bne.log");
  }();
  static const std::string load0 = [] {
    testutil::TempDir& d = dir;
    std::string text;
    bool zeroed = false;
    for (const cosim::Retired& c : testutil::good_run()) {
      if (!c.rd) continue;
      const bool load = c.mem == core::Commit::Mem::Load && c.addr == 0xFFFFFFF4u && !zeroed;
      text += hex(c.pc) + " " + std::to_string(c.rd) + " " + hex(load ? 0 : c.value) + "\n";
      zeroed = zeroed || load;
    }
    util::write_file_atomic(d.file("load0.log"), text);
    return d.file("load0.log");
  }();
  const std::string name = row.log;
  const std::string log =
      name == "zero" ? zero : name == "good" ? good : name == "bne" ? bne : name == "load0" ? load0 : seed2;
  const auto r = testutil::run(testutil::sbst() + " diff " + row.options + " " + log);
  EXPECT_EQ(r.status, *row.diagnosis ? 1 : 0) << r.out.substr(0, 600) << r.err;
  std::string first = r.out;
  // Past the lines that say how the log was read.
  while (first.starts_with("log ") || first.starts_with("skipped") || first.starts_with("  line"))
    first = first.substr(first.find('\n') + 1);
  EXPECT_EQ(first.rfind(row.first, 0), 0u) << r.out.substr(0, 800);
  if (name == "load0") {
    EXPECT_NE(r.out.find("(with --skip-delay 0 the log diverges too, at RTL commit 807 (missing-write): not the board's "
                         "skip_delay_reg)"),
              std::string::npos)
        << r.out.substr(0, 1200);
  }
  if (std::string(row.name) == "board_reads_zero") {
    EXPECT_NE(r.out.find("A commit log that ends inside the pause cannot tell this set-up mistake from a core whose lw"),
              std::string::npos)
        << r.out.substr(0, 1200);
  }
  if (*row.diagnosis) {
    EXPECT_NE(r.out.find("\ndiagnosis  " + std::string(row.diagnosis) + ":"), std::string::npos) << r.out.substr(0, 1200);
    const auto j = testutil::run(testutil::sbst() + " diff --json " + row.options + " " + log);
    EXPECT_NE(j.out.find("\"diagnosis\": \"" + std::string(row.diagnosis) + "\""), std::string::npos) << j.out.substr(0, 600);
  }
}

INSTANTIATE_TEST_SUITE_P(Mistakes, SetUpMistake, ::testing::ValuesIn(kRows),
                         [](const auto& i) { return std::string(i.param.name); });

// A core that loads a wrong constant in test 2's first case is the core's
// fault, not another image: the diagnosis stays the core's.
TEST(SetUpMistake, AWrongConstantIsNoOtherImage) {
  testutil::TempDir dir;
  std::uint32_t first = 0;
  for (const image::CaseRecord& c : testutil::built_image().cases)
    if (c.test == 2 && c.index == 1) first = c.begin;
  ASSERT_NE(first, 0u);
  std::string text;
  bool flipped = false;
  for (const auto& c : testutil::good_run()) {
    if (!c.rd) continue;
    std::uint32_t v = c.value;
    if (c.pc == first && !flipped) {
      v ^= 0x00010000;  // test 2's first operand load, one bit off
      flipped = true;
    }
    text += hex(c.pc) + " " + std::to_string(c.rd) + " " + hex(v) + "\n";
  }
  const std::string p = dir.file("one_bit.log");
  util::write_file_atomic(p, text);
  const auto r = testutil::run(testutil::sbst() + " diff " + p);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out.find("set-up"), std::string::npos) << r.out.substr(0, 600);
  EXPECT_NE(r.out.find("diagnosis  wrong-value: "), std::string::npos) << r.out.substr(0, 1200);
}

}  // namespace setup_test
}  // namespace sbst
