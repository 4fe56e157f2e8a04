// The table of tests: the names, the count, the ROM order, inst_test's calls
// and test_end's comparison all follow its rows. A 21st, test-only row links,
// runs on the reference core and is counted; the boot image keeps its twenty.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "image/include/image.hpp"
#include "image/include/procedure.hpp"
#include "image/inst/alu.hpp"
#include "run/machine.hpp"
#include "run/program.hpp"

namespace table_test {
namespace {

using namespace sbst;
using namespace sbst::image;

TEST(TestTable, NamesAndRomOrderComeFromTheRows) {
  const std::vector<int> rom_order = {7, 9, 11, 16, 17, 15, 20, 3, 12, 1, 6, 5, 19, 18, 4, 10, 13, 8, 2, 14};
  EXPECT_EQ(placement_order(), rom_order);
  EXPECT_EQ(kTestCount, 20);
  EXPECT_EQ(unit_name(16), "n16_beq_ds");
  EXPECT_EQ(procedure_name(1), "n1_lui_test");
  EXPECT_EQ(mnemonic(10), "sltiu");
  // The names reach past the boot image's twenty into the full suite's table, and no further.
  EXPECT_EQ(mnemonic(21), "subu");
  EXPECT_EQ(unit_name(kSuiteTestCount), "n" + std::to_string(kSuiteTestCount) + "_bd");
  for (int bad : {0, kSuiteTestCount + 1, -1}) EXPECT_THROW(mnemonic(bad), BuildError) << bad;

  const Image img = build_image();
  ASSERT_EQ(img.units.size(), 21u);
  ASSERT_EQ(img.tests.size(), 20u);
  for (std::size_t k = 0; k < rom_order.size(); ++k) {
    EXPECT_EQ(img.units[k + 1].test, rom_order[k]);
    EXPECT_EQ(img.units[k + 1].name, unit_name(rom_order[k]));
  }
  for (int n = 1; n <= kTestCount; ++n) {
    const ImageTest& t = img.tests[static_cast<std::size_t>(n - 1)];
    EXPECT_EQ(t.number, n);
    EXPECT_EQ(t.procedure, procedure_name(n));
    EXPECT_FALSE(t.frame_only);
  }
}

Unit unused_maker(const UnitRequest& r) { return frame_only_unit(r.test); }

TEST(TestTable, MalformedTablesAreRejected) {
  struct Row {
    const char* what;
    std::array<TestDescriptor, 3> rows;
  };
  const Row rows[] = {
      {"numbers skip 2", {{{1, "a", 1, unused_maker}, {3, "b", 2, unused_maker}, {4, "c", 3, unused_maker}}}},
      {"two rows share a place", {{{1, "a", 1, unused_maker}, {2, "b", 1, unused_maker}, {3, "c", 3, unused_maker}}}},
      {"a place past the end", {{{1, "a", 1, unused_maker}, {2, "b", 4, unused_maker}, {3, "c", 3, unused_maker}}}},
      {"no mnemonic", {{{1, "a", 1, unused_maker}, {2, "", 2, unused_maker}, {3, "c", 3, unused_maker}}}},
  };
  for (const Row& r : rows) {
    EXPECT_FALSE(well_formed(r.rows)) << r.what;
    EXPECT_THROW(build_image(1, Selection::all(), r.rows), BuildError) << r.what;
  }
  const std::array<TestDescriptor, 3> no_maker = {{{1, "a", 1, unused_maker}, {2, "b", 2, nullptr}, {3, "c", 3, unused_maker}}};
  EXPECT_THROW(build_image(1, Selection::all(), no_maker), BuildError);
  const std::array<TestDescriptor, 3> good = {{{1, "a", 3, unused_maker}, {2, "b", 1, unused_maker}, {3, "c", 2, unused_maker}}};
  EXPECT_TRUE(well_formed(good));
  EXPECT_EQ(placement_order(good), (std::vector<int>{2, 3, 1}));
}

// A test-only 21st test made of test 2's template: three sums that pass, or
// one whose expected value is off by one.
Unit make_extra(const UnitRequest& r) {
  const std::vector<RegVector> rows = {{1, 2, 3}, {0xFFFFFFFF, 1, 0}, {0x7FFFFFFF, 1, 0x80000000}};
  return table_unit(r, rows, case_addu);
}
Unit make_wrong_extra(const UnitRequest& r) { return table_unit(r, std::vector<RegVector>{{1, 2, 4}}, case_addu); }

// The boot image's table with a 21st row placed in the middle of the ROM.
std::array<TestDescriptor, 21> with_21st(UnitMaker make) {
  std::array<TestDescriptor, 21> t{};
  for (std::size_t i = 0; i < kTests.size(); ++i) {
    t[i] = kTests[i];
    if (t[i].rom_place >= 11) ++t[i].rom_place;
  }
  t[20] = {21, "extra", 11, make};
  return t;
}

struct Board {
  std::vector<std::uint32_t> progress;
  run::RunResult result;
};

Board run_on_board(const Image& img) {
  run::RunOptions o;
  o.max_instructions = 400'000;
  Board b;
  b.result = run::run_program(run::Program::from_image(img), o);
  for (const auto& a : b.result.accesses)
    if (a.store && a.addr == board::kProgress) b.progress.push_back(a.value);
  return b;
}

std::vector<std::uint32_t> passing_words(int tests) {
  std::vector<std::uint32_t> w = {0};
  for (std::uint32_t n = 1; n <= static_cast<std::uint32_t>(tests); ++n) w.push_back(n << 24 | n);
  return w;
}

TEST(TestTable, A21stTestLinksRunsAndIsCounted) {
  const auto table = with_21st(make_extra);
  const Image img = build_image(1, Selection::all(), table);
  ASSERT_EQ(img.tests.size(), 21u);
  EXPECT_EQ(img.tests.back().unit, "n21_extra");
  EXPECT_EQ(img.units[11].name, "n21_extra");  // its place in the ROM order
  EXPECT_EQ(img.cases_of(21).size(), 3u);

  // inst_test grows by one call pair and everything behind it moves up.
  EXPECT_EQ(img.symbol("inst_test"), kTextBase + 0x42C);
  EXPECT_EQ(img.symbol("test_end"), kTextBase + 0x42C + 21 * 16);
  EXPECT_EQ(img.symbol("wait_1s"), img.symbol("test_end") + 72 * 4);
  EXPECT_EQ(img.word_at(img.symbol("test_end") + 4 * 4), 0x26100000u | 21);  // li_spaced $s0, 21: the addiu

  const Board b = run_on_board(img);
  ASSERT_EQ(b.result.end, run::End::Finished);
  EXPECT_EQ(b.progress, passing_words(21));
  EXPECT_EQ(b.result.board.a, 1u);
  EXPECT_EQ(b.result.board.b, 1u);
  EXPECT_EQ(b.result.board.mask, 0x0000FFFFu);
  EXPECT_EQ(b.result.board.done, 0xFFu);
  EXPECT_EQ(b.result.hazard_count, 0u);
}

TEST(TestTable, TwentyPassesOfTwentyOneIsAFailedRun) {
  const Board b = run_on_board(build_image(1, Selection::all(), with_21st(make_wrong_extra)));
  ASSERT_EQ(b.result.end, run::End::Finished);
  ASSERT_EQ(b.progress.size(), 22u);
  EXPECT_EQ(b.progress.back(), 0x15000014u);
  EXPECT_EQ(b.result.board.a, 2u);
  EXPECT_EQ(b.result.board.b, 2u);
  EXPECT_EQ(b.result.board.mask, 0u);
}

}  // namespace
}  // namespace table_test
