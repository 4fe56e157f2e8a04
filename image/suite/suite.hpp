// What the full suite's units (tests 21 on) share: the way their vector
// tables are drawn, the case shapes that several of them use, and the arming
// of an expected exception. Every unit keeps the seed's frame, the spacing
// rule and the delay-slot rule; the expected values are worked out here from
// MIPS-I semantics and carried as immediates.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "image/include/procedure.hpp"
#include "image/inst/alu_templates.hpp"
#include "isa/isa.hpp"

namespace sbst::image::suite {

using isa::Op;

// Random rows of a table before its corner rows.
inline constexpr int kRandomRows = 64;
// The corner operands: zero, one, all ones and the two extremes of the signed range.
inline constexpr std::array<std::uint32_t, 5> kCorners = {0, 1, 0xFFFFFFFFu, 0x80000000u, 0x7FFFFFFFu};
inline constexpr std::array<std::uint32_t, 5> kImmCorners = {0, 1, 0xFFFF, 0x8000, 0x7FFF};

using RegKeep = bool (*)(std::uint32_t a, std::uint32_t b);  // a row the table may hold

// kRandomRows rows of three-factor random A and B (redrawn until keep
// holds), then every pair of corners that keep allows.
std::vector<RegVector> reg_table(const UnitRequest& r, RegRule rule, RegKeep keep = nullptr);
// A three-factor random, I a two-factor random halfword; the corners pair kCorners with kImmCorners.
std::vector<ImmVector> imm_table(const UnitRequest& r, ImmRule rule, RegKeep keep = nullptr);
// A three-factor random, sa uniform; the corners shift the sign-class words by 0, 1, 16 and 31.
std::vector<SllVector> shift_table(const UnitRequest& r, ShiftRule rule);
// The variable shifts: A (the amount, in rs) uniform over all 32 bits, so the
// bits above the low five are set as often as not; B three-factor random.
std::vector<RegVector> var_shift_table(const UnitRequest& r, RegRule rule);

// Signed overflow of a 32-bit addition or subtraction.
constexpr bool add_overflows(std::uint32_t a, std::uint32_t b) {
  const std::uint32_t s = a + b;
  return ((~(a ^ b)) & (a ^ s)) >> 31;
}
constexpr bool sub_overflows(std::uint32_t a, std::uint32_t b) {
  const std::uint32_t s = a - b;
  return ((a ^ b) & (a ^ s)) >> 31;
}

// The RAM the suite's memory cases use: inside the words the seed's memory
// tests use, since no procedure reads what another wrote.
inline constexpr std::uint32_t kRamFirst = 0x80020000;
inline constexpr std::uint32_t kRamWords = 0x4000;  // 64 KiB of target words

// Coprocessor 0's Status and its boot-vector bit, which every value the suite writes keeps.
inline constexpr unsigned kStatus = 12;
inline constexpr std::uint32_t kBev = 1u << 22;

// ---- expected exceptions
struct Expected {
  unsigned code = 0;                     // Cause.ExcCode
  bool bd = false;                       // taken in a delay slot
  std::optional<std::uint32_t> badvaddr;  // compared when given
};
// Stores what the handler is to find (Cause, EPC = the address of epc plus
// epc_addend, BadVAddr) and where to go on: resume when it agrees,
// inst_error when not. Uses $t6-$t9 and $a3; 43 words or 53 with BadVAddr.
void arm_exception(Unit& u, const Expected& e, Label epc, Label resume, std::int32_t epc_addend = 0);
// The same with BadVAddr the address of a label plus an addend (a fetch
// from a misaligned address).
void arm_fetch(Unit& u, unsigned code, Label at, std::int32_t addend, Label resume);
// Cause as the handler compares it.
constexpr std::uint32_t cause_word(unsigned code, bool bd) { return (code << 2) | (bd ? 0x80000000u : 0u); }

// A case that expects the word under test to raise e: arm, the operand
// loads, the word, a failure jump that only a missing exception reaches,
// then (resumed by the handler) the checks. loads runs before the word,
// checks after the resume.
template <class Loads, class Checks>
void exception_case(Unit& u, std::string tmpl, std::vector<VectorField> vec, const Expected& e, std::uint32_t word,
                    Loads loads, Checks checks) {
  u.begin_case(std::move(tmpl), std::move(vec));
  Label at = u.label("raises");
  Label resume = u.label("resumed");
  arm_exception(u, e, at, resume);
  loads();
  u.bind(at);
  u.iut(word);
  u.failure_jump("no exception was taken");
  u.bind(resume);
  checks();
  u.end_case();
}

}  // namespace sbst::image::suite
