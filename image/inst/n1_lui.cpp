// Test 1: lui. 192 cases in twelve groups of sixteen. Each case executes
// lui $t0, V and compares the result with a reference built another way: a
// second lui of the group base B plus a running offset that grows by 0x10000
// from case to case, so the expected values come into being at run time and
// no constant is loaded. Groups 8 to 12 give results with bit 31 set.
//
// Unit: prologue; lui $t2, 0x0001 (the step, once); for each group the reset
// addiu $t1, $zero, 0 and its sixteen cases; pass epilogue; inst_error.
// 2 + 1 + 12 * (1 + 16 * 10) + 13 = 1,948 words.
#include "image/include/procedure.hpp"
#include "image/inst/alu.hpp"

namespace sbst::image {

using isa::Op;

namespace {
constexpr unsigned kLuiResult = isa::t0;     // destination of the lui under test
constexpr unsigned kLuiReference = isa::a0;  // B << 16, then plus the running offset
constexpr unsigned kLuiOffset = isa::t1;     // k * 0x10000 for case k of the group
constexpr unsigned kLuiStep = isa::t2;       // 0x00010000, never changed
}  // namespace

std::uint32_t lui_expected(std::uint32_t v) { return (v & 0xFFFFu) << 16; }

std::vector<LuiVector> lui_table() {
  std::vector<LuiVector> t;
  for (std::uint32_t base : kLuiGroupBases)
    for (std::uint32_t k = 0; k < kLuiGroupCases; ++k) t.push_back({base, base + k});
  return t;
}

// case_lui:
//   1   lui $a0, B             reference starts as B << 16
//   2   lui $t0, V             under test
//   3-4 spacers
//   5   addu $a0, $a0, $t1     reference becomes V << 16; $a0 written 4 slots before
//   6   addu $t1, $t1, $t2     the offset for the next case
//   7-8 spacers
//   9   bne $t0, $a0 -> inst_error
//   10  nop
// Word 2 and word 6 each stand in a gap in place of a spacer.
void case_lui(Unit& u, const LuiVector& v) {
  u.begin_case("case_lui", {{"V", v.v, -1}, {"B", v.base, -1}, {"expected", lui_expected(v.v), -1}});
  u.emit(isa::i_type(Op::LUI, kLuiReference, 0, v.base));
  u.iut(isa::i_type(Op::LUI, kLuiResult, 0, v.v));
  u.spacer(2);
  u.emit(isa::r_type(Op::ADDU, kLuiReference, kLuiReference, kLuiOffset));
  u.emit(isa::r_type(Op::ADDU, kLuiOffset, kLuiOffset, kLuiStep));
  u.spacer(2);
  u.check_bne(kLuiResult, kLuiReference, "comparison");
  u.end_case();
}

// A group starts its running offset at 0; a small image that starts inside a
// group sets the offset of its first case with one lui instead.
Unit make_n1_lui(const UnitRequest& r) {
  Unit u = begin_test_unit(r.test);
  u.emit(isa::i_type(Op::LUI, kLuiStep, 0, 0x0001));
  const std::vector<LuiVector> table = lui_table();
  bool first = true;
  for (std::size_t i = 0; i < table.size(); ++i) {
    const LuiVector& v = table[i];
    const int index = static_cast<int>(i) + 1;
    if (!r.keeps(index)) continue;
    if (v.v == v.base) {
      u.emit(isa::i_type(Op::ADDIU, kLuiOffset, isa::zero, 0));
    } else if (first) {
      u.emit(isa::i_type(Op::LUI, kLuiOffset, 0, v.v - v.base));  // (V - B) << 16
    }
    first = false;
    u.number_next_case(index);
    case_lui(u, v);
  }
  end_test_unit(u);
  return u;
}

}  // namespace sbst::image
