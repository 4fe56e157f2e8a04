// The table of tests: one row per test procedure, in the order inst_test calls
// them. The number of tests, the unit and procedure names, the ROM placement,
// the start unit's call list and test_end's comparison all derive from it;
// adding a test is adding a row (and its unit file).
#pragma once

#include <array>
#include <optional>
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

// The full suite's tests from 21 on (image/suite/).
Unit make_n21_subu(const UnitRequest&);
Unit make_n22_and(const UnitRequest&);
Unit make_n23_xor(const UnitRequest&);
Unit make_n24_nor(const UnitRequest&);
Unit make_n25_sltu(const UnitRequest&);
Unit make_n26_srl(const UnitRequest&);
Unit make_n27_sra(const UnitRequest&);
Unit make_n28_sllv(const UnitRequest&);
Unit make_n29_srlv(const UnitRequest&);
Unit make_n30_srav(const UnitRequest&);
Unit make_n31_andi(const UnitRequest&);
Unit make_n32_ori(const UnitRequest&);
Unit make_n33_xori(const UnitRequest&);
Unit make_n34_add(const UnitRequest&);
Unit make_n35_addi(const UnitRequest&);
Unit make_n36_sub(const UnitRequest&);
Unit make_n37_lb(const UnitRequest&);
Unit make_n38_lbu(const UnitRequest&);
Unit make_n39_lh(const UnitRequest&);
Unit make_n40_lhu(const UnitRequest&);
Unit make_n41_sb(const UnitRequest&);
Unit make_n42_sh(const UnitRequest&);
Unit make_n43_lwl(const UnitRequest&);
Unit make_n44_lwr(const UnitRequest&);
Unit make_n45_swl(const UnitRequest&);
Unit make_n46_swr(const UnitRequest&);
Unit make_n47_blez(const UnitRequest&);
Unit make_n48_bgtz(const UnitRequest&);
Unit make_n49_bltz(const UnitRequest&);
Unit make_n50_bgez(const UnitRequest&);
Unit make_n51_bltzal(const UnitRequest&);
Unit make_n52_bgezal(const UnitRequest&);
Unit make_n53_jalr(const UnitRequest&);
Unit make_n54_jr_regs(const UnitRequest&);
Unit make_n55_bltz_ds(const UnitRequest&);
Unit make_n56_bltzal_ds(const UnitRequest&);
Unit make_n57_jalr_ds(const UnitRequest&);
Unit make_n58_mthi(const UnitRequest&);
Unit make_n59_mtlo(const UnitRequest&);
Unit make_n60_mult(const UnitRequest&);
Unit make_n61_multu(const UnitRequest&);
Unit make_n62_div(const UnitRequest&);
Unit make_n63_divu(const UnitRequest&);
Unit make_n64_regs(const UnitRequest&);
Unit make_n65_cp0(const UnitRequest&);
Unit make_n66_syscall(const UnitRequest&);
Unit make_n67_break(const UnitRequest&);
Unit make_n68_ri(const UnitRequest&);
Unit make_n69_ov(const UnitRequest&);
Unit make_n70_adel(const UnitRequest&);
Unit make_n71_ades(const UnitRequest&);
Unit make_n72_fetch(const UnitRequest&);
Unit make_n73_bd(const UnitRequest&);


