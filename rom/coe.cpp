// boot.coe: a coefficient file for block-memory generators. The radix line,
// then the vector keyword, which must be the last keyword of the file, and the
// words separated by commas with a semicolon after the last one.
#include <cctype>
#include <cstdio>
#include <optional>

#include "rom/parse.hpp"
#include "rom/readers.hpp"
#include "rom/rom.hpp"

namespace sbst::rom {

// Turns the ROM's words into radix-16 coefficient text and parses such text, in radix 2, 10 or 16,
// back into words. The writer takes its words from rom_words, so padding is already among them and
// the last one gets the ';'. The reader makes a single pass with one index and one line counter
// that its lambdas advance. Values are converted as they are met, which is why the radix has to
// come before the vector. load_coe applies that reader to raw bytes and wraps the result with
// rom_contents.
std::string write_coe(const image::Image& img, const RomOptions& o) {
  const std::vector<std::uint32_t> words = rom_words(img, o);
  std::string out;
  // A word's line takes 10 characters: eight digits, the separator and the newline. The 512 leaves
  // room for the header.
  out.reserve(words.size() * 10 + 512);
  char buf[160];
  std::snprintf(buf, sizeof buf, "; sbst boot image, seed %llu: text segment from 0x%08X, %zu words",
                static_cast<unsigned long long>(img.seed), img.text_base, img.text.size());
  out += buf;
  if (words.size() > img.text.size()) {
    std::snprintf(buf, sizeof buf, ", zero-padded to %zu", words.size());
    out += buf;
  }
  out += "\n; 32-bit word values, most significant digit first (the byte order of boot.bin does not apply)\n";
  out += "memory_initialization_radix=16;\nmemory_initialization_vector=\n";
  for (std::size_t i = 0; i < words.size(); ++i) {
    std::snprintf(buf, sizeof buf, "%08X%c\n", words[i], i + 1 < words.size() ? ',' : ';');
    out += buf;
  }
  return out;
}

namespace {

using parse::alnum;
using parse::space;

std::string lower(std::string_view s) {
  std::string o(s);
  // The cast to unsigned char is needed because std::tolower is undefined for a negative char,
  // which a non-ASCII byte can be.
  for (char& c : o) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return o;
}

}  // namespace

std::vector<std::uint32_t> read_coe(std::string_view t) {
  parse::refuse_bom(t, "a memory generator");
  int line = 1;
  std::size_t i = 0;
  std::optional<int> radix;
  int radix_line = 0;
  std::vector<std::uint32_t> words;
  bool have_vector = false;
  // Stops on the newline without consuming it, so that skip_space counts the line.
  auto skip_to_eol = [&] {
    while (i < t.size() && t[i] != '\n') ++i;
  };
  auto skip_space = [&] {
    while (i < t.size() && space(t[i])) line += t[i++] == '\n';
  };
  while (true) {
    skip_space();
    if (i >= t.size()) break;
    // Only where a keyword could start does ';' open a comment; inside the vector it ends the
    // list.
    if (t[i] == ';') {  // a comment line
      skip_to_eol();
      continue;
    }
    // Blanks and comments were skipped above, so they may still follow the vector; anything else
    // is refused here.
    if (have_vector)
      throw ParseError(line, "text after memory_initialization_vector, which must be the last keyword");
    // Kept because skip_space may move line past the keyword before an error in it is found.
    const int key_line = line;
    std::size_t j = i;
    while (j < t.size() && (alnum(t[j]) || t[j] == '_')) ++j;
    const std::string key = lower(t.substr(i, j - i));
    if (key.empty()) throw ParseError(line, "expected a keyword, found " + parse::quoted(t.substr(i, 1)));
    i = j;
    skip_space();
    if (i >= t.size() || t[i] != '=') throw ParseError(line, "expected '=' after " + key);
    ++i;
    if (key == "memory_initialization_radix") {
      if (radix)
        throw ParseError(key_line, "memory_initialization_radix is given twice (first on line " +
                                       std::to_string(radix_line) + ")");
      skip_space();
      const int value_line = line;
      j = i;
      while (j < t.size() && alnum(t[j])) ++j;
      const std::string_view v = t.substr(i, j - i);
      i = j;
      // The ';' belongs to the line of the value: a missing one is reported
      // there, not on the line the next keyword stands on.
      while (i < t.size() && t[i] != '\n' && space(t[i])) ++i;
      if (i >= t.size() || t[i] != ';')
        throw ParseError(value_line, "expected ';' after the radix " + parse::quoted(v));
      ++i;
      skip_to_eol();  // the rest of the line is a comment
      // Compared as text, so "016" is refused although its value is 16.
      if (v != "2" && v != "10" && v != "16")
        throw ParseError(value_line, "radix " + parse::quoted(v) + " is not 2, 10 or 16");
      radix = v == "2" ? 2 : v == "10" ? 10 : 16;
      radix_line = key_line;
    } else if (key == "memory_initialization_vector") {
      if (!radix) throw ParseError(key_line, "memory_initialization_vector comes before memory_initialization_radix");
      have_vector = true;
      while (true) {
        skip_space();
        // A value ends at a comma, a semicolon or a blank. In "1F,,2A;" the second token is
        // therefore empty and is reported as an empty value.
        j = i;
        while (j < t.size() && t[j] != ',' && t[j] != ';' && !space(t[j])) ++j;
        const std::string_view tok = t.substr(i, j - i);
        if (tok.empty())
          throw ParseError(line, i >= t.size() ? "the vector is not ended by ';'" : "empty value in the vector");
        const auto v = parse::number(tok, *radix, parse::kWordMax);
        if (!v.ok())
          throw ParseError(line, parse::quoted(tok) + " is not a 32-bit value in radix " + std::to_string(*radix));
        // Tested before the push, so a vector of exactly kMaxRomWords is accepted and the next
        // value is refused.
        if (words.size() == kMaxRomWords)
          throw ParseError(line, "the vector holds more words than the largest boot ROM, " + parse::largest_rom());
        words.push_back(static_cast<std::uint32_t>(v.value));
        const int value_line = line;
        i = j;
        skip_space();
        if (i >= t.size()) throw ParseError(value_line, "the vector is not ended by ';'");
        if (t[i] == ';') {
          ++i;
          skip_to_eol();
          break;
        }
        if (t[i] != ',') throw ParseError(value_line, "expected ',' or ';' after " + parse::quoted(tok));
        ++i;
      }
    } else {
      throw ParseError(key_line, "unknown keyword " + parse::quoted(key));
    }
  }
  // No single line is at fault, so 0 is passed. An empty file ends here, as does one with only a
  // radix.
  if (!have_vector) throw ParseError(0, "no memory_initialization_vector");
  return words;
}

Contents load_coe(std::span<const std::uint8_t> b, const ReadOptions&) {
  return rom_contents(read_coe(parse::as_text(b)));
}

}  // namespace sbst::rom
