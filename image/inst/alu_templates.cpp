#include "image/inst/alu_templates.hpp"

namespace sbst::image {

using isa::Op;

namespace {
// The registers of both shapes.
constexpr unsigned kA = isa::t0;       // first operand, rs
constexpr unsigned kB = isa::t1;       // second operand, rt (three-register shape only)
constexpr unsigned kWant = isa::v1;    // E
constexpr unsigned kResult = isa::v0;  // destination of the instruction under test
}  // namespace

std::vector<RegVector> draw_register_table(Rng rng, RegRule rule) {
  std::vector<RegVector> t;
  t.reserve(kTableCases);
  for (auto [a, b] : draw_operands([&] { return rng.word3(); }, [&] { return rng.word3(); }))
    t.push_back({a, b, rule(a, b)});
  return t;
}

std::vector<ImmVector> draw_immediate_table(Rng rng, ImmRule rule) {
  std::vector<ImmVector> t;
  t.reserve(kTableCases);
  for (auto [a, imm] : draw_operands([&] { return rng.word3(); }, [&] { return rng.half2(); }))
    t.push_back({a, imm, rule(a, imm)});
  return t;
}

// case_addu, case_or, case_slt:
//   1-5    li_spaced A -> $t0
//   6-10   li_spaced B -> $t1
//   11-15  li_spaced E -> $v1
//   16     <op> $v0, $t0, $t1   under test; $t0 and $t1 were written 11 and 6 slots before
//   17-19  spacers              $v0 is read four slots after its write
//   20     bne $v0, $v1 -> inst_error
//   21     nop
void register_case(Unit& u, std::string tmpl, Op op, const RegVector& v) {
  u.begin_case(std::move(tmpl), {{"A", v.a, kA}, {"B", v.b, kB}, {"E", v.e, kWant}});
  u.li_spaced(kA, v.a);
  u.li_spaced(kB, v.b);
  u.li_spaced(kWant, v.e);
  u.iut(isa::r_type(op, kResult, kA, kB));
  u.spacer(3);
  u.check_bne(kResult, kWant, "comparison");
  u.end_case();
}

// case_addiu, case_slti, case_sltiu:
//   1-5    li_spaced A -> $t0
//   6-10   li_spaced E -> $v1
//   11     <op> $v0, $t0, I     under test; $t0 was written 6 slots before
//   12-14  spacers
//   15     bne $v0, $v1 -> inst_error
//   16     nop
void immediate_case(Unit& u, std::string tmpl, Op op, const ImmVector& v) {
  u.begin_case(std::move(tmpl), {{"A", v.a, kA}, {"I", v.imm, -1}, {"E", v.e, kWant}});
  u.li_spaced(kA, v.a);
  u.li_spaced(kWant, v.e);
  u.iut(isa::i_type(op, kResult, kA, v.imm));
  u.spacer(3);
  u.check_bne(kResult, kWant, "comparison");
  u.end_case();
}

}  // namespace sbst::image
