// The delay-slot tests 16 to 19: does the instruction after a branch or jump
// execute, and compute what it computes anywhere else?
//
// Every case holds one slot instruction several times: in the delay slot under
// test, where it writes the case's own register R, and outside any delay slot
// as the reference copy, which writes $s6 instead. The conditional-branch
// tests add a third copy in the delay slot of a taken branch, writing $s7.
// The copies are the same instruction with R replaced and every other operand
// kept, so a table row carries an encoder that takes the register to write.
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

#include "image/include/unit.hpp"
#include "isa/isa.hpp"

namespace sbst::image::ds {

inline constexpr int kCases = 10;

// Words per case of each template.
inline constexpr std::uint32_t kBranchDsWords = 21;  // case_beq_ds, case_bne_ds
inline constexpr std::uint32_t kJDsWords = 10;       // case_j_ds
inline constexpr std::uint32_t kJalDsWords = 12;     // case_jal_ds

struct SlotInstruction {
  isa::Op kind;                         // LUI, ADDIU, SW, LW, ADDU, OR, SLT, SLTI, SLTIU, SLL
  unsigned r;                           // the case's own register: destination, or what a store stores
  std::uint32_t (*encode)(unsigned r);  // the instruction with r in R's position

  std::uint32_t word() const { return encode(r); }            // the copy under test
  std::uint32_t copy(unsigned into) const { return encode(into); }  // a copy writing `into`
};
using SlotTable = std::array<SlotInstruction, kCases>;

// The slot instructions of each unit, case 1 first.
const SlotTable& beq_ds_slots();  // test 16
const SlotTable& bne_ds_slots();  // test 17
const SlotTable& j_ds_slots();    // test 18
const SlotTable& jal_ds_slots();  // test 19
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
  isa::Op op;                             // BEQ or BNE, the branch under test
  unsigned not_taken_s, not_taken_t;      // operands that make it fall through
  unsigned taken_s, taken_t;              // operands that make it branch
};
void branch_ds_case(Unit& u, const char* tmpl, const BranchPair& b, const SlotInstruction& s, int index);
// case_j_ds, 10 words: the reference copy; j four words ahead with the slot
// instruction writing R; the failure jump; three landing spacers; bne R, $s6.
void case_j_ds(Unit& u, const SlotInstruction& s, int index);
// case_jal_ds, 12 words: save $ra in $s7; the reference copy; jal four words
// ahead with the slot instruction writing R; the failure jump, which restores
// $ra on its way out; two landing spacers; restore $ra; bne R, $s6 with a
// spacer in its delay slot; nop.
void case_jal_ds(Unit& u, const SlotInstruction& s, int index);

}  // namespace sbst::image::ds
