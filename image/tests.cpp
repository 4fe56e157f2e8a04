/*
 * Finds a test's table row by its number and derives from it the names of the unit and its
 * procedure. Numbers start at 1 and sit at index number - 1, so a table has to list its rows in
 * number order without gaps. Placement is a separate order, read from each row's rom_place.
 */
#include "image/include/tests.hpp"

#include <algorithm>

#include "image/include/image.hpp"

namespace sbst::image {

std::string TestDescriptor::unit_name() const { return "n" + std::to_string(number) + "_" + std::string(mnemonic); }
std::string TestDescriptor::procedure_name() const { return unit_name() + "_test"; }

const TestDescriptor& descriptor(int test, TestTable table) {
  if (test < 1 || test > static_cast<int>(table.size())) throw BuildError("no test " + std::to_string(test));
  return table[static_cast<std::size_t>(test - 1)];
}

// The suite's first twenty rows are the boot image's, so its table names every test.
std::string_view mnemonic(int test) { return descriptor(test, kSuiteTests).mnemonic; }
std::string unit_name(int test) { return descriptor(test, kSuiteTests).unit_name(); }
std::string procedure_name(int test) { return descriptor(test, kSuiteTests).procedure_name(); }

TestTable suite_table(Suite s) { return s == Suite::Full ? TestTable(kSuiteTests) : TestTable(kTests); }
std::string_view suite_name(Suite s) { return s == Suite::Full ? "full" : "seed"; }
std::optional<Suite> parse_suite(std::string_view name) {
  if (name == "seed") return Suite::Seed;
  if (name == "full") return Suite::Full;
  return std::nullopt;
}
Suite suite_of_test_count(int tests) { return tests > kTestCount ? Suite::Full : Suite::Seed; }

std::vector<int> placement_order(TestTable table) {
  std::vector<int> order(table.size());
  // An inverse permutation: a row with number 7 and rom_place 3 sets order[2] = 7. Two rows with
  // one place would lose a number and leave a 0 elsewhere.
  for (const TestDescriptor& t : table) order[static_cast<std::size_t>(t.rom_place - 1)] = t.number;
  return order;
}

const std::vector<int>& placement_order() {
  static const std::vector<int> order = placement_order(kTests);
  return order;
}

}  // namespace sbst::image
