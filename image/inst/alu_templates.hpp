// What the arithmetic and logic units share: one case template per shape and
// one way of drawing a 301-case table. Each unit supplies only its
// instruction and its golden rule.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "image/include/procedure.hpp"
#include "image/inst/alu.hpp"
#include "isa/isa.hpp"

namespace sbst::image {

// The first and second operand of every case in table order: a block that
// keeps an operand draws it (first before second within a case), the others
// hold 0. Nothing is sorted afterwards.
template <class DrawFirst, class DrawSecond>
std::vector<std::pair<std::uint32_t, std::uint32_t>> draw_operands(DrawFirst first, DrawSecond second) {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> out;
  out.reserve(kTableCases);
  for (int i = 1; i <= kTableCases; ++i) {
    const Block b = block_of(i);
    const std::uint32_t x = first_drawn(b) ? first() : 0;
    const std::uint32_t y = second_drawn(b) ? second() : 0;
    out.emplace_back(x, y);
  }
  return out;
}

using RegRule = std::uint32_t (*)(std::uint32_t a, std::uint32_t b);
using ImmRule = std::uint32_t (*)(std::uint32_t a, std::uint32_t imm);
using ShiftRule = std::uint32_t (*)(std::uint32_t a, unsigned sa);

// Test n's table from its own engine. A a three-factor random word; B a
// three-factor random word, I a two-factor random halfword, sa uniform on
// 0..31 (a random sa may be 0); E the rule's result.
std::vector<RegVector> draw_register_table(std::uint64_t seed, int test, RegRule rule);
std::vector<ImmVector> draw_immediate_table(std::uint64_t seed, int test, ImmRule rule);
std::vector<SllVector> draw_shift_table(std::uint64_t seed, int test, ShiftRule rule);

// The 21-word three-register template; op is the R-type instruction under test.
void register_case(Unit& u, std::string tmpl, isa::Op op, const RegVector& v);
// The 16-word immediate template; op is the I-type instruction under test.
void immediate_case(Unit& u, std::string tmpl, isa::Op op, const ImmVector& v);
// The immediate template's shape with a shift by sa under test.
void shift_case(Unit& u, std::string tmpl, isa::Op op, const SllVector& v);

}  // namespace sbst::image
