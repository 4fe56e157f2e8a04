// The parameter values a bench's instances of the mutated module set: the
// netlist is built with them, so only literals by name will do.
#include <algorithm>
#include <cctype>
#include <optional>
#include <string>
#include <string_view>

#include "mutate/mutate.hpp"
#include "util/file.hpp"

namespace sbst::mutate {

namespace {

// The cast matters: isalnum is undefined for a negative char, which a byte above 127 may be. The
// dollar sign counts because Verilog allows it inside names.
bool name_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$'; }

}  // namespace

// Works in three steps: copy the text without comments, look at each whole-word use of the
// module's name, and hold every instance found to the same parameters. The result is sorted by
// name; it is empty both when no instance is found and when the instances set nothing. Whatever
// the netlist can't be built with throws MutateError.
std::vector<Parameter> instance_parameters(const std::string& bench_text, const std::string& module) {
  // The text without its comments; a name inside a string is no instance.
  std::string t;
  // Must stay as long as t: each character added to t adds one flag here, since the search below
  // looks up quoted[at] with an index into t.
  std::vector<bool> quoted;  // by t's characters: inside a string
  bool in_string = false;
  for (std::size_t i = 0; i < bench_text.size(); ++i) {
    if (in_string || bench_text[i] == '"') {
      // The backslash is copied here and the escaped character by the lines below, so \" doesn't
      // end the string.
      if (in_string && bench_text[i] == '\\' && i + 1 < bench_text.size()) {
        t += bench_text[i++];
        quoted.push_back(true);
      } else if (bench_text[i] == '"') {
        in_string = !in_string;
      }
      t += bench_text[i];
      quoted.push_back(true);
      continue;
    }
    // This skip stops on the newline, which is then copied below and keeps the words on either
    // side apart. At the end of the text there is nothing to copy, hence the later bounds check.
    if (bench_text.compare(i, 2, "//") == 0) {
      while (i < bench_text.size() && bench_text[i] != '\n') ++i;
    } else if (bench_text.compare(i, 2, "/*") == 0) {
      const std::size_t e = bench_text.find("*/", i + 2);
      i = e == std::string::npos ? bench_text.size() : e + 1;
      t += ' ';
      quoted.push_back(false);
      continue;
    }
    if (i < bench_text.size()) {
      t += bench_text[i];
      quoted.push_back(false);
    }
  }
  // A literal: 12, 4'b10x1, 'hFF, 8'sd3, or "text" with no quote or
  // backslash inside.
  auto literal = [](const std::string& v) {
    const std::string_view s(v);
    auto all_of = [](std::string_view d, std::string_view set) {
      return !d.empty() && d.find_first_not_of(set) == std::string_view::npos;
    };
    constexpr std::string_view kDecimal = "0123456789_";
    // The first quote or backslash after the opening one has to be the last character, so "a"b" is
    // refused.
    if (s.size() >= 2 && s.front() == '"' && s.back() == '"') return s.find_first_of("\"\\", 1) == s.size() - 1;
    const std::size_t q = s.find('\'');
    // The digit test on the first character is needed as well, because the set holds the
    // underscore: 1_000 passes, but _12 is a name.
    if (q == std::string_view::npos) return std::isdigit(static_cast<unsigned char>(s.front())) && all_of(s, kDecimal);
    // The size is optional: 'hFF has its quote at 0 and skips this test.
    if (q > 0 && !(std::isdigit(static_cast<unsigned char>(s.front())) && all_of(s.substr(0, q), kDecimal))) return false;
    std::size_t i = q + 1;
    // In 8'sd3 the quote is at 1, so i starts at 2, passes the s and ends on d, leaving "3" as the
    // digits.
    if (i < s.size() && (s[i] == 's' || s[i] == 'S')) ++i;
    if (i >= s.size()) return false;
    const std::string_view digits = s.substr(i + 1);
    switch (s[i]) {
      case 'b': case 'B': return all_of(digits, "01xXzZ_");
      case 'o': case 'O': return all_of(digits, "01234567xXzZ_");
      case 'd': case 'D': return all_of(digits, kDecimal);
      case 'h': case 'H': return all_of(digits, "0123456789abcdefABCDEFxXzZ_");
      default: return false;
    }
  };
  // Being optional, it tells "no instance yet" from "an instance that sets nothing", so a bare
  // instance beside one with parameters is refused as well.
  std::optional<std::vector<Parameter>> seen;
  for (std::size_t at = t.find(module); at != std::string::npos; at = t.find(module, at + 1)) {
    // For a module alu, neither alu_top nor my_alu counts.
    if (quoted[at] || (at > 0 && name_char(t[at - 1])) || (at + module.size() < t.size() && name_char(t[at + module.size()]))) continue;
    // The module's own header ("module NAME #(") declares them; an instance sets them.
    std::size_t back = at;
    while (back > 0 && std::isspace(static_cast<unsigned char>(t[back - 1]))) --back;
    // The character before "module" is checked so that endmodule, followed by an instance, isn't
    // taken for a header.
    if (back >= 6 && t.compare(back - 6, 6, "module") == 0 && (back == 6 || !name_char(t[back - 7]))) continue;
    std::size_t i = at + module.size();
    while (i < t.size() && std::isspace(static_cast<unsigned char>(t[i]))) ++i;
    std::vector<Parameter> ps;
    if (i < t.size() && t[i] == '#') {
      ++i;
      while (i < t.size() && std::isspace(static_cast<unsigned char>(t[i]))) ++i;
      if (i >= t.size() || t[i] != '(')
        throw MutateError(kStatusBadInput, "the bench sets a parameter of " + module + " without parentheses (#N): name it, #(.NAME(VALUE))");
      // The items between the parentheses, split at the commas outside any.
      std::vector<std::string> items(1);
      // Counts only the parentheses inside the list. In .W(8), .N(4) the one after W raises it to
      // 1 and its partner brings it back to 0, so the comma splits; a closing one met at 0 ends
      // the list.
      int depth = 0;
      for (++i; i < t.size(); ++i) {
        const char c = t[i];
        if (c == '(') ++depth;
        if (c == ')' && depth-- == 0) break;
        if (c == ',' && depth == 0) items.emplace_back();
        else items.back() += c;
      }
      for (std::string item : items) {
        const std::size_t b = item.find_first_not_of(" \t\r\n");
        // An empty list #() gives one blank item and so no parameters.
        if (b == std::string::npos) continue;
        item = item.substr(b, item.find_last_not_of(" \t\r\n") - b + 1);
        // First opening and last closing parenthesis: .W((8)) gives the value (8), which the
        // literal test then refuses.
        const std::size_t open = item.find('('), close = item.rfind(')');
        if (item[0] != '.' || open == std::string::npos || close != item.size() - 1)
          throw MutateError(kStatusBadInput, "the bench sets a parameter of " + module + " by its place ('" + util::printable(item) +
                                                 "'): name it, #(.NAME(VALUE)), so that sbst mutate can build the netlist with it");
        Parameter p;
        // For ".WIDTH (8)" open is 7, which gives "WIDTH " with its blank; the loop below drops
        // it.
        p.name = item.substr(1, open - 1);
        while (!p.name.empty() && std::isspace(static_cast<unsigned char>(p.name.back()))) p.name.pop_back();
        p.value = item.substr(open + 1, close - open - 1);
        const std::size_t vb = p.value.find_first_not_of(" \t\r\n");
        p.value = vb == std::string::npos ? "" : p.value.substr(vb, p.value.find_last_not_of(" \t\r\n") - vb + 1);
        if (!plain_identifier(p.name))
          throw MutateError(kStatusBadInput, "the bench sets a parameter of " + module + " named '" + util::printable(p.name) + "', which is no plain name");
        if (!literal(p.value))
          throw MutateError(kStatusBadInput, "the bench sets " + module + "'s parameter " + p.name + " to '" + util::printable(p.value) +
                                                 "', which is no literal: give it a value (8, 32'hBFC00000, \"name\"), which the netlist is built with");
        ps.push_back(std::move(p));
      }
    } else {
      // An instance is NAME INSTANCE (: anything else is a name in an expression, a string, a path.
      std::size_t j = i;
      while (j < t.size() && name_char(t[j])) ++j;
      while (j < t.size() && std::isspace(static_cast<unsigned char>(t[j]))) ++j;
      // "alu u0 (" passes; "alu.count" stops here, as no name follows directly.
      if (j == i || j >= t.size() || t[j] != '(') continue;
    }
    // Sorted so that instances naming the same parameters in another order still compare equal.
    std::sort(ps.begin(), ps.end(), [](const Parameter& a, const Parameter& b) { return a.name < b.name; });
    // Values compare as text: 8 and 4'd8 count as different.
    auto same = [](const std::vector<Parameter>& a, const std::vector<Parameter>& b) {
      return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                        [](const Parameter& x, const Parameter& y) { return x.name == y.name && x.value == y.value; });
    };
    if (seen && !same(*seen, ps))
      throw MutateError(kStatusBadInput, "the bench's instances of " + module +
                                             " set different parameters: one netlist serves them all, so give each the same");
    seen = std::move(ps);
  }
  return seen ? *seen : std::vector<Parameter>{};
}

}  // namespace sbst::mutate
