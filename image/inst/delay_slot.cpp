#include "image/inst/delay_slot.hpp"

#include <string>

#include "image/include/frame.hpp"

namespace sbst::image::ds {

using isa::Op;

const SlotTable& slot_table(int test) {
  switch (test) {
    case 16: return beq_ds_slots();
    case 17: return bne_ds_slots();
    case 18: return j_ds_slots();
    case 19: return jal_ds_slots();
    default: throw BuildError("test " + std::to_string(test) + " has no slot instructions");
  }
}

std::uint32_t slot_result(int index, std::uint32_t pass_count) {
  constexpr std::uint32_t kAddress = 0x80020000;        // lui 0x8002
  constexpr std::uint32_t kData = kAddress - 0x7EDD;    // addiu -0x7EDD: 0x80018123
  switch (index) {
    case 1: return kAddress;
    case 2: return kData;
    case 3: return kData;       // a store leaves the register it stores as it was
    case 4: return kData;       // loaded back from where case 3 stored it
    case 5: return kData + kData;  // 0x00030246, the carry out of bit 31 lost
    case 6: return board::kProgress;  // $s1 | $s2: progress_reg's address, the error flag clear
    case 7: return pass_count > 0 ? 1 : 0;  // 0 < $s3
    case 8: return 0;           // 0 < -32751 is false
    case 9: return 1;           // 0 < 0xFFFF8011 unsigned
    case 10: return 0;          // 0 << 17
    default: throw BuildError("no delay-slot case " + std::to_string(index));
  }
}

std::optional<std::uint32_t> constant_result(int index) {
  if (index == 7) return std::nullopt;
  return slot_result(index, 0);
}

std::vector<VectorField> case_fields(const SlotInstruction& s, int index) {
  std::vector<VectorField> f{{"slot", s.word(), static_cast<int>(s.r)}};
  if (auto e = constant_result(index)) f.push_back({"expected", *e, -1});
  return f;
}

void branch_ds_case(Unit& u, const char* tmpl, const BranchPair& b, const SlotInstruction& s, int index) {
  constexpr unsigned kOperand = isa::s5;    // the branch operand, 1 in every case
  constexpr unsigned kReference = isa::s6;  // the reference copy's register
  constexpr unsigned kTakenCopy = isa::s7;  // the taken branch's copy
  u.begin_case(tmpl, case_fields(s, index));
  const Label failure = u.label("failure jump");
  const Label landing = u.label("taken branch landing");
  u.emit(isa::i_type(Op::ADDIU, kOperand, isa::zero, 1));
  u.spacer(3);
  u.branch_iut(b.op, b.not_taken_s, b.not_taken_t, failure, iut_slot(s.word()));
  u.emit(s.copy(kReference));
  u.spacer(3);
  u.check_bne(s.r, kReference, "first comparison");
  u.branch_iut(b.op, b.taken_s, b.taken_t, landing, iut_slot(s.copy(kTakenCopy)));
  // Reached only by a wrong branch decision, after the delay slot ran.
  u.bind(failure);
  u.failure_jump("failure jump");
  u.bind(landing);
  u.spacer(3);
  u.check_bne(kTakenCopy, kReference, "second comparison");
  u.end_case();
}

}  // namespace sbst::image::ds
