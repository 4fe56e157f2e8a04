/*
 * Gives the text readers their common steps: passing over blanks and comments while counting
 * lines, turning digits into bounded numbers, quoting bad input and collecting words by index.
 * Malformed text ends in a ParseError, except in number(), which returns a status and leaves the
 * wording of the error to its caller. WordMap works in two stages: place() only appends a run and
 * its pattern, and finish() makes all the checks on indices, so a double or a hole comes to light
 * only there.
 */
#include "rom/parse.hpp"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "rom/readers.hpp"
#include "rom/rom.hpp"

namespace sbst::rom {

ParseError::ParseError(int line, const std::string& problem)
    : std::runtime_error(line > 0 ? "line " + std::to_string(line) + ": " + problem : problem),
      line_(line),
      problem_(problem) {}

}  // namespace sbst::rom

namespace sbst::rom::parse {

// t[i] must exist on entry. One call passes over a single blank or comment, so a run of them takes
// repeated calls. A line comment stops before its newline, which the next call then counts.
bool skip_blank(std::string_view t, std::size_t& i, int& line, std::string_view line_comment, std::string_view open,
                std::string_view close) {
  const char c = t[i];
  if (c == '\n') {
    ++line;
    ++i;
  } else if (space(c)) {
    ++i;
  } else if (t.substr(i, line_comment.size()) == line_comment) {
    while (i < t.size() && t[i] != '\n') ++i;
  } else if (t.substr(i, open.size()) == open) {
    const int opened = line;
    // Stepping over the opening mark first keeps a format whose two marks are equal, such as %,
    // from taking the opening one as the end.
    i += open.size();
    while (i < t.size() && t.substr(i, close.size()) != close) line += t[i++] == '\n';
    if (i >= t.size()) throw ParseError(opened, "comment '" + std::string(open) + "' is never closed");
    i += close.size();
  } else {
    return false;
  }
  return true;
}

std::string quoted(std::string_view t) {
  constexpr std::size_t kShown = 40;
  std::string out = "'";
  for (const char ch : t.substr(0, kShown)) {
    const auto c = static_cast<unsigned char>(ch);
    // The input's own backslashes are doubled before printable() runs, so a literal \x41 in the
    // file cannot be mistaken for an escaped byte.
    if (c == '\\' || c == '\'') {
      out += '\\';
      out += ch;
    } else if (c == '\t') {
      out += "\\t";
    } else {
      out += ch;
    }
  }
  out = util::printable(out);
  out += t.size() > kShown ? "...'" : "'";
  return out;
}

namespace {

int digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 99;
}

}  // namespace

Number number(std::string_view t, int base, std::uint64_t max) {
  Number n;
  bool any = false, over = false;
  std::uint64_t v = 0;
  const auto b = static_cast<std::uint64_t>(base);
  // The bound is tested before multiplying, so v cannot wrap. With base 16 and max 0xFFFFFFFF, v =
  // 0x0FFFFFFF still takes the digit F, while v = 0x10000000 is over at any further digit.
  for (const char c : t) {
    if (c == '_') continue;
    const int d = digit_value(c);
    if (d >= base) return n;  // NotANumber
    any = true;
    // Past max the digits still have to be digits; the value no longer matters.
    if (over || v > (max - static_cast<std::uint64_t>(d)) / b) {
      over = true;
      continue;
    }
    v = v * b + static_cast<std::uint64_t>(d);
  }
  // An empty text, or one of underscores alone, stays NotANumber.
  if (!any) return n;
  n.status = over ? Number::Status::TooLarge : Number::Status::Ok;
  n.value = over ? 0 : v;
  return n;
}

void refuse_bom(std::string_view text, std::string_view reader) {
  if (text.starts_with("\xEF\xBB\xBF"))
    throw ParseError(1, "the file begins with the bytes EF BB BF, a UTF-8 byte-order mark, which " + std::string(reader) +
                            " does not skip: save the file without it");
}

std::string_view as_text(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

std::string largest_rom() {
  return std::to_string(kMaxRomWords) + " words (" + std::to_string(kMaxRomWords * 4 / (1024 * 1024)) + " MiB)";
}

void WordMap::place(std::uint64_t lo, std::uint64_t hi, std::span<const std::uint32_t> pattern, int line) {
  // The run is recorded before its pattern is appended, because values_.size() is then the offset
  // where the pattern will start. The pattern must not be empty: finish() divides by its length.
  runs_.push_back({lo, hi, values_.size(), pattern.size(), line, runs_.size()});
  values_.insert(values_.end(), pattern.begin(), pattern.end());
  extent_ = std::max(extent_, hi + 1);
}

std::vector<std::uint32_t> WordMap::finish(std::uint64_t size) const {
  std::vector<const Run*> by_index;
  by_index.reserve(runs_.size());
  for (const Run& r : runs_) by_index.push_back(&r);
  std::stable_sort(by_index.begin(), by_index.end(), [](const Run* a, const Run* b) { return a->lo < b->lo; });

  // One pass in index order: `owner` is the run that reaches furthest so far.
  // Of the doubles found, the one whose second entry comes first in the file is
  // reported, as a reader going through the file would meet it first.
  const Run* owner = nullptr;
  std::uint64_t covered = 0;  // indices below are given
  const Run* twice = nullptr;
  const Run* first = nullptr;
  std::uint64_t twice_at = 0;
  std::optional<std::uint64_t> hole;
  for (const Run* r : by_index) {
    if (owner && r->lo < covered) {
      const Run* later = r->order > owner->order ? r : owner;
      const Run* earlier = later == r ? owner : r;
      if (!twice || later->order < twice->order) {
        twice = later;
        first = earlier;
        twice_at = r->lo;
      }
    } else if (r->lo > covered && !hole) {
      hole = covered;
    }
    // A run nested in an earlier one must not pull covered back: after [0..9], an entry at 4 is a
    // double, yet covered stays 10 and the owner stays the same.
    if (!owner || r->hi + 1 > covered) {
      covered = r->hi + 1;
      owner = r;
    }
  }
  if (twice)
    throw ParseError(twice->line, "word index " + std::to_string(twice_at) + " is given twice (first on line " +
                                      std::to_string(first->line) + ")");
  if (!hole && covered < size) hole = covered;
  // A gap at or past size is no hole. With size 4 and entries [0..3] and 8, the gap starts at 4,
  // so the error is that 8 lies beyond the depth.
  if (hole && *hole < size) throw ParseError(0, "no value for word index " + std::to_string(*hole));
  if (extent_ > size) {
    const Run* past = nullptr;
    for (const Run& r : runs_)
      if (r.hi >= size && (!past || r.order < past->order)) past = &r;
    throw ParseError(past->line, "word index " + std::to_string(std::max(past->lo, size)) + " lies beyond the depth " +
                                     std::to_string(size));
  }

  // Past the checks, the runs cover 0 to size-1 exactly once, so this allocation is backed by
  // entries and each index below is in range.
  std::vector<std::uint32_t> words(size);
  for (const Run& r : runs_)
    for (std::uint64_t a = r.lo; a <= r.hi; ++a) words[a] = values_[r.first + (a - r.lo) % r.count];
  return words;
}

}  // namespace sbst::rom::parse
