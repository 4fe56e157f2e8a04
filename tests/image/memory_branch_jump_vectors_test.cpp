// The vector tables as drawn, against the rules of each test: block and group
// layout, ranges, alignment, distinct values, tags, the expected pairs, and
// the RAM window. Several seeds, since a rule that holds by luck for one seed
// is not a rule.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <ostream>
#include <string>
#include <vector>

#include "image/include/image.hpp"
#include "image/inst/branch_templates.hpp"
#include "image/inst/jump_templates.hpp"
#include "image/inst/memory_templates.hpp"

namespace memory_branch_jump_vectors_test {
namespace {

using namespace sbst::image;

const std::vector<std::uint64_t> kSeeds = {1, 2, 3, 0x5EED, 0xFFFFFFFFFFFFFFFFull};

// ---------------------------------------------------------------- lw, sw

struct MemoryRules {
  const char* name;
  std::vector<MemoryVector> (*draw)(std::uint64_t);
  // The first group draws its base, the second fixes the base and varies the offset, and the third
  // uses that base with offset 0. For lw they are cases 1..16, 17..30 and 31..48.
  int group1_last, group2_last;  // cases 1..group1_last, ..group2_last, ..48
  // Bytes from the target down to its lower neighbour, 8 for lw and 4 for sw; the upper neighbour
  // is at +4 in both.
  std::uint32_t lower_distance;
};

void PrintTo(const MemoryRules& r, std::ostream* os) { *os << r.name; }

class MemoryTable : public ::testing::TestWithParam<MemoryRules> {};

// Gives the lower neighbour, the target and the upper neighbour. With base 0x80030000, offset 0
// and distance 8 they are 0x8002FFF8, 0x80030000 and 0x80030004.
std::vector<std::uint32_t> words_of(const MemoryVector& v, std::uint32_t lower) {
  return {v.base + v.offset - lower, v.base + v.offset, v.base + v.offset + 4};
}

TEST_P(MemoryTable, FollowsTheGroupLayout) {
  const MemoryRules& rules = GetParam();
  for (std::uint64_t seed : kSeeds) {
    const std::vector<MemoryVector> t = rules.draw(seed);
    ASSERT_EQ(t.size(), 48u);
    for (int c = 1; c <= 48; ++c) {
      const MemoryVector& v = t[c - 1];
      SCOPED_TRACE("seed " + std::to_string(seed) + " case " + std::to_string(c));
      EXPECT_EQ(v.base % 4, 0u);
      EXPECT_EQ(v.offset % 4, 0u);
      EXPECT_LE(v.offset, 0x7FFCu);  // a positive 16-bit immediate
      if (c <= rules.group1_last) {
        EXPECT_GE(v.base, 0x80020000u);
        EXPECT_LE(v.base, 0x8002FFFCu);
        // Targets here stay below 0x80030000 and those of the next group start at 0x80030004, so
        // the two groups cannot collide.
        EXPECT_LT(v.base + v.offset, 0x80030000u);
      } else if (c <= rules.group2_last) {
        EXPECT_EQ(v.base, 0x80030000u);
        EXPECT_GE(v.offset, 4u);
      } else {
        EXPECT_EQ(v.base, 0x80030000u);
        EXPECT_EQ(v.offset, 0u);
      }
    }
  }
}

TEST_P(MemoryTable, DataValuesAreDistinctNonZeroAndDifferFromTheirNeighbours) {
  const MemoryRules& rules = GetParam();
  for (std::uint64_t seed : kSeeds) {
    const std::vector<MemoryVector> t = rules.draw(seed);
    std::set<std::uint32_t> seen;
    for (int c = 1; c <= 48; ++c) {
      const MemoryVector& v = t[c - 1];
      SCOPED_TRACE("seed " + std::to_string(seed) + " case " + std::to_string(c));
      EXPECT_TRUE(seen.insert(v.data).second) << "data value repeated";
      EXPECT_EQ(v.expected, v.data);
      if (c == 48) {
        // Zero is tried once, in the last case; elsewhere it is barred, so a result that merely
        // stayed zero cannot match.
        EXPECT_EQ(v.data, 0u);
      } else {
        EXPECT_NE(v.data, 0u);
      }
      // What the two neighbour stores write: their own base registers.
      EXPECT_NE(v.data, v.base + 4);
      // If the data equalled what a neighbour holds, an access that hit that neighbour instead of
      // the target would still compare equal and go unnoticed.
      EXPECT_NE(v.data, v.base - rules.lower_distance);
    }
  }
}

TEST_P(MemoryTable, TargetsOfTheRandomGroupsAreDistinct) {
  const MemoryRules& rules = GetParam();
  for (std::uint64_t seed : kSeeds) {
    const std::vector<MemoryVector> t = rules.draw(seed);
    std::set<std::uint32_t> targets;
    // The last group is left out because all its cases share the target 0x80030000.
    for (int c = 1; c <= rules.group2_last; ++c)
      EXPECT_TRUE(targets.insert(t[c - 1].target()).second) << "seed " << seed << " case " << c;
  }
}

TEST_P(MemoryTable, WritesOnlyInsideTheTestRamWindow) {
  const MemoryRules& rules = GetParam();
  for (std::uint64_t seed : kSeeds)
    for (const MemoryVector& v : rules.draw(seed))
      for (std::uint32_t a : words_of(v, rules.lower_distance)) {
        EXPECT_GE(a, 0x80018EE0u) << "seed " << seed;
        // a + 3 is the last byte of the word. For the fixed base this is tighter than the
        // immediate range: the upper neighbour ends at offset + 7, so the offset may be at most
        // 0x7C80 rather than 0x7FFC.
        EXPECT_LE(a + 3, 0x80037C87u) << "seed " << seed;
      }
}

INSTANTIATE_TEST_SUITE_P(Tables, MemoryTable,
                         ::testing::Values(MemoryRules{"lw", lw_table, 16, 30, 8},
                                           MemoryRules{"sw", sw_table, 21, 32, 4}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SwTable, NoTwoCasesOfTheRandomGroupsShareAWord) {
  for (std::uint64_t seed : kSeeds) {
    const std::vector<MemoryVector> t = sw_table(seed);
    std::map<std::uint32_t, int> owner;
    for (int c = 1; c <= 32; ++c)
      for (std::uint32_t a : words_of(t[c - 1], 4)) {
        // emplace keeps the first owner, so on a clash the iterator names the earlier case. The 32
        // cases of three words must give 96 different addresses.
        auto [it, fresh] = owner.emplace(a, c);
        EXPECT_TRUE(fresh) << "seed " << seed << ": cases " << it->second << " and " << c << " both write "
                           << std::hex << a;
      }
  }
}

// ---------------------------------------------------------------- beq, bne

struct BranchRules {
  const char* name;
  std::vector<BranchVector> (*draw)(std::uint64_t);
  bool go_on_equal;  // beq goes when the operands are equal, bne when they differ
};

void PrintTo(const BranchRules& r, std::ostream* os) { *os << r.name; }

class BranchTable : public ::testing::TestWithParam<BranchRules> {};

// The blocks fix how many cases go: operands are equal in 101..200 and in 301, where both are
// zero. Blocks 201..250 and 251..300 put a zero on one side each, so both operand positions are
// tried with it.
TEST_P(BranchTable, FollowsTheBlockLayout) {
  for (std::uint64_t seed : kSeeds) {
    const std::vector<BranchVector> t = GetParam().draw(seed);
    ASSERT_EQ(t.size(), 301u);
    for (int c = 1; c <= 301; ++c) {
      const BranchVector& v = t[c - 1];
      SCOPED_TRACE("seed " + std::to_string(seed) + " case " + std::to_string(c));
      if (c <= 100) {
        EXPECT_NE(v.op1, 0u);
        EXPECT_NE(v.op2, 0u);
        EXPECT_NE(v.op1, v.op2);
      } else if (c <= 200) {
        EXPECT_NE(v.op1, 0u);
        EXPECT_EQ(v.op2, v.op1);
      } else if (c <= 250) {
        EXPECT_NE(v.op1, 0u);
        EXPECT_EQ(v.op2, 0u);
      } else if (c <= 300) {
        EXPECT_EQ(v.op1, 0u);
        EXPECT_NE(v.op2, 0u);
      } else {
        EXPECT_EQ(v.op1, 0u);
        EXPECT_EQ(v.op2, 0u);
      }
    }
  }
}

TEST_P(BranchTable, ExpectedPairsFollowTheBranchCondition) {
  for (std::uint64_t seed : kSeeds) {
    const std::vector<BranchVector> t = GetParam().draw(seed);
    int goes = 0;
    for (int c = 1; c <= 301; ++c) {
      const BranchVector& v = t[c - 1];
      // The condition is worked out again from the operands, so the expected pair in the table is
      // checked against an independent answer.
      const bool go = GetParam().go_on_equal ? v.op1 == v.op2 : v.op1 != v.op2;
      goes += go;
      // A branch that goes must leave both tags, one that stays two zeros. As tags are never zero,
      // the two outcomes cannot be confused.
      EXPECT_EQ(v.expect_v0, go ? v.tag_a : 0u) << "seed " << seed << " case " << c;
      EXPECT_EQ(v.expect_v1, go ? v.tag_b : 0u) << "seed " << seed << " case " << c;
    }
    // 101 cases have equal operands: 100 in the second half of the random block, and case 301.
    EXPECT_EQ(goes, GetParam().go_on_equal ? 101 : 200);
  }
}

TEST_P(BranchTable, EveryNonZeroWordOccursOnceAndTagsAreNeverZero) {
  for (std::uint64_t seed : kSeeds) {
    const std::vector<BranchVector> t = GetParam().draw(seed);
    std::map<std::uint32_t, int> where;
    // Reports a word already seen anywhere in the table. Zero is passed over because it is a fixed
    // operand of the later blocks and repeats by design. That leaves 602 tags and 200 + 100 + 50 +
    // 50 operands, 1002 distinct words.
    auto occurs = [&](std::uint32_t w, int c, const char* what) {
      if (w == 0) return;
      auto [it, fresh] = where.emplace(w, c);
      EXPECT_TRUE(fresh) << "seed " << seed << ": " << what << " of case " << c << " also occurs in case "
                         << it->second;
    };
    for (int c = 1; c <= 301; ++c) {
      const BranchVector& v = t[c - 1];
      EXPECT_NE(v.tag_a, 0u);
      EXPECT_NE(v.tag_b, 0u);
      occurs(v.tag_a, c, "tag A");
      occurs(v.tag_b, c, "tag B");
      occurs(v.op1, c, "operand 1");
      if (v.op2 != v.op1) occurs(v.op2, c, "operand 2");  // an equal pair counts once
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Tables, BranchTable,
                         ::testing::Values(BranchRules{"beq", beq_table, true},
                                           BranchRules{"bne", bne_table, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BranchTables, TheTwoUnitsHaveDifferentVectors) {
  for (std::uint64_t seed : kSeeds) {
    const std::vector<BranchVector> beq = beq_table(seed), bne = bne_table(seed);
    std::set<std::uint32_t> beq_words;
    for (const BranchVector& v : beq) beq_words.insert({v.tag_a, v.tag_b, v.op1, v.op2});
    int shared = 0;
    // count gives 0 or 1 for a set, so shared is the number of bne tags, out of 602, that also
    // occur among the beq tags and operands.
    for (const BranchVector& v : bne) shared += beq_words.count(v.tag_a) + beq_words.count(v.tag_b);
    // Two independent draws of some 700 words each share a word by chance at most rarely.
    EXPECT_LE(shared, 2) << "seed " << seed;
  }
}

// ---------------------------------------------------------------- j, jal

TEST(JumpTables, TagsAreNonZeroAndDifferWithinACase) {
  for (std::uint64_t seed : kSeeds)
    for (auto draw : {j_table, jal_table}) {
      const std::vector<TagPair> t = draw(seed);
      ASSERT_EQ(t.size(), 200u);
      for (std::size_t c = 0; c < t.size(); ++c) {
        EXPECT_NE(t[c].tag_a, 0u) << "case " << c + 1;
        EXPECT_NE(t[c].tag_b, 0u) << "case " << c + 1;
        EXPECT_NE(t[c].tag_a, t[c].tag_b) << "case " << c + 1;
      }
    }
}

TEST(JumpTables, AllFourHundredJalTagsAreDistinct) {
  for (std::uint64_t seed : kSeeds) {
    std::set<std::uint32_t> seen;
    for (const TagPair& p : jal_table(seed)) {
      seen.insert(p.tag_a);
      seen.insert(p.tag_b);
    }
    // The set drops repeats, so a tag used twice anywhere in the table lowers the size below 2 *
    // 200. The test above compares tags only within a case.
    EXPECT_EQ(seen.size(), 400u) << "seed " << seed;
  }
}

// ---------------------------------------------------------------- all tables

// Every random word the tables draw, tags, operands and data values alike.
std::vector<std::uint32_t> random_words(std::uint64_t seed) {
  std::vector<std::uint32_t> w;
  for (auto draw : {beq_table, bne_table})
    for (const BranchVector& v : draw(seed)) {
      w.insert(w.end(), {v.tag_a, v.tag_b});
      // Zeros and the copy in an equal pair are left out, since they would skew the bit statistics
      // below. By the layout rules the result holds 2 * 1002 branch words, 800 jump tags and 2 *
      // 47 data values, 2898 in all.
      if (v.op1) w.push_back(v.op1);
      if (v.op2 && v.op2 != v.op1) w.push_back(v.op2);
    }
  for (auto draw : {j_table, jal_table})
    for (const TagPair& p : draw(seed)) w.insert(w.end(), {p.tag_a, p.tag_b});
  for (auto draw : {lw_table, sw_table})
    for (const MemoryVector& v : draw(seed))
      if (v.data) w.push_back(v.data);
  return w;
}

TEST(AllTables, RandomWordsAreThreeFactorWords) {
  // A product of three uniform words has bit 0 set with probability 1/8 and
  // bit 1 with 1/4; a plain uniform word has each at 1/2, a product of two
  // has bit 0 at 1/4. Some 2,700 words tell these apart by many deviations.
  const std::vector<std::uint32_t> w = random_words(kDefaultSeed);
  ASSERT_GT(w.size(), 2500u);
  double bit0 = 0, bit1 = 0, bit31 = 0;
  for (std::uint32_t x : w) {
    bit0 += x & 1;
    bit1 += (x >> 1) & 1;
    bit31 += x >> 31;
  }
  const double n = static_cast<double>(w.size());
  // A product is odd only if all three factors are, 1/2 * 1/2 * 1/2 = 0.125. The tolerance ends at
  // 0.155, well short of the 0.25 of two factors, while the standard deviation over 2898 words is
  // about 0.006.
  EXPECT_NEAR(bit0 / n, 0.125, 0.03);
  EXPECT_NEAR(bit1 / n, 0.25, 0.04);
  EXPECT_NEAR(bit31 / n, 0.5, 0.05);
}

TEST(AllTables, SameSeedSameTablesOtherSeedOtherTables) {
  // The vectors are compared element by element, so the order of the words must repeat as well as
  // their values.
  EXPECT_EQ(random_words(7), random_words(7));
  EXPECT_NE(random_words(7), random_words(8));
}

TEST(AllTables, SomeTagsHaveBit15SetSoTheUpperHalfIsRaised) {
  // The tag loads must cover the li_spaced carry: about half the tags.
  int set = 0, total = 0;
  for (const TagPair& p : j_table(kDefaultSeed)) {
    // The shift binds tighter than the mask, so each term is bit 15 of a tag. addiu sign-extends
    // its immediate, so with that bit set the lui half must be one higher: 0x12348000 is built as
    // 0x12350000 - 0x8000.
    set += (p.tag_a >> 15 & 1) + (p.tag_b >> 15 & 1);
    total += 2;
  }
  // With 200 pairs total is 400, so the count must lie strictly between 100 and 300, a wide band
  // around the expected half.
  EXPECT_GT(set, total / 4);
  EXPECT_LT(set, 3 * total / 4);
}

}  // namespace
}  // namespace memory_branch_jump_vectors_test
