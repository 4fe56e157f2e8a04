// The conditional-branch template shared by case_beq (test 4) and case_bne
// (test 5). A case runs the branch under test backwards with one operand
// order and, only if that was taken, forwards with the operands swapped; the
// tag words that reach $v0 and $v1 tell which of the two went where.
#pragma once

#include <cstdint>
#include <vector>

#include "image/include/procedure.hpp"

namespace sbst::image {

inline constexpr int kBranchCases = 301;
inline constexpr int kBranchCaseWords = 63;

// First case (1-based) of each block of the table.
inline constexpr int kUnequalFirst = 1;       // two different random operands
inline constexpr int kEqualFirst = 101;       // one random operand twice
inline constexpr int kSecondZeroFirst = 201;  // random, 0
inline constexpr int kFirstZeroFirst = 251;   // 0, random
inline constexpr int kAllZeroCase = 301;      // 0, 0

struct BranchVector {
  std::uint32_t tag_a = 0;
  std::uint32_t tag_b = 0;
  std::uint32_t op1 = 0;  // $t0
  std::uint32_t op2 = 0;  // $t1
  std::uint32_t expect_v0 = 0;
  std::uint32_t expect_v1 = 0;
};

// Whether the branch under test goes for these operands.
using BranchCondition = bool (*)(std::uint32_t op1, std::uint32_t op2);

constexpr bool beq_taken(std::uint32_t op1, std::uint32_t op2) { return op1 == op2; }
constexpr bool bne_taken(std::uint32_t op1, std::uint32_t op2) { return op1 != op2; }

// The tags when the branch goes (both directions are then taken), else zeros.
struct ExpectedPair {
  std::uint32_t v0, v1;
};
constexpr ExpectedPair branch_expected(BranchCondition taken, std::uint32_t tag_a, std::uint32_t tag_b,
                                       std::uint32_t op1, std::uint32_t op2) {
  return taken(op1, op2) ? ExpectedPair{tag_a, tag_b} : ExpectedPair{0, 0};
}

// The blocks every branch and jump case is built around. The set-up loads
// tag A into $t4 and tag B into $t5 and clears $v0 and $v1, which only the
// expected path fills with the tags; the check block loads the two expected
// words into $s5 and $s6 and compares $v0 and $v1 with them.
void tag_setup(Unit& u, std::uint32_t tag_a, std::uint32_t tag_b);
void compare_tags(Unit& u, std::uint32_t want_v0, std::uint32_t want_v1);

// Test n's 301-row table from its own engine, in the block layout above.
// Every non-zero word of the table, tags and operands alike, occurs once (an
// equal operand pair counts as one occurrence); the expected pair comes from
// taken.
std::vector<BranchVector> draw_branch_table(std::uint64_t seed, int test, BranchCondition taken);
// The 63-word template; op is the branch under test, and both its copies
// are recorded as such.
void branch_case(Unit& u, const char* tmpl, isa::Op op, const BranchVector& v);

std::vector<BranchVector> beq_table(std::uint64_t seed);  // test 4
std::vector<BranchVector> bne_table(std::uint64_t seed);  // test 5

// One case each, 63 words.
void case_beq(Unit& u, const BranchVector& v);
void case_bne(Unit& u, const BranchVector& v);

}  // namespace sbst::image
