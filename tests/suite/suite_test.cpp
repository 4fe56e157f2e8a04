// The full suite: its table, its placement behind the boot image's twenty,
// the runs on the reference core in both pipeline models, the exception
// handler's three outcomes (resume, fail the case, spin), the mult/div
// distance and the selections by name.
#include <gtest/gtest.h>

#include "image/include/image.hpp"
#include "image/include/procedure.hpp"
#include "isa/isa.hpp"
#include "run/machine.hpp"
#include "run/verdict.hpp"
#include "tests/support/process.hpp"

namespace suite_test {
namespace {

using namespace sbst;
using image::Suite;

const image::Image& full() {
  static const image::Image img = image::build_suite(image::kDefaultSeed, {}, Suite::Full);
  return img;
}
const run::Program& full_program() {
  static const run::Program p = run::Program::from_image(full());
  return p;
}

run::RunResult run_full(std::vector<std::string> faults = {}, run::Pipeline pipeline = run::Pipeline::NoForwarding) {
  run::RunOptions o;
  o.pipeline = pipeline;
  for (const auto& f : faults) o.faults.push_back(run::parse_fault(f, full_program()));
  return run::run_program(full_program(), o);
}

TEST(FullSuite, HoldsTheSeedsTwentyUnitsWordForWordThenOneTestPerInstructionFrom21) {
  const image::Image seed = image::build_image();
  ASSERT_EQ(full().test_count(), image::kSuiteTestCount);
  for (int t = 1; t <= image::kTestCount; ++t) {
    const auto* a = seed.unit_for_test(t);
    const auto* b = full().unit_for_test(t);
    ASSERT_TRUE(a && b);
    ASSERT_EQ(a->end - a->begin, b->end - b->begin) << a->name;
    // The units hold the same words but for the branches' targets outside
    // them (none) and the jumps' absolute targets, which move with the unit.
    for (std::uint32_t k = 0; k < (a->end - a->begin) / 4; ++k) {
      const std::uint32_t wa = seed.word_at(a->begin + 4 * k), wb = full().word_at(b->begin + 4 * k);
      if (isa::decode(wa) == isa::Op::J || isa::decode(wa) == isa::Op::JAL) continue;
      ASSERT_EQ(wa, wb) << a->name << " word " << k;
    }
  }
  // Each new test's units follow in test order and are named by the table.
  for (int t = image::kTestCount + 1; t <= image::kSuiteTestCount; ++t) {
    EXPECT_EQ(full().tests[static_cast<std::size_t>(t - 1)].unit, image::unit_name(t));
    EXPECT_FALSE(full().cases_of(t).empty()) << image::unit_name(t);
  }
  EXPECT_EQ(full().units[21].test, 21);
  // The start unit keeps its fixed entries; the exception entry jumps to the handler.
  EXPECT_EQ(full().word_at(image::kExceptionVector), isa::jump(isa::Op::J, full().symbol("exception_handler")));
  EXPECT_EQ(full().symbol("locate"), 0xBFC0038Cu);
  EXPECT_EQ(full().symbol("test_finish"), 0xBFC00100u);
}

TEST(FullSuite, PassesOnTheReferenceCoreWithNoHazardInBothPipelineModels) {
  for (auto p : {run::Pipeline::NoForwarding, run::Pipeline::Ideal}) {
    const run::RunResult r = run_full({}, p);
    EXPECT_EQ(r.end, run::End::Finished) << run::pipeline_name(p);
    EXPECT_EQ(r.hazard_count, 0u) << run::pipeline_name(p);
    EXPECT_EQ(r.board.progress, static_cast<std::uint32_t>(image::kSuiteTestCount) * 0x01000001u);
    const run::Judgement j = run::judge(r, run::kDefaultMaxInstructions);
    EXPECT_EQ(j.verdict, run::Verdict::Passed) << j.reason;
    EXPECT_EQ(r.test_count, image::kSuiteTestCount);
  }
}

// Each named fault of the exception path and of the new instructions fails
// the test that covers it first, and no earlier one.
TEST(FullSuite, ANamedFaultFailsTheTestThatCoversItFirst) {
  struct Row {
    const char* fault;
    const char* first_failing;
  };
  const Row rows[] = {
      {"and-as-or", "and"},         {"xor-as-or", "xor"},         {"nor-as-or", "nor"},
      {"sra-logical", "sra"},       {"andi-sign-extends", "andi"}, {"add-no-trap", "ov"},
      {"lb-zero-extends", "lb"},    {"lh-zero-extends", "lh"},    {"lwl-as-lwr", "lwl"},
      {"swr-as-swl", "swr"},        {"sb-writes-half", "sb"},     {"mult-unsigned", "mult"},
      {"div-unsigned", "div"},      {"mfhi-reads-lo", "mthi"},    {"mthi-writes-lo", "mthi"},
      {"div-swapped", "div"},       {"bltz-inverted", "bltz"},    {"bgezal-link-off", "bgezal"},
      {"jalr-link-off", "jalr"},    {"jalr-no-delay-slot", "jalr_ds"}, {"epc-off-by-4", "syscall"},
      {"bd-not-set", "bd"},         {"rfe-no-pop", "cp0"},        {"sub-no-trap", "ov"},
  };
  for (const Row& row : rows) {
    const run::RunResult r = run_full({row.fault});
    const run::Judgement j = run::judge(r, run::kDefaultMaxInstructions);
    ASSERT_EQ(j.verdict, run::Verdict::Failed) << row.fault << ": " << j.reason;
    // The first progress word with an unchanged count names the failing test.
    int first = 0;
    std::uint32_t prev = 0;
    for (const auto& a : r.accesses)
      if (a.store && a.addr == image::board::kProgress && a.value >> 24) {
        if ((a.value & 0xFFFFFF) == (prev & 0xFFFFFF)) {
          first = static_cast<int>(a.value >> 24);
          break;
        }
        prev = a.value;
      }
    ASSERT_GT(first, image::kTestCount) << row.fault;
    EXPECT_EQ(image::mnemonic(first), row.first_failing) << row.fault;
  }
}

// An exception no case armed spins with no verdict, as the boot image does:
// addu that traps on overflow raises one in test 2.
TEST(FullSuite, AnExceptionNoCaseExpectsEndsInTheSpinLoopWithNoVerdict) {
  const run::RunResult r = run_full({"addu-overflow-trap"});
  ASSERT_EQ(r.end, run::End::Exception);
  ASSERT_TRUE(r.exception);
  EXPECT_EQ(r.exception->code, 12u);
  EXPECT_EQ(r.pc, full().symbol("exception_spin"));
  EXPECT_EQ(run::judge(r, run::kDefaultMaxInstructions).verdict, run::Verdict::None);
  EXPECT_FALSE(r.board.done_written);
  EXPECT_EQ(r.board.progress, 0x01000001u);  // test 1 reported, test 2 never did
}

// Every mfhi and mflo under test stands at least the distance behind the
// last mult or div before it, and nothing writes HI or LO within two slots
// after one (straight-line cases: the word distance is the slot distance).
TEST(FullSuite, KeepsTheMultDivDistanceItIsBuiltWith) {
  for (int distance : {image::kDefaultMuldivDistance, 4, 60}) {
    const image::Image img = image::build_suite(1, {}, Suite::Full, distance);
    int seen = 0;
    for (const auto& c : img.cases) {
      std::uint32_t last_write = 0;
      for (std::uint32_t a = c.begin; a < c.end; a += 4) {
        const isa::Op op = isa::decode(img.word_at(a));
        if (op == isa::Op::MULT || op == isa::Op::MULTU || op == isa::Op::DIV || op == isa::Op::DIVU) last_write = a;
        if ((op == isa::Op::MFHI || op == isa::Op::MFLO) && last_write) {
          ++seen;
          EXPECT_GE((a - last_write) / 4, static_cast<std::uint32_t>(distance)) << c.tmpl << " case " << c.index;
          for (std::uint32_t k = 1; k <= 2; ++k) {
            const isa::Op next = isa::decode(img.word_at(a + 4 * k));
            EXPECT_TRUE(next != isa::Op::MULT && next != isa::Op::DIV && next != isa::Op::MTHI && next != isa::Op::MTLO &&
                        next != isa::Op::MULTU && next != isa::Op::DIVU);
          }
        }
      }
    }
    EXPECT_GT(seen, 200) << distance;
    const run::RunResult r = run::run_program(run::Program::from_image(img), {});
    EXPECT_EQ(r.board.progress, static_cast<std::uint32_t>(image::kSuiteTestCount) * 0x01000001u) << distance;
  }
  EXPECT_THROW(image::build_suite(1, {}, Suite::Full, 3), image::BuildError);
}

// sbst build --suite full with --tests by number, range and name; the ELF
// carries its suite, so sbst run needs no --suite to run it.
TEST(FullSuite, BuildsSmallImagesByNameAndRunsThemFromTheirRecords) {
  testutil::TempDir dir;
  const std::string sbst = SBST_BINARY, elf = dir.file("s.elf");
  auto r = testutil::run(sbst + " build -q --suite full --tests lb,sh,21-22,mult -o " + elf);
  ASSERT_EQ(r.status, 0) << r.err;
  r = testutil::run(sbst + " run --json " + elf);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("\"passed\""), std::string::npos);
  // A name of the full suite given to the seed says where it is.
  r = testutil::run(sbst + " build -q --tests mult -o " + elf);
  EXPECT_EQ(r.status, 64);
  EXPECT_NE(r.err.find("--suite full"), std::string::npos) << r.err;
  r = testutil::run(sbst + " build -q --suite full --tests 74 -o " + elf);
  EXPECT_EQ(r.status, 64);
  r = testutil::run(sbst + " build -q --suite fast -o " + elf);
  EXPECT_EQ(r.status, 64);
  EXPECT_NE(r.err.find("seed or full"), std::string::npos) << r.err;
}

// sbst diff follows the reference core through the handler: a log of the
// whole run agrees to test_finish, and a divider that swaps its results
// diverges at the first mfhi of test 62, named by unit, case and role;
// explain names the new tests and their cases.
TEST(FullSuite, DiffAndExplainFollowTheSuiteThroughItsExceptions) {
  testutil::TempDir dir;
  const std::string sbst = SBST_BINARY, elf = dir.file("full.elf"), good = dir.file("good.log"), bad = dir.file("bad.log");
  ASSERT_EQ(testutil::run(sbst + " build -q --suite full -o " + elf).status, 0);
  ASSERT_EQ(testutil::run(sbst + " trace --writes-only -o " + good + " " + elf).status, 0);
  auto r = testutil::run(sbst + " diff " + good + " " + elf);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("reached test_finish"), std::string::npos) << r.out;
  ASSERT_EQ(testutil::run(sbst + " trace --writes-only --fault div-swapped -o " + bad + " " + elf).status, 0);
  r = testutil::run(sbst + " diff " + bad + " " + elf);
  EXPECT_NE(r.out.find("n62_div case 1 (case_div): instruction under test (mfhi $v0)"), std::string::npos) << r.out;
  r = testutil::run(sbst + " explain 0x3E00003D " + elf);
  EXPECT_NE(r.out.find("test 62 (div)"), std::string::npos) << r.out;
  const std::uint32_t at = full().cases_of(73).front()->iut.front();
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%08X", at);
  r = testutil::run(sbst + " explain " + hex + " " + elf);
  EXPECT_NE(r.out.find("n73_bd (test 73, bd)"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("case_bd"), std::string::npos) << r.out;
}

// A ROM of the full suite whose records no rebuild finds (another distance)
// still runs through its handler to a verdict of 73 tests: the words say so.
TEST(FullSuite, ARomWithoutRecordsIsKnownByItsWords) {
  const image::Image img = image::build_suite(1, {}, Suite::Full, 40);
  run::Program p = run::Program::from_rom(img.text, "full40.bin");
  ASSERT_FALSE(p.has_records());
  EXPECT_EQ(p.exception_spin, img.symbol("exception_spin"));
  EXPECT_EQ(p.test_count, image::kSuiteTestCount);
  EXPECT_EQ(run::judge(run::run_program(p, {}), run::kDefaultMaxInstructions).verdict, run::Verdict::Passed);
  const run::Program seed = run::Program::from_rom(image::build_image().text, "seed.bin");
  EXPECT_EQ(seed.exception_spin, 0u);
  EXPECT_EQ(seed.test_count, image::kTestCount);
}

TEST(FullSuite, WithoutItsHiLoTestsPassesOnACoreWithoutHiLo) {
  image::Selection s;
  for (int t = 1; t <= image::kSuiteTestCount; ++t)
    if (t < 58 || t > 63) s.tests.push_back(t);
  const image::Image img = image::build_suite(1, s, Suite::Full);
  const run::Program p = run::Program::from_image(img);
  run::RunOptions o;
  for (const char* f : {"as:mult:multu", "as:div:divu", "as:mfhi:mflo", "as:mflo:mfhi", "as:mthi:mtlo"})
    o.faults.push_back(run::parse_fault(f, p));
  EXPECT_EQ(run::judge(run::run_program(p, o), run::kDefaultMaxInstructions).verdict, run::Verdict::Passed);
}

}  // namespace
}  // namespace suite_test
