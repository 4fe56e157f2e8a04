// boot.mif: a memory initialisation file. Addresses are word indices; DEPTH is
// the depth of the memory, so a padded image ends with one range that fills the
// rest with zero.
//
// The reader takes what memory loaders take: HEX, DEC, UNS, BIN or OCT radixes,
// several words per entry, range fills, -- and % % comments.
#include <cctype>
#include <cstdint>
#include <cstdio>

#include "rom/parse.hpp"
#include "rom/readers.hpp"
#include "rom/rom.hpp"

namespace sbst::rom {

namespace {

// v as exactly `digits` upper-case hex digits.
std::string hex_digits(std::uint32_t v, int digits) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string s(static_cast<std::size_t>(digits), '0');
  // Fills from the right, lowest four bits first: 0x1A with four digits gives "001A". digits must
  // not exceed 8, or the shift would reach the width of v.
  for (int d = 0; d < digits; ++d) s[static_cast<std::size_t>(digits - 1 - d)] = kDigits[(v >> (4 * d)) & 0xF];
  return s;
}

}  // namespace

// Writes the header, one entry for each text word and then at most one entry for the padding,
// which is never expanded into words here.
std::string write_mif(const image::Image& img, const RomOptions& o) {
  // The last address is depth - 1, so depth must be at least 1. A depth of 65536 ends at FFFF and
  // keeps four digits; 65537 ends at 10000 and takes five.
  const std::uint32_t depth = rom_depth(img, o);
  const auto used = static_cast<std::uint32_t>(img.text.size());
  // Enough digits for the last address, and at least four.
  int digits = 4;
  while (digits < 8 && (static_cast<std::uint64_t>(depth - 1) >> (4 * digits)) != 0) ++digits;

  std::string out;
  out.reserve(used * 17 + 512);
  char buf[160];
  std::snprintf(buf, sizeof buf, "-- sbst boot image, seed %llu: text segment from 0x%08X, %u words\n",
                static_cast<unsigned long long>(img.seed), img.text_base, used);
  out += buf;
  out += "-- 32-bit word values, most significant digit first (the byte order of boot.bin does not apply)\n";
  std::snprintf(buf, sizeof buf, "WIDTH=32;\nDEPTH=%u;\n\nADDRESS_RADIX=HEX;\nDATA_RADIX=HEX;\n\nCONTENT BEGIN\n", depth);
  out += buf;
  for (std::uint32_t i = 0; i < used; ++i) {
    std::snprintf(buf, sizeof buf, " : %08X;\n", img.text[i]);
    out += "\t" + hex_digits(i, digits) + buf;
  }
  // Both ends of a range are inclusive: 100 words in a depth of 256 give [0064..00FF]. A single
  // spare word is written as a plain entry, and a full memory gets no fill.
  if (depth - used == 1) out += "\t" + hex_digits(used, digits) + " : 0;\n";
  else if (depth > used) out += "\t[" + hex_digits(used, digits) + ".." + hex_digits(depth - 1, digits) + "] : 0;\n";
  out += "END;\n";
  return out;
}

namespace {

// The view does not own its characters, so the file's text must outlive the tokens.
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

using parse::alnum;
using parse::space;

// Splits the text into punctuation, ".." and words, each with its line. Numbers and keywords are
// the same kind of token; read_mif tells them apart by where they stand.
std::vector<Token> mif_tokens(std::string_view t) {
  std::vector<Token> out;
  int line = 1;
  std::size_t i = 0;
  while (i < t.size()) {
    const char c = t[i];
    // The branch is empty because skip_blank advances i and line itself. It has to be tried first,
    // or "--" and "%" would end up as unexpected characters.
    if (parse::skip_blank(t, i, line, "--", "%", "%")) {
    } else if (t.substr(i, 2) == "..") {
      // A single '.' matches no branch and is refused.
      out.push_back({t.substr(i, 2), line});
      i += 2;
    } else if (c == ':' || c == ';' || c == '[' || c == ']' || c == '=') {
      out.push_back({t.substr(i, 1), line});
      ++i;
    } else if (alnum(c) || c == '_') {
      std::size_t j = i;
      while (j < t.size() && (alnum(t[j]) || t[j] == '_')) ++j;
      out.push_back({t.substr(i, j - i), line});
      i = j;
    } else {
      throw ParseError(line, "unexpected character " + parse::quoted(t.substr(i, 1)));
    }
  }
  return out;
}

int mif_radix(const Token& v) {
  if (same_word(v.text, "hex")) return 16;
  // DEC and UNS can share a radix because values carry no sign: a lone '-' is already refused by
  // mif_tokens.
  if (same_word(v.text, "dec") || same_word(v.text, "uns")) return 10;
  if (same_word(v.text, "bin")) return 2;
  if (same_word(v.text, "oct")) return 8;
  throw ParseError(v.line, "radix " + parse::quoted(v.text) + " is not HEX, DEC, UNS, BIN or OCT");
}

// The keywords of the header, each given at most once.
struct Header {
  // Zero means not given. positive() refuses 0, so a value from the file cannot be mistaken for
  // it.
  std::uint64_t width = 0, depth = 0;
  int address_radix = 16, data_radix = 16;  // what loaders assume when a radix is not given
  int line[4] = {0, 0, 0, 0};               // where each was given; 0: not given
};

// The position here is also the index into Header::line and the case number in read_mif's switch,
// so the three must change together.
constexpr std::string_view kKeywords[] = {"WIDTH", "DEPTH", "ADDRESS_RADIX", "DATA_RADIX"};

// WIDTH or DEPTH: a positive number, at most `max`; `what_max` says why.
std::uint64_t positive(std::string_view key, const Token& v, std::uint64_t max, const std::string& what_max) {
  // The limit is the full 64-bit range, so that a number too large even for that is still told
  // apart from text that is no number and gets the what_max message.
  const parse::Number n = parse::number(v.text, 10, UINT64_MAX);
  if (n.status == parse::Number::Status::NotANumber || (n.ok() && n.value == 0))
    throw ParseError(v.line, std::string(key) + " " + parse::quoted(v.text) + " is not a positive number");
  if (!n.ok() || n.value > max) throw ParseError(v.line, std::string(key) + "=" + std::string(v.text) + what_max);
  return n.value;
}

}  // namespace

