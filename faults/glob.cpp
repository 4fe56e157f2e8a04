/*
 * Matches a whole text against a glob in one forward scan, backtracking only to the latest star.
 * On a mismatch that star takes one more character and the scan resumes just after it.
 */
#include "faults/glob.hpp"

namespace sbst::faults {

bool glob_match(std::string_view p, std::string_view t) {
  std::size_t pi = 0, ti = 0, star = std::string_view::npos, mark = 0;
  auto one = [&](std::size_t& i, char c, bool& matched) {
    // A set [..] at p[i]; i moves past it.
    if (p[i] != '[') {
      matched = p[i] == '?' || p[i] == c;
      ++i;
      return true;
    }
    std::size_t j = i + 1;
    const bool neg = j < p.size() && (p[j] == '!' || p[j] == '^');
    if (neg) ++j;
    bool in = false;
    // A ] in first place is a member of the set, so []a] matches ] or a.
    const std::size_t start = j;
    while (j < p.size() && (p[j] != ']' || j == start)) {
      // A - just before the closing bracket is literal: [a-] matches a or -.
      if (j + 2 < p.size() && p[j + 1] == '-' && p[j + 2] != ']') {
        in = in || (c >= p[j] && c <= p[j + 2]);
        j += 3;
      } else {
        in = in || c == p[j];
        ++j;
      }
    }
    if (j >= p.size()) {  // no closing bracket: a literal '['
      matched = c == '[';
      ++i;
      return true;
    }
    matched = in != neg;
    i = j + 1;
    return true;
  };
  while (ti < t.size()) {
    if (pi < p.size() && p[pi] == '*') {
      star = pi++;
      mark = ti;
      continue;
    }
    if (pi < p.size()) {
      std::size_t next = pi;
      bool matched = false;
      one(next, t[ti], matched);
      if (matched) {
        pi = next;
        ++ti;
        continue;
      }
    }
    if (star == std::string_view::npos) return false;
    // For a*b on abcb, the first b leaves text over, so the star grows to cover bc and the last b
    // matches.
    pi = star + 1;
    ti = ++mark;
  }
  while (pi < p.size() && p[pi] == '*') ++pi;
  return pi == p.size();
}

}  // namespace sbst::faults
