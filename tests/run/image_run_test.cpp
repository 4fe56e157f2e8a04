// The boot image on the reference core: a passing run shows the board
// protocol, every access in its order, and each part of the program executes
// the number of instructions its layout implies. The
// counts of the test procedures are worked out from their case records and
// the templates' executed paths (below), so they follow the units as they
// fill in.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/support/image_run.hpp"

namespace image_run_test {
namespace {

using namespace sbst;
using namespace sbst::testutil;
namespace board = sbst::image::board;
using sbst::run::BoardAccess;
using sbst::run::Pipeline;

// ---------------------------------------------------------------- executed counts of a working core

// Instructions one passing case executes, from the template tables: the
// straight-line templates run every word but their skipped blocks; the
// branch tests take the long path (57) when the branch condition holds and
// the short one (47) otherwise.
inline std::uint64_t case_path(const image::CaseRecord& c) {
  static const std::map<std::string, std::uint64_t> fixed = {
      {"case_lui", 10},   {"case_addu", 21},  {"case_or", 21},     {"case_slt", 21},    {"case_addiu", 16},
      {"case_slti", 16},  {"case_sltiu", 16}, {"case_sll", 16},    {"case_lw", 28},     {"case_sw", 28},
      {"case_j", 44},     {"case_jal", 58},   {"case_jr", 3},      {"case_jr_ds", 3},   {"case_beq_ds", 19},
      {"case_bne_ds", 19}, {"case_j_ds", 8},  {"case_jal_ds", 10},
  };
  if (c.tmpl == "case_beq" || c.tmpl == "case_bne") {
    std::uint32_t a = 0, b = 0;
    for (const auto& f : c.vector) {
      if (f.name == "A") a = f.value;
      if (f.name == "B") b = f.value;
    }
    const bool taken = c.tmpl == "case_beq" ? a == b : a != b;
    return taken ? 57 : 47;
  }
  return fixed.at(c.tmpl);
}

// A passing procedure: prologue 2, its cases, pass epilogue 6 and inst_error 7;
// test 1 adds its step word and one offset reset per group of sixteen.
inline std::uint64_t procedure_path(const image::Image& img, int test) {
  std::uint64_t n = 2 + 6 + 7;
  const auto cases = img.cases_of(test);
  if (test == 1) {
    n += 1;
    for (const auto* c : cases) {
      std::uint32_t v = 0, b = 1;
      for (const auto& f : c->vector) {
        if (f.name == "V") v = f.value;
        if (f.name == "B") b = f.value;
      }
      if (v == b) ++n;  // the first case of a group
    }
  }
  for (const auto* c : cases) n += case_path(*c);
  return n;
}

// The start-up code: reset 2, locate 40, inst_test's 80 calls and delay
// slots, the pass path of test_end 45; wait_1s 29 when it skips.
inline constexpr std::uint64_t kResetPath = 2, kLocatePath = 40, kInstTestPath = 80, kTestEndPass = 45,
                               kTestEndFail = 53, kWaitSkip = 29, kWaitPause = 12'582'942;

inline std::uint64_t run_path(const image::Image& img, std::uint64_t wait = kWaitSkip) {
  std::uint64_t n = kResetPath + kLocatePath + kInstTestPath + kTestEndPass + 20 * wait;
  for (int t = 1; t <= image::kTestCount; ++t) n += procedure_path(img, t);
  return n;
}

struct Access {
  bool store;
  std::uint32_t addr, value;
};

// Part of the board's protocol: the start, a progress word and a skip read
// per test, the passed indication, the done marker.
std::vector<Access> passing_sequence() {
  std::vector<Access> s = {{true, board::kIndicatorB, 2},
                           {true, board::kIndicatorA, 1},
                           {true, board::kIndicatorMask, 0x0000FFFF},
                           {true, board::kProgress, 0}};
  for (std::uint32_t n = 1; n <= 20; ++n) {
    s.push_back({true, board::kProgress, (n << 24) | n});
    s.push_back({false, board::kSkipDelay, 1});
  }
  s.push_back({true, board::kIndicatorB, 1});
  s.push_back({true, board::kIndicatorA, 1});
  s.push_back({true, board::kDone, 0xFF});
  return s;
}

class PassingRun : public ::testing::TestWithParam<Pipeline> {};

TEST_P(PassingRun, ShowsTheBoardProtocolAndCounts) {
  const auto& img = built_image();
  sbst::run::RunOptions o;
  o.pipeline = GetParam();
  const auto r = sbst::run::run_program(program(), o);
  ASSERT_EQ(r.end, sbst::run::End::Finished);
  EXPECT_EQ(r.pc, img.symbol("test_finish"));
  EXPECT_EQ(r.hazard_count, 0u) << "the image obeys the spacing rule";
  EXPECT_FALSE(r.exception);

  // The final state of the board.
  EXPECT_EQ(r.board.mask, 0x0000FFFFu);
  EXPECT_EQ(r.board.a, 1u);
  EXPECT_EQ(r.board.b, 1u);
  EXPECT_EQ(r.board.progress, 0x14000014u);
  EXPECT_TRUE(r.board.done_written);
  EXPECT_EQ(r.board.done, 0xFFu);

  // Every access, in order: 27 stores and 20 loads.
  const auto want = passing_sequence();
  ASSERT_EQ(r.accesses.size(), want.size());
  std::size_t stores = 0;
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(r.accesses[i].store, want[i].store) << "access " << i;
    EXPECT_EQ(r.accesses[i].addr, want[i].addr) << "access " << i;
    EXPECT_EQ(r.accesses[i].value, want[i].value) << "access " << i;
    stores += r.accesses[i].store;
  }
  EXPECT_EQ(stores, 27u);

