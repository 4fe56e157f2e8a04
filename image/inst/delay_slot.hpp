// The delay-slot tests 16 to 19: does the instruction after a branch or jump
// execute, and compute what it computes anywhere else?
//
// Every case holds one slot instruction several times: in the delay slot under
// test, where it writes the case's own register R, and outside any delay slot
// as the reference copy, which writes $s6 instead. The conditional-branch
// tests add a third copy in the delay slot of a taken branch, writing $s7.
// The copies are the same instruction with R replaced and every other operand
// kept, so a table row holds the operands apart from R.
//
// The ten kinds run in a fixed order and feed each other: lui builds a RAM
// address, addiu a data word from it, sw stores that word, lw loads it back,
// addu adds the two, and the last five read the frame registers $s1-$s3.
// No expected value is built into the code; each case compares its copies.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "image/include/procedure.hpp"
#include "isa/isa.hpp"

namespace sbst::image::ds {

inline constexpr int kCases = 10;

// Words per case of each template.
inline constexpr std::uint32_t kBranchDsWords = 21;  // case_beq_ds, case_bne_ds
inline constexpr std::uint32_t kJDsWords = 10;       // case_j_ds
inline constexpr std::uint32_t kJalDsWords = 12;     // case_jal_ds

struct SlotInstruction {
  isa::Op kind;    // LUI, ADDIU, SW, LW, ADDU, OR, SLT, SLTI, SLTIU, SLL
  unsigned r;      // the case's own register: destination, or what a store stores
  unsigned s = 0;  // the first source: rs, a load's or store's base, the register sll shifts
  unsigned t = 0;  // the second source register (three-register kinds)
  std::int32_t imm = 0;  // the immediate, offset or shift amount

  std::uint32_t word() const { return copy(r); }  // the copy under test
  std::uint32_t copy(unsigned into) const;        // the instruction with `into` in R's place
};
using SlotTable = std::array<SlotInstruction, kCases>;

// Where a unit's chain of slot instructions keeps its values. The kinds and
// their operands follow from these: case 1 lui address, 0x8002; case 2 addiu
// data, address, -0x7EDD; case 3 sw data, ram_offset(address); case 4 lw
// loaded, ram_offset(address); case 5 addu sum, data, loaded; case 6 or
// progress, $s1, $s2; case 7 slt, $s2, $s3; case 8 slti, $s2, -0x7FEF; case 9
// sltiu, $s2, -0x7FEF; case 10 sll, $s2, 17.
struct SlotChain {
  unsigned address, data, loaded, sum, progress, slt, slti, sltiu, sll;
  std::int32_t ram_offset;  // the RAM word case 3 stores and case 4 loads, from 0x80020000
};
SlotTable chained_slots(const SlotChain& c);

// The slot instructions of each unit, case 1 first.
const SlotTable& beq_ds_table();  // test 16
const SlotTable& bne_ds_table();  // test 17
const SlotTable& j_ds_table();    // test 18
const SlotTable& jal_ds_table();  // test 19
// By test number, 16..19; BuildError otherwise.
const SlotTable& slot_table(int test);

// What R (and every copy's register) holds after case `index` (1-based) on a
// correct core. Only case 7 depends on the run: slt $s2, $s3 is 1 once any
// earlier test has passed.
std::uint32_t slot_result(int index, std::uint32_t pass_count);
// The same when it is one value for every run; empty for case 7.
std::optional<std::uint32_t> constant_result(int index);

// The case record fields of case `index` of a unit: the slot instruction
// under test with R, and the expected result when it is constant.
std::vector<VectorField> case_fields(const SlotInstruction& s, int index);

// The case templates, one case each, emitted at the end of u (a unit whose
// inst_error the frame binds later).
//
// case_beq_ds / case_bne_ds, 21 words: $s5 <- 1; three spacers; a branch that
// is not taken (to the failure jump) with the slot instruction writing R; the
// reference copy; three spacers; bne R, $s6; a taken branch over the failure
// jump with the copy writing $s7; the failure jump; three spacers; bne $s7, $s6.
void case_beq_ds(Unit& u, const SlotInstruction& s, int index);
void case_bne_ds(Unit& u, const SlotInstruction& s, int index);
// The one template behind both: they differ only in the branch and its operands.
struct BranchPair {
  const char* tmpl;                       // "case_beq_ds"
  isa::Op op;                             // BEQ or BNE, the branch under test
  unsigned not_taken_s, not_taken_t;      // operands that make it fall through
  unsigned taken_s, taken_t;              // operands that make it branch
};
void branch_ds_case(Unit& u, const BranchPair& b, const SlotInstruction& s, int index);
// case_j_ds, 10 words: the reference copy; j four words ahead with the slot
// instruction writing R; the failure jump; three landing spacers; bne R, $s6.
void case_j_ds(Unit& u, const SlotInstruction& s, int index);
// case_jal_ds, 12 words: save $ra in $s7; the reference copy; jal four words
// ahead with the slot instruction writing R; the failure jump, which restores
// $ra on its way out; two landing spacers; restore $ra; bne R, $s6 with a
// spacer in its delay slot; nop.
void case_jal_ds(Unit& u, const SlotInstruction& s, int index);

// A delay-slot unit: one case per kept row of its slot table. A small image
// that starts at case N first runs the slot instructions of cases 1..N-1
// outside any delay slot, each writing R, $s6 and $s7 and followed by three
// spacers, so that case N finds the registers and the RAM word the cases
// before it leave.
using SlotCase = void (*)(Unit& u, const SlotInstruction& s, int index);
Unit slot_unit(const UnitRequest& r, const SlotTable& table, SlotCase case_template);

}  // namespace sbst::image::ds
