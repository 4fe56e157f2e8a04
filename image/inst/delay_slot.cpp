#include "image/inst/delay_slot.hpp"

#include <string>


namespace sbst::image::ds {

using isa::Op;

std::uint32_t SlotInstruction::copy(unsigned into) const {
  switch (kind) {
    case Op::LUI: return isa::i_type(Op::LUI, into, isa::zero, static_cast<std::uint32_t>(imm));
    case Op::SW:
    case Op::LW: return isa::mem(kind, into, imm, s);
    case Op::ADDU:
    case Op::OR:
    case Op::SLT: return isa::r_type(kind, into, s, t);
    case Op::SLL: return isa::shift(Op::SLL, into, s, static_cast<unsigned>(imm));
    default: return isa::i_type(kind, into, s, static_cast<std::uint32_t>(imm));  // ADDIU, SLTI, SLTIU
  }
}

SlotTable chained_slots(const SlotChain& c) {
  using namespace isa;
  return {{
      {Op::LUI, c.address, zero, 0, 0x8002},
      {Op::ADDIU, c.data, c.address, 0, -0x7EDD},
      {Op::SW, c.data, c.address, 0, c.ram_offset},
      {Op::LW, c.loaded, c.address, 0, c.ram_offset},
      {Op::ADDU, c.sum, c.data, c.loaded},
      {Op::OR, c.progress, role::kProgressAddr, role::kErrorFlag},
      {Op::SLT, c.slt, role::kErrorFlag, role::kPassCount},
      {Op::SLTI, c.slti, role::kErrorFlag, 0, -0x7FEF},
      {Op::SLTIU, c.sltiu, role::kErrorFlag, 0, -0x7FEF},
      {Op::SLL, c.sll, role::kErrorFlag, 0, 17},
  }};
}

const SlotTable& slot_table(int test) {
  switch (test) {
    case 16: return beq_ds_table();
    case 17: return bne_ds_table();
    case 18: return j_ds_table();
    case 19: return jal_ds_table();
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

void branch_ds_case(Unit& u, const BranchPair& b, const SlotInstruction& s, int index) {
  constexpr unsigned kOperand = isa::s5;    // the branch operand, 1 in every case
  constexpr unsigned kReference = isa::s6;  // the reference copy's register
  constexpr unsigned kTakenCopy = isa::s7;  // the taken branch's copy
  u.begin_case(b.tmpl, case_fields(s, index));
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

namespace {

// What a case leaves behind for the next: its register R and the registers of
// its copies, $s6 and $s7, all holding its result (a store writes none of
// them, and the case after it compares them as they are).
void emit_as_setup(Unit& u, const SlotInstruction& s) {
  u.emit(s.word());
  if (s.kind != Op::SW) {
    u.emit(s.copy(isa::s6));
    u.emit(s.copy(isa::s7));
  }
  u.spacer(3);
}

}  // namespace

Unit slot_unit(const UnitRequest& r, const SlotTable& table, SlotCase case_template) {
  Unit u = begin_test_unit(r.test);
  for (int index = 1; index <= kCases; ++index) {
    const SlotInstruction& s = table[static_cast<std::size_t>(index - 1)];
    if (index > r.last_case) break;
    // The RAM word the store case writes and the load case reads back.
    if (s.kind == Op::SW) {
      const std::uint32_t word = slot_result(1, 0) + static_cast<std::uint32_t>(s.imm);
      u.touches_ram(word, word + 3);
    }
    if (r.keeps(index)) {
      u.number_next_case(index);
      case_template(u, s, index);
    } else {
      emit_as_setup(u, s);
    }
  }
  end_test_unit(u);
  return u;
}

}  // namespace sbst::image::ds
