// Test 17: the delay slot of bne. Ten cases, one slot instruction each, run in
// the delay slot of a bne that falls through and of one that branches, and
// compared with a copy run outside any delay slot. Case 3 stores to
// 0x80020120 (0x80020000 + 0x120) and case 4 loads it back.
#include "image/include/frame.hpp"
#include "image/include/tests.hpp"
#include "image/inst/delay_slot.hpp"

namespace sbst::image {

namespace ds {

using isa::Op;

const SlotTable& bne_ds_slots() {
  using namespace isa;
  static const SlotTable table = {{
      {Op::LUI, a0, [](unsigned r) { return i_type(Op::LUI, r, zero, 0x8002); }},
      {Op::ADDIU, a1, [](unsigned r) { return i_type(Op::ADDIU, r, a0, static_cast<std::uint32_t>(-0x7EDD)); }},
      {Op::SW, a1, [](unsigned r) { return mem(Op::SW, r, 0x120, a0); }},
      {Op::LW, a2, [](unsigned r) { return mem(Op::LW, r, 0x120, a0); }},
      {Op::ADDU, a3, [](unsigned r) { return r_type(Op::ADDU, r, a1, a2); }},
      {Op::OR, t1, [](unsigned r) { return r_type(Op::OR, r, role::kProgressAddr, role::kErrorFlag); }},
      {Op::SLT, t2, [](unsigned r) { return r_type(Op::SLT, r, role::kErrorFlag, role::kPassCount); }},
      {Op::SLTI, t3, [](unsigned r) { return i_type(Op::SLTI, r, role::kErrorFlag, static_cast<std::uint32_t>(-0x7FEF)); }},
      {Op::SLTIU, t4, [](unsigned r) { return i_type(Op::SLTIU, r, role::kErrorFlag, static_cast<std::uint32_t>(-0x7FEF)); }},
      {Op::SLL, t5, [](unsigned r) { return shift(Op::SLL, r, role::kErrorFlag, 17); }},
  }};
  return table;
}

// Not taken: bne $s5, $s5. Taken: bne $s5, $zero with $s5 = 1.
void case_bne_ds(Unit& u, const SlotInstruction& s, int index) {
  branch_ds_case(u, "case_bne_ds", {Op::BNE, isa::s5, isa::s5, isa::s5, isa::zero}, s, index);
}

}  // namespace ds

Unit make_n17_bne_ds(std::uint64_t /*seed*/) {
  Unit u = begin_test_unit(17);
  u.touches_ram(0x80020120, 0x80020120 + 3);  // the word case 3 stores and case 4 loads
  int index = 1;
  for (const auto& s : ds::bne_ds_slots()) ds::case_bne_ds(u, s, index++);
  end_test_unit(u);
  return u;
}

}  // namespace sbst::image
