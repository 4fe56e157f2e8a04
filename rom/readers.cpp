/*
 * Turns memory images, raw binary or one of three text formats, into vectors of 32-bit words, and
 * a tab-separated table into case records. The readers keep no state between calls and stop at the
 * first problem with a ParseError, which carries a line number where one applies. read_bin and
 * read_coe take words in file order; read_hex and read_mif place them by index through WordMap,
 * whose finish refuses holes. read_mif works on tokens cut beforehand, read_cases_tsv on rows and
 * fields from split.
 */
#include "rom/readers.hpp"

#include <cctype>
#include <map>
#include <optional>

#include "image/include/frame.hpp"
#include "util/file.hpp"

namespace sbst::rom {

ParseError::ParseError(int line, const std::string& problem)
    : std::runtime_error(line > 0 ? "line " + std::to_string(line) + ": " + problem : problem),
      line_(line),
      problem_(problem) {}

namespace {

// Memories larger than this are not ROM images of ours; the limit keeps a
// stray address from allocating gigabytes.
constexpr std::uint64_t kMaxWords = 1u << 24;

std::string lower(std::string_view s) {
  std::string o(s);
  for (char& c : o) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return o;
}

// 99 is above every base used here, so the one test d >= base refuses both characters that are no
// digit and digits too high for the base, such as 8 in octal.
int digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 99;
}

// A number in the given base that must fit `bits` bits; '_' separates digits.
std::optional<std::uint64_t> number(std::string_view t, int base, int bits) {
  if (t.empty()) return std::nullopt;
  // The value is checked after each digit, so with 31 or 32 bits v is below 2^32 before the
  // multiplication and cannot wrap. In base 16 with 32 bits, the ninth digit of 100000000 makes v
  // 2^32, and the shift leaves 1.
  std::uint64_t v = 0;
  bool any = false;
  for (char c : t) {
    if (c == '_') continue;
    const int d = digit_value(c);
    if (d >= base) return std::nullopt;
    v = v * static_cast<unsigned>(base) + static_cast<unsigned>(d);
    // A shift by 64 would be undefined, hence the test of bits first.
    if (bits < 64 && (v >> bits) != 0) return std::nullopt;
    any = true;
  }
  if (!any) return std::nullopt;
  return v;
}

std::string quoted(std::string_view t) { return "'" + std::string(t.substr(0, 40)) + (t.size() > 40 ? "...'" : "'"); }

// Words placed at indices, each once, with no hole up to the last.
class WordMap {
 public:
  // words_, set_ and lines_ keep the same length, and the limit must be tested before they grow.
  // set_ is needed beside words_ because 0 is a valid word and indices jumped over also hold 0.
  void set(std::uint64_t index, std::uint32_t value, int line) {
    if (index >= kMaxWords) throw ParseError(line, "word index " + std::to_string(index) + " is too large");
    if (index >= words_.size()) {
      words_.resize(index + 1, 0);
      set_.resize(index + 1, false);
      lines_.resize(index + 1, 0);
    }
    if (set_[index])
      throw ParseError(line, "word index " + std::to_string(index) + " is given twice (first on line " +
                                 std::to_string(lines_[index]) + ")");
    set_[index] = true;
    lines_[index] = line;
    words_[index] = value;
  }
  // The words are moved out at the end, so the map must not be used after this.
  std::vector<std::uint32_t> finish(std::uint64_t size) {
    if (words_.size() > size)
      throw ParseError(lines_[size], "word index " + std::to_string(size) + " lies beyond the depth " +
                                         std::to_string(size));
    // The vectors end at the highest index set, so i is compared with their length first: with
    // size 4 and words at 0 and 1, i = 2 is past the end and reported as missing.
    for (std::uint64_t i = 0; i < size; ++i)
      if (i >= set_.size() || !set_[i]) throw ParseError(0, "no value for word index " + std::to_string(i));
    return std::move(words_);
  }
  std::size_t size() const { return words_.size(); }

