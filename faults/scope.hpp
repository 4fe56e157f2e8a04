// Where a fault applies: the whole core, one unit's addresses, or only the
// words the case records mark as under test (run/faults.hpp makes one from a
// program's units and records).
#pragma once

#include <cstdint>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace sbst::faults {

struct Scope {
  enum class Kind : std::uint8_t { Core, Unit, Iut };
  Kind kind = Kind::Core;
  std::string unit;                                          // Kind::Unit: the unit's name
  std::vector<std::pair<std::uint32_t, std::uint32_t>> ranges;  // Kind::Unit: [begin, end)
  std::unordered_set<std::uint32_t> words;                   // Kind::Iut: the words under test

  bool contains(std::uint32_t pc) const;
  std::string text() const;  // "core", "unit:n8_slt", "iut"
};

}  // namespace sbst::faults
