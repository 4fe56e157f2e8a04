#include "image/inst/branch_templates.hpp"

#include <set>

namespace sbst::image {

using isa::Op;
using namespace isa;

namespace {

void branch_case(Unit& u, const char* tmpl, Op op, const BranchVector& v) {
  u.begin_case(tmpl, {{"tag A", v.tag_a, t4},
                      {"tag B", v.tag_b, t5},
                      {"A", v.op1, t0},
                      {"B", v.op2, t1},
                      {"expected $v0", v.expect_v0, s5},
                      {"expected $v1", v.expect_v1, s6}});
  const Label tag_a_block = u.label("tag_a");
  const Label operand_block = u.label("operands");
  const Label tag_b_block = u.label("tag_b");
  const Label check_block = u.label("check");

  u.li_spaced(t4, v.tag_a);
  u.li_spaced(t5, v.tag_b);
  u.emit(i_type(Op::LUI, v0, 0, 0));
  u.emit(i_type(Op::LUI, v1, 0, 0));
  u.b(operand_block);

  // Reached only through the backward branch under test.
  u.bind(tag_a_block);
  u.li_spaced(v0, v.tag_a);
  u.branch_iut(op, t1, t0, tag_b_block);  // the same condition, operands swapped
  u.b(check_block);
  u.nop();  // guard: no path runs it on a working core

  u.bind(operand_block);
  u.li_spaced(t0, v.op1);
  u.li_spaced(t1, v.op2);
  u.spacer(3);  // $t1 is read four slots after its write
  u.branch_iut(op, t0, t1, tag_a_block);
  u.b(check_block);
  u.nop();  // guard

  u.bind(tag_b_block);
  u.li_spaced(v1, v.tag_b);

  u.bind(check_block);
  u.li_spaced(s5, v.expect_v0);
  u.li_spaced(s6, v.expect_v1);
  u.check_bne(v0, s5, "first comparison");
  u.spacer(2);  // $s6 is read five slots after its write
  u.check_bne(v1, s6, "second comparison");
  u.end_case();
}

}  // namespace

std::vector<BranchVector> draw_branch_vectors(Rng& rng, BranchCondition taken) {
  std::set<std::uint32_t> used;
  // A three-factor word that occurs nowhere else in the table.
  auto fresh = [&] {
    for (;;) {
      const std::uint32_t w = rng.word3();
      if (used.insert(w).second) return w;
    }
  };

  std::vector<BranchVector> table;
  table.reserve(kBranchCases);
  for (int c = 1; c <= kBranchCases; ++c) {
    BranchVector v;
    v.tag_a = fresh();
    v.tag_b = fresh();
    if (c < kEqualFirst) {
      v.op1 = fresh();
      v.op2 = fresh();
    } else if (c < kSecondZeroFirst) {
      v.op1 = v.op2 = fresh();
    } else if (c < kFirstZeroFirst) {
      v.op1 = fresh();
    } else if (c < kAllZeroCase) {
      v.op2 = fresh();
    }
    const ExpectedPair e = branch_expected(taken, v.tag_a, v.tag_b, v.op1, v.op2);
    v.expect_v0 = e.v0;
    v.expect_v1 = e.v1;
    table.push_back(v);
  }
  return table;
}

void case_beq(Unit& u, const BranchVector& v) { branch_case(u, "case_beq", Op::BEQ, v); }
void case_bne(Unit& u, const BranchVector& v) { branch_case(u, "case_bne", Op::BNE, v); }

}  // namespace sbst::image
