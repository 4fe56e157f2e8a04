// Test 6: lw. Each of the 48 cases stores a data word, stores the word above
// it and the word two below it with other values, and loads the data word
// back: a load that reads the wrong word, or returns a stale one, shows in the
// comparison. Cases 1-16 use random bases below 0x80030000, 17-30 the base
// 0x80030000 with random offsets, 31-48 one and the same target word.
#include "image/inst/memory_templates.hpp"

namespace sbst::image {

std::vector<MemoryVector> lw_table(std::uint64_t seed) { return draw_memory_table(seed, 6, kLwTest); }
void case_lw(Unit& u, const MemoryVector& v) { memory_case(u, kLwTest, v); }
Unit make_n6_lw(const UnitRequest& r) { return table_unit(r, lw_table(r.seed), case_lw); }

}  // namespace sbst::image
