// Test 12: sw. Each of the 48 cases stores a data word and the two words
// directly around it with other values, then loads the data word back: a store
// that lands on the wrong word, or never lands, shows in the comparison. Cases
// 1-21 use random bases below 0x80030000, 22-32 the base 0x80030000 with random
// offsets, and no two of these 32 cases touch a common word; cases 33-48 store
// over one and the same target word.
#include "image/inst/memory_templates.hpp"

namespace sbst::image {

std::vector<MemoryVector> sw_table(std::uint64_t seed) { return draw_memory_table(seed, 12, kSwTest); }
void case_sw(Unit& u, const MemoryVector& v) { memory_case(u, kSwTest, v); }
Unit make_n12_sw(const UnitRequest& r) { return table_unit(r, sw_table(r.seed), case_sw); }

}  // namespace sbst::image
