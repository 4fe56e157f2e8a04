// Test 13: j. Every case branches forward over the tag-A block to a j that
// goes back to it; the tag-A block ends in a j forward to the tag-B block.
// Each j is followed by a branch to the check block, so one that falls through
// arrives there with a result register still zero.
#include "image/include/frame.hpp"
#include "image/include/tests.hpp"
#include "image/inst/jump_templates.hpp"

namespace sbst::image {

using isa::Op;
using namespace isa;

std::vector<TagPair> j_vectors(std::uint64_t seed) {
  Rng rng = Rng::for_test(seed, 13);
  std::vector<TagPair> table(kJumpCases);
  for (TagPair& p : table) {
    p.tag_a = rng.word3();
    do {
      p.tag_b = rng.word3();
    } while (p.tag_b == p.tag_a);
  }
  return table;
}

void case_j(Unit& u, const TagPair& v) {
  u.begin_case("case_j", {{"tag A", v.tag_a, t4}, {"tag B", v.tag_b, t5}});
  const Label tag_a_block = u.label("tag_a");
  const Label backward_block = u.label("backward_jump");
  const Label tag_b_block = u.label("tag_b");
  const Label check_block = u.label("check");

  u.li_spaced(t4, v.tag_a);
  u.li_spaced(t5, v.tag_b);
  u.emit(i_type(Op::LUI, v0, 0, 0));
  u.emit(i_type(Op::LUI, v1, 0, 0));
  u.b(backward_block);

  u.bind(tag_a_block);
  u.li_spaced(v0, v.tag_a);
  u.jump_iut(Op::J, tag_b_block);
  u.b(check_block);  // reached only if the forward j falls through
  u.nop();           // guard

  u.bind(backward_block);
  u.jump_iut(Op::J, tag_a_block);
  u.b(check_block);  // reached only if the backward j falls through
  u.nop();           // guard

  u.bind(tag_b_block);
  u.li_spaced(v1, v.tag_b);

  u.bind(check_block);
  u.li_spaced(s5, v.tag_a);
  u.li_spaced(s6, v.tag_b);
  u.check_bne(v0, s5, "first comparison");
  u.spacer(2);  // $s6 is read five slots after its write
  u.check_bne(v1, s6, "second comparison");
  u.end_case();
}

Unit make_n13_j(std::uint64_t seed) {
  Unit u = begin_test_unit(13);
  for (const TagPair& p : j_vectors(seed)) case_j(u, p);
  end_test_unit(u);
  return u;
}

}  // namespace sbst::image