 private:
  std::vector<std::uint32_t> words_;
  std::vector<bool> set_;
  std::vector<int> lines_;
};

}  // namespace

// ------------------------------------------------------------------ bin

std::vector<std::uint32_t> read_bin(std::span<const std::uint8_t> b, Endian e) {
  if (b.size() % 4)
    throw ParseError(0, std::to_string(b.size()) + " bytes is not a whole number of 32-bit words");
  // A length of 0 passes the test for whole words, so an empty file needs its own.
  if (b.empty()) throw ParseError(0, "the file is empty");
  std::vector<std::uint32_t> w(b.size() / 4);
  for (std::size_t i = 0; i < w.size(); ++i)
    for (int k = 0; k < 4; ++k) {
      // Byte k moves up by 8 * k bits for little-endian and by 8 * (3 - k) otherwise: the bytes 12
      // 34 56 78 give 0x78563412 or 0x12345678.
      const int shift = e == Endian::Little ? 8 * k : 8 * (3 - k);
      w[i] |= static_cast<std::uint32_t>(b[4 * i + static_cast<std::size_t>(k)]) << shift;
    }
  return w;
}

// ------------------------------------------------------------------ hex

std::vector<std::uint32_t> read_hex(std::string_view t) {
  WordMap m;
  // Where the next word goes: an @ sets it and each word moves it on by one, so "@10 A B" puts A
  // at index 16 and B at 17.
  std::uint64_t index = 0;
  int line = 1;
  std::size_t i = 0;
  auto is_space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; };
  while (i < t.size()) {
    const char c = t[i];
    if (c == '\n') {
      ++line;
      ++i;
    } else if (is_space(c)) {
      ++i;
    } else if (c == '/' && t.substr(i, 2) == "//") {
      while (i < t.size() && t[i] != '\n') ++i;
    } else if (c == '/' && t.substr(i, 2) == "/*") {
      const int opened = line;
      i += 2;
      while (i < t.size() && t.substr(i, 2) != "*/") line += t[i++] == '\n';
      if (i >= t.size()) throw ParseError(opened, "comment '/*' is never closed");
      i += 2;
    } else {
      // c is neither blank nor the start of a comment here, so the loop below takes at least one
      // character and tok[0] exists. A lone '/' becomes a token and is refused as no hex word.
      std::size_t j = i;
      // A comment may follow a word without a blank.
      while (j < t.size() && !is_space(t[j]) && !(t[j] == '/' && j + 1 < t.size() && (t[j + 1] == '/' || t[j + 1] == '*')))
        ++j;
      const std::string_view tok = t.substr(i, j - i);
      i = j;
      if (tok[0] == '@') {
        const auto v = number(tok.substr(1), 16, 32);
        if (!v) throw ParseError(line, "bad address " + quoted(tok) + ": expected @ and a hex word index");
        index = *v;
        continue;
      }
      // Leading zeros count, so 000000001 is refused although its value would fit; '_' does not
      // count. The check stands before number so that an overlong word gets its own message.
      std::size_t digits = 0;
      for (char d : tok) digits += d != '_';
      if (digits > 8) throw ParseError(line, quoted(tok) + " has more than 8 hex digits: not a 32-bit word");
      const auto v = number(tok, 16, 32);
      if (!v) throw ParseError(line, quoted(tok) + " is not a hex word");
      m.set(index++, static_cast<std::uint32_t>(*v), line);
    }
  }
  // finish(0) would return an empty vector without complaint, so a file without words is caught
  // here.
  if (m.size() == 0) throw ParseError(0, "the file holds no words");
  // Passing the map's own size leaves only holes to refuse: a file whose first word stands after
  // @1 fails for index 0 unless a later one fills it.
  return m.finish(m.size());
}

// ------------------------------------------------------------------ coe

