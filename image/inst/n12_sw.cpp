// Test 12: sw. Each of the 48 cases stores a data word and the two words
// directly around it with other values, then loads the data word back: a store
// that lands on the wrong word, or never lands, shows in the comparison. Cases
// 1-21 use random bases below 0x80030000, 22-32 the base 0x80030000 with random
// offsets, and no two of these 32 cases touch a common word; cases 33-48 store
// over one and the same target word.
#include "image/include/frame.hpp"
#include "image/include/tests.hpp"
#include "image/inst/memory_templates.hpp"

namespace sbst::image {

std::vector<MemoryVector> sw_vectors(std::uint64_t seed) {
  Rng rng = Rng::for_test(seed, 12);
  return draw_memory_vectors(rng, kSwLayout);
}

Unit make_n12_sw(std::uint64_t seed) {
  Unit u = begin_test_unit(12);
  for (const MemoryVector& v : sw_vectors(seed)) case_sw(u, v);
  end_test_unit(u);
  return u;
}

}  // namespace sbst::image
