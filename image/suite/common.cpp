/*
 * Builds the vector tables of the register, immediate and shift tests, and emits the code that
 * arms the exception handler before a case provokes it. A table takes random rows first and fixed
 * corner rows after them, and the caller's rule computes the expected result of each row. The
 * arming functions load registers, store them into the arm block and write the resume address
 * last.
 */
#include "image/suite/suite.hpp"

namespace sbst::image::suite {

namespace {
// Redraws both operands until keep accepts the pair, so the random row count stays at kRandomRows;
// a keep that accepts nothing would loop forever. An empty keep accepts every pair.
template <class V, class DrawA, class DrawB, class Rule>
void draw_rows(std::vector<V>& t, DrawA da, DrawB db, Rule rule, RegKeep keep) {
  for (int i = 0; i < kRandomRows; ++i) {
    for (;;) {
      const std::uint32_t a = da(), b = db();
      if (keep && !keep(a, b)) continue;
      t.push_back({a, b, rule(a, b)});
      break;
    }
  }
}
}  // namespace

std::vector<RegVector> reg_table(const UnitRequest& r, RegRule rule, RegKeep keep) {
  Rng rng = r.rng();
  std::vector<RegVector> t;
  draw_rows(t, [&] { return rng.word3(); }, [&] { return rng.word3(); }, rule, keep);
  // A corner pair that keep rejects is dropped, not redrawn, so the table's length depends on
  // keep.
  for (std::uint32_t a : kCorners)
    for (std::uint32_t b : kCorners)
      if (!keep || keep(a, b)) t.push_back({a, b, rule(a, b)});
  return t;
}

std::vector<ImmVector> imm_table(const UnitRequest& r, ImmRule rule, RegKeep keep) {
  Rng rng = r.rng();
  std::vector<ImmVector> t;
  draw_rows(t, [&] { return rng.word3(); }, [&] { return rng.half2(); }, rule, keep);
  for (std::uint32_t a : kCorners)
    for (std::uint32_t i : kImmCorners)
      if (!keep || keep(a, i)) t.push_back({a, i, rule(a, i)});
  return t;
}

std::vector<SllVector> shift_table(const UnitRequest& r, ShiftRule rule) {
  Rng rng = r.rng();
  std::vector<SllVector> t;
  for (int i = 0; i < kRandomRows; ++i) {
    const std::uint32_t a = rng.word3();
    const unsigned sa = rng.shift_amount();
    t.push_back({a, sa, rule(a, sa)});
  }
  for (std::uint32_t a : {0x80000000u, 0xFFFFFFFFu, 0x7FFFFFFFu, 1u, 0x80000001u})
    for (unsigned sa : {0u, 1u, 16u, 31u}) t.push_back({a, sa, rule(a, sa)});
  return t;
}

std::vector<RegVector> var_shift_table(const UnitRequest& r, RegRule rule) {
  Rng rng = r.rng();
  std::vector<RegVector> t;
  draw_rows(t, [&] { return rng.u32(); }, [&] { return rng.word3(); }, rule, nullptr);
  // Here a is the shift amount and b the value. MIPS uses only the low five bits of the amount, so
  // 32 acts as 0 and 33 as 1.
  for (std::uint32_t a : {0u, 1u, 16u, 31u, 32u, 33u, 0xFFFFFFFFu})
    for (std::uint32_t b : {0x80000000u, 0xFFFFFFFFu, 0x7FFFFFFFu, 1u}) t.push_back({a, b, rule(a, b)});
  return t;
}

namespace {
constexpr unsigned kArmBase = isa::t6;
// Stores one value register into the arm block; the value was loaded five
// slots or more before.
void store_arm(Unit& u, unsigned reg, std::uint32_t off) {
  u.emit(isa::mem(Op::SW, reg, static_cast<std::int32_t>(off), kArmBase));
}
}  // namespace

// Overwrites $t6 to $t9, and $a3 when a BadVAddr is expected, so a case must load its own operands
// in those registers after this call.
void arm_exception(Unit& u, const Expected& e, Label epc, Label resume, std::int32_t epc_addend) {
  // Each store stands four slots or more behind the load of what it stores.
  u.li_spaced(kArmBase, arm::kBlock);
  if (e.badvaddr) u.li_spaced(isa::a3, *e.badvaddr);
  u.li_label(isa::t7, epc, epc_addend);
  u.li_spaced(isa::t8, cause_word(e.code, e.bd));
  u.li_label(isa::t9, u.inst_error());
  if (e.badvaddr) store_arm(u, isa::a3, arm::kBadVAddr);
  store_arm(u, isa::t7, arm::kEpc);
  store_arm(u, isa::t8, arm::kCause);
  // The check flag: any non-zero word does, and the cause word never is 0.
  store_arm(u, e.badvaddr ? isa::t8 : isa::zero, arm::kCheckBadVAddr);
  store_arm(u, isa::t9, arm::kFail);
  // $t7 held the EPC until now; reloading it is correct only because that store has already been
  // emitted.
  u.li_label(isa::t7, resume);
  u.spacer(3);
  store_arm(u, isa::t7, arm::kResume);  // last: the block is whole before it is armed
}

void arm_fetch(Unit& u, unsigned code, Label at, std::int32_t addend, Label resume) {
  u.li_spaced(kArmBase, arm::kBlock);
  u.li_label(isa::t7, at, addend);
  // BD is false because the jump's delay slot has finished by then: the fault belongs to the fetch
  // at the target.
  u.li_spaced(isa::t8, cause_word(code, false));
  u.li_label(isa::t9, u.inst_error());
  store_arm(u, isa::t7, arm::kEpc);
  store_arm(u, isa::t7, arm::kBadVAddr);  // a failed fetch's address is its EPC
  store_arm(u, isa::t8, arm::kCause);
  store_arm(u, isa::t8, arm::kCheckBadVAddr);
  store_arm(u, isa::t9, arm::kFail);
  u.li_label(isa::t7, resume);
  u.spacer(3);
  store_arm(u, isa::t7, arm::kResume);
}

}  // namespace sbst::image::suite
