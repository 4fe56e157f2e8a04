// Test 16: the delay slot of beq. Ten cases, one slot instruction each, run in
// the delay slot of a beq that falls through and of one that branches, and
// compared with a copy run outside any delay slot. Case 3 stores to
// 0x80018EE0 (0x80020000 - 0x7120) and case 4 loads it back.
#include "image/inst/delay_slot.hpp"

namespace sbst::image {
namespace ds {
using namespace isa;

// Where the chain keeps its values (case 3 stores case 2's data register).
const SlotTable& beq_ds_table() {
  static const SlotTable table = chained_slots({.address = t0, .data = t1, .loaded = t2, .sum = t3, .progress = t4,
                                                .slt = t5, .slti = t6, .sltiu = t4, .sll = t8, .ram_offset = -0x7120});
  return table;
}
// Not taken: beq $s5, $zero with $s5 = 1. Taken: beq $s5, $s5.
void case_beq_ds(Unit& u, const SlotInstruction& s, int index) {
  branch_ds_case(u, {"case_beq_ds", Op::BEQ, s5, zero, s5, s5}, s, index);
}
}  // namespace ds

Unit make_n16_beq_ds(const UnitRequest& r) { return ds::slot_unit(r, ds::beq_ds_table(), ds::case_beq_ds); }

}  // namespace sbst::image