  // When each access happens. Reset is 2 instructions and locate's four
  // stores are its last four; each test is jal, nop, the procedure (whose
  // progress store is its third-last instruction), jal, nop, then wait_1s,
  // whose skip load is its ninth instruction.
  EXPECT_EQ(r.accesses[0].at, kResetPath + kLocatePath - 3);
  EXPECT_EQ(r.accesses[3].at, kResetPath + kLocatePath);
  std::uint64_t before = kResetPath + kLocatePath;
  for (int n = 1; n <= 20; ++n) {
    const std::uint64_t p = procedure_path(img, n);
    const std::uint64_t store = before + 2 + p - 2;
    EXPECT_EQ(r.accesses[2 * n + 2].at, store) << "progress word of test " << n;
    EXPECT_EQ(r.accesses[2 * n + 3].at, store + 2 + 2 + 9) << "skip read after test " << n;
    before += 2 + p + 2 + kWaitSkip;
  }
  // test_end's pass path stores the two indicators as its 28th and 29th
  // instructions and done_reg as its 43rd of 45.
  EXPECT_EQ(r.accesses[44].at, before + 28);
  EXPECT_EQ(r.accesses[45].at, before + 29);
  EXPECT_EQ(r.accesses[46].at, before + 43);
  EXPECT_EQ(r.instructions, before + kTestEndPass);
  EXPECT_EQ(r.instructions, run_path(img));
}

INSTANTIATE_TEST_SUITE_P(Models, PassingRun, ::testing::Values(Pipeline::NoForwarding, Pipeline::Ideal),
                         [](const ::testing::TestParamInfo<Pipeline>& i) {
                           return i.param == Pipeline::Ideal ? "ideal" : "no_forwarding";
                         });

// The figures of the complete units (1,948 instructions for test 1, ...): if a unit holds
// all its cases, the paths above add up to the figure given for it.
TEST(ProcedurePaths, AddUpToTheFiguresOfCompleteUnits) {
  struct Figure {
    int test;
    std::size_t cases;
    std::uint64_t instructions;
  };
  const Figure figures[] = {{1, 192, 1948},   {2, 301, 6336},   {3, 301, 4831}, {4, 301, 15172}, {5, 301, 16162},
                            {6, 48, 1359},    {7, 301, 6336},   {8, 301, 6336}, {9, 301, 4831},  {10, 301, 4831},
                            {11, 301, 4831},  {12, 48, 1359},   {13, 200, 8815}, {14, 200, 11615}, {15, 200, 615},
                            {16, 10, 205},    {17, 10, 205},    {18, 10, 95},   {19, 10, 115},   {20, 10, 45}};
  const auto& img = built_image();
  for (const Figure& f : figures) {
    if (img.cases_of(f.test).size() == f.cases) {
      EXPECT_EQ(procedure_path(img, f.test), f.instructions) << f.test;
    }
  }
}

// Each procedure, entered through the core's API as the sequencer enters it,
// executes its path and writes (N << 24) | (passes + 1), also with no earlier pass.
TEST(Procedures, EachPassesAndExecutesItsPath) {
  const auto& img = built_image();
  for (int t = 1; t <= 20; ++t) {
    for (const std::uint32_t passes : {0u, static_cast<std::uint32_t>(t - 1)}) {
      const auto r = run_procedure(program(), img.symbol(sbst::image::procedure_name(t)), passes);
      ASSERT_EQ(r.end, sbst::run::End::Stopped) << t;
      EXPECT_EQ(r.pc, kReturn) << t;
      EXPECT_EQ(r.instructions, procedure_path(img, t)) << "test " << t << " with " << passes << " passes";
      EXPECT_EQ(r.board.progress, (static_cast<std::uint32_t>(t) << 24) | (passes + 1)) << t;
      EXPECT_EQ(r.hazard_count, 0u) << t;
    }
  }
}

// The start unit's own pieces.
TEST(StartUnit, LocateTestEndAndWaitExecuteTheirLayouts) {
  const auto& img = built_image();
  const auto& prog = program();
  {
    sbst::run::Machine m(prog, {});
    m.core().add_stop(img.symbol("inst_test"));
    m.core().set_pc(img.symbol("locate"));
    const auto r = m.run();
    EXPECT_EQ(r.end, sbst::run::End::Stopped);
    EXPECT_EQ(r.instructions, kLocatePath);
    EXPECT_EQ(r.accesses.size(), 4u);
    EXPECT_EQ(m.core().reg(sbst::image::role::kProgressAddr), board::kProgress);
    EXPECT_EQ(m.core().reg(sbst::image::role::kPassCount), 0u);
  }
  struct End {
    std::uint32_t passes;
    std::uint64_t instructions;
    std::uint32_t a, b, mask;
  };
  for (const End e : {End{20, kTestEndPass, 1, 1, 0x0000FFFF}, End{19, kTestEndFail, 2, 2, 0}}) {
    sbst::run::Machine m(prog, {});
    m.core().set_pc(img.symbol("test_end"));
    m.core().set_reg(sbst::image::role::kPassCount, e.passes);
    // What locate left: the running state.
    m.bus().store(board::kIndicatorMask, 4, 0x0000FFFF, {});
    const auto r = m.run();
    ASSERT_EQ(r.end, sbst::run::End::Finished);
    EXPECT_EQ(r.instructions, e.instructions) << e.passes;
    EXPECT_EQ(r.board.a, e.a);
    EXPECT_EQ(r.board.b, e.b);
    EXPECT_EQ(r.board.mask, e.mask);
    EXPECT_EQ(r.board.done, 0xFFu);
  }
}

// wait_1s reads skip_delay_reg once; any non-zero value runs the six-slot
// loop once (23 + 6 instructions), zero runs it 0x200001 times (24 + 6 each).
TEST(Wait, AnyNonZeroSkipValueSkipsAndZeroPausesFor0x200001Passes) {
  const std::uint32_t wait = built_image().symbol("wait_1s");
  for (const std::uint32_t v : {1u, 2u, 0x80000000u, 0xFFFFFFFFu}) {
    sbst::run::RunOptions o;
    o.skip_delay = v;
    const auto r = run_procedure(program(), wait, 0, o);
    ASSERT_EQ(r.end, sbst::run::End::Stopped);
    EXPECT_EQ(r.instructions, kWaitSkip) << std::hex << v;
    EXPECT_EQ(r.instructions, 23u + 6u * 1) << std::hex << v;
    EXPECT_EQ(r.skip_reads, 1u);
  }
  sbst::run::RunOptions o;
  o.skip_delay = 0;
  const auto r = run_procedure(program(), wait, 0, o);
  EXPECT_EQ(r.instructions, kWaitPause);
  EXPECT_EQ(r.instructions, 24u + 6u * 0x200001u);
  EXPECT_EQ(r.skip_reads, 1u);
}

// With pauses every wait adds 12,582,913 instructions; a schedule that
// switches the register to 1 from its fifth read on leaves four long pauses,
// between tests 1-2, 2-3, 3-4 and 4-5.
TEST(Wait, ASkipValueChangedDuringTheRunChangesThePausesThatFollow) {
  const auto& img = built_image();
  const auto& prog = program();
  sbst::run::RunOptions quick, paused, switched;
  paused.skip_delay = 0;
  switched.skip_delay = 0;
  switched.skip_changes = {{5, 1}};
  const auto q = sbst::run::run_program(prog, quick), p = sbst::run::run_program(prog, paused),
             s = sbst::run::run_program(prog, switched);
  const std::uint64_t extra = kWaitPause - kWaitSkip;
  EXPECT_EQ(extra, 12'582'913u);
  EXPECT_EQ(p.instructions, run_path(img, kWaitPause));
  EXPECT_EQ(p.instructions, q.instructions + 20 * extra);
  EXPECT_EQ(s.instructions, q.instructions + 4 * extra);
  EXPECT_EQ(s.skip_reads, 20u);
  EXPECT_EQ(s.board.progress, 0x14000014u);
  // The progress words of tests 2..5 come one long pause later each.
  for (int n = 1; n <= 20; ++n) {
    const std::uint64_t delay = static_cast<std::uint64_t>(std::min(n - 1, 4)) * extra;
    EXPECT_EQ(s.accesses[2 * n + 2].at, q.accesses[2 * n + 2].at + delay) << n;
  }
}

TEST(Board, SkipScheduleTakesTheLatestChangeThatHasBegun) {
  sbst::run::Board b(0, {{5, 1}, {3, 7}, {9, 0}});
  const std::uint32_t want[] = {0, 0, 7, 7, 1, 1, 1, 1, 0, 0};
  for (std::uint64_t n = 1; n <= 10; ++n) EXPECT_EQ(b.skip_value(n), want[n - 1]) << n;
}

}  // namespace
}  // namespace image_run_test
