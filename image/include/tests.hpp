// The table of tests: one row per test procedure, in the order inst_test calls
// them. The number of tests, the unit and procedure names, the ROM placement,
// the start unit's call list and test_end's comparison all derive from it;
// adding a test is adding a row (and its unit file).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sbst::image {

class Unit;
struct UnitRequest;  // image/include/procedure.hpp

// Makes the unit of one test: all its cases, or those the request keeps.
using UnitMaker = Unit (*)(const UnitRequest&);

struct TestDescriptor {
  int number;                 // 1-based; inst_test calls the procedures in this order
  std::string_view mnemonic;  // "lui", "beq_ds": the unit is nN_<mnemonic>
  int rom_place;              // 1-based position among the test units behind the start unit
  UnitMaker make;

  std::string unit_name() const;       // "n1_lui"
  std::string procedure_name() const;  // "n1_lui_test"
};
using TestTable = std::span<const TestDescriptor>;

Unit make_n1_lui(const UnitRequest&);
Unit make_n2_addu(const UnitRequest&);
Unit make_n3_addiu(const UnitRequest&);
Unit make_n4_beq(const UnitRequest&);
Unit make_n5_bne(const UnitRequest&);
Unit make_n6_lw(const UnitRequest&);
Unit make_n7_or(const UnitRequest&);
Unit make_n8_slt(const UnitRequest&);
Unit make_n9_slti(const UnitRequest&);
Unit make_n10_sltiu(const UnitRequest&);
Unit make_n11_sll(const UnitRequest&);
Unit make_n12_sw(const UnitRequest&);
Unit make_n13_j(const UnitRequest&);
Unit make_n14_jal(const UnitRequest&);
Unit make_n15_jr(const UnitRequest&);
Unit make_n16_beq_ds(const UnitRequest&);
Unit make_n17_bne_ds(const UnitRequest&);
Unit make_n18_j_ds(const UnitRequest&);
Unit make_n19_jal_ds(const UnitRequest&);
Unit make_n20_jr_ds(const UnitRequest&);

// The boot image's twenty tests. Nothing depends on the ROM order: the
// sequencer calls every procedure by absolute jal.
inline constexpr std::array<TestDescriptor, 20> kTests = {{
    {1, "lui", 10, make_n1_lui},
    {2, "addu", 19, make_n2_addu},
    {3, "addiu", 8, make_n3_addiu},
    {4, "beq", 15, make_n4_beq},
    {5, "bne", 12, make_n5_bne},
    {6, "lw", 11, make_n6_lw},
    {7, "or", 1, make_n7_or},
    {8, "slt", 18, make_n8_slt},
    {9, "slti", 2, make_n9_slti},
    {10, "sltiu", 16, make_n10_sltiu},
    {11, "sll", 3, make_n11_sll},
    {12, "sw", 9, make_n12_sw},
    {13, "j", 17, make_n13_j},
    {14, "jal", 20, make_n14_jal},
    {15, "jr", 6, make_n15_jr},
    {16, "beq_ds", 4, make_n16_beq_ds},
    {17, "bne_ds", 5, make_n17_bne_ds},
    {18, "j_ds", 14, make_n18_j_ds},
    {19, "jal_ds", 13, make_n19_jal_ds},
    {20, "jr_ds", 7, make_n20_jr_ds},
}};
inline constexpr int kTestCount = static_cast<int>(kTests.size());

// A table is well formed when its rows are numbered 1..N in order, each row
// has a mnemonic, and the places are a permutation of 1..N. (build_image
// also refuses a row without a maker.)
constexpr bool well_formed(TestTable t) {
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (t[i].number != static_cast<int>(i) + 1 || t[i].mnemonic.empty()) return false;
    if (t[i].rom_place < 1 || t[i].rom_place > static_cast<int>(t.size())) return false;
    for (std::size_t k = 0; k < i; ++k)
      if (t[k].rom_place == t[i].rom_place) return false;
  }
  return !t.empty() && t.size() <= 255;  // the test number fills bits 31..24 of the progress word
}
static_assert(well_formed(kTests));

// The row of a test number; BuildError if the table has none.
const TestDescriptor& descriptor(int test, TestTable table = kTests);

// "lui", "beq_ds", ... for test numbers 1..20.
std::string_view mnemonic(int test);
std::string unit_name(int test);       // "n1_lui"
std::string procedure_name(int test);  // "n1_lui_test"

// Test numbers in the order their units follow the start unit.
const std::vector<int>& placement_order();
std::vector<int> placement_order(TestTable table);

}  // namespace sbst::image
