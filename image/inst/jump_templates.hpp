// The jump templates: case_j (test 13) takes a branch forward, a j back and a
// j forward again; case_jal (test 14) does the same round with three jal and
// keeps the links. A tag word reaches $v0 or $v1 only at a jump's target, so a
// jump that falls through leaves a zero where the check block expects a tag.
#pragma once

#include <cstdint>
#include <vector>

#include "image/include/procedure.hpp"

namespace sbst::image {

inline constexpr int kJumpCases = 200;
inline constexpr int kJCaseWords = 50;
inline constexpr int kJalCaseWords = 64;
// Bytes between the backward jal's link and the exit jal's link.
inline constexpr std::uint32_t kLinkDistance = 32;

struct TagPair {
  std::uint32_t tag_a = 0;
  std::uint32_t tag_b = 0;
};

// 200 pairs of non-zero three-factor words, the two of a pair different.
std::vector<TagPair> j_table(std::uint64_t seed);
// The same, and all 400 words of the table different.
std::vector<TagPair> jal_table(std::uint64_t seed);

// One case each: 50 and 64 words; every j or jal is an instruction under test.
void case_j(Unit& u, const TagPair& v);
void case_jal(Unit& u, const TagPair& v);

}  // namespace sbst::image
