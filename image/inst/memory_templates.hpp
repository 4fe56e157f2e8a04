// The two memory-access templates, case_lw (test 6) and case_sw (test 12).
// A case stores a data word at base + offset, stores the two neighbouring
// words with their own base registers as values, loads the data word back and
// compares it with the expected value. The tests differ in how far below the
// target the lower neighbour lies, in the trailing loads that fill the three
// slots before the comparison, and in their group sizes.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "image/include/procedure.hpp"

namespace sbst::image {

// Data RAM words the tests may write: first and last byte.
inline constexpr std::uint32_t kTestRamFirst = 0x80018EE0;
inline constexpr std::uint32_t kTestRamLast = 0x80037C87;

inline constexpr int kMemoryCases = 48;
inline constexpr int kMemoryCaseWords = 28;  // every constant through a full li_spaced
inline constexpr std::uint32_t kRandomBaseFirst = 0x80020000;  // group 1 bases and targets
inline constexpr std::uint32_t kRandomBaseLast = 0x8002FFFC;
inline constexpr std::uint32_t kFixedBase = 0x80030000;  // groups 2 and 3
inline constexpr std::uint32_t kMaxOffset = 0x7FFC;
inline constexpr std::uint32_t kUpperDistance = 4;  // the upper neighbour is the next word

struct MemoryVector {
  std::uint32_t data = 0;
  std::uint32_t base = 0;
  std::uint32_t offset = 0;  // multiple of 4, at most 0x7FFC: the immediate of all seven accesses
  std::uint32_t expected = 0;
  std::uint32_t target() const { return base + offset; }
};

// Which of a case's accesses is the instruction under test.
enum class Access : std::uint8_t { Load, Store };
// How the cases of groups 1 and 2 keep apart.
enum class Apart : std::uint8_t {
  Targets,  // no two cases share a target word
  Words,    // no two cases share any of their three words
};
// One of the three loads whose results nobody compares, before the comparison.
struct TrailingLoad {
  unsigned rt, base;
};

// What one memory test makes of the shared template and table rules.
struct MemoryTest {
  const char* tmpl;              // "case_lw"
  int random_base_cases;         // group 1: cases 1..n, random base and offset
  int fixed_base_cases;          // group 2: the next cases, base 0x80030000 and a random offset
  std::uint32_t lower_distance;  // bytes from the lower neighbour up to the target
  Apart apart;
  Access under_test;
  std::array<TrailingLoad, 3> trailing;
};
// Group 3 holds the remaining cases: base 0x80030000, offset 0, the last one storing 0.

inline constexpr MemoryTest kLwTest{"case_lw", 16, 14, 8, Apart::Targets, Access::Load,
                                    {{{isa::a3, isa::a0}, {isa::a0, isa::a1}, {isa::a2, isa::a1}}}};
inline constexpr MemoryTest kSwTest{"case_sw", 21, 11, 4, Apart::Words, Access::Store,
                                    {{{isa::a2, isa::a1}, {isa::a2, isa::a0}, {isa::a2, isa::a1}}}};

// What the comparison expects: the word just stored.
constexpr std::uint32_t memory_expected(std::uint32_t data) { return data; }

// Test n's 48-row table from its own engine, by the rules every memory test
// shares (see the .cpp).
std::vector<MemoryVector> draw_memory_table(std::uint64_t seed, int test, const MemoryTest& m);
// The 28-word template.
void memory_case(Unit& u, const MemoryTest& m, const MemoryVector& v);

std::vector<MemoryVector> lw_table(std::uint64_t seed);  // test 6
std::vector<MemoryVector> sw_table(std::uint64_t seed);  // test 12

// One case each, 28 words. case_lw records the target load as the
// instruction under test, case_sw the target store.
void case_lw(Unit& u, const MemoryVector& v);
void case_sw(Unit& u, const MemoryVector& v);

}  // namespace sbst::image