// The full suite: the boot image's twenty tests, then one procedure per
// instruction or behaviour they leave out, in an order where each relies only
// on instructions tested before it (docs/suite.md gives the order and why).
// Its units follow the twenty in test order.
inline constexpr std::array<TestDescriptor, 73> kSuiteTests = {{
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
    {21, "subu", 21, make_n21_subu},
    {22, "and", 22, make_n22_and},
    {23, "xor", 23, make_n23_xor},
    {24, "nor", 24, make_n24_nor},
    {25, "sltu", 25, make_n25_sltu},
    {26, "srl", 26, make_n26_srl},
    {27, "sra", 27, make_n27_sra},
    {28, "sllv", 28, make_n28_sllv},
    {29, "srlv", 29, make_n29_srlv},
    {30, "srav", 30, make_n30_srav},
    {31, "andi", 31, make_n31_andi},
    {32, "ori", 32, make_n32_ori},
    {33, "xori", 33, make_n33_xori},
    {34, "add", 34, make_n34_add},
    {35, "addi", 35, make_n35_addi},
    {36, "sub", 36, make_n36_sub},
    {37, "lb", 37, make_n37_lb},
    {38, "lbu", 38, make_n38_lbu},
    {39, "lh", 39, make_n39_lh},
    {40, "lhu", 40, make_n40_lhu},
    {41, "sb", 41, make_n41_sb},
    {42, "sh", 42, make_n42_sh},
    {43, "lwl", 43, make_n43_lwl},
    {44, "lwr", 44, make_n44_lwr},
    {45, "swl", 45, make_n45_swl},
    {46, "swr", 46, make_n46_swr},
    {47, "blez", 47, make_n47_blez},
    {48, "bgtz", 48, make_n48_bgtz},
    {49, "bltz", 49, make_n49_bltz},
    {50, "bgez", 50, make_n50_bgez},
    {51, "bltzal", 51, make_n51_bltzal},
    {52, "bgezal", 52, make_n52_bgezal},
    {53, "jalr", 53, make_n53_jalr},
    {54, "jr_regs", 54, make_n54_jr_regs},
    {55, "bltz_ds", 55, make_n55_bltz_ds},
    {56, "bltzal_ds", 56, make_n56_bltzal_ds},
    {57, "jalr_ds", 57, make_n57_jalr_ds},
    {58, "mthi", 58, make_n58_mthi},
    {59, "mtlo", 59, make_n59_mtlo},
    {60, "mult", 60, make_n60_mult},
    {61, "multu", 61, make_n61_multu},
    {62, "div", 62, make_n62_div},
    {63, "divu", 63, make_n63_divu},
    {64, "regs", 64, make_n64_regs},
    {65, "cp0", 65, make_n65_cp0},
    {66, "syscall", 66, make_n66_syscall},
    {67, "break", 67, make_n67_break},
    {68, "ri", 68, make_n68_ri},
    {69, "ov", 69, make_n69_ov},
    {70, "adel", 70, make_n70_adel},
    {71, "ades", 71, make_n71_ades},
    {72, "fetch", 72, make_n72_fetch},
    {73, "bd", 73, make_n73_bd},
}};

// The boot image's twenty tests: the suite's first twenty. Nothing depends on
// the ROM order: the sequencer calls every procedure by absolute jal.
inline constexpr std::array<TestDescriptor, 20> kTests = [] {
  std::array<TestDescriptor, 20> t{};
  for (std::size_t i = 0; i < t.size(); ++i) t[i] = kSuiteTests[i];
  return t;
}();
inline constexpr int kTestCount = static_cast<int>(kTests.size());
inline constexpr int kSuiteTestCount = static_cast<int>(kSuiteTests.size());

// Which table an image is built from: the boot image's (seed) or the full suite.
enum class Suite : std::uint8_t { Seed, Full };
TestTable suite_table(Suite s);
std::string_view suite_name(Suite s);  // "seed", "full"
// "seed" or "full"; nullopt for anything else.
std::optional<Suite> parse_suite(std::string_view name);
// The suite whose table an image's tests are: Full when it has more than the
// boot image's twenty (an image's case records list its tests).
Suite suite_of_test_count(int tests);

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
static_assert(well_formed(kSuiteTests));

// The row of a test number; BuildError if the table has none.
const TestDescriptor& descriptor(int test, TestTable table = kTests);

// "lui", "beq_ds", ... for test numbers 1..20, and the full suite's beyond.
std::string_view mnemonic(int test);
std::string unit_name(int test);       // "n1_lui"
std::string procedure_name(int test);  // "n1_lui_test"

// Test numbers in the order their units follow the start unit.
const std::vector<int>& placement_order();
std::vector<int> placement_order(TestTable table);

}  // namespace sbst::image
