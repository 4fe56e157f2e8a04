// "Did you mean": the known names closest to one that was mistyped.
//
// Closeness is the edit distance with adjacent swaps (a swap costs one, as a
// substitution, insertion or deletion does), on lower-case text. A name is
// offered when it lies within a distance that grows with the length of what
// was typed (one edit up to three characters, two up to six, three beyond);
// of several equally close, those that begin with what was typed; failing
// any within reach, the names that begin with it, so "--fa" leads to "--fault". Leading dashes do not count towards the length.
#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sbst::util {

// Optimal string alignment distance: insertions, deletions, substitutions and
// swaps of two neighbouring characters each cost one. Case-insensitive.
std::size_t edit_distance(std::string_view a, std::string_view b);

// The candidates closest to typed, in the order given, at most `limit` of them;
// empty when none is close. A candidate equal to typed is never offered.
std::vector<std::string> suggest(std::string_view typed, std::span<const std::string_view> candidates,
                                 std::size_t limit = 4);

// " (did you mean 'n9_slti'?)", " (did you mean 'a' or 'b'?)", or "" when
// nothing is close: ready to append to an error message.
std::string did_you_mean(std::string_view typed, std::span<const std::string_view> candidates);

// The same for any range of names, or of records with a name member:
//   did_you_mean(name, program.units, &UnitRange::name)
template <class Range, class Proj = std::identity>
std::string did_you_mean(std::string_view typed, const Range& range, Proj proj = {}) {
  std::vector<std::string_view> names;
  for (const auto& item : range) names.emplace_back(std::invoke(proj, item));
  return did_you_mean(typed, std::span<const std::string_view>(names));
}

}  // namespace sbst::util