std::vector<std::uint32_t> read_coe(std::string_view t) {
  int line = 1;
  std::size_t i = 0;
  std::optional<int> radix;
  std::vector<std::uint32_t> words;
  bool have_vector = false;
  // Stops on the newline without taking it, so that skip_space counts it. Taking it here would
  // make later line numbers too low.
  auto skip_to_eol = [&] {
    while (i < t.size() && t[i] != '\n') ++i;
  };
  auto skip_space = [&] {
    while (i < t.size() && std::isspace(static_cast<unsigned char>(t[i]))) line += t[i++] == '\n';
  };
  while (true) {
    skip_space();
    if (i >= t.size()) break;
    if (t[i] == ';') {  // a comment line
      skip_to_eol();
      continue;
    }
    if (have_vector)
      throw ParseError(line, "text after memory_initialization_vector, which must be the last keyword");
    const int key_line = line;
    std::size_t j = i;
    while (j < t.size() && (std::isalnum(static_cast<unsigned char>(t[j])) || t[j] == '_')) ++j;
    const std::string key = lower(t.substr(i, j - i));
    if (key.empty()) throw ParseError(line, "expected a keyword, found " + quoted(t.substr(i, 1)));
    i = j;
    skip_space();
    if (i >= t.size() || t[i] != '=') throw ParseError(line, "expected '=' after " + key);
    ++i;
    if (key == "memory_initialization_radix") {
      skip_space();
      j = i;
      while (j < t.size() && std::isalnum(static_cast<unsigned char>(t[j]))) ++j;
      const std::string_view v = t.substr(i, j - i);
      i = j;
      skip_space();
      if (i >= t.size() || t[i] != ';') throw ParseError(line, "expected ';' after the radix");
      ++i;
      skip_to_eol();  // the rest of the line is a comment
      if (v != "2" && v != "10" && v != "16") throw ParseError(key_line, "radix " + quoted(v) + " is not 2, 10 or 16");
      radix = v == "2" ? 2 : v == "10" ? 10 : 16;
    } else if (key == "memory_initialization_vector") {
      // The values below are converted as they are read, so the radix must be known by now.
      if (!radix) throw ParseError(key_line, "memory_initialization_vector comes before memory_initialization_radix");
      have_vector = true;
      while (true) {
        skip_space();
        j = i;
        while (j < t.size() && t[j] != ',' && t[j] != ';' && !std::isspace(static_cast<unsigned char>(t[j]))) ++j;
        const std::string_view tok = t.substr(i, j - i);
        // The token is empty before ',' or ';' as well as at the end of the text. So "1,,2" and
        // "1,;" are refused, and a vector that is accepted holds at least one value.
        if (tok.empty()) throw ParseError(line, i >= t.size() ? "the vector is not ended by ';'" : "empty value in the vector");
        const auto v = number(tok, *radix, 32);
        if (!v) throw ParseError(line, quoted(tok) + " is not a 32-bit value in radix " + std::to_string(*radix));
        words.push_back(static_cast<std::uint32_t>(*v));
        if (words.size() > kMaxWords) throw ParseError(line, "the vector is too long");
        // skip_space may run to the end of the file, so the line of the value is kept for the
        // message.
        const int value_line = line;
        i = j;
        skip_space();
        if (i >= t.size()) throw ParseError(value_line, "the vector is not ended by ';'");
        if (t[i] == ';') {
          ++i;
          skip_to_eol();
          break;
        }
        if (t[i] != ',') throw ParseError(line, "expected ',' or ';' after " + quoted(tok));
        ++i;
      }
    } else {
      throw ParseError(key_line, "unknown keyword '" + key + "'");
    }
  }
  if (!have_vector) throw ParseError(0, "no memory_initialization_vector");
  return words;
}

// ------------------------------------------------------------------ mif

