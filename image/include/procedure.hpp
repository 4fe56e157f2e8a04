// The builder's side of the test procedure frame: what a unit maker is asked
// for, the prologue and epilogue every test unit is wrapped in, and the one
// loop that turns a vector table into cases.
#pragma once

#include <climits>
#include <cstdint>
#include <vector>

#include "image/include/image.hpp"
#include "image/include/unit.hpp"
#include "image/include/vectors.hpp"

namespace sbst::image {

// What a unit maker builds: the unit of one test of the table, for one image
// seed, with the cases first_case..last_case of its vector table (all of them
// unless a small image asks for fewer).
struct UnitRequest {
  const TestDescriptor& test;
  std::uint64_t seed = kDefaultSeed;
  int first_case = 1;
  int last_case = INT_MAX;
  int muldiv_distance = kDefaultMuldivDistance;

  bool keeps(int index) const { return index >= first_case && index <= last_case; }
  // This test's own engine: changing one test's table never shifts another's.
  Rng rng() const { return Rng::for_test(seed, test.number); }
};

// A request for all cases of test n of the boot image's table.
UnitRequest full_request(int test, std::uint64_t seed);

// A test unit with its prologue emitted: lui $s0, N << 8; addiu $s2, $zero, 0.
Unit begin_test_unit(const TestDescriptor& test);
Unit begin_test_unit(int test);
// The pass epilogue and inst_error; sizes the procedure symbol to cover them.
void end_test_unit(Unit& u);
// Prologue, three spacers, pass epilogue and inst_error: the unit of a test
// a small image leaves out, 18 words. It passes at once.
Unit frame_only_unit(const TestDescriptor& test);

// A unit whose body is one case per kept row of its vector table, in table
// order, each numbered by its row.
template <class Vector, class CaseTemplate>
Unit table_unit(const UnitRequest& r, const std::vector<Vector>& table, CaseTemplate case_template) {
  Unit u = begin_test_unit(r.test);
  bool sized = false;
  for (std::size_t i = 0; i < table.size(); ++i) {
    const int index = static_cast<int>(i) + 1;
    if (!r.keeps(index)) continue;
    const std::uint32_t before = u.here();
    u.number_next_case(index);
    case_template(u, table[i]);
    if (!sized) {  // every case of a template has the size of the first
      u.reserve(u.here() + (u.here() - before) * (table.size() - i - 1) + 16, table.size() - i);
      sized = true;
    }
  }
  end_test_unit(u);
  return u;
}

// The start unit for a table of tests: inst_test calls each of them, and
// test_end passes the run when the pass counter equals their number.
// With handler, the exception vector jumps to the full suite's handler,
// placed behind wait_1s, and locate clears the handler's resume word.
Unit make_start_unit(TestTable table = kTests, bool handler = false);
// The unit of a request, checked: no case left open.
Unit make_test_unit(const UnitRequest& r);
// make_nN_... by test number, all cases.
Unit make_test_unit(int test, std::uint64_t seed);

}  // namespace sbst::image
