// The finished boot image: text and data words at their addresses, the
// symbols of the link, and the case records that say which case stands where.
// The image itself carries none of the records; our tools use them to explain
// what a run did.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "image/include/unit.hpp"

namespace sbst::image {

inline constexpr std::uint64_t kDefaultSeed = 1;

struct Symbol {
  enum class Section : std::uint8_t { Text, Data, Abs };
  std::string name;
  std::uint32_t addr = 0;
  std::uint32_t size = 0;  // bytes
  bool global = false;
  bool function = false;
  bool object = false;
  Section section = Section::Text;
};

struct PlacedUnit {
  std::string name;            // "n1_lui", or "start"
  int test = 0;                // 0 for the start unit
  std::uint32_t begin = 0;     // address of the first word
  std::uint32_t end = 0;       // address after the last word of inst_error
  std::uint32_t padded_end = 0;
  std::uint32_t inst_error = 0;  // 0 for the start unit
  std::vector<std::pair<std::uint32_t, std::uint32_t>> ram;  // data RAM bytes [lo, hi] its cases use
};

struct Image {
  std::uint64_t seed = kDefaultSeed;
  std::uint32_t text_base = 0;
  std::vector<std::uint32_t> text;
  std::uint32_t data_base = 0;
  std::vector<std::uint32_t> data;
  std::vector<Symbol> symbols;      // in link order
  std::vector<PlacedUnit> units;    // in placement order, the start unit first
  std::vector<CaseRecord> cases;    // by address; begin/end/iut/checks are addresses

  std::uint32_t text_end() const { return text_base + static_cast<std::uint32_t>(text.size() * 4); }
  std::uint32_t word_at(std::uint32_t addr) const;  // text word; BuildError outside
  // Address of a symbol; BuildError if there is none (the first one of that name).
  std::uint32_t symbol(std::string_view name) const;
  const Symbol* find_symbol(std::string_view name) const;
  const CaseRecord* case_at(std::uint32_t addr) const;  // case whose range holds addr
  const CaseRecord* find_case(int test, int index) const;
  const PlacedUnit* unit_at(std::uint32_t addr) const;
  const PlacedUnit* unit_for_test(int test) const;
  std::vector<const CaseRecord*> cases_of(int test) const;
};

// Places the units one after another from base, each on a 16-byte boundary
// (the first at base), resolves every fixup and builds the symbol table.
// BuildError names the unit and label of any fixup that cannot be resolved.
Image link(std::vector<Unit> units, std::uint64_t seed, std::uint32_t base = 0xBFC00000);

// The whole boot image for a seed: the start unit, then the twenty test units
// in their placement order.
Image build_image(std::uint64_t seed = kDefaultSeed);

// Test numbers in the order their units follow the start unit.
const std::vector<int>& placement_order();

}  // namespace sbst::image
