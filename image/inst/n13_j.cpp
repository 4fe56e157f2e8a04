// Test 13: j. 200 cases of case_j (image/inst/jump_templates.cpp): a branch
// forward to a j back to the tag-A block, whose j forward lands on the tag-B
// block; a j that falls through arrives at the check block with a result
// register still zero. Tags A and B: three-factor random words from this
// test's own engine, the two of a pair different.
#include "image/inst/jump_templates.hpp"

namespace sbst::image {

std::vector<TagPair> j_table(std::uint64_t seed) {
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

Unit make_n13_j(const UnitRequest& r) { return table_unit(r, j_table(r.seed), case_j); }

}  // namespace sbst::image
