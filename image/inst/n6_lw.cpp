// Test 6: lw. Each of the 48 cases stores a data word, stores the word above
// it and the word two below it with other values, and loads the data word
// back: a load that reads the wrong word, or returns a stale one, shows in the
// comparison. Cases 1-16 use random bases below 0x80030000, 17-30 the base
// 0x80030000 with random offsets, 31-48 one and the same target word.
#include "image/include/frame.hpp"
#include "image/include/tests.hpp"
#include "image/inst/memory_templates.hpp"

namespace sbst::image {

std::vector<MemoryVector> lw_vectors(std::uint64_t seed) {
  Rng rng = Rng::for_test(seed, 6);
  return draw_memory_vectors(rng, kLwLayout);
}

Unit make_n6_lw(std::uint64_t seed) {
  Unit u = begin_test_unit(6);
  for (const MemoryVector& v : lw_vectors(seed)) case_lw(u, v);
  end_test_unit(u);
  return u;
}

}  // namespace sbst::image
