// What the text readers share: numbers that report overflow instead of
// wrapping, file text quoted so that any byte prints, the byte-order-mark
// check, and the map of word indices that finds holes and doubles without
// allocating the memory a stray address names.
#pragma once

#include <cctype>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sbst::rom::parse {

// The C character classes for a byte of a text file (never a negative char).
inline bool space(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
inline bool alnum(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }

// Steps over what a word-list format puts between its words at t[i]: a
// blank, a newline (counted into line), a comment from line_comment to the
// end of its line, or one from open to close ("/*" .. "*/", "%" .. "%"),
// whose end missing is a ParseError on the line it opened. False when t[i]
// starts none of them (a word or a mark, which the format reads itself).
bool skip_blank(std::string_view t, std::size_t& i, int& line, std::string_view line_comment, std::string_view open,
                std::string_view close);

// t between quotes, a tab as \t and other unprintable bytes as \xNN (a NUL
// byte would end the message on a terminal), cut after 40 bytes of input.
std::string quoted(std::string_view t);

struct Number {
  enum class Status : std::uint8_t { Ok, NotANumber, TooLarge };
  Status status = Status::NotANumber;
  std::uint64_t value = 0;
  bool ok() const { return status == Status::Ok; }
};
// Digits in the given base ('_' may separate them), at most max.
Number number(std::string_view t, int base, std::uint64_t max);
inline constexpr std::uint64_t kWordMax = 0xFFFFFFFFu;

// A ParseError on line 1 when the text starts with a UTF-8 byte-order mark;
// `reader` names what would not read it ("$readmemh").
void refuse_bom(std::string_view text, std::string_view reader);

std::string_view as_text(std::span<const std::uint8_t> bytes);

// Words placed at indices, each given exactly once. Runs are kept as given
// (a range fill is one entry), so memory follows the file's size, never the
// addresses it names; the words are laid out only once the map is whole.
class WordMap {
 public:
  // pattern repeated over [lo, hi]; line is where the entry stands.
  void place(std::uint64_t lo, std::uint64_t hi, std::span<const std::uint32_t> pattern, int line);
  void set(std::uint64_t index, std::uint32_t value, int line) { place(index, index, {&value, 1}, line); }
  bool empty() const { return runs_.empty(); }
  std::uint64_t extent() const { return extent_; }  // one past the highest index given
  // The words 0 .. size-1. ParseError for an index given twice (on the line
  // of the later entry), then for the first index without a value.
  std::vector<std::uint32_t> finish(std::uint64_t size) const;

 private:
  struct Run {
    std::uint64_t lo, hi;
    std::size_t first, count;  // the pattern in values_
    int line;
    std::size_t order;  // position in the file
  };
  std::vector<Run> runs_;
  std::vector<std::uint32_t> values_;
  std::uint64_t extent_ = 0;
};

// Lower-case hex SHA-256 of the bytes (rom/digest.cpp).
std::string sha256_hex(std::span<const std::uint8_t> bytes);

// "1048576 words (4 MiB)": what the largest boot ROM holds.
std::string largest_rom();

}  // namespace sbst::rom::parse
