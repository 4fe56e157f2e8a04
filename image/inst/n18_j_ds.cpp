// Test 18: the delay slot of j. Ten cases, one slot instruction each: a
// reference copy, then the same instruction in the delay slot of a forward j,
// compared after the landing. Case 3 stores to 0x80027120 (0x80020000 +
// 0x7120) and case 4 loads it back.
#include "image/include/frame.hpp"
#include "image/include/tests.hpp"
#include "image/inst/delay_slot.hpp"

namespace sbst::image {

namespace ds {

using isa::Op;

const SlotTable& j_ds_slots() {
  using namespace isa;
  static const SlotTable table = {{
      {Op::LUI, t0, [](unsigned r) { return i_type(Op::LUI, r, zero, 0x8002); }},
      {Op::ADDIU, t1, [](unsigned r) { return i_type(Op::ADDIU, r, t0, static_cast<std::uint32_t>(-0x7EDD)); }},
      {Op::SW, t1, [](unsigned r) { return mem(Op::SW, r, 0x7120, t0); }},
      {Op::LW, t2, [](unsigned r) { return mem(Op::LW, r, 0x7120, t0); }},
      {Op::ADDU, t3, [](unsigned r) { return r_type(Op::ADDU, r, t1, t2); }},
      {Op::OR, t9, [](unsigned r) { return r_type(Op::OR, r, role::kProgressAddr, role::kErrorFlag); }},
      {Op::SLT, t8, [](unsigned r) { return r_type(Op::SLT, r, role::kErrorFlag, role::kPassCount); }},
      {Op::SLTI, t7, [](unsigned r) { return i_type(Op::SLTI, r, role::kErrorFlag, static_cast<std::uint32_t>(-0x7FEF)); }},
      {Op::SLTIU, t4, [](unsigned r) { return i_type(Op::SLTIU, r, role::kErrorFlag, static_cast<std::uint32_t>(-0x7FEF)); }},
      {Op::SLL, t5, [](unsigned r) { return shift(Op::SLL, r, role::kErrorFlag, 17); }},
  }};
  return table;
}

void case_j_ds(Unit& u, const SlotInstruction& s, int index) {
  constexpr unsigned kReference = isa::s6;
  u.begin_case("case_j_ds", case_fields(s, index));
  const Label landing = u.label("jump landing");
  u.emit(s.copy(kReference));
  u.jump_iut(Op::J, landing, iut_slot(s.word()));
  // Reached only when the j falls through.
  u.failure_jump("failure jump");
  u.bind(landing);
  u.spacer(3);  // R is read four slots after the delay slot wrote it
  u.check_bne(s.r, kReference, "comparison");
  u.end_case();
}

}  // namespace ds

Unit make_n18_j_ds(std::uint64_t /*seed*/) {
  Unit u = begin_test_unit(18);
  u.touches_ram(0x80027120, 0x80027120 + 3);  // the word case 3 stores and case 4 loads
  int index = 1;
  for (const auto& s : ds::j_ds_slots()) ds::case_j_ds(u, s, index++);
  end_test_unit(u);
  return u;
}

}  // namespace sbst::image