// Works on the token list in two stages, the header up to CONTENT BEGIN and then the entries up to
// END. The lambdas share the position k, and each call to next consumes one token.
std::vector<std::uint32_t> read_mif(std::string_view text) {
  parse::refuse_bom(text, "a memory loader");
  const std::vector<Token> tok = mif_tokens(text);
  std::size_t k = 0;
  auto at_end = [&] { return k >= tok.size(); };
  auto last_line = [&] { return tok.empty() ? 1 : tok.back().line; };
  // The reference stays valid because tok is const and does not change after mif_tokens returns.
  // what is used only in the message.
  auto next = [&](std::string_view what) -> const Token& {
    if (at_end()) throw ParseError(last_line(), "the file ends where " + std::string(what) + " should stand");
    return tok[k++];
  };
  auto expect = [&](std::string_view s) {
    const Token& t = next("'" + std::string(s) + "'");
    if (!same_word(t.text, s))
      throw ParseError(t.line, "expected '" + std::string(s) + "', found " + parse::quoted(t.text));
  };

  Header h;
  while (true) {
    const Token& key = next("CONTENT BEGIN");
    if (same_word(key.text, "content")) {
      expect("begin");
      break;
    }
    std::size_t which = 0;
    while (which < 4 && !same_word(key.text, kKeywords[which])) ++which;
    if (which == 4) throw ParseError(key.line, "unknown keyword " + parse::quoted(key.text));
    const std::string_view name = kKeywords[which];
    // Lines count from 1, so a nonzero entry means the keyword was already given.
    if (h.line[which])
      throw ParseError(key.line, std::string(name) + " is given twice (first on line " + std::to_string(h.line[which]) +
                                     ")");
    h.line[which] = key.line;
    expect("=");
    const Token& v = next("a value");
    switch (which) {
      case 0:
        h.width = positive(name, v, 32, ": this reader reads 32-bit memories");
        // positive() has refused widths above 32; this refuses the smaller ones, such as 8.
        if (h.width != 32) throw ParseError(v.line, "WIDTH=" + std::string(v.text) + ": this reader reads 32-bit memories");
        break;
      case 1:
        h.depth = positive(name, v, kMaxRomWords, " is too large: the largest boot ROM holds " + parse::largest_rom());
        break;
      case 2:
        h.address_radix = mif_radix(v);
        break;
      default:
        h.data_radix = mif_radix(v);
        break;
    }
    expect(";");
  }
  if (!h.width || !h.depth) throw ParseError(0, "WIDTH and DEPTH must come before CONTENT BEGIN");
  const std::uint64_t depth = h.depth;

  parse::WordMap m;
  // Reads the radix from h, so it may be called only once the header is complete. With DEPTH=256
  // and a hex radix, FF passes and 100 is refused.
  auto address = [&](const Token& t) {
    const auto a = parse::number(t.text, h.address_radix, parse::kWordMax);
    if (!a.ok()) throw ParseError(t.line, parse::quoted(t.text) + " is not an address");
    if (a.value >= depth)
      throw ParseError(t.line, "address " + std::string(t.text) + " lies beyond DEPTH=" + std::to_string(depth));
    return a.value;
  };
  std::vector<std::uint32_t> values;
  while (true) {
    const Token& first = next("END");
    if (same_word(first.text, "end")) {
      // The ';' after END is optional, but no other token may follow.
      if (!at_end() && tok[k].text == ";") ++k;
      if (!at_end()) throw ParseError(tok[k].line, "text after END");
      break;
    }
    std::uint64_t lo, hi;
    bool range = false;
    if (first.text == "[") {
      // Both bounds go through address(), so hi is below depth too. A range of one address, such
      // as [5..5], is allowed.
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
    // The vector is reused from entry to entry, so the previous entry's values must go first.
    values.clear();
    int line = first.line;
    while (true) {
      const Token& v = next("';'");
      if (v.text == ";") break;
      const auto n = parse::number(v.text, h.data_radix, parse::kWordMax);
      if (!n.ok()) throw ParseError(v.line, parse::quoted(v.text) + " is not a 32-bit value");
      // Tested before the push, so a list stops at the first word that does not fit: with DEPTH=4,
      // an entry at 3 takes one value and a second is refused.
      if (!range && lo + values.size() >= depth)
        throw ParseError(first.line, "the entry's words run past DEPTH=" + std::to_string(depth));
      values.push_back(static_cast<std::uint32_t>(n.value));
      // An entry may span several lines; the line passed to the map is that of its last value.
      line = v.line;
    }
    if (values.empty()) throw ParseError(first.line, "an entry without a value");
    // A fill repeats its values over the range; a list places them one after another.
    if (range) {
      m.place(lo, hi, values, line);
    } else {
      // An entry "2 : A B;" puts A at word 2 and B at word 3.
      for (std::size_t j = 0; j < values.size(); ++j) m.set(lo + j, values[j], line);
    }
  }
  // Passes the declared DEPTH, not the extent of the addresses the entries reached.
  return m.finish(depth);
}

Contents load_mif(std::span<const std::uint8_t> b, const ReadOptions&) {
  return rom_contents(read_mif(parse::as_text(b)));
}

}  // namespace sbst::rom
