// Test 18: j_ds. The frame only, for now: prologue, pass epilogue, inst_error.
#include "image/include/frame.hpp"
#include "image/include/tests.hpp"

namespace sbst::image {

Unit make_n18_j_ds(std::uint64_t /*seed*/) {
  Unit u = begin_test_unit(18);
  end_test_unit(u);
  return u;
}

}  // namespace sbst::image
