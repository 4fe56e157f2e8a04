// Test 18: the delay slot of j. Ten cases, one slot instruction each: a
// reference copy, then the same instruction in the delay slot of a forward j,
// compared after the landing. Case 3 stores to 0x80027120 (0x80020000 +
// 0x7120) and case 4 loads it back.
#include "image/inst/delay_slot.hpp"

namespace sbst::image {
namespace ds {
using namespace isa;

// Where the chain keeps its values (case 3 stores case 2's data register).
const SlotTable& j_ds_table() {
  static const SlotTable table = chained_slots({.address = t0, .data = t1, .loaded = t2, .sum = t3, .progress = t9,
                                                .slt = t8, .slti = t7, .sltiu = t4, .sll = t5, .ram_offset = 0x7120});
  return table;
}
}  // namespace ds

Unit make_n18_j_ds(const UnitRequest& r) { return ds::slot_unit(r, ds::j_ds_table(), ds::case_j_ds); }

}  // namespace sbst::image
