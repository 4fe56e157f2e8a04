/*
 * Builds one conditional-branch case and draws the table that feeds it. A case hops over the tag-A
 * block to load its operands, branches back to that block, then forward to the tag-B block, which
 * runs straight into the comparison. A branch not taken goes directly to the comparison, so $v0
 * and $v1 record how far control got. The expected pair is computed while drawing, from the same
 * condition and operands.
 */
#include "image/inst/branch_templates.hpp"

namespace sbst::image {

using isa::Op;
using namespace isa;

void tag_setup(Unit& u, std::uint32_t tag_a, std::uint32_t tag_b) {
  u.li_spaced(t4, tag_a);
  u.li_spaced(t5, tag_b);
  // Clears what an earlier case left; a case whose branch is not taken expects zeros here.
  u.emit(i_type(Op::LUI, v0, 0, 0));
  u.emit(i_type(Op::LUI, v1, 0, 0));
}

void compare_tags(Unit& u, std::uint32_t want_v0, std::uint32_t want_v1) {
  u.li_spaced(s5, want_v0);
  u.li_spaced(s6, want_v1);
  u.check_bne(v0, s5, "first comparison");
  u.spacer(2);  // $s6 is read five slots after its write
  u.check_bne(v1, s6, "second comparison");
}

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

  tag_setup(u, v.tag_a, v.tag_b);
  u.b(operand_block);

  // Reached only through the backward branch under test.
  u.bind(tag_a_block);
  u.li_spaced(v0, v.tag_a);
  // If this copy alone falls through, $v0 holds tag A but $v1 stays 0, so the second comparison
  // catches it.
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
  compare_tags(u, v.expect_v0, v.expect_v1);
  u.end_case();
}

std::vector<BranchVector> draw_branch_table(std::uint64_t seed, int test, BranchCondition taken) {
  Rng rng = Rng::for_test(seed, test);
  DistinctWords words(rng);
  auto fresh = [&] { return words.next(); };

  std::vector<BranchVector> table;
  table.reserve(kBranchCases);
  // The draw order fixes the table for a seed: tags first, then operands. Case 201 draws only op1
  // and leaves op2 at 0; case 301 matches no branch and keeps both at 0.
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
    // Case 101 has equal operands: beq_taken gives both tags, bne_taken gives 0, 0.
    const ExpectedPair e = branch_expected(taken, v.tag_a, v.tag_b, v.op1, v.op2);
    v.expect_v0 = e.v0;
    v.expect_v1 = e.v1;
    table.push_back(v);
  }
  return table;
}

}  // namespace sbst::image
