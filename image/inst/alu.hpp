// The arithmetic and logic tests: lui (1), addu (2), addiu (3), or (7),
// slt (8), slti (9), sltiu (10) and sll (11). For each test this gives its
// vector type, its golden rule (the MIPS-I result the case expects, worked
// out here and carried as an immediate), the maker of its vector table and
// its case template. The units build from these; anything that wants to look
// at one case or one table on its own calls them too.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "image/include/unit.hpp"

namespace sbst::image {

// ---------------------------------------------------------------- table layout
// Tests 2, 3, 7, 8, 9, 10 and 11 run 301 vectors in four blocks:
inline constexpr int kTableCases = 301;
enum class Block : std::uint8_t {
  Random,      // cases 1-200: both operands drawn
  SecondZero,  // cases 201-250: first operand drawn, second 0
  FirstZero,   // cases 251-300: first operand 0, second drawn
  AllZero,     // case 301: both 0
};

// The block of a 1-based case number.
constexpr Block block_of(int index) {
  if (index <= 200) return Block::Random;
  if (index <= 250) return Block::SecondZero;
  if (index <= 300) return Block::FirstZero;
  return Block::AllZero;
}
constexpr bool first_drawn(Block b) { return b == Block::Random || b == Block::SecondZero; }
constexpr bool second_drawn(Block b) { return b == Block::Random || b == Block::FirstZero; }

// A 16-bit immediate as the instruction sees it: bit 15 copied into 31..16.
constexpr std::uint32_t sext16(std::uint32_t imm) {
  return static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int16_t>(imm & 0xFFFFu)));
}

// ---------------------------------------------------------------- test 1: lui
// Twelve groups of sixteen immediates B, B + 1, ..., B + 15. The bases follow
// no single stride, and B + 15 never reaches 0x10000.
inline constexpr std::array<std::uint32_t, 12> kLuiGroupBases = {
    0x0000, 0x1010, 0x2020, 0x3030, 0x4040, 0x5040, 0x6050, 0x8060, 0xA070, 0xC080, 0xE090, 0xF0A0};
inline constexpr int kLuiGroupCases = 16;

struct LuiVector {
  std::uint32_t base = 0;  // B, the group base
  std::uint32_t v = 0;     // V = B + k, the immediate under test
};

// Three-register vectors (tests 2, 7, 8): A in $t0, B in $t1, E in $v1, the
// result in $v0.
struct RegVector {
  std::uint32_t a = 0, b = 0, e = 0;
};

// Immediate vectors (tests 3, 9, 10): A in $t0, I in the instruction word, E in $v1.
struct ImmVector {
  std::uint32_t a = 0;
  std::uint32_t imm = 0;  // the 16-bit immediate field
  std::uint32_t e = 0;
};

// Shift vectors (test 11): A in $t0, sa in the instruction word, E in $v1.
struct SllVector {
  std::uint32_t a = 0;
  unsigned sa = 0;  // 0..31, the shift-amount field
  std::uint32_t e = 0;
};

// ---------------------------------------------------------------- golden rules
// The MIPS-I result each case expects.
std::uint32_t lui_expected(std::uint32_t v);                       // V << 16
std::uint32_t addu_expected(std::uint32_t a, std::uint32_t b);     // (A + B) mod 2^32
std::uint32_t or_expected(std::uint32_t a, std::uint32_t b);       // A | B
std::uint32_t slt_expected(std::uint32_t a, std::uint32_t b);      // signed A < B
std::uint32_t addiu_expected(std::uint32_t a, std::uint32_t imm);  // (A + sext(I)) mod 2^32
std::uint32_t slti_expected(std::uint32_t a, std::uint32_t imm);   // signed A < sext(I)
std::uint32_t sltiu_expected(std::uint32_t a, std::uint32_t imm);  // unsigned A < sext(I)
std::uint32_t sll_expected(std::uint32_t a, unsigned sa);          // (A * 2^sa) mod 2^32

// ---------------------------------------------------------------- vector tables
std::vector<LuiVector> lui_table();  // the 192 vectors, group by group; the same for every seed
std::vector<RegVector> addu_table(std::uint64_t seed);
std::vector<ImmVector> addiu_table(std::uint64_t seed);
std::vector<RegVector> or_table(std::uint64_t seed);
std::vector<RegVector> slt_table(std::uint64_t seed);
std::vector<ImmVector> slti_table(std::uint64_t seed);
std::vector<ImmVector> sltiu_table(std::uint64_t seed);
std::vector<SllVector> sll_table(std::uint64_t seed);

// ---------------------------------------------------------------- case templates
// case_lui, 10 words: reference lui $a0, B; lui $t0, V under test; $a0 += $t1
// (the running offset); $t1 += $t2 (the step); bne $t0, $a0.
void case_lui(Unit& u, const LuiVector& v);
// 21 words each: three li_spaced loads, the instruction under test, three
// spacers, bne $v0, $v1, nop.
void case_addu(Unit& u, const RegVector& v);
void case_or(Unit& u, const RegVector& v);
void case_slt(Unit& u, const RegVector& v);
// 16 words each: two li_spaced loads, the instruction under test (sll's in
// the immediate template's place), three spacers, bne $v0, $v1, nop.
void case_addiu(Unit& u, const ImmVector& v);
void case_slti(Unit& u, const ImmVector& v);
void case_sltiu(Unit& u, const ImmVector& v);
void case_sll(Unit& u, const SllVector& v);

}  // namespace sbst::image
