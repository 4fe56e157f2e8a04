// Test 17: the delay slot of bne. Ten cases, one slot instruction each, run in
// the delay slot of a bne that falls through and of one that branches, and
// compared with a copy run outside any delay slot. Case 3 stores to
// 0x80020120 (0x80020000 + 0x120) and case 4 loads it back.
#include "image/inst/delay_slot.hpp"

namespace sbst::image {
namespace ds {
using namespace isa;

// Where the chain keeps its values (case 3 stores case 2's data register).
const SlotTable& bne_ds_table() {
  static const SlotTable table = chained_slots({.address = a0, .data = a1, .loaded = a2, .sum = a3, .progress = t1,
                                                .slt = t2, .slti = t3, .sltiu = t4, .sll = t5, .ram_offset = 0x120});
  return table;
}
// Not taken: bne $s5, $s5. Taken: bne $s5, $zero with $s5 = 1.
void case_bne_ds(Unit& u, const SlotInstruction& s, int index) {
  branch_ds_case(u, {"case_bne_ds", Op::BNE, s5, s5, s5, zero}, s, index);
}
}  // namespace ds

Unit make_n17_bne_ds(const UnitRequest& r) { return ds::slot_unit(r, ds::bne_ds_table(), ds::case_bne_ds); }

}  // namespace sbst::image
