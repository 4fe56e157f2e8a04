// The image for a seed and a selection: the start unit for the table, then
// one unit per test in the table's ROM order, linked.
#include <algorithm>

#include "image/include/procedure.hpp"

namespace sbst::image {

// An empty list means that every test is selected, not none.
bool Selection::holds(int test) const {
  return tests.empty() || std::find(tests.begin(), tests.end(), test) != tests.end();
}

namespace {

// Relies on the table being numbered 1 to N, so the caller checks that first. An empty list passes
// the number check.
void check_selection(const Selection& s, TestTable table) {
  for (int t : s.tests)
    if (t < 1 || t > static_cast<int>(table.size()))
      throw BuildError("no test " + std::to_string(t) + ": the tests are 1 to " + std::to_string(table.size()));
  // Case numbers belong to a single test, so a range combined with an empty list, meaning all
  // tests, is refused too.
  if (s.ranged() && s.tests.size() != 1) throw BuildError("a case range needs exactly one test");
  if (s.first_case < 1 || s.last_case < s.first_case)
    throw BuildError("case range " + std::to_string(s.first_case) + "-" + std::to_string(s.last_case) +
                     " is empty");
}

}  // namespace

// The test's own maker builds the unit; a case left open would otherwise go unnoticed into the
// image.
Unit make_test_unit(const UnitRequest& r) {
  Unit u = r.test.make(r);
  if (u.in_case()) throw BuildError(u.name() + ": a case is still open at the end of the unit");
  return u;
}

// Looks the number up in the suite table through full_request and sets no case range.
Unit make_test_unit(int test, std::uint64_t seed) { return make_test_unit(full_request(test, seed)); }

Image build_image(std::uint64_t seed, const Selection& selection, TestTable table) {
  return build_image(seed, selection, table, BuildOptions{});
}

// Only the full suite gets the exception handler.
Image build_suite(std::uint64_t seed, const Selection& selection, Suite suite, int muldiv_distance) {
  BuildOptions o;
  o.exception_handler = suite == Suite::Full;
  o.muldiv_distance = muldiv_distance;
  return build_image(seed, selection, suite_table(suite), o);
}

// Checks all options, the table and the selection before building any unit, and reports a bad one
// as a BuildError.
Image build_image(std::uint64_t seed, const Selection& selection, TestTable table, const BuildOptions& options) {
  if (options.muldiv_distance < kMinMuldivDistance || options.muldiv_distance > kMaxMuldivDistance)
    throw BuildError("the mult/div distance " + std::to_string(options.muldiv_distance) + " is outside " +
                     std::to_string(kMinMuldivDistance) + " to " + std::to_string(kMaxMuldivDistance));
  if (!well_formed(table)) throw BuildError("the table of tests is not numbered 1..N with distinct places");
  for (const TestDescriptor& t : table)
    if (t.make == nullptr) throw BuildError("test " + std::to_string(t.number) + " has no unit maker");
  check_selection(selection, table);
  std::vector<Unit> units;
  // One extra place for the start unit, which goes in first.
  units.reserve(table.size() + 1);
  units.push_back(make_start_unit(table, options.exception_handler));
  // Units are added in ROM placement order, which can differ from the order of the test numbers.
  for (int n : placement_order(table)) {
    const TestDescriptor& t = descriptor(n, table);
    if (!selection.holds(n)) {
      // A test left out still gets a unit with its procedure symbol, because the start unit is
      // built from the whole table without regard to the selection.
      units.push_back(frame_only_unit(t));
      continue;
    }
    units.push_back(make_test_unit(UnitRequest{t, seed, selection.first_case, selection.last_case, options.muldiv_distance}));
    // An empty unit is an error only if a range was asked for. The unit is then built again
    // without the range, just to tell the user how many cases exist.
    if (units.back().cases().empty() && selection.ranged())
      throw BuildError(t.unit_name() + " has no case in " + std::to_string(selection.first_case) + "-" +
                       std::to_string(selection.last_case) + " (it has " +
                       std::to_string(make_test_unit(UnitRequest{t, seed}).cases().size()) + ")");
  }
  // The units are moved from here and must not be used afterwards.
  Image img = link(std::move(units), seed);
  for (const TestDescriptor& t : table)
    img.tests.push_back({t.number, std::string(t.mnemonic), t.unit_name(), t.procedure_name(), !selection.holds(t.number)});
  return img;
}

// Builds the complete unit to count its cases, so each call costs a full build of that test.
int case_count(int test, std::uint64_t seed) {
  return static_cast<int>(make_test_unit(test, seed).cases().size());
}

// Takes test numbers from kTests, whereas case_count goes through kSuiteTests.
Image build_image(std::uint64_t seed, const Selection& selection) { return build_image(seed, selection, kTests); }
Image build_image(std::uint64_t seed) { return build_image(seed, Selection::all(), kTests); }

}  // namespace sbst::image
