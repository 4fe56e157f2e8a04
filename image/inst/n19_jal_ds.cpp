// Test 19: the delay slot of jal. Ten cases, one slot instruction each: a
// reference copy, then the same instruction in the delay slot of a forward
// jal, compared after the landing. The jal overwrites $ra, so each case keeps
// the return address in $s7 and restores it before its comparison; the link
// itself is never read. Case 3 stores to 0x80019EE0 (0x80020000 - 0x6120) and
// case 4 loads it back.
#include "image/inst/delay_slot.hpp"

namespace sbst::image {
namespace ds {
using namespace isa;

// Where the chain keeps its values (case 3 stores case 2's data register).
const SlotTable& jal_ds_table() {
  static const SlotTable table = chained_slots({.address = a3, .data = a2, .loaded = a1, .sum = a0, .progress = t4,
                                                .slt = t5, .slti = t6, .sltiu = t4, .sll = t8, .ram_offset = -0x6120});
  return table;
}
}  // namespace ds

Unit make_n19_jal_ds(const UnitRequest& r) { return ds::slot_unit(r, ds::jal_ds_table(), ds::case_jal_ds); }

}  // namespace sbst::image
