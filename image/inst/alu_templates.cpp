#include "image/inst/alu_templates.hpp"

namespace sbst::image {

using isa::Op;

namespace {
// The registers of both shapes.
constexpr unsigned kA = isa::t0;       // first operand, rs (rt of a shift)
constexpr unsigned kB = isa::t1;       // second operand, rt (three-register shape only)
constexpr unsigned kWant = isa::v1;    // E
constexpr unsigned kResult = isa::v0;  // destination of the instruction under test

template <class Vector, class DrawSecond, class Rule>
std::vector<Vector> draw_table(Rng rng, DrawSecond second, Rule rule) {
  std::vector<Vector> t;
  t.reserve(kTableCases);
  for (auto [a, b] : draw_operands([&] { return rng.word3(); }, [&] { return second(rng); }))
    t.push_back({a, b, rule(a, b)});
  return t;
}

//   1-5    li_spaced A -> $t0
//   6-10   li_spaced E -> $v1
//   11     <iut> $v0, $t0, <operand>   under test; $t0 was written 6 slots before
//   12-14  spacers
//   15     bne $v0, $v1 -> inst_error
//   16     nop
void one_register_case(Unit& u, std::string tmpl, std::uint32_t a, VectorField operand, std::uint32_t e,
                       std::uint32_t iut) {
  u.begin_case(std::move(tmpl), {{"A", a, kA}, std::move(operand), {"E", e, kWant}});
  u.li_spaced(kA, a);
  u.li_spaced(kWant, e);
  u.iut(iut);
  u.spacer(3);
  u.check_bne(kResult, kWant, "comparison");
  u.end_case();
}

}  // namespace

std::vector<RegVector> draw_register_table(std::uint64_t seed, int test, RegRule rule) {
  return draw_table<RegVector>(Rng::for_test(seed, test), [](Rng& r) { return r.word3(); }, rule);
}

std::vector<ImmVector> draw_immediate_table(std::uint64_t seed, int test, ImmRule rule) {
  return draw_table<ImmVector>(Rng::for_test(seed, test), [](Rng& r) { return r.half2(); }, rule);
}

std::vector<SllVector> draw_shift_table(std::uint64_t seed, int test, ShiftRule rule) {
  return draw_table<SllVector>(Rng::for_test(seed, test), [](Rng& r) { return r.shift_amount(); }, rule);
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

// case_addiu, case_slti, case_sltiu: <op> $v0, $t0, I with the vector's
// immediate in its own word.
void immediate_case(Unit& u, std::string tmpl, Op op, const ImmVector& v) {
  one_register_case(u, std::move(tmpl), v.a, {"I", v.imm, -1}, v.e, isa::i_type(op, kResult, kA, v.imm));
}

// case_sll: <op> $v0, $t0, sa with the vector's shift amount in its own word.
void shift_case(Unit& u, std::string tmpl, Op op, const SllVector& v) {
  one_register_case(u, std::move(tmpl), v.a, {"sa", v.sa, -1}, v.e, isa::shift(op, kResult, kA, v.sa));
}

}  // namespace sbst::image
