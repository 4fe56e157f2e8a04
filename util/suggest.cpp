/*
 * Finds the candidates nearest to a mistyped name and words them as a hint. did_you_mean formats
 * what suggest returns; suggest keeps the candidates with the smallest edit_distance within reach,
 * and falls back to prefix matches when none is that near.
 */
#include "util/suggest.hpp"

#include <algorithm>
#include <cctype>

namespace sbst::util {

namespace {

// The cast matters: std::tolower is undefined for negative values other than EOF.
char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

std::string_view undashed(std::string_view s) {
  while (s.starts_with('-')) s.remove_prefix(1);
  return s;
}

// How far a candidate may lie from what was typed and still be offered.
std::size_t reach(std::string_view typed) {
  // Leading dashes do not count: "--abc" has length 3 and allows one edit.
  const std::size_t n = undashed(typed).size();
  return n <= 3 ? 1 : n <= 6 ? 2 : 3;
}

bool starts_with_nocase(std::string_view s, std::string_view prefix) {
  if (prefix.size() > s.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (lower(s[i]) != lower(prefix[i])) return false;
  return true;
}

}  // namespace

// Insertions, deletions, substitutions and swaps of neighbours cost 1 each, ignoring case: "ab" to
// "ba" is 1, not 2.
std::size_t edit_distance(std::string_view a, std::string_view b) {
  // Three rows of the table: two back for the swap, one back, and this one.
  std::vector<std::size_t> before(b.size() + 1), prev(b.size() + 1), cur(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) prev[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    cur[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const bool same = lower(a[i - 1]) == lower(b[j - 1]);
      cur[j] = std::min({prev[j] + 1, cur[j - 1] + 1, prev[j - 1] + (same ? 0 : 1)});
      if (i > 1 && j > 1 && lower(a[i - 1]) == lower(b[j - 2]) && lower(a[i - 2]) == lower(b[j - 1]))
        cur[j] = std::min(cur[j], before[j - 2] + 1);
    }
    // After both swaps prev is the row just filled, before the one above it, and cur the oldest,
    // free to overwrite.
    std::swap(before, prev);
    std::swap(prev, cur);
  }
  return prev[b.size()];
}

std::vector<std::string> suggest(std::string_view typed, std::span<const std::string_view> candidates,
                                 std::size_t limit) {
  std::vector<std::string> out;
  if (undashed(typed).empty() || limit == 0) return out;
  const std::size_t within = reach(typed);
  // One past the allowed distance, so the first candidate within reach sets best.
  std::size_t best = within + 1;
  for (std::string_view c : candidates) {
    if (c == typed) continue;
    const std::size_t d = edit_distance(typed, c);
    if (d > within) continue;
    if (d < best) {
      best = d;
      out.clear();
    }
    if (d == best && std::find(out.begin(), out.end(), c) == out.end()) out.emplace_back(c);
  }
  // Of names equally close, those that begin with what was typed are the ones
  // meant: "n9_slt" is n9_slti rather than n8_slt.
  if (out.size() > 1 && std::any_of(out.begin(), out.end(), [&](const std::string& c) { return starts_with_nocase(c, typed); }))
    std::erase_if(out, [&](const std::string& c) { return !starts_with_nocase(c, typed); });
  // Covers abbreviations: "n9" is 5 edits from "n9_slti", beyond its reach of 1, yet begins it.
  if (out.empty()) {
    for (std::string_view c : candidates)
      if (c != typed && starts_with_nocase(c, typed) && std::find(out.begin(), out.end(), c) == out.end())
        out.emplace_back(c);
  }
  // The cut keeps the earliest candidates, as out follows their order.
  if (out.size() > limit) out.resize(limit);
  return out;
}

std::string did_you_mean(std::string_view typed, std::span<const std::string_view> candidates) {
  const std::vector<std::string> s = suggest(typed, candidates);
  if (s.empty()) return {};
  std::string text = " (did you mean ";
  for (std::size_t i = 0; i < s.size(); ++i) {
    // Three names read 'a', 'b' or 'c'.
    if (i) text += i + 1 == s.size() ? " or " : ", ";
    text += "'" + s[i] + "'";
  }
  return text + "?)";
}

}  // namespace sbst::util