namespace {

struct Token {
  std::string_view text;  // into the file's text
  int line;
};

bool same_word(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// Blanks and comments are dropped here, so read_mif never meets them. A sign is no token
// character: "-5" stops with an error, and values are therefore unsigned.
std::vector<Token> mif_tokens(std::string_view t) {
  std::vector<Token> out;
  int line = 1;
  std::size_t i = 0;
  while (i < t.size()) {
    const char c = t[i];
    if (c == '\n') {
      ++line;
      ++i;
    } else if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
    } else if (t.substr(i, 2) == "--") {
      while (i < t.size() && t[i] != '\n') ++i;
    } else if (c == '%') {
      const int opened = line;
      ++i;
      while (i < t.size() && t[i] != '%') line += t[i++] == '\n';
      if (i >= t.size()) throw ParseError(opened, "comment '%' is never closed");
      ++i;
    } else if (t.substr(i, 2) == "..") {
      out.push_back({t.substr(i, 2), line});
      i += 2;
    } else if (c == ':' || c == ';' || c == '[' || c == ']' || c == '=') {
      out.push_back({t.substr(i, 1), line});
      ++i;
    } else if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') {
      std::size_t j = i;
      while (j < t.size() && (std::isalnum(static_cast<unsigned char>(t[j])) || t[j] == '_')) ++j;
      out.push_back({t.substr(i, j - i), line});
      i = j;
    } else {
      throw ParseError(line, "unexpected character " + quoted(t.substr(i, 1)));
    }
  }
  return out;
}

// Never returns 0, which read_mif uses for a radix not given. DEC and UNS mean the same here
// because mif_tokens lets no sign through.
int mif_radix(const Token& v) {
  const std::string r = lower(v.text);
  if (r == "hex") return 16;
  if (r == "dec" || r == "uns") return 10;
  if (r == "bin") return 2;
  if (r == "oct") return 8;
  throw ParseError(v.line, "radix " + quoted(v.text) + " is not HEX, DEC, UNS, BIN or OCT");
}

}  // namespace

std::vector<std::uint32_t> read_mif(std::string_view text) {
  const std::vector<Token> tok = mif_tokens(text);
  std::size_t k = 0;
  auto at_end = [&] { return k >= tok.size(); };
  auto last_line = [&] { return tok.empty() ? 1 : tok.back().line; };
  auto next = [&](std::string_view what) -> const Token& {
    if (at_end()) throw ParseError(last_line(), "the file ends where " + std::string(what) + " should stand");
    return tok[k++];
  };
  auto expect = [&](std::string_view s) {
    const Token& t = next("'" + std::string(s) + "'");
    if (!same_word(t.text, s)) throw ParseError(t.line, "expected '" + std::string(s) + "', found " + quoted(t.text));
  };

  std::optional<std::uint64_t> width, depth;
  int address_radix = 0, data_radix = 0;
  while (true) {
    const Token& key = next("CONTENT BEGIN");
    const std::string kw = lower(key.text);
    if (kw == "content") {
      expect("begin");
      break;
    }
    expect("=");
    const Token& v = next("a value");
    if (kw == "width" || kw == "depth") {
      const auto n = number(v.text, 10, 32);
      if (!n || *n == 0) throw ParseError(v.line, kw + " " + quoted(v.text) + " is not a positive number");
      (kw == "width" ? width : depth) = *n;
    } else if (kw == "address_radix") {
      address_radix = mif_radix(v);
    } else if (kw == "data_radix") {
      data_radix = mif_radix(v);
    } else {
      throw ParseError(key.line, "unknown keyword " + quoted(key.text));
    }
    expect(";");
  }
  if (!width || !depth) throw ParseError(0, "WIDTH and DEPTH must come before CONTENT BEGIN");
  if (*width != 32) throw ParseError(0, "WIDTH=" + std::to_string(*width) + ": this reader reads 32-bit memories");
  // Checked before any entry is read, so addresses stay below 2^24 and the sums and loops on them
  // cannot overflow.
  if (*depth > kMaxWords) throw ParseError(0, "DEPTH=" + std::to_string(*depth) + " is too large");
  if (!address_radix) address_radix = 16;  // what loaders assume when a radix is not given
  if (!data_radix) data_radix = 16;

  WordMap m;
  // Together with the check on successive words below, this keeps every index given to set under
  // the depth, so finish has just holes left to find.
  auto address = [&](const Token& t) {
    const auto a = number(t.text, address_radix, 32);
    if (!a) throw ParseError(t.line, quoted(t.text) + " is not an address");
    if (*a >= *depth) throw ParseError(t.line, "address " + std::string(t.text) + " lies beyond DEPTH=" + std::to_string(*depth));
    return *a;
  };
  while (true) {
    const Token& first = next("END");
    // "end" cannot be mistaken for an address, as n is no digit in any of the radices.
    if (same_word(first.text, "end")) {
      if (!at_end() && tok[k].text == ";") ++k;
      if (!at_end()) throw ParseError(tok[k].line, "text after END");
      break;
    }
    std::uint64_t lo, hi;
    bool range = false;
    if (first.text == "[") {
      lo = address(next("an address"));
      expect("..");
      hi = address(next("an address"));
      expect("]");
      if (hi < lo) throw ParseError(first.line, "the range ends before it begins");
      range = true;
    } else {
      lo = hi = address(first);
    }
    expect(":");
    std::vector<std::uint32_t> values;
    // Ends up as the line of the last value. A double is reported on that line, even when the
    // entry starts further up.
    int line = first.line;
    while (true) {
      const Token& v = next("';'");
      if (v.text == ";") break;
      const auto n = number(v.text, data_radix, 32);
      if (!n) throw ParseError(v.line, quoted(v.text) + " is not a 32-bit value");
      values.push_back(static_cast<std::uint32_t>(*n));
      line = v.line;
    }
    // This also protects the remainder taken below, which needs at least one value.
    if (values.empty()) throw ParseError(first.line, "an entry without a value");
    if (range) {
      // The values repeat over the range: "[0..4] : 1 2;" gives 1 2 1 2 1.
      for (std::uint64_t a = lo; a <= hi; ++a) m.set(a, values[(a - lo) % values.size()], line);
    } else {
      // Without a range the values fill successive words: "4 : 7 8;" sets index 4 to 7 and index 5
      // to 8.
      if (lo + values.size() > *depth)
        throw ParseError(first.line, "the entry's words run past DEPTH=" + std::to_string(*depth));
      for (std::size_t j = 0; j < values.size(); ++j) m.set(lo + j, values[j], line);
    }
  }
  return m.finish(*depth);
}

