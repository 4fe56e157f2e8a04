// Test 19: the delay slot of jal. Ten cases, one slot instruction each: a
// reference copy, then the same instruction in the delay slot of a forward
// jal, compared after the landing. The jal overwrites $ra, so each case keeps
// the return address in $s7 and restores it before its comparison; the link
// itself is never read. Case 3 stores to 0x80019EE0 (0x80020000 - 0x6120) and
// case 4 loads it back.
#include "image/include/frame.hpp"
#include "image/include/tests.hpp"
#include "image/inst/delay_slot.hpp"

namespace sbst::image {

namespace ds {

using isa::Op;

const SlotTable& jal_ds_slots() {
  using namespace isa;
  static const SlotTable table = {{
      {Op::LUI, a3, [](unsigned r) { return i_type(Op::LUI, r, zero, 0x8002); }},
      {Op::ADDIU, a2, [](unsigned r) { return i_type(Op::ADDIU, r, a3, static_cast<std::uint32_t>(-0x7EDD)); }},
      {Op::SW, a2, [](unsigned r) { return mem(Op::SW, r, -0x6120, a3); }},
      {Op::LW, a1, [](unsigned r) { return mem(Op::LW, r, -0x6120, a3); }},
      {Op::ADDU, a0, [](unsigned r) { return r_type(Op::ADDU, r, a2, a1); }},
      {Op::OR, t4, [](unsigned r) { return r_type(Op::OR, r, role::kProgressAddr, role::kErrorFlag); }},
      {Op::SLT, t5, [](unsigned r) { return r_type(Op::SLT, r, role::kErrorFlag, role::kPassCount); }},
      {Op::SLTI, t6, [](unsigned r) { return i_type(Op::SLTI, r, role::kErrorFlag, static_cast<std::uint32_t>(-0x7FEF)); }},
      {Op::SLTIU, t4, [](unsigned r) { return i_type(Op::SLTIU, r, role::kErrorFlag, static_cast<std::uint32_t>(-0x7FEF)); }},
      {Op::SLL, t8, [](unsigned r) { return shift(Op::SLL, r, role::kErrorFlag, 17); }},
  }};
  return table;
}

void case_jal_ds(Unit& u, const SlotInstruction& s, int index) {
  constexpr unsigned kReference = isa::s6;
  const std::uint32_t save_ra = isa::r_type(Op::ADDU, role::kSavedRa, isa::zero, isa::ra);
  const std::uint32_t restore_ra = isa::r_type(Op::ADDU, isa::ra, isa::zero, role::kSavedRa);
  u.begin_case("case_jal_ds", case_fields(s, index));
  const Label landing = u.label("jump landing");
  u.emit(save_ra);
  u.emit(s.copy(kReference));
  u.jump_iut(Op::JAL, landing, iut_slot(s.word()));
  // Reached only when the jal falls through, which may still have written
  // its link: restoring $ra in the delay slot lets inst_error return to the
  // sequencer rather than into this case. A passing run never executes it.
  u.failure_jump("failure jump", slot(restore_ra));
  u.bind(landing);
  u.spacer(2);
  u.emit(restore_ra);  // also the fourth slot between R's write and its read
  u.check_bne(s.r, kReference, "comparison", slot(isa::kSpacer));
  u.nop();
  u.end_case();
}

}  // namespace ds

Unit make_n19_jal_ds(std::uint64_t /*seed*/) {
  Unit u = begin_test_unit(19);
  u.touches_ram(0x80019EE0, 0x80019EE0 + 3);  // the word case 3 stores and case 4 loads
  int index = 1;
  for (const auto& s : ds::jal_ds_slots()) ds::case_jal_ds(u, s, index++);
  end_test_unit(u);
  return u;
}

}  // namespace sbst::image
