// boot.hex for $readmemh (and VHDL textio): one word per line, eight hex
// digits, no 0x, no comments and no addresses, so that line i is ROM word i
// and a reader reading one word per line needs no parser. The file ends with
// a newline: some simulators drop a last word that has none.
//
// The reader takes what $readmemh takes: @index moves to a word index, words
// of one to eight digits, // and /* */ comments.
#include <cstdio>

#include "rom/parse.hpp"
#include "rom/readers.hpp"
#include "rom/rom.hpp"

namespace sbst::rom {

std::string hex_lines(std::span<const std::uint32_t> words) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out(words.size() * 9, '\n');
  for (std::size_t i = 0; i < words.size(); ++i)
    for (int d = 0; d < 8; ++d) out[9 * i + static_cast<std::size_t>(d)] = kDigits[(words[i] >> (28 - 4 * d)) & 0xF];
  return out;
}

std::string write_hex(const image::Image& img, const RomOptions& o) { return hex_lines(rom_words(img, o)); }

namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

bool hex_digits_only(std::string_view t) {
  for (const char c : t)
    if (!(c == '_' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
  return true;
}

}  // namespace

std::vector<std::uint32_t> read_hex(std::string_view t) {
  parse::refuse_bom(t, "$readmemh");
  parse::WordMap m;
  std::uint64_t index = 0;
  int line = 1;
  std::size_t i = 0;
  while (i < t.size()) {
    if (!parse::skip_blank(t, i, line, "//", "/*", "*/")) {
      std::size_t j = i;
      // A comment may follow a word without a blank.
      while (j < t.size() && !is_space(t[j]) && !(t[j] == '/' && j + 1 < t.size() && (t[j + 1] == '/' || t[j + 1] == '*')))
        ++j;
      const std::string_view tok = t.substr(i, j - i);
      i = j;
      if (tok[0] == '@') {
        const auto v = parse::number(tok.substr(1), 16, parse::kWordMax);
        if (!v.ok()) throw ParseError(line, "bad address " + parse::quoted(tok) + ": expected @ and a hex word index");
        index = v.value;
        continue;
      }
      if (!hex_digits_only(tok)) throw ParseError(line, parse::quoted(tok) + " is not a hex word");
      std::size_t digits = 0;
      for (const char d : tok) digits += d != '_';
      if (digits > 8) throw ParseError(line, parse::quoted(tok) + " has more than 8 hex digits: not a 32-bit word");
      const auto v = parse::number(tok, 16, parse::kWordMax);
      if (!v.ok()) throw ParseError(line, parse::quoted(tok) + " is not a hex word");
      if (index >= kMaxRomWords) {
        char at[24];
        std::snprintf(at, sizeof at, "@%llX", static_cast<unsigned long long>(index));
        throw ParseError(line, "word index " + std::to_string(index) + " (" + at +
                                   ") lies beyond the largest boot ROM, " + parse::largest_rom());
      }
      m.set(index++, static_cast<std::uint32_t>(v.value), line);
    }
  }
  if (m.empty()) throw ParseError(0, "the file holds no words");
  return m.finish(m.extent());
}

Contents load_hex(std::span<const std::uint8_t> b, const ReadOptions&) {
  return rom_contents(read_hex(parse::as_text(b)));
}

}  // namespace sbst::rom