// ------------------------------------------------------------------ cases.tsv

namespace {

// Gives one part more than there are separators: "a;;b" has an empty middle part, and an empty s
// yields one empty part, which is why optional fields are tested for empty before they are split.
// The parts are views into s.
std::vector<std::string_view> split(std::string_view s, char sep) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  while (true) {
    const std::size_t p = s.find(sep, start);
    out.push_back(s.substr(start, p == std::string_view::npos ? std::string_view::npos : p - start));
    if (p == std::string_view::npos) return out;
    start = p + 1;
  }
}

std::uint32_t tsv_address(std::string_view t, int line, std::string_view what) {
  std::optional<std::uint64_t> v;
  // More than two characters are needed, so a bare 0x is refused, as is a number without the
  // prefix.
  if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) v = number(t.substr(2), 16, 32);
  if (!v) throw ParseError(line, std::string(what) + " " + quoted(t) + " is not a 0x-hex 32-bit value");
  return static_cast<std::uint32_t>(*v);
}

int tsv_int(std::string_view t, int line, std::string_view what, int lo, int hi) {
  // 31 bits keep the value within int for the cast at the end. number skips '_', so it is refused
  // separately here.
  const auto v = number(t, 10, 31);
  if (!v || t.find('_') != std::string_view::npos || static_cast<std::int64_t>(*v) < lo ||
      static_cast<std::int64_t>(*v) > hi)
    throw ParseError(line, std::string(what) + " " + quoted(t) + " is not a number from " + std::to_string(lo) +
                               " to " + std::to_string(hi));
  return static_cast<int>(*v);
}

}  // namespace

