// Test 7: or. The frame only, for now: prologue, pass epilogue, inst_error.
#include "image/include/frame.hpp"
#include "image/include/tests.hpp"

namespace sbst::image {

Unit make_n7_or(std::uint64_t /*seed*/) {
  Unit u = begin_test_unit(7);
  end_test_unit(u);
  return u;
}

}  // namespace sbst::image
