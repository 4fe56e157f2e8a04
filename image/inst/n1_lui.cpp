// Test 1: lui. The frame only, for now: prologue, pass epilogue, inst_error.
#include "image/include/frame.hpp"
#include "image/include/tests.hpp"

namespace sbst::image {

Unit make_n1_lui(std::uint64_t /*seed*/) {
  Unit u = begin_test_unit(1);
  end_test_unit(u);
  return u;
}

}  // namespace sbst::image