CaseTable read_cases_tsv(std::string_view text) {
  CaseTable out;
  std::map<std::pair<int, int>, int> seen;  // (test, case) -> line
  int line = 0;
  bool header = false;
  for (std::string_view row : split(text, '\n')) {
    // Rows are counted before blank ones are skipped, so that line matches the file.
    ++line;
    if (!row.empty() && row.back() == '\r') row.remove_suffix(1);
    if (row.empty()) continue;
    if (!header) {
      if (row != kCasesHeader && row != kCasesHeader.substr(0, kCasesHeader.find("\tunder_test")))
        throw ParseError(line, "expected the header row (test, case, template, begin, end, vector, under_test, checks)");
      header = true;
      continue;
    }
    const std::vector<std::string_view> f = split(row, '\t');
    if (f.size() < 6 || f.size() > 8)
      throw ParseError(line, "expected 6 to 8 tab-separated fields, found " + std::to_string(f.size()));
    image::CaseRecord c;
    c.test = tsv_int(f[0], line, "test", 1, image::kTestCount);
    c.index = tsv_int(f[1], line, "case", 1, 1 << 20);
    if (f[2].empty() || f[2].find(' ') != std::string_view::npos)
      throw ParseError(line, "template " + quoted(f[2]) + " is not a name");
    c.tmpl = f[2];
    c.begin = tsv_address(f[3], line, "begin");
    c.end = tsv_address(f[4], line, "end");
    // The OR joins the low bits, so one unaligned address is enough: 0x1002 and 0x1010 leave 2.
    if ((c.begin | c.end) & 3) throw ParseError(line, "begin and end must be word addresses");
    if (c.end <= c.begin) throw ParseError(line, "the case ends at or before its begin");
    if (!f[5].empty())
      for (std::string_view pair : split(f[5], ';')) {
        const std::size_t eq = pair.find('=');
        if (eq == std::string_view::npos || eq == 0)
          throw ParseError(line, "vector field " + quoted(pair) + " is not name=value");
        c.vector.push_back({std::string(pair.substr(0, eq)), tsv_address(pair.substr(eq + 1), line, "vector value"), -1});
      }
    // The end is exclusive: in a case from 0x100 to 0x110, the last word allowed is 0x10C.
    auto inside = [&](std::uint32_t a, std::string_view what) {
      if (a < c.begin || a >= c.end || (a & 3))
        throw ParseError(line, std::string(what) + " " + util::hex32(a) + " is not a word of the case");
    };
    if (f.size() > 6 && !f[6].empty())
      for (std::string_view a : split(f[6], ';')) {
        c.iut.push_back(tsv_address(a, line, "under_test address"));
        inside(c.iut.back(), "under_test address");
      }
    if (f.size() > 7 && !f[7].empty())
      for (std::string_view pair : split(f[7], ';')) {
        const std::size_t eq = pair.find('=');
        if (eq == std::string_view::npos || eq + 1 == pair.size())
          throw ParseError(line, "check " + quoted(pair) + " is not address=what");
        image::Check ch;
        ch.at = tsv_address(pair.substr(0, eq), line, "check address");
        inside(ch.at, "check address");
        ch.what = pair.substr(eq + 1);
        // Only the exact text "failure jump" selects FailureJump; any other text makes a Compare.
        ch.kind = ch.what == "failure jump" ? image::Check::Kind::FailureJump : image::Check::Kind::Compare;
        c.checks.push_back(std::move(ch));
      }
    // emplace leaves an existing entry alone, so it->second is still the line of the first one.
    if (auto [it, fresh] = seen.emplace(std::pair{c.test, c.index}, line); !fresh)
      throw ParseError(line, "test " + std::to_string(c.test) + " case " + std::to_string(c.index) +
                                 " appears twice (first on line " + std::to_string(it->second) + ")");
    // cases and lines grow together, so lines[i] is the row of cases[i]. c is moved from here, so
    // the checks that read it must come before.
    out.cases.push_back(std::move(c));
    out.lines.push_back(line);
  }
  // A header without rows is accepted and gives an empty table; a text with nothing but blank rows
  // fails here.
  if (!header) throw ParseError(0, "the file is empty: no header row");
  return out;
}

}  // namespace sbst::rom
