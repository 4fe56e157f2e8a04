// The columns a log's layouts are built from: hex and decimal fields, the
// write enable, byte lanes, the register, the lead column and one commit's slot.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "diff/log_reader.hpp"
#include "diff/log_reader_parts.hpp"
#include "isa/isa.hpp"
#include "util/file.hpp"

namespace sbst::cosim {

namespace log_parts {

namespace {

bool unknown_digit(char c) { return c == 'x' || c == 'X' || c == 'z' || c == 'Z'; }

}  // namespace

// Quotes a piece of the log for an error message. Longer than 24 characters it is cut there and
// "..." is put inside the quotes, so one runaway word cannot swamp the message.
std::string shown(std::string_view t) {
  if (t.size() > 24) return "'" + printable(t.substr(0, 24)) + "...'";
  return "'" + printable(t) + "'";
}

// -1 means no hex digit. Callers test for it before using the result, since x and z digits also
// come out as -1.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads a 32-bit word. With unknown given, x and z digits are accepted, count as 0 in the result
// and set one bit each in the mask, bit k for the k-th digit from the right: "12xx00F0" gives
// 0x120000F0 and mask 0x30, the layout logged_value writes back as x. With unknown null, such a
// digit is an error like any other bad character.
std::uint32_t hex_field(std::string_view t, std::uint64_t line, std::size_t col, const char* what,
                        std::uint32_t* unknown) {
  std::string_view d = t;
  // 0x is a prefix, except in eight digits whose second is unknown:
  // 0xxxxxxx is %h of a word whose top nibble is 0.
  if (d.size() >= 2 && d[0] == '0' && (d[1] == 'x' || d[1] == 'X') &&
      !(unknown && d.size() <= 8 && d.size() > 2 && unknown_digit(d[2])))
    d.remove_prefix(2);
  if (d.empty()) throw LogError(line, col, std::string("expected ") + what + " in hex, got " + shown(t));
  std::uint64_t v = 0;
  std::uint32_t x = 0;
  // Counting starts at the first digit that is not a known 0, so padding such as "000012345678"
  // still fits. The count is needed beside the range check on v because unknown digits add nothing
  // to v: "x12345678" leaves v at 0x12345678 yet has nine digits, and is refused.
  std::size_t digits = 0;  // after the leading zeros
  for (std::size_t k = 0; k < d.size(); ++k) {
    int h = hex_digit(d[k]);
    const bool u = unknown && unknown_digit(d[k]);
    if (h < 0 && !u) {
      // d may have lost its 0x, so its offset within t is added back. In "0x12g4" at column 5, the
      // offset 2 and k = 2 point the error at column 9, where the g stands.
      const std::size_t at = col + static_cast<std::size_t>(d.data() - t.data()) + k;
      throw LogError(line, at, "bad hex digit " + shown(d.substr(k, 1)) + " in " + what + " " + shown(t));
    }
    if (u) h = 0;
    digits += digits || h || u;
    v = v * 16 + static_cast<unsigned>(h);
    x = (x << 1) | (u ? 1u : 0u);
    if (v > 0xFFFFFFFFu || digits > 8)
      throw LogError(line, col, std::string(what) + " " + shown(t) + " does not fit in 32 bits");
  }
  if (unknown) *unknown = x & 0xFFu;
  return static_cast<std::uint32_t>(v);
}

// Digits alone are accepted, with no sign, prefix or unknown digit. Empty text is an error too, so
// a caller may pass whatever is left after cutting off a colon or a unit.
std::uint64_t decimal(std::string_view t, std::uint64_t line, std::size_t col, const char* what) {
  std::uint64_t v = 0;
  if (t.empty()) throw LogError(line, col, std::string("expected ") + what + " (decimal)");
  for (char ch : t) {
    if (ch < '0' || ch > '9') throw LogError(line, col, std::string("expected ") + what + " (decimal), got " + shown(t));
    // Tested before the multiplication: at or below this bound, v * 10 + 9 still fits in 64 bits,
    // so the next line cannot wrap whichever digit comes.
    if (v > (UINT64_MAX - 9) / 10) throw LogError(line, col, std::string(what) + " " + shown(t) + " is too large");
    v = v * 10 + static_cast<unsigned>(ch - '0');
  }
  return v;
}

// Takes one hex digit or four binary digits, and any bit set means enabled: "1", "0x1", "f" and
// "0011" give true, "0" and "0000" give false. Anything else, "10" for instance, gives nullopt and
// the caller reports it. *unknown is set but not cleared here, so the caller must start it at
// false.
std::optional<bool> write_enable(std::string_view t, bool* unknown) {
  // The test for unknown digits must come before the prefix is taken off: "0x10" has four
  // characters out of 01xz and is read as a mask whose second bit is unknown, while "0x1" has
  // three and goes on to be a prefixed digit.
  const bool four = t.size() == 4 && t.find_first_not_of("01xXzZ") == std::string_view::npos;
  if ((t.size() == 1 || four) && t.find_first_of("xXzZ") != std::string_view::npos) {
    *unknown = true;
    // An unknown enable counts as enabled, so that the write is kept as a commit; the flag lets
    // the caller mark it with kUnknownEnable.
    return true;
  }
  if (t.size() >= 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) t.remove_prefix(2);
  if (t.size() == 1 && hex_digit(t[0]) >= 0) return hex_digit(t[0]) != 0;
  if (t.size() == 4 && t.find_first_not_of("01") == std::string_view::npos) return t != "0000";
  return std::nullopt;
}

// One hex digit or four binary digits, the leftmost being the highest lane: "3", "0x3" and "0011"
// all give 3. A mask of zero gives nullopt just as unreadable text does, because a store that
// writes no byte is not accepted as one.
std::optional<std::uint8_t> byte_lanes(std::string_view t) {
  if (t.size() >= 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) t.remove_prefix(2);
  unsigned v = 0;
  if (t.size() == 1 && hex_digit(t[0]) >= 0) v = static_cast<unsigned>(hex_digit(t[0]));
  else if (t.size() == 4 && t.find_first_not_of("01") == std::string_view::npos)
    for (char ch : t) v = v * 2 + static_cast<unsigned>(ch - '0');
  if (v == 0) return std::nullopt;
  return static_cast<std::uint8_t>(v);
}

// Tells a register number printed with unknown digits from a register name that starts with x. In
// decimal it has to be a single x or z; in hex up to two characters, such as "xx" or "1x". "x5" is
// the name of register 5 and is turned down here, which leaves it to log_register.
bool unknown_register(std::string_view t, bool hex) {
  if (t.empty() || t.size() > (hex ? 2u : 1u) || t.find_first_of("xXzZ") == std::string_view::npos) return false;
  if (t.size() == 2 && (t[0] == 'x' || t[0] == 'X') && t[1] >= '0' && t[1] <= '9') return false;
  return t.find_first_not_of(hex ? "0123456789abcdefABCDEFxXzZ" : "xXzZ") == std::string_view::npos;
}

// Fills r.reg, or sets kUnknownReg and leaves r.reg at 0, so code that tests for register 0 has to
// look at the flag as well. Throws when the text is neither a register nor an unknown one.
void register_field(std::string_view t, std::uint64_t line, std::size_t col, bool hex, LogRecord& r) {
  const bool numeric = t.find_first_not_of(hex ? "0123456789abcdefABCDEFxX" : "0123456789") == std::string_view::npos;
  // How the number was written is kept beside its value: the width, capped at 255 to fit the byte,
  // and whether it was padded with a zero, as in "04". A name such as "$a0" gives width 0.
  r.reg_chars = numeric ? static_cast<std::uint8_t>(t.size() > 255 ? 255 : t.size()) : 0;
  r.reg_leading_zero = numeric && t.size() > 1 && t[0] == '0';
  if (unknown_register(t, hex)) {
    r.unknown |= kUnknownReg;
    r.reg = 0;
    return;
  }
  const auto reg = log_register(t, hex);
  if (!reg)
    throw LogError(line, col, hex ? "expected a register (a number in hex, 00-1f, or a name such as $v0 or x2), got " + shown(t)
                                  : "expected a register (0-31 or a name such as $v0, x2 or r2), got " + shown(t));
  r.reg = *reg;
}

// Consumes the column before the PC and leaves t and col on the PC's word, where slot() takes
// over. t must not be empty on entry, since its first or last character is read at once. A lead
// other than these three consumes nothing.
void lead_field(Cursor& c, std::string_view& t, std::size_t& col, std::uint64_t line, Lead lead, LogRecord& r) {
  if (lead == Lead::Cycle) {
    r.has_cycle = true;
    r.cycle = decimal(t, line, col, "the cycle number");
    t = c.token(col);
    if (t.empty()) throw LogError(line, col, "expected the PC (hex) after the cycle number");
  } else if (lead == Lead::Time) {
    // "12345:" or "12345 :", and with the unit %t prints after $timeformat
    // ("12345 ns:", "12345ns:", "12345 ns :")
    const auto unit = [](std::string_view u) {
      if (!u.empty() && u.back() == ':') u.remove_suffix(1);
      return u == "s" || u == "ms" || u == "us" || u == "ns" || u == "ps" || u == "fs";
    };
    // The colon may end the number, end the unit or stand alone, so it is looked for in that
    // order. "12345 ns :" has none on the first word; "ns" is taken as the unit without one, and
    // the lone ":" is then consumed below.
    bool colon = t.back() == ':';
    std::string_view time = colon ? t.substr(0, t.size() - 1) : t;
    const std::size_t digits = time.find_first_not_of("0123456789");
    if (digits != std::string_view::npos && digits > 0 && unit(time.substr(digits))) time = time.substr(0, digits);
    r.has_cycle = true;
    r.cycle = decimal(time, line, col, "the time");
    t = c.token(col);
    if (!colon && unit(t)) {
      colon = t.back() == ':';
      t = c.token(col);
    }
    if (!colon) {
      if (t != ":") throw LogError(line, col, "expected ':' after the time, got " + (t.empty() ? "the line's end" : shown(t)));
      t = c.token(col);
    }
    if (t.empty()) throw LogError(line, col, "expected the PC (hex) after the time");
  } else if (lead == Lead::Bracket) {
    // "[30]", "[ 30 ]", "[30 ns]", "[30ns]"
    if (t.front() != '[') throw LogError(line, col, "expected '[' and the cycle or time, got " + shown(t));
    // The words are gathered into an owned string because the bracket may be spread over several.
    // Three more are allowed, just enough for "[ 30 ns ]"; without that limit a missing ']' would
    // swallow the rest of the line. num and rest point into this string, so it must not change
    // after the ']' is found.
    std::string inside(t.substr(1));
    std::size_t guard = 0;
    while (inside.find(']') == std::string::npos) {
      const std::string_view more = c.token(col);
      if (more.empty() || ++guard > 3) throw LogError(line, col, "expected ']' after the cycle or time");
      inside += ' ';
      inside += more;
    }
    const std::size_t close = inside.find(']');
    std::string_view rest = std::string_view(inside).substr(close + 1);
    std::string_view num = std::string_view(inside).substr(0, close);
    while (!num.empty() && num.front() == ' ') num.remove_prefix(1);
    while (!num.empty() && num.back() == ' ') num.remove_suffix(1);
    const std::size_t digits = num.find_first_not_of("0123456789");
    if (digits != std::string_view::npos && digits > 0) {
      std::string_view u = num.substr(digits);
      while (!u.empty() && u.front() == ' ') u.remove_prefix(1);
      // A suffix that is no known unit stays in num, so decimal() rejects the whole text instead
      // of dropping the suffix silently.
      if (u == "s" || u == "ms" || u == "us" || u == "ns" || u == "ps" || u == "fs") num = num.substr(0, digits);
    }
    r.has_cycle = true;
    r.cycle = decimal(num, line, col, "the cycle or time in brackets");
    if (!rest.empty() && rest != ":") throw LogError(line, col, "expected a space after ']', got " + shown(rest));
    t = c.token(col);
    if (t.empty()) throw LogError(line, col, "expected the PC (hex) after ']'");
  }
}

// Reads one commit from its PC (already in t) to its value, leaving the cursor behind it. The
// result says whether there is something to compare. Lines that write nothing return false, which
// differs from a malformed line: that throws LogError.
bool slot(Cursor& c, std::string_view t, std::size_t col, std::uint64_t line, const LogFormat& format, LogRecord& r,
          Attempt& at, bool one_slot) {
  std::uint32_t unknown = 0;
  r.pc = hex_field(t, line, col, "the PC", &unknown);
  if (unknown) r.unknown |= kUnknownPc;
  // Noted as soon as the PC is read, so that when a later column throws, the caller's Attempt
  // still shows how far this layout got and at which PC.
  at.pc_read = true;
  at.pc = r.pc;
  t = c.token(col);
  if (format.shape == Shape::Word) {
    // The instruction word, as %h prints it: eight digits.
    std::string_view d = t;
    if (d.size() > 2 && d[0] == '0' && (d[1] == 'x' || d[1] == 'X')) d.remove_prefix(2);
    if (d.size() != 8 || d.find_first_not_of("0123456789abcdefABCDEF") != std::string_view::npos)
      throw LogError(line, col, "expected the instruction word (eight hex digits) after the PC, got " +
                                    (t.empty() ? std::string("the line's end") : shown(t)));
    t = c.token(col);
  }
  bool enabled = true;
  // A store may leave the enable column out, so an M in its place is not taken for a bad enable.
  // With the column present, as in "1 M ADDR VALUE", the M is met further down.
  if (format.write_enable && t != "M" && t != "m") {
    if (t.empty()) throw LogError(line, col, "expected the write enable (0 or 1, or a byte mask) after the PC");
    bool we_unknown = false;
    const auto we = write_enable(t, &we_unknown);
    if (we_unknown) r.unknown |= kUnknownEnable;
    if (!we) throw LogError(line, col, "expected the write enable (0 or 1, or a 4-bit byte mask), got " + shown(t));
    enabled = *we;
    t = c.token(col);
    if (t.empty()) throw LogError(line, col, "expected a register after the write enable");
  }
  if (t.empty()) throw LogError(line, col, "expected a register (0-31 or a name such as $v0) or M after the PC");
  if (t == "M" || t == "m") {
    r.store = true;
    t = c.token(col);
    if (t.empty()) throw LogError(line, col, "expected the store address (hex) after M");
    r.addr = hex_field(t, line, col, "the store address", &unknown);
    if (unknown) r.unknown |= kUnknownAddr;
  } else if (t == "-") {
    // an instruction that writes nothing
    if (one_slot) {
      // With one commit to the line, whatever follows the dash is skipped by moving to the end of
      // the text, so parse_records finds no trailing words to complain about.
      c.i = c.s.size();
      return false;
    }
    // With two commits to the line, a second dash stands for the missing value and is consumed.
    // Any other word may already be the next slot's PC, so the cursor is put back.
    const std::size_t at_i = c.i;
    std::size_t vcol = 0;
    if (c.token(vcol) != "-") c.i = at_i;
    return false;
  } else {
    register_field(t, line, col, format.hex_register, r);
  }
  t = c.token(col);
  if (t.empty()) throw LogError(line, col, r.store ? "expected the stored value (hex) after the address"
                                                    : "expected the value (hex) after the register");
  r.value = hex_field(t, line, col, "the value", &r.unknown_digits);
  if (r.unknown_digits) r.unknown |= kUnknownValue;
  // Tested after the value has been read, so a disabled write with broken columns is still an
  // error and the cursor stands behind the whole slot, ready for a second one.
  if (!enabled) return false;  // WE 0: nothing written
  if (!r.store && r.reg == 0 && !(r.unknown & kUnknownReg)) return false;  // $zero keeps nothing
  return true;
}

}  // namespace log_parts

using namespace log_parts;

std::string printable(std::string_view text, std::size_t max) {
  return util::printable(text.substr(0, max)) + (text.size() > max ? "..." : "");
}

// Accepts a number or a name, in either case and with or without '$'; nullopt for anything else,
// including numbers of 32 and up.
std::optional<unsigned> log_register(std::string_view t, bool hex) {
  if (!t.empty() && t.front() == '$') t.remove_prefix(1);
  // The length limit protects the copy into low below, which holds eight characters.
  if (t.empty() || t.size() > 8) return std::nullopt;
  char low[8];
  for (std::size_t i = 0; i < t.size(); ++i) low[i] = static_cast<char>(t[i] >= 'A' && t[i] <= 'Z' ? t[i] - 'A' + 'a' : t[i]);
  std::string_view n(low, t.size());
  // rN and xN: one or two decimal digits after the letter.
  if (n.size() >= 2 && n.size() <= 3 && (n[0] == 'r' || n[0] == 'x') &&
      n.find_first_not_of("0123456789", 1) == std::string_view::npos) {
    // The digits after r or x are decimal even in a hex layout, since this is tested before the
    // hex branch: "x10" is register 10 there, while a bare "10" is 16. Out of range, as in "x32",
    // ends the search here.
    const unsigned v = n.size() == 2 ? static_cast<unsigned>(n[1] - '0')
                                     : static_cast<unsigned>((n[1] - '0') * 10 + (n[2] - '0'));
    if (v < 32) return v;
    return std::nullopt;
  }
  if (hex) {
    std::string_view d = n;
    if (d.size() > 2 && d[0] == '0' && d[1] == 'x') d.remove_prefix(2);
    if (!d.empty() && d.size() <= 2 && d.find_first_not_of("0123456789abcdef") == std::string_view::npos) {
      unsigned v = 0;
      for (char ch : d) v = v * 16 + static_cast<unsigned>(hex_digit(ch));
      if (v < 32) return v;
      return std::nullopt;
    }
  }
  if (n == "s8") return 30u;
  return isa::reg_number(n);
}

}  // namespace sbst::cosim
