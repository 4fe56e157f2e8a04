// Tests 21-36: the ALU instructions the seed's tests leave out. Each is a
// table of the seed's own shapes (image/inst/alu_templates.cpp): load the
// operands and the expected value with li_spaced, run the instruction under
// test once, compare with bne. 64 random rows, then the corner rows:
// zero, one, all ones, 0x80000000 and 0x7FFFFFFF against each other (the
// immediates against 0, 1, 0xFFFF, 0x8000 and 0x7FFF).
//
//   21 subu  22 and  23 xor  24 nor  25 sltu       (three-register shape)
//   26 srl   27 sra                                (shift shape)
//   28 sllv  29 srlv  30 srav                      (three-register shape: A the amount in rs, B the value in rt)
//   31 andi  32 ori  33 xori                       (immediate shape: zero-extended)
//   34 add   35 addi  36 sub                       (no row overflows: the trap is test 69's)
#include "image/suite/suite.hpp"

namespace sbst::image {

using namespace suite;

namespace {
std::uint32_t rule_subu(std::uint32_t a, std::uint32_t b) { return a - b; }
std::uint32_t rule_and(std::uint32_t a, std::uint32_t b) { return a & b; }
std::uint32_t rule_xor(std::uint32_t a, std::uint32_t b) { return a ^ b; }
std::uint32_t rule_nor(std::uint32_t a, std::uint32_t b) { return ~(a | b); }
std::uint32_t rule_sltu(std::uint32_t a, std::uint32_t b) { return a < b ? 1u : 0u; }
std::uint32_t rule_srl(std::uint32_t a, unsigned sa) { return a >> (sa & 31u); }
std::uint32_t rule_sra(std::uint32_t a, unsigned sa) {
  return static_cast<std::uint32_t>(static_cast<std::int32_t>(a) >> (sa & 31u));
}
std::uint32_t rule_sllv(std::uint32_t a, std::uint32_t b) { return b << (a & 31u); }
std::uint32_t rule_srlv(std::uint32_t a, std::uint32_t b) { return b >> (a & 31u); }
std::uint32_t rule_srav(std::uint32_t a, std::uint32_t b) { return rule_sra(b, a & 31u); }
std::uint32_t rule_andi(std::uint32_t a, std::uint32_t i) { return a & (i & 0xFFFFu); }
std::uint32_t rule_ori(std::uint32_t a, std::uint32_t i) { return a | (i & 0xFFFFu); }
std::uint32_t rule_xori(std::uint32_t a, std::uint32_t i) { return a ^ (i & 0xFFFFu); }
std::uint32_t rule_add(std::uint32_t a, std::uint32_t b) { return a + b; }
std::uint32_t rule_addi(std::uint32_t a, std::uint32_t i) { return a + sext16(i); }
bool no_add_overflow(std::uint32_t a, std::uint32_t b) { return !add_overflows(a, b); }
bool no_addi_overflow(std::uint32_t a, std::uint32_t i) { return !add_overflows(a, sext16(i)); }
bool no_sub_overflow(std::uint32_t a, std::uint32_t b) { return !sub_overflows(a, b); }

Unit reg_unit(const UnitRequest& r, const char* tmpl, Op op, RegRule rule, RegKeep keep = nullptr) {
  return table_unit(r, reg_table(r, rule, keep), [&](Unit& u, const RegVector& v) { register_case(u, tmpl, op, v); });
}
Unit var_shift_unit(const UnitRequest& r, const char* tmpl, Op op, RegRule rule) {
  return table_unit(r, var_shift_table(r, rule), [&](Unit& u, const RegVector& v) { register_case(u, tmpl, op, v); });
}
Unit imm_unit(const UnitRequest& r, const char* tmpl, Op op, ImmRule rule, RegKeep keep = nullptr) {
  return table_unit(r, imm_table(r, rule, keep), [&](Unit& u, const ImmVector& v) { immediate_case(u, tmpl, op, v); });
}
Unit shift_unit(const UnitRequest& r, const char* tmpl, Op op, ShiftRule rule) {
  return table_unit(r, shift_table(r, rule), [&](Unit& u, const SllVector& v) { shift_case(u, tmpl, op, v); });
}
}  // namespace

Unit make_n21_subu(const UnitRequest& r) { return reg_unit(r, "case_subu", Op::SUBU, rule_subu); }
Unit make_n22_and(const UnitRequest& r) { return reg_unit(r, "case_and", Op::AND, rule_and); }
Unit make_n23_xor(const UnitRequest& r) { return reg_unit(r, "case_xor", Op::XOR, rule_xor); }
Unit make_n24_nor(const UnitRequest& r) { return reg_unit(r, "case_nor", Op::NOR, rule_nor); }
// sltu adds a row per bit k: A and B equal but for bit k (A has it clear),
// so that bit k of either operand stuck at the other's value makes them
// equal and the result 0.
Unit make_n25_sltu(const UnitRequest& r) {
  std::vector<RegVector> t = reg_table(r, rule_sltu);
  Rng rng = Rng::for_test(r.seed, r.test.number + 0x100);
  for (unsigned k = 0; k < 32; ++k) {
    const std::uint32_t x = rng.word3(), a = x & ~(1u << k), b = x | (1u << k);
    t.push_back({a, b, rule_sltu(a, b)});
  }
  return table_unit(r, t, [](Unit& u, const RegVector& v) { register_case(u, "case_sltu", Op::SLTU, v); });
}
Unit make_n26_srl(const UnitRequest& r) { return shift_unit(r, "case_srl", Op::SRL, rule_srl); }
Unit make_n27_sra(const UnitRequest& r) { return shift_unit(r, "case_sra", Op::SRA, rule_sra); }
Unit make_n28_sllv(const UnitRequest& r) { return var_shift_unit(r, "case_sllv", Op::SLLV, rule_sllv); }
Unit make_n29_srlv(const UnitRequest& r) { return var_shift_unit(r, "case_srlv", Op::SRLV, rule_srlv); }
Unit make_n30_srav(const UnitRequest& r) { return var_shift_unit(r, "case_srav", Op::SRAV, rule_srav); }
Unit make_n31_andi(const UnitRequest& r) { return imm_unit(r, "case_andi", Op::ANDI, rule_andi); }
Unit make_n32_ori(const UnitRequest& r) { return imm_unit(r, "case_ori", Op::ORI, rule_ori); }
Unit make_n33_xori(const UnitRequest& r) { return imm_unit(r, "case_xori", Op::XORI, rule_xori); }
Unit make_n34_add(const UnitRequest& r) { return reg_unit(r, "case_add", Op::ADD, rule_add, no_add_overflow); }
Unit make_n35_addi(const UnitRequest& r) { return imm_unit(r, "case_addi", Op::ADDI, rule_addi, no_addi_overflow); }
Unit make_n36_sub(const UnitRequest& r) { return reg_unit(r, "case_sub", Op::SUB, rule_subu, no_sub_overflow); }

}  // namespace sbst::image
