/*
 * Finds a test's table row by its one-based number, derives unit and procedure names from it, and
 * lists test numbers in ROM order.
 */
#include "image/include/tests.hpp"

#include <algorithm>

#include "image/include/image.hpp"

namespace sbst::image {

std::string TestDescriptor::unit_name() const { return "n" + std::to_string(number) + "_" + std::string(mnemonic); }
std::string TestDescriptor::procedure_name() const { return unit_name() + "_test"; }

// Numbers start at 1, so test 1 is table[0]; 0 and size + 1 both throw.
const TestDescriptor& descriptor(int test, TestTable table) {
  if (test < 1 || test > static_cast<int>(table.size())) throw BuildError("no test " + std::to_string(test));
  return table[static_cast<std::size_t>(test - 1)];
}

std::string_view mnemonic(int test) { return descriptor(test).mnemonic; }
std::string unit_name(int test) { return descriptor(test).unit_name(); }
std::string procedure_name(int test) { return descriptor(test).procedure_name(); }

std::vector<int> placement_order(TestTable table) {
  std::vector<int> order(table.size());
  // Inverts rom_place: test 7 at place 3 goes to order[2]. Places must run from 1 to table.size()
  // without repeats.
  for (const TestDescriptor& t : table) order[static_cast<std::size_t>(t.rom_place - 1)] = t.number;
  return order;
}

const std::vector<int>& placement_order() {
  static const std::vector<int> order = placement_order(kTests);
  return order;
}

}  // namespace sbst::image
