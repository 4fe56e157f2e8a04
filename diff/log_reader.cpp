#include "diff/log_reader.hpp"

#include <cerrno>
#include <cstring>
#include <initializer_list>

#include "isa/isa.hpp"
#include "util/file.hpp"

namespace sbst::cosim {

namespace {

constexpr std::size_t kBuffer = 1u << 16;

using Lead = LogFormat::Lead;
using Shape = LogFormat::Shape;

// Detection tries them in this order: the plain layout first, the register
// number in hex (xreg) after its decimal twin; on a tie the earlier wins.
constexpr LogFormat kLogFormats[] = {
    {"pc-reg-value", Lead::None, false, false, Shape::Columns, "bfc0039c 4 00000000"},
    {"cycle-pc-reg-value", Lead::Cycle, false, false, Shape::Columns, "52437 bfc0039c 4 00000000"},
    {"time-pc-reg-value", Lead::Time, false, false, Shape::Columns, "   12345: bfc0039c 4 00000000"},
    {"bracket-pc-reg-value", Lead::Bracket, false, false, Shape::Columns, "[30] bfc0039c 4 00000000"},
    {"pc-we-reg-value", Lead::None, true, false, Shape::Columns, "bfc0039c 1 4 00000000"},
    {"cycle-pc-we-reg-value", Lead::Cycle, true, false, Shape::Columns, "52437 bfc0039c 1 4 00000000"},
    {"time-pc-we-reg-value", Lead::Time, true, false, Shape::Columns, "   12345: bfc0039c f 4 00000000"},
    {"pc-xreg-value", Lead::None, false, true, Shape::Columns, "BFC0039C 04 00000000"},
    {"cycle-pc-xreg-value", Lead::Cycle, false, true, Shape::Columns, "52437 BFC0039C 04 00000000"},
    {"time-pc-xreg-value", Lead::Time, false, true, Shape::Columns, "   12345: BFC0039C 04 00000000"},
    {"pc-we-xreg-value", Lead::None, true, true, Shape::Columns, "BFC0039C 1 04 00000000"},
    {"cycle-pc-we-xreg-value", Lead::Cycle, true, true, Shape::Columns, "52437 BFC0039C 1 04 00000000"},
    {"time-pc-we-xreg-value", Lead::Time, true, true, Shape::Columns, "   12345: BFC0039C f 04 00000000"},
    {"pc-insn-reg-value", Lead::None, false, false, Shape::Word, "bfc0039c 24840000 4 00000000"},
    {"cycle-pc-insn-reg-value", Lead::Cycle, false, false, Shape::Word, "52437 bfc0039c 24840000 4 00000000"},
    {"key-value", Lead::None, false, false, Shape::KeyValue, "PC=bfc0039c r4=0x00000000"},
    {"key-value-xreg", Lead::None, false, true, Shape::KeyValue, "pc=bfc0039c rd=04 data=00000000"},
    {"iss-commit", Lead::None, false, false, Shape::Commit, "core   0: 3 0xbfc0039c (0x24840000) x4  0x00000000"},
    {"two-wide", Lead::None, false, false, Shape::TwoWide, "bfc0039c 4 00000000  bfc003a0 5 00000000"},
};

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == ','; }

struct Cursor {
  std::string_view s;
  std::size_t i = 0;
  void skip() {
    while (i < s.size() && is_space(s[i])) ++i;
  }
  // The next token, or empty at the end of the line (or a comment).
  std::string_view token(std::size_t& column) {
    skip();
    column = i + 1;
    const std::size_t b = i;
    while (i < s.size() && !is_space(s[i]) && s[i] != '#') ++i;
    return s.substr(b, i - b);
  }
};

std::string shown(std::string_view t) {
  if (t.size() > 24) return "'" + printable(t.substr(0, 24)) + "...'";
  return "'" + printable(t) + "'";
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool unknown_digit(char c) { return c == 'x' || c == 'X' || c == 'z' || c == 'Z'; }

// A hex column. unknown, when given, takes x and z digits (as %h prints an
// unknown or undriven nibble): each sets its bit in *unknown (the k-th digit
// from the right, bit k) and reads as 0.
std::uint32_t hex_field(std::string_view t, std::uint64_t line, std::size_t col, const char* what,
                        std::uint32_t* unknown = nullptr) {
  std::string_view d = t;
  // 0x is a prefix, except in eight digits whose second is unknown:
  // 0xxxxxxx is %h of a word whose top nibble is 0.
  if (d.size() >= 2 && d[0] == '0' && (d[1] == 'x' || d[1] == 'X') &&
      !(unknown && d.size() <= 8 && d.size() > 2 && unknown_digit(d[2])))
    d.remove_prefix(2);
  if (d.empty()) throw LogError(line, col, std::string("expected ") + what + " in hex, got " + shown(t));
  std::uint64_t v = 0;
  std::uint32_t x = 0;
  std::size_t digits = 0;  // after the leading zeros
  for (std::size_t k = 0; k < d.size(); ++k) {
    int h = hex_digit(d[k]);
    const bool u = unknown && unknown_digit(d[k]);
    if (h < 0 && !u) {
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

std::uint64_t decimal(std::string_view t, std::uint64_t line, std::size_t col, const char* what) {
  std::uint64_t v = 0;
  if (t.empty()) throw LogError(line, col, std::string("expected ") + what + " (decimal)");
  for (char ch : t) {
    if (ch < '0' || ch > '9') throw LogError(line, col, std::string("expected ") + what + " (decimal), got " + shown(t));
    if (v > (UINT64_MAX - 9) / 10) throw LogError(line, col, std::string(what) + " " + shown(t) + " is too large");
    v = v * 10 + static_cast<unsigned>(ch - '0');
  }
  return v;
}

// A write enable: one bit, a 4-bit byte mask in hex (%h) or in binary (%b).
// nullopt when the token is none of these; *unknown set when it held x or z
// (then it reads as enabled: a commit that may have written).
std::optional<bool> write_enable(std::string_view t, bool* unknown) {
  const bool four = t.size() == 4 && t.find_first_not_of("01xXzZ") == std::string_view::npos;
  if ((t.size() == 1 || four) && t.find_first_of("xXzZ") != std::string_view::npos) {
    *unknown = true;
    return true;
  }
  if (t.size() >= 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) t.remove_prefix(2);
  if (t.size() == 1 && hex_digit(t[0]) >= 0) return hex_digit(t[0]) != 0;
  if (t.size() == 4 && t.find_first_not_of("01") == std::string_view::npos) return t != "0000";
  return std::nullopt;
}

// Whether a line has as many words as the layout has columns (M and its
// address for a store).
bool columns_fit(std::string_view text, const LogFormat& f) {
  Cursor c{text};
  std::size_t col = 0, words = 0;
  bool store = false;
  for (std::string_view t = c.token(col); !t.empty(); t = c.token(col), ++words) store = store || t == "M" || t == "m";
  return words == 3u + (f.lead != LogFormat::Lead::None) + f.write_enable + (f.shape == LogFormat::Shape::Word) + store;
}

// A store's byte lanes: one hex digit (%h) or four binary digits (%b), not 0.
std::optional<std::uint8_t> byte_lanes(std::string_view t) {
  if (t.size() >= 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) t.remove_prefix(2);
  unsigned v = 0;
  if (t.size() == 1 && hex_digit(t[0]) >= 0) v = static_cast<unsigned>(hex_digit(t[0]));
  else if (t.size() == 4 && t.find_first_not_of("01") == std::string_view::npos)
    for (char ch : t) v = v * 2 + static_cast<unsigned>(ch - '0');
  if (v == 0) return std::nullopt;
  return static_cast<std::uint8_t>(v);
}

bool looks_like_trace(std::string_view text) {
  // ORDINAL \t PC \t WORD \t DISASSEMBLY \t WRITE \t ACCESS
  std::size_t fields = 1;
  for (char c : text) fields += c == '\t';
  if (fields < 6) return false;
  const std::size_t a = text.find('\t'), b = text.find('\t', a + 1), c = text.find('\t', b + 1);
  const std::string_view ord = text.substr(0, a), pc = text.substr(a + 1, b - a - 1), w = text.substr(b + 1, c - b - 1);
  auto all = [](std::string_view s, auto pred) {
    if (s.empty()) return false;
    for (char ch : s)
      if (!pred(ch)) return false;
    return true;
  };
  return all(ord, [](char ch) { return ch >= '0' && ch <= '9'; }) && pc.size() == 8 && w.size() == 8 &&
         all(pc, [](char ch) { return hex_digit(ch) >= 0; }) && all(w, [](char ch) { return hex_digit(ch) >= 0; });
}

// A line of column names ("PC REG VALUE", "cycle pc rd data", "t pc we
// rd[4:0] wdata"): words that start with a letter and hold no punctuation a
// message has ("INFO:", "opened.", "(1ps)").
bool looks_like_header(std::string_view text) {
  Cursor c{text};
  std::size_t col = 0, words = 0;
  for (std::string_view t = c.token(col); !t.empty(); t = c.token(col)) {
    const char f = t.front();
    if (!((f >= 'a' && f <= 'z') || (f >= 'A' && f <= 'Z') || f == '_' || f == '$')) return false;
    if (t.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_$[]/-") != std::string_view::npos)
      return false;
    if (t == "M" || t == "m") return false;
    ++words;
  }
  return words >= 2;
}

}  // namespace

std::span<const LogFormat> log_formats() { return kLogFormats; }

const LogFormat* find_log_format(std::string_view name) {
  for (const LogFormat& f : kLogFormats)
    if (f.name == name) return &f;
  return nullptr;
}

std::string log_format_names() {
  std::string s;
  for (const LogFormat& f : kLogFormats) s += (s.empty() ? "" : ", ") + std::string(f.name);
  return s;
}

std::string printable(std::string_view text, std::size_t max) {
  return util::printable(text.substr(0, max)) + (text.size() > max ? "..." : "");
}

std::optional<unsigned> log_register(std::string_view t, bool hex) {
  if (!t.empty() && t.front() == '$') t.remove_prefix(1);
  if (t.empty() || t.size() > 8) return std::nullopt;
  char low[8];
  for (std::size_t i = 0; i < t.size(); ++i) low[i] = static_cast<char>(t[i] >= 'A' && t[i] <= 'Z' ? t[i] - 'A' + 'a' : t[i]);
  std::string_view n(low, t.size());
  // rN and xN: one or two decimal digits after the letter.
  if (n.size() >= 2 && n.size() <= 3 && (n[0] == 'r' || n[0] == 'x') &&
      n.find_first_not_of("0123456789", 1) == std::string_view::npos) {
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

namespace {

// Where a line stood when it stopped reading: whether its PC column had been
// read, and as what (a line that fails before it is no commit of the layout).
struct Attempt {
  bool pc_read = false;
  std::uint32_t pc = 0;
};

// Whether a REG token is a register number that nothing drove: x or z as %d
// prints it, xx, 0x or 1z as %h does. xN is a register's name, never this.
bool unknown_register(std::string_view t, bool hex) {
  if (t.empty() || t.size() > (hex ? 2u : 1u) || t.find_first_of("xXzZ") == std::string_view::npos) return false;
  if (t.size() == 2 && (t[0] == 'x' || t[0] == 'X') && t[1] >= '0' && t[1] <= '9') return false;
  return t.find_first_not_of(hex ? "0123456789abcdefABCDEFxXzZ" : "xXzZ") == std::string_view::npos;
}

// The REG column into r (or r marked as an unknown register).
void register_field(std::string_view t, std::uint64_t line, std::size_t col, bool hex, LogRecord& r) {
  const bool numeric = t.find_first_not_of(hex ? "0123456789abcdefABCDEFxX" : "0123456789") == std::string_view::npos;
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

// The lead column of a layout, from the line's first token t; t is left at
// the PC's token.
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
      if (u == "s" || u == "ms" || u == "us" || u == "ns" || u == "ps" || u == "fs") num = num.substr(0, digits);
    }
    r.has_cycle = true;
    r.cycle = decimal(num, line, col, "the cycle or time in brackets");
    if (!rest.empty() && rest != ":") throw LogError(line, col, "expected a space after ']', got " + shown(rest));
    t = c.token(col);
    if (t.empty()) throw LogError(line, col, "expected the PC (hex) after ']'");
  }
}

// PC [WE] (REG VALUE | M ADDR VALUE | -) from t on, into r. false when the
// slot holds no commit (WE 0, $zero, -). one_slot: what follows a '-' does not
// matter; else the '-' slot's own '-' columns are taken.
bool slot(Cursor& c, std::string_view t, std::size_t col, std::uint64_t line, const LogFormat& format, LogRecord& r,
          Attempt& at, bool one_slot) {
  std::uint32_t unknown = 0;
  r.pc = hex_field(t, line, col, "the PC", &unknown);
  if (unknown) r.unknown |= kUnknownPc;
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
      c.i = c.s.size();
      return false;
    }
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
  if (!enabled) return false;  // WE 0: nothing written
  if (!r.store && r.reg == 0 && !(r.unknown & kUnknownReg)) return false;  // $zero keeps nothing
  return true;
}

std::string lower(std::string_view t) {
  std::string s(t);
  for (char& ch : s)
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  return s;
}

bool one_of(std::string_view k, std::initializer_list<std::string_view> names) {
  for (std::string_view n : names)
    if (k == n) return true;
  return false;
}

// KEY=VALUE words ("pc=bfc0039c rd= 4 data=00000000", "PC=bfc0039c r4=0"):
// words before the first KEY= are a label ("WB:", "[120]", "commit"), keys
// that name nothing compared (insn=, op=) are passed over.
std::size_t key_value(Cursor& c, std::uint64_t line, const LogFormat& format, LogRecord& r, Attempt& at) {
  struct Pair {
    std::string key;
    std::string_view value;
    std::size_t col;
  };
  std::vector<Pair> pairs;
  // The words of the line, without the brackets and separators around them ("(pc=bfc0039c)").
  struct Word {
    std::string_view t;
    std::size_t col;
  };
  std::vector<Word> words;
  std::size_t col = 0;
  for (std::string_view t = c.token(col); !t.empty(); t = c.token(col)) {
    while (t.size() > 1 && t.front() == '(') {
      t.remove_prefix(1);
      ++col;
    }
    while (t.size() > 1 && (t.back() == ')' || t.back() == ';')) t.remove_suffix(1);
    words.push_back({t, col});
  }
  // KEY=VALUE, KEY<=VALUE, KEY:=VALUE, and each with spaces around the sign
  // ("x8 <= 0x12340000", "rd= 4" as %d pads it).
  const auto sign = [](std::string_view t, std::size_t& len) {
    for (std::string_view op : {"<=", ":=", "=>", "->", "="}) {
      const std::size_t at = t.find(op);
      if (at != std::string_view::npos) {
        len = op.size();
        return at;
      }
    }
    len = 0;
    return std::string_view::npos;
  };
  std::vector<Word> labels;  // the words before the first pair
  for (std::size_t i = 0; i < words.size(); ++i) {
    const Word& w = words[i];
    std::size_t len = 0;
    const std::size_t at = sign(w.t, len);
    if (at == std::string_view::npos) {
      // A key whose sign stands apart: "x8 <= 0x1", "x8 = 0x1".
      std::size_t nlen = 0;
      if (i + 2 < words.size() && sign(words[i + 1].t, nlen) == 0 && nlen == words[i + 1].t.size()) {
        pairs.push_back({lower(w.t), words[i + 2].t, words[i + 2].col});
        i += 2;
        continue;
      }
      if (pairs.empty()) {
        labels.push_back(w);
        continue;
      }
      throw LogError(line, w.col, "unexpected " + shown(w.t) + " (expected KEY=VALUE; a comment starts with #)");
    }
    if (at == 0) {
      if (pairs.empty()) {
        labels.push_back(w);
        continue;
      }
      throw LogError(line, w.col, "unexpected " + shown(w.t) + " (expected KEY=VALUE)");
    }
    Pair p{lower(w.t.substr(0, at)), w.t.substr(at + len), w.col + at + len};
    if (p.value.empty()) {
      if (i + 1 >= words.size() || sign(words[i + 1].t, len) != std::string_view::npos)
        throw LogError(line, p.col, "expected a value after " + shown(w.t));
      p.value = words[i + 1].t;
      p.col = words[i + 1].col;
      ++i;
    }
    pairs.push_back(std::move(p));
  }
  // A PC written as a label, when no key names one: "bfc0039c: x4 = 0x00000000".
  bool pc_key = false;
  for (const Pair& p : pairs) pc_key = pc_key || p.key == "pc" || p.key.ends_with("_pc") || p.key.starts_with("pc_");
  for (const Word& w : pc_key ? std::vector<Word>{} : labels) {
    std::string_view d = w.t;
    if (d.size() < 2 || d.back() != ':') continue;
    d.remove_suffix(1);
    if (d.size() > 2 && d[0] == '0' && (d[1] == 'x' || d[1] == 'X')) d.remove_prefix(2);
    if (d.size() == 8 && d.find_first_not_of("0123456789abcdefABCDEF") == std::string_view::npos) {
      pairs.push_back({"pc", d, w.col});
      break;
    }
  }
  const auto is_pc = [](const std::string& k) {
    return k == "pc" || (k.size() > 3 && (k.ends_with("_pc") || k.starts_with("pc_")));
  };
  const Pair* pc = nullptr;
  for (const Pair& p : pairs)
    if (is_pc(p.key)) {
      if (pc) throw LogError(line, p.col, "a second PC (" + shown(p.key) + ") on the line");
      pc = &p;
    }
  if (!pc) throw LogError(line, 1, pairs.empty() ? "expected KEY=VALUE words, PC= among them" : "expected a PC= among the KEY=VALUE words");
  std::uint32_t unknown = 0;
  r.pc = hex_field(pc->value, line, pc->col, "the PC", &unknown);
  if (unknown) r.unknown |= kUnknownPc;
  at.pc_read = true;
  at.pc = r.pc;
  bool enabled = true, has_reg = false, has_value = false;
  for (const Pair& p : pairs) {
    const std::string& k = p.key;
    if (&p == pc) continue;
    if (one_of(k, {"t", "time", "cycle", "cyc", "cycles", "clk", "tick", "ts"})) continue;
    if (one_of(k, {"we", "wen", "rf_we", "reg_we", "wr_en", "wb_en", "regwrite", "rf_wen"})) {
      bool we_unknown = false;
      const auto we = write_enable(p.value, &we_unknown);
      if (we_unknown) r.unknown |= kUnknownEnable;
      if (!we) throw LogError(line, p.col, "expected the write enable (0 or 1, or a 4-bit byte mask), got " + shown(p.value));
      enabled = *we;
    } else if (one_of(k, {"rd", "reg", "rdst", "dst", "dest", "waddr", "wreg", "rf_waddr", "wb_rd", "rd_addr", "regno",
                          "wr_reg", "wb_reg"})) {
      if (has_reg) throw LogError(line, p.col, "a second register on the line");
      register_field(p.value, line, p.col, format.hex_register, r);
      has_reg = true;
    } else if (one_of(k, {"data", "value", "val", "wdata", "result", "res", "rd_val", "rd_data", "wb_data", "rf_wdata",
                          "wr_data", "wval"})) {
      if (has_value) throw LogError(line, p.col, "a second value on the line");
      r.value = hex_field(p.value, line, p.col, "the value", &r.unknown_digits);
      has_value = true;
    } else if ((k.starts_with("m[") || k.starts_with("mem[")) && k.back() == ']') {
      if (has_reg || r.store) throw LogError(line, p.col, "a store and another write on one line");
      const std::string_view a = std::string_view(k).substr(k.find('[') + 1, k.size() - k.find('[') - 2);
      r.store = true;
      r.addr = hex_field(a, line, p.col, "the store address", &unknown);
      if (unknown) r.unknown |= kUnknownAddr;
      r.value = hex_field(p.value, line, p.col, "the stored value", &r.unknown_digits);
      has_value = true;
    } else if (const auto reg = log_register(k)) {
      if (has_reg || r.store) throw LogError(line, p.col, "a second register on the line");
      r.reg = *reg;
      has_reg = true;
      if (has_value) throw LogError(line, p.col, "a value and a register holding a value on one line");
      r.value = hex_field(p.value, line, p.col, "the value", &r.unknown_digits);
      has_value = true;
    }
  }
  if (r.unknown_digits) r.unknown |= kUnknownValue;
  if (has_reg != has_value && !r.store)
    throw LogError(line, 1, has_reg ? "a register with no value (data=)" : "a value with no register (rd=)");
  if (!enabled || (!has_reg && !r.store)) return 0;
  if (!r.store && r.reg == 0 && !(r.unknown & kUnknownReg)) return 0;
  return 1;
}

// An instruction-set simulator's commit line:
//   core   0: 3 0xbfc0039c (0x24840000) x4  0x00000000
//   core   0: 3 0xbfc000a0 (0xac850000) mem 0xfffff010 0x01000001
// A load's "mem ADDR" after its register write, a CSR (c768_...) or float
// register (f4) write, are passed over.
// A 64-bit simulator prints a 32-bit core's words sign-extended
// (0xffffffffbfc0039c): the low half is the word.
std::string_view low_word(std::string_view t) {
  std::string_view d = t;
  if (d.size() >= 2 && d[0] == '0' && (d[1] == 'x' || d[1] == 'X')) d.remove_prefix(2);
  if (d.size() == 16 && d.substr(0, 8).find_first_not_of("fF") == std::string_view::npos && hex_digit(d[8]) >= 8)
    return d.substr(8);
  return t;
}

std::size_t commit_line(Cursor& c, std::uint64_t line, LogRecord& r, Attempt& at) {
  std::size_t col = 0;
  std::string_view t = c.token(col);
  if (lower(t) != "core") throw LogError(line, col, "expected 'core' and the hart's number, got " + shown(t));
  t = c.token(col);
  bool colon = !t.empty() && t.back() == ':';
  decimal(colon ? t.substr(0, t.size() - 1) : t, line, col, "the hart's number");
  if (!colon) {
    t = c.token(col);
    if (t != ":") throw LogError(line, col, "expected ':' after the hart's number");
  }
  t = c.token(col);
  // The privilege level, when the next word is not already the PC: "3 0xbfc0039c (".
  {
    const std::size_t back = c.i;
    std::size_t ncol = 0;
    const std::string_view next = c.token(ncol);
    if (!next.empty() && next.front() != '(' && t.size() <= 2 && t.find_first_not_of("0123456789") == std::string_view::npos) {
      t = next;
      col = ncol;
    } else {
      c.i = back;
    }
  }
  if (t.empty()) throw LogError(line, col, "expected the PC (hex) after the hart's number");
  std::uint32_t unknown = 0;
  r.pc = hex_field(low_word(t), line, col, "the PC", &unknown);
  if (unknown) r.unknown |= kUnknownPc;
  at.pc_read = true;
  at.pc = r.pc;
  t = c.token(col);
  if (t.size() < 3 || t.front() != '(' || t.back() != ')')
    throw LogError(line, col, "expected the instruction word in parentheses, (0x24840000), got " + (t.empty() ? "the line's end" : shown(t)));
  hex_field(t.substr(1, t.size() - 2), line, col + 1, "the instruction word");
  bool wrote = false;
  {
    // The simulator's instruction log line (the word disassembled: "lui t0,
    // 0x1234"), printed beside the commit line: no commit of its own.
    const std::size_t back = c.i;
    std::size_t ncol = 0;
    const std::string k = lower(c.token(ncol));
    c.i = back;
    const bool other = k.size() >= 2 && (k[0] == 'f' || k[0] == 'c') && k[1] >= '0' && k[1] <= '9';
    if (!k.empty() && k != "mem" && !other && !log_register(k) && !unknown_register(k, false)) return 0;
  }
  for (t = c.token(col); !t.empty(); t = c.token(col)) {
    if (lower(t) == "mem") {
      std::size_t acol = col;
      const std::string_view a = c.token(acol);
      if (a.empty()) throw LogError(line, acol, "expected the address (hex) after mem");
      const std::uint32_t addr = hex_field(low_word(a), line, acol, "the memory address", &unknown);
      std::size_t vcol = acol;
      const std::size_t back = c.i;
      const std::string_view v = c.token(vcol);
      if (v.empty() || lower(v) == "mem" || log_register(v)) {  // a load's address
        c.i = back;
        continue;
      }
      if (wrote) throw LogError(line, vcol, "a store and a register write on one line");
      r.store = true;
      r.addr = addr;
      if (unknown) r.unknown |= kUnknownAddr;
      r.value = hex_field(low_word(v), line, vcol, "the stored value", &r.unknown_digits);
      wrote = true;
      continue;
    }
    const std::string k = lower(t);
    std::size_t vcol = col;
    const std::string_view v = c.token(vcol);
    if (v.empty()) throw LogError(line, vcol, "expected the value (hex) after " + shown(t));
    const bool other = (k.size() >= 2 && (k[0] == 'f' || k[0] == 'c') && k[1] >= '0' && k[1] <= '9');
    if (other) continue;  // a float register or a CSR: nothing the reference logs
    if (wrote) throw LogError(line, col, "a second write on the line");
    register_field(t, line, col, false, r);
    r.value = hex_field(low_word(v), line, vcol, "the value", &r.unknown_digits);
    wrote = true;
  }
  if (r.unknown_digits) r.unknown |= kUnknownValue;
  if (!wrote) return 0;
  if (!r.store && r.reg == 0 && !(r.unknown & kUnknownReg)) return 0;
  return 1;
}

std::size_t parse_records(std::string_view text, std::uint64_t line, const LogFormat& format, std::span<LogRecord, 2> out,
                          Attempt& at) {
  Cursor c{text};
  std::size_t col = 0;
  const std::size_t start = c.i;
  std::string_view t = c.token(col);
  if (t.empty()) return 0;  // blank or a comment
  LogRecord r;
  r.line = line;
  switch (format.shape) {
    case Shape::KeyValue: {
      c.i = start;
      if (!key_value(c, line, format, r, at)) return 0;
      out[0] = r;
      return 1;
    }
    case Shape::Commit: {
      c.i = start;
      if (!commit_line(c, line, r, at)) return 0;
      out[0] = r;
      return 1;
    }
    case Shape::TwoWide: {
      // One or two slots, the first perhaps after a cycle number; '|' or ';'
      // may stand between them.
      const auto two = [&](Cursor cur, bool cycle) {
        std::size_t n = 0;
        std::size_t tcol = 0;
        std::string_view tok = cur.token(tcol);
        LogRecord base = r;
        if (cycle) {
          base.has_cycle = true;
          base.cycle = decimal(tok, line, tcol, "the cycle number");
          tok = cur.token(tcol);
        }
        for (int k = 0; k < 2; ++k) {
          while (tok == "|" || tok == ";") tok = cur.token(tcol);
          if (tok.empty()) {
            if (k == 0) throw LogError(line, tcol, "expected the PC (hex)");
            break;
          }
          LogRecord s = base;
          if (tok == "-") {  // an empty slot: "- - -"
            for (int d = 0; d < 2; ++d) {
              const std::size_t back = cur.i;
              if (cur.token(tcol) != "-") cur.i = back;
            }
          } else if (slot(cur, tok, tcol, line, format, s, at, false)) {
            out[n++] = s;
          }
          tok = cur.token(tcol);
        }
        if (!tok.empty()) throw LogError(line, tcol, "unexpected " + shown(tok) + " after the second commit");
        return n;
      };
      try {
        return two(Cursor{text, start}, false);
      } catch (const LogError& first) {
        if (t.find_first_not_of("0123456789") != std::string_view::npos) throw;
        const Attempt plain = at;
        at = Attempt{};
        try {
          return two(Cursor{text, start}, true);
        } catch (const LogError&) {
          at = plain;
          throw first;
        }
      }
    }
    case Shape::Columns:
    case Shape::Word:
      break;
  }
  lead_field(c, t, col, line, format.lead, r);
  const bool commit = slot(c, t, col, line, format, r, at, true);
  t = c.token(col);
  if (r.store && !t.empty()) {
    const auto lanes = byte_lanes(t);
    if (!lanes) throw LogError(line, col, "expected the store's byte lanes (1-f, or 4 binary digits such as 0011) after the value, got " + shown(t));
    r.lanes = *lanes;
    t = c.token(col);
  }
  if (!t.empty()) throw LogError(line, col, "unexpected " + shown(t) + " after the value (a comment starts with #)");
  if (!commit) return 0;
  out[0] = r;
  return 1;
}

}  // namespace

std::size_t parse_log_records(std::string_view text, std::uint64_t line, const LogFormat& format,
                              std::span<LogRecord, 2> out) {
  Attempt at;
  return parse_records(text, line, format, out, at);
}

bool parse_log_line(std::string_view text, std::uint64_t line, const LogFormat& format, LogRecord& out) {
  LogRecord two[2];
  const std::size_t n = parse_log_records(text, line, format, two);
  if (n) out = two[0];
  return n > 0;
}

bool parse_log_line(std::string_view text, std::uint64_t line, bool cycle_column, LogRecord& out) {
  return parse_log_line(text, line, kLogFormats[cycle_column ? 1 : 0], out);
}

namespace {

// What a line is to a layout: a record (with or without commits), a line of
// another kind (it does not read as far as the PC column, or its PC is no
// address of the image), or a commit line that does not read.
enum class LineKind : std::uint8_t { Record, Other, Malformed };

LineKind classify(std::string_view text, std::uint64_t line, const LogFormat& f,
                  const std::function<bool(std::uint32_t)>& known_pc, std::span<LogRecord, 2> out, std::size_t& n) {
  Attempt at;
  try {
    n = parse_records(text, line, f, out, at);
    return LineKind::Record;
  } catch (const LogError&) {
    n = 0;
    if (!at.pc_read || (known_pc && !known_pc(at.pc))) return LineKind::Other;
    return LineKind::Malformed;
  }
}

// Whether some layout reads the line as a record.
bool any_layout_reads(std::string_view text, std::uint64_t line) {
  LogRecord two[2];
  for (const LogFormat& f : kLogFormats) {
    Attempt at;
    try {
      parse_records(text, line, f, two, at);
      return true;
    } catch (const LogError&) {
    }
  }
  return false;
}

}  // namespace

LogReader::LogReader(std::FILE* f, const LogFormat* format, std::function<bool(std::uint32_t)> known_pc, bool strict)
    : f_(f), format_(format ? format : &kLogFormats[0]), detected_(!format), known_pc_(std::move(known_pc)),
      buf_(kBuffer), strict_(strict) {}

LogReader::LogReader(std::FILE* f, bool cycle_column) : LogReader(f, &kLogFormats[cycle_column ? 1 : 0]) {}

bool LogReader::fill() {
  if (eof_) return false;
  if (pos_ > 0) {
    std::memmove(buf_.data(), buf_.data() + pos_, end_ - pos_);
    end_ -= pos_;
    pos_ = 0;
  }
  errno = 0;
  const std::size_t n = std::fread(buf_.data() + end_, 1, buf_.size() - end_, f_);
  if (n == 0) {
    if (std::ferror(f_)) {
      const int e = errno;
      throw LogError(0, 0, std::string("cannot read: ") + (e ? std::strerror(e) : "read error"));
    }
    eof_ = true;
    return false;
  }
  end_ += n;
  return true;
}

bool LogReader::read_line(Line& out) {
  const char* nl = nullptr;
  for (;;) {
    // A binary given where the log belongs: said as such, not as a long line.
    if (line_ == 0 && end_ - pos_ >= 4 && std::memcmp(buf_.data() + pos_, "\x7F" "ELF", 4) == 0)
      throw LogError(0, 0, "an ELF file (a binary), not a commit log: the log comes first and the image after it "
                           "(sbst diff RTL_LOG IMAGE)");
    nl = static_cast<const char*>(std::memchr(buf_.data() + pos_, '\n', end_ - pos_));
    if (nl) break;
    if (end_ - pos_ > kMaxLine) {
      if (const void* nul = std::memchr(buf_.data() + pos_, '\0', kMaxLine))
        throw LogError(line_ + 1, static_cast<std::size_t>(static_cast<const char*>(nul) - (buf_.data() + pos_)) + 1,
                       "a NUL byte: this is not a text log");
      throw LogError(line_ + 1, kMaxLine + 1, "line is longer than " + std::to_string(kMaxLine) + " characters");
    }
    if (!fill()) break;
  }
  if (!nl && pos_ == end_) return false;
  const std::size_t len = nl ? static_cast<std::size_t>(nl - (buf_.data() + pos_)) : end_ - pos_;
  if (len > kMaxLine)
    throw LogError(line_ + 1, kMaxLine + 1, "line is longer than " + std::to_string(kMaxLine) + " characters");
  out.text.assign(buf_.data() + pos_, len);
  out.number = ++line_;
  out.terminated = nl != nullptr;
  pos_ += len + (nl ? 1 : 0);
  if (out.number == 1 && out.text.compare(0, 3, "\xEF\xBB\xBF") == 0)
    throw LogError(1, 1, "the log starts with a UTF-8 byte-order mark (bytes EF BB BF): write it without one");
  if (out.text.find('\0') != std::string::npos)
    throw LogError(out.number, out.text.find('\0') + 1, "a NUL byte: this is not a text log");
  return true;
}

bool LogReader::parse(const Line& l, LogRecord& out) {
  LogRecord two[2];
  const std::size_t n = parse_log_records(l.text, l.number, *format_, two);
  if (n == 2) {
    second_ = two[1];
    has_second_ = true;
  }
  if (n) out = two[0];
  return n > 0;
}

void LogReader::skip(const Line& l) {
  ++skipped_;
  if (first_skipped_.size() < kShownSkipped) first_skipped_.emplace_back(l.number, printable(l.text, 72));
}

void LogReader::check_skipped() const {
  if (skipped_ <= commits_) return;
  throw LogError(0, 0,
                 std::to_string(skipped_) + " of its lines are no commit in " +
                     (detected_ ? "any layout (tried " + log_format_names() + ")"
                                : "the layout given (" + std::string(format_->name) + ")") +
                     ", against " + std::to_string(commits_) + " commit" + (commits_ == 1 ? "" : "s") +
                     ": this is not a commit log, or its layout is none of these (--log-format names one)");
}

// The first commit lines, read with every layout: the one that reads the
// most of them as records and misreads none wins, one whose PCs are
// addresses of the image before one whose are not, and a layout with the
// register in hex only when the registers are written as %h writes them (two
// digits, 04 rather than 4). Lines that no layout reads (a testbench's own
// messages) are passed over, as far as kSampleLines.
void LogReader::detect() {
  Line l;
  bool first = true;
  std::size_t readable = 0;
  while (readable < kSample && sample_.size() < kSampleLines && read_line(l)) {
    Cursor c{l.text};
    std::size_t col = 0;
    const bool content = !c.token(col).empty();
    if (content && looks_like_trace(l.text))
      throw LogError(l.number, 0,
                     "this is a full sbst trace (ORDINAL PC WORD DISASSEMBLY WRITE ACCESS), not a commit log: "
                     "sbst trace --writes-only writes the commit log that sbst diff reads");
    if (content) {
      const bool reads = any_layout_reads(l.text, l.number);
      // The log's first line that is no comment may name the columns: a
      // line of words that no layout reads.
      if (first && !reads && looks_like_header(l.text)) header_line_ = l.number;
      readable += reads;
    }
    first = first && !content;
    sample_.push_back(std::move(l));
    l = Line{};
  }
  if (!detected_) return;
  const LogFormat* best = nullptr;
  std::size_t best_records = 0, best_known = 0;
  bool best_hex = false;
  const LogFormat* furthest = &kLogFormats[0];
  std::size_t furthest_n = 0;
  bool furthest_fits = false;
  LogRecord two[2];
  for (const LogFormat& f : kLogFormats) {
    std::size_t n = 0, records = 0, known = 0, regs = 0;
    bool ok = true, hex_shape = true, hex_sign = false, fits = false, wide = false;
    for (const Line& s : sample_) {
      if (s.number == header_line_) continue;
      std::size_t commits = 0;
      const LineKind k = classify(s.text, s.number, f, known_pc_, two, commits);
      // Strict, a line that is no commit is as wrong as a malformed one.
      if (k == LineKind::Malformed || (strict_ && k == LineKind::Other)) {
        if (!s.terminated) break;  // a cut last line says nothing about the layout
        ok = false;
        fits = columns_fit(s.text, f);
        break;
      }
      ++n;
      if (k == LineKind::Other) continue;
      ++records;
      wide = wide || commits == 2;
      for (std::size_t i = 0; i < commits; ++i) {
        const LogRecord& r = two[i];
        if (known_pc_ && known_pc_(r.pc)) ++known;
        if (!r.store && !(r.unknown & kUnknownReg)) {
          ++regs;
          hex_shape = hex_shape && r.reg_chars == 2;
          // 04 or 1f: what %h writes and a decimal column does not.
          hex_sign = hex_sign || r.reg_leading_zero || r.reg > 25 || (r.reg >= 10 && r.reg <= 15);
        }
      }
    }
    // A log of one commit a line is no two-wide core's, though that layout
    // reads it too: a line it cannot read names its fault in the one-wide
    // layout's terms.
    if (f.shape == Shape::TwoWide && !wide) continue;
    if (!ok) {
      // Of the layouts that read as far, the one with as many columns as the
      // line that none reads names its fault (a cycle number too large, not a PC).
      if (n > furthest_n || (n == furthest_n && fits && !furthest_fits)) {
        furthest = &f;
        furthest_n = n;
        furthest_fits = fits;
      }
      continue;
    }
    if (!records) continue;
    if (f.hex_register && (!regs || !hex_shape || !hex_sign)) continue;
    const bool better = !best || records > best_records ||
                        (records == best_records && (known > best_known || (known == best_known && f.hex_register && !best_hex)));
    if (better) {
      best = &f;
      best_records = records;
      best_known = known;
      best_hex = f.hex_register;
    }
  }
  format_ = best ? best : furthest;
  // Strict: the layout that read furthest names the fault of the line it stops at.
  if (!best && readable == 0 && !sample_.empty() && !strict_) {
    std::size_t content = 0;
    for (const Line& s : sample_) {
      Cursor c{s.text};
      std::size_t col = 0;
      content += !c.token(col).empty() && s.number != header_line_;
    }
    if (content)
      throw LogError(0, 0,
                     "no line of the first " + std::to_string(sample_.size()) +
                         " reads as a commit in any layout (tried " + log_format_names() +
                         "): this is not a commit log, or its layout is none of these");
  }
}

bool LogReader::next(LogRecord& out) {
  if (!started_) {
    started_ = true;
    detect();
  }
  if (has_second_) {
    has_second_ = false;
    out = second_;
    ++commits_;
    stores_ += out.store;
    return true;
  }
  for (;;) {
    Line l;
    if (sample_at_ < sample_.size()) {
      l = std::move(sample_[sample_at_++]);
      if (sample_at_ == sample_.size()) {
        sample_.clear();
        sample_at_ = 0;
      }
    } else if (cut_line_ || !read_line(l)) {
      if (commits_ == 0) {
        if (skipped_) check_skipped();
        throw LogError(line_, 0, line_ == 0 ? "the log is empty: no commit lines" : "the log holds no commit lines");
      }
      check_skipped();
      return false;
    }
    if (l.number == header_line_) continue;
    bool commit = false;
    try {
      commit = parse(l, out);
    } catch (const LogError&) {
      // A last line without its end that does not read: the log was cut off there.
      if (!l.terminated && commits_ != 0) {
        cut_line_ = l.number;
        check_skipped();
        return false;
      }
      if (strict_) throw;
      LogRecord two[2];
      std::size_t n = 0;
      if (classify(l.text, l.number, *format_, known_pc_, two, n) != LineKind::Other || any_layout_reads(l.text, l.number))
        throw;
      skip(l);
      continue;
    }
    if (commit) {
      out.unterminated = !l.terminated;
      if (has_second_) second_.unterminated = !l.terminated;
      ++commits_;
      stores_ += out.store;
      return true;
    }
  }
}

}  // namespace sbst::cosim
