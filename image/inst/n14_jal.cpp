// Test 14: jal. 200 cases of case_jal (image/inst/jump_templates.cpp): the
// entry jal forward, the backward jal to the entry jal's link address and the
// exit jal forward; the check block compares the tags picked up on the way
// and the distance between two links. Tags A and B: three-factor random words
// from this test's own engine, all 400 of the table different.
#include "image/inst/jump_templates.hpp"

namespace sbst::image {

std::vector<TagPair> jal_table(std::uint64_t seed) {
  Rng rng = Rng::for_test(seed, 14);
  DistinctWords words(rng);
  std::vector<TagPair> table(kJumpCases);
  for (TagPair& p : table) {
    p.tag_a = words.next();
    p.tag_b = words.next();
  }
  return table;
}

Unit make_n14_jal(const UnitRequest& r) { return table_unit(r, jal_table(r.seed), case_jal); }

}  // namespace sbst::image
