// The vector tables of the arithmetic and logic tests: the block layout
// (random 1-200, second operand 0 in 201-250, first operand 0 in 251-300,
// both 0 in 301), random operands never 0, the draws in table order from the
// test's own engine, expected values by the instruction's rule, and tables
// that differ from test to test and repeat for the same seed.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "image/include/vectors.hpp"
#include "image/inst/alu.hpp"

namespace sbst::image {
namespace alu_tables_test {
namespace {

// The common shape of the tables' cases: second holds a register value, a raw 16-bit immediate or
// a shift amount, depending on the instruction. The defaulted comparison lets whole tables be
// compared as vectors, which covers operands, results and order at once.
struct Row {
  std::uint32_t first, second, e;
  bool operator==(const Row&) const = default;
};

// Names the Rng method an operand is drawn with. It also tells the layout test which bounds hold
// for the second operand.
enum class Source { Word3, Half2, Shift };

// What the seeded tests need to know of one instruction. The test number must be the one its table
// uses for its engine: with another number the draws rebuilt from Rng::for_test would not match
// the table.
struct TableCase {
  const char* name;
  int test;
  std::function<std::vector<Row>(std::uint64_t)> make;
  Source first, second;
  // The rule, written here without the unit's golden function.
  std::function<std::uint32_t(std::uint32_t, std::uint32_t)> rule;
};

// Turns a table function into one that yields Rows, with the member pointer picking which field is
// the second operand. Order is kept, so case i stays at index i - 1. The lambda captures by value
// because it outlives this call.
template <class V, class F>
std::function<std::vector<Row>(std::uint64_t)> rows_of(F table, std::uint32_t V::*second) {
  return [table, second](std::uint64_t seed) {
    std::vector<Row> out;
    for (const V& v : table(seed)) out.push_back({v.a, static_cast<std::uint32_t>(v.*second), v.e});
    return out;
  };
}

// The rules add and shift in 64 bits and cut the result here, so the wrap is explicit: 0xFFFFFFFF
// + 1 is 0x100000000 and becomes 0.
std::uint32_t low32(std::uint64_t x) { return static_cast<std::uint32_t>(x & 0xFFFFFFFFu); }
// Sign extension by hand, kept apart from sext16 so that an error there cannot hide here: 0x8000
// becomes 0xFFFF8000, 0x7FFF stays. The input must have its upper half clear.
std::uint32_t widen(std::uint32_t imm) { return (imm & 0x8000u) ? (imm | 0xFFFF0000u) : imm; }
// Signed order through the unsigned one: flipping bit 31 maps -2^31..2^31-1 onto 0..2^32-1.
bool less_signed(std::uint32_t x, std::uint32_t y) { return (x ^ 0x80000000u) < (y ^ 0x80000000u); }

// Built on first use and shared by the tests that loop over the instructions. Lui is not listed,
// since its table takes no seed and draws nothing; it has a test of its own below.
const std::vector<TableCase>& table_cases() {
  static const std::vector<TableCase> t = {
      {"addu", 2, rows_of<RegVector>(addu_table, &RegVector::b), Source::Word3, Source::Word3,
       [](std::uint32_t a, std::uint32_t b) { return low32(std::uint64_t{a} + b); }},
      {"or", 7, rows_of<RegVector>(or_table, &RegVector::b), Source::Word3, Source::Word3,
       [](std::uint32_t a, std::uint32_t b) { return a | b; }},
      {"slt", 8, rows_of<RegVector>(slt_table, &RegVector::b), Source::Word3, Source::Word3,
       [](std::uint32_t a, std::uint32_t b) { return less_signed(a, b) ? 1u : 0u; }},
      {"addiu", 3, rows_of<ImmVector>(addiu_table, &ImmVector::imm), Source::Word3, Source::Half2,
       [](std::uint32_t a, std::uint32_t i) { return low32(std::uint64_t{a} + widen(i)); }},
      {"slti", 9, rows_of<ImmVector>(slti_table, &ImmVector::imm), Source::Word3, Source::Half2,
       [](std::uint32_t a, std::uint32_t i) { return less_signed(a, widen(i)) ? 1u : 0u; }},
      {"sltiu", 10, rows_of<ImmVector>(sltiu_table, &ImmVector::imm), Source::Word3, Source::Half2,
       [](std::uint32_t a, std::uint32_t i) { return a < widen(i) ? 1u : 0u; }},
      {"sll", 11,
       [](std::uint64_t seed) {
         std::vector<Row> out;
         for (const SllVector& v : sll_table(seed)) out.push_back({v.a, v.sa, v.e});
         return out;
       },
       Source::Word3, Source::Shift,
       [](std::uint32_t a, std::uint32_t sa) { return low32(std::uint64_t{a} << sa); }},
  };
  return t;
}

// Seed 0 is used like any other, and the last seed needs more than 32 bits.
const std::vector<std::uint64_t> kSeeds = {1, 2, 0, 0xDEADBEEFCAFEull};

// Each call moves the engine on, so the order of calls decides the values.
std::uint32_t draw(Rng& r, Source s) {
  switch (s) {
    case Source::Word3: return r.word3();
    case Source::Half2: return r.half2();
    case Source::Shift: return r.shift_amount();
  }
  return 0;
}

TEST(AluTables, BlockLayoutAndNeverZeroRule) {
  for (const TableCase& tc : table_cases())
    for (std::uint64_t seed : kSeeds) {
      SCOPED_TRACE(std::string(tc.name) + " seed " + std::to_string(seed));
      const std::vector<Row> t = tc.make(seed);
      // The loop below indexes up to 300, so a table of another size has to end the test here.
      ASSERT_EQ(t.size(), 301u);
      for (int i = 1; i <= 301; ++i) {
        const Row& r = t[static_cast<std::size_t>(i - 1)];
        // Case numbers start at 1. A block is named for the operand that is zero, so the first
        // operand is still random in 201-250 and the second in 251-300.
        const bool first_random = i <= 250;                  // random and second-zero blocks
        const bool second_random = i <= 200 || (i >= 251 && i <= 300);  // random and first-zero
        if (first_random) {
          EXPECT_NE(r.first, 0u) << "case " << i;
        } else {
          EXPECT_EQ(r.first, 0u) << "case " << i;
        }
        if (!second_random) {
          EXPECT_EQ(r.second, 0u) << "case " << i;
        } else if (tc.second == Source::Shift) {
          EXPECT_LE(r.second, 31u) << "case " << i;  // a random shift amount may be 0
        } else {
          EXPECT_NE(r.second, 0u) << "case " << i;
          if (tc.second == Source::Half2) {
            EXPECT_LE(r.second, 0xFFFFu) << "case " << i;
          }
        }
      }
    }
}

// Both ends of each block, where a bound that is off by one would show.
TEST(AluTables, BlockOfCaseNumber) {
  EXPECT_EQ(block_of(1), Block::Random);
  EXPECT_EQ(block_of(200), Block::Random);
  EXPECT_EQ(block_of(201), Block::SecondZero);
  EXPECT_EQ(block_of(250), Block::SecondZero);
  EXPECT_EQ(block_of(251), Block::FirstZero);
  EXPECT_EQ(block_of(300), Block::FirstZero);
  EXPECT_EQ(block_of(301), Block::AllZero);
}

// The table is the draws of the test's engine taken in case order, with the
// zero operands not drawn at all, and nothing sorted afterwards.
TEST(AluTables, DrawnInCaseOrderFromTheTestsOwnEngine) {
  for (const TableCase& tc : table_cases())
    for (std::uint64_t seed : kSeeds) {
      SCOPED_TRACE(std::string(tc.name) + " seed " + std::to_string(seed));
      // A fresh engine for each table and seed, in the state the table's own engine starts from.
      Rng r = Rng::for_test(seed, tc.test);
      std::vector<Row> want;
      for (int i = 1; i <= 200; ++i) {
        // The first operand is drawn before the second; the other order would give other pairs
        // from case 1 on.
        const std::uint32_t a = draw(r, tc.first);
        const std::uint32_t b = draw(r, tc.second);
        want.push_back({a, b, tc.rule(a, b)});
      }
      // The zero operand takes no draw, so the engine goes straight on from case 200. Drawing a
      // value and throwing it away would shift the operands that follow.
      for (int i = 201; i <= 250; ++i) {
        const std::uint32_t a = draw(r, tc.first);
        want.push_back({a, 0, tc.rule(a, 0)});
      }
      for (int i = 251; i <= 300; ++i) {
        const std::uint32_t b = draw(r, tc.second);
        want.push_back({0, b, tc.rule(0, b)});
      }
      // Written without a draw or a rule: each of the seven rules gives 0 for two zeros.
      want.push_back({0, 0, 0});
      EXPECT_EQ(tc.make(seed), want);
    }
}

// Takes the operands as the table has them, so a wrong result shows here even when the draws are
// right, and the failing case is named.
TEST(AluTables, ExpectedValueFollowsTheInstructionsRule) {
  for (const TableCase& tc : table_cases())
    for (std::uint64_t seed : kSeeds) {
      SCOPED_TRACE(std::string(tc.name) + " seed " + std::to_string(seed));
      const std::vector<Row> t = tc.make(seed);
      for (std::size_t i = 0; i < t.size(); ++i)
        EXPECT_EQ(t[i].e, tc.rule(t[i].first, t[i].second)) << "case " << i + 1;
    }
}

TEST(AluTables, EachTestDrawsItsOwnTableAndTheSeedReproducesIt) {
  for (const TableCase& tc : table_cases()) {
    SCOPED_TRACE(tc.name);
    // Two calls with one seed must agree, so a table may not depend on how often it was made
    // before. The next line shows that the seed matters at all.
    EXPECT_EQ(tc.make(7), tc.make(7));
    EXPECT_NE(tc.make(7), tc.make(8));
  }
  // No two tests share their first operands (all of them are three-factor words).
  std::set<std::vector<std::uint32_t>> firsts;
  // All tables use seed 1 here, so only the test number can set their operands apart. An insert
  // that finds the same column already in the set returns false.
  for (const TableCase& tc : table_cases()) {
    std::vector<std::uint32_t> a;
    for (const Row& r : tc.make(1)) a.push_back(r.first);
    EXPECT_TRUE(firsts.insert(a).second) << tc.name << " repeats another test's operands";
  }
}

// The bases do not rise by a fixed step, so they are spelled out. Each ends in a 0 digit, so
// adding k from 0 to 15 changes that digit only, and 12 groups of 16 make the 192 cases.
TEST(AluTables, LuiTableIsTheTwelveGroups) {
  const std::vector<std::uint32_t> bases = {0x0000, 0x1010, 0x2020, 0x3030, 0x4040, 0x5040,
                                            0x6050, 0x8060, 0xA070, 0xC080, 0xE090, 0xF0A0};
  const std::vector<LuiVector> t = lui_table();
  ASSERT_EQ(t.size(), 192u);
  for (std::size_t g = 0; g < 12; ++g)
    for (std::uint32_t k = 0; k < 16; ++k) {
      const LuiVector& v = t[g * 16 + k];
      EXPECT_EQ(v.base, bases[g]) << "case " << g * 16 + k + 1;
      EXPECT_EQ(v.v, bases[g] + k) << "case " << g * 16 + k + 1;
    }
  EXPECT_EQ(t.back().v, 0xF0AFu);
  EXPECT_EQ(t[112].v, 0x8060u);  // case 113, the first result with bit 31 set
}

}  // namespace
}  // namespace alu_tables_test
}  // namespace sbst::image
