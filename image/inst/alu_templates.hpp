// What the three-register units (addu, or, slt) and the three immediate units
// (addiu, slti, sltiu) share: one case template per shape and one way of
// drawing a 301-case table. Each unit supplies only its instruction and its
// golden rule.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "image/include/unit.hpp"
#include "image/include/vectors.hpp"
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

// A and B three-factor random words; E = rule(A, B).
std::vector<RegVector> draw_register_table(Rng rng, RegRule rule);
// A a three-factor random word, I a two-factor random halfword; E = rule(A, I).
std::vector<ImmVector> draw_immediate_table(Rng rng, ImmRule rule);

// The 21-word three-register template; op is the R-type instruction under test.
void register_case(Unit& u, std::string tmpl, isa::Op op, const RegVector& v);
// The 16-word immediate template; op is the I-type instruction under test.
void immediate_case(Unit& u, std::string tmpl, isa::Op op, const ImmVector& v);

}  // namespace sbst::image
