// Test 16: the delay slot of beq. Ten cases, one slot instruction each, run in
// the delay slot of a beq that falls through and of one that branches, and
// compared with a copy run outside any delay slot. Case 3 stores to
// 0x80018EE0 (0x80020000 - 0x7120) and case 4 loads it back.
#include "image/include/frame.hpp"
#include "image/include/tests.hpp"
#include "image/inst/delay_slot.hpp"

namespace sbst::image {

namespace ds {

using isa::Op;

const SlotTable& beq_ds_slots() {
  using namespace isa;
  static const SlotTable table = {{
      {Op::LUI, t0, [](unsigned r) { return i_type(Op::LUI, r, zero, 0x8002); }},
      {Op::ADDIU, t1, [](unsigned r) { return i_type(Op::ADDIU, r, t0, static_cast<std::uint32_t>(-0x7EDD)); }},
      {Op::SW, t1, [](unsigned r) { return mem(Op::SW, r, -0x7120, t0); }},
      {Op::LW, t2, [](unsigned r) { return mem(Op::LW, r, -0x7120, t0); }},
      {Op::ADDU, t3, [](unsigned r) { return r_type(Op::ADDU, r, t1, t2); }},
      {Op::OR, t4, [](unsigned r) { return r_type(Op::OR, r, role::kProgressAddr, role::kErrorFlag); }},
      {Op::SLT, t5, [](unsigned r) { return r_type(Op::SLT, r, role::kErrorFlag, role::kPassCount); }},
      {Op::SLTI, t6, [](unsigned r) { return i_type(Op::SLTI, r, role::kErrorFlag, static_cast<std::uint32_t>(-0x7FEF)); }},
      {Op::SLTIU, t4, [](unsigned r) { return i_type(Op::SLTIU, r, role::kErrorFlag, static_cast<std::uint32_t>(-0x7FEF)); }},
      {Op::SLL, t8, [](unsigned r) { return shift(Op::SLL, r, role::kErrorFlag, 17); }},
  }};
  return table;
}

// Not taken: beq $s5, $zero with $s5 = 1. Taken: beq $s5, $s5.
void case_beq_ds(Unit& u, const SlotInstruction& s, int index) {
  branch_ds_case(u, "case_beq_ds", {Op::BEQ, isa::s5, isa::zero, isa::s5, isa::s5}, s, index);
}

}  // namespace ds

Unit make_n16_beq_ds(std::uint64_t /*seed*/) {
  Unit u = begin_test_unit(16);
  u.touches_ram(0x80018EE0, 0x80018EE0 + 3);  // the word case 3 stores and case 4 loads
  int index = 1;
  for (const auto& s : ds::beq_ds_slots()) ds::case_beq_ds(u, s, index++);
  end_test_unit(u);
  return u;
}

}  // namespace sbst::image
