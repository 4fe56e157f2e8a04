/*
 * Reads a commit log line by line and turns each line that writes something into a LogRecord.
 * LogReader keeps a fixed buffer that fill() tops up and read_line() cuts into lines;
 * parse_log_line() splits a line into columns according to a LogFormat. The first call of next()
 * runs detect(), which reads some lines ahead into sample_ and, if no layout was given, tries
 * every layout on them. next() then hands out those same lines before it reads further, so nothing
 * is lost to detection.
 */
#include "cosim/rtl_log.hpp"

#include <cerrno>
#include <cstring>

#include "isa/isa.hpp"

namespace sbst::cosim {

namespace {

constexpr std::size_t kBuffer = 1u << 16;

using Lead = LogFormat::Lead;

// Detection tries them in this order: the plain layout first, the register
// number in hex (xreg) after its decimal twin.
constexpr LogFormat kLogFormats[] = {
    {"pc-reg-value", Lead::None, false, false, "bfc0039c 4 00000000"},
    {"cycle-pc-reg-value", Lead::Cycle, false, false, "52437 bfc0039c 4 00000000"},
    {"time-pc-reg-value", Lead::Time, false, false, "   12345: bfc0039c 4 00000000"},
    {"pc-we-reg-value", Lead::None, true, false, "bfc0039c 1 4 00000000"},
    {"cycle-pc-we-reg-value", Lead::Cycle, true, false, "52437 bfc0039c 1 4 00000000"},
    {"time-pc-we-reg-value", Lead::Time, true, false, "   12345: bfc0039c f 4 00000000"},
    {"pc-xreg-value", Lead::None, false, true, "BFC0039C 04 00000000"},
    {"cycle-pc-xreg-value", Lead::Cycle, false, true, "52437 BFC0039C 04 00000000"},
    {"time-pc-xreg-value", Lead::Time, false, true, "   12345: BFC0039C 04 00000000"},
    {"pc-we-xreg-value", Lead::None, true, true, "BFC0039C 1 04 00000000"},
    {"cycle-pc-we-xreg-value", Lead::Cycle, true, true, "52437 BFC0039C 1 04 00000000"},
    {"time-pc-we-xreg-value", Lead::Time, true, true, "   12345: BFC0039C f 04 00000000"},
};

// Counting the carriage return as a space lets logs with CRLF line ends read, and the comma lets
// comma-separated columns read.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == ','; }

// Walks over one line, token by token. It never moves past a '#', so once a comment is reached
// every later token() is empty too.
struct Cursor {
  std::string_view s;
  std::size_t i = 0;
  void skip() {
    while (i < s.size() && is_space(s[i])) ++i;
  }
  // The next token, or empty at the end of the line (or a comment).
  std::string_view token(std::size_t& column) {
    skip();
    // 1-based, and set even when the token is empty, so that an error about a missing column
    // points to where it was expected.
    column = i + 1;
    const std::size_t b = i;
    while (i < s.size() && !is_space(s[i]) && s[i] != '#') ++i;
    return s.substr(b, i - b);
  }
};

// Quotes a token for an error message, cut to 24 bytes so that a garbage line cannot flood it.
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
  // A bare "0x" ends up here as well, since nothing is left once the prefix is gone.
  if (d.empty()) throw LogError(line, col, std::string("expected ") + what + " in hex, got " + shown(t));
  std::uint64_t v = 0;
  std::uint32_t x = 0;
  std::size_t digits = 0;  // after the leading zeros
  for (std::size_t k = 0; k < d.size(); ++k) {
    int h = hex_digit(d[k]);
    const bool u = unknown && unknown_digit(d[k]);
    if (h < 0 && !u) {
      // d may start after a 0x prefix, so the prefix length is added back: in 0x12g4 at column 7,
      // the g is k = 2 and the error names column 11.
      const std::size_t at = col + static_cast<std::size_t>(d.data() - t.data()) + k;
      throw LogError(line, at, "bad hex digit " + shown(d.substr(k, 1)) + " in " + what + " " + shown(t));
    }
    if (u) h = 0;
    // Leading zeros do not count, so a padded 000000001F still fits. Unknown digits do count: nine
    // x digits leave v at 0, and only this count shows that they are too many.
    digits += digits || h || u;
    v = v * 16 + static_cast<unsigned>(h);
    // Shifts in step with v, one bit per digit: 12xz0000 gives the value 0x12000000 and the mask
    // 0x30.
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
    // Tested before the multiplication, so that v * 10 plus a digit cannot wrap around.
    if (v > (UINT64_MAX - 9) / 10) throw LogError(line, col, std::string(what) + " " + shown(t) + " is too large");
    v = v * 10 + static_cast<unsigned>(ch - '0');
  }
  return v;
}

// A write enable: one bit, a 4-bit byte mask in hex (%h) or in binary (%b).
// nullopt when the token is none of these.
std::optional<bool> write_enable(std::string_view t) {
  if (t.size() >= 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) t.remove_prefix(2);
  // A single character is taken as a hex digit, so f and 1 both enable; four characters must be
  // binary, so 0011 enables and 0000 does not.
  if (t.size() == 1 && hex_digit(t[0]) >= 0) return hex_digit(t[0]) != 0;
  if (t.size() == 4 && t.find_first_not_of("01") == std::string_view::npos) return t != "0000";
  return std::nullopt;
}

// A store's byte lanes: one hex digit (%h) or four binary digits (%b), not 0.
std::optional<std::uint8_t> byte_lanes(std::string_view t) {
  // Gives the mask itself: c is 12 and 0011 is 3. A token of any other shape leaves v at 0 and is
  // refused together with a real zero mask.
  if (t.size() >= 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) t.remove_prefix(2);
  unsigned v = 0;
  if (t.size() == 1 && hex_digit(t[0]) >= 0) v = static_cast<unsigned>(hex_digit(t[0]));
  else if (t.size() == 4 && t.find_first_not_of("01") == std::string_view::npos)
    for (char ch : t) v = v * 2 + static_cast<unsigned>(ch - '0');
  if (v == 0) return std::nullopt;
  return static_cast<std::uint8_t>(v);
}

// Recognises the other kind of trace by its first three fields, so that detect() can name the
// mistake instead of reporting a bad column.
bool looks_like_trace(std::string_view text) {
  // ORDINAL \t PC \t WORD \t DISASSEMBLY \t WRITE \t ACCESS
  std::size_t fields = 1;
  for (char c : text) fields += c == '\t';
  if (fields < 6) return false;
  // At least five tabs are known to exist by now, so all three searches succeed.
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

// A line of column names ("PC REG VALUE", "cycle pc rd data"): every word of
// it holds a letter that no number of any column has.
bool looks_like_header(std::string_view text) {
  Cursor c{text};
  std::size_t col = 0, words = 0;
  for (std::string_view t = c.token(col); !t.empty(); t = c.token(col)) {
    bool word = false;
    // 'x' and ':' do not make a word, because 0x1f and "12345:" are data. "cycle" passes through
    // its y, "data" through its t.
    for (char ch : t) word = word || (hex_digit(ch) < 0 && ch != 'x' && ch != 'X' && ch != ':');
    // M and - stand in the register column of real commit lines, so a line holding either is data.
    if (!word || t == "M" || t == "m" || t == "-") return false;
    ++words;
  }
  // A single odd word is more likely a broken line than a header, and is left for the parser to
  // report.
  return words >= 2;
}

}  // namespace

std::span<const LogFormat> log_formats() { return kLogFormats; }

// The pointer is into the static table, so it stays valid for as long as the program runs and may
// be kept by a LogReader.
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
  std::string out;
  for (const char ch : text.substr(0, max)) {
    const auto c = static_cast<unsigned char>(ch);
    // Goes through unsigned char so that bytes from 0x80 up compare as large values and print as
    // two hex digits.
    if (c >= 0x20 && c < 0x7F) {
      out += ch;
    } else {
      char b[8];
      std::snprintf(b, sizeof b, "\\x%02X", c);
      out += b;
    }
  }
  if (text.size() > max) out += "...";
  return out;
}

// Works from left to right, each column taking one token. It fills a local record and copies it to
// out only at the end, so out is untouched when the line holds no commit or throws.
bool parse_log_line(std::string_view text, std::uint64_t line, const LogFormat& format, LogRecord& out) {
  Cursor c{text};
  std::size_t col = 0;
  std::string_view t = c.token(col);
  if (t.empty()) return false;  // blank or a comment
  LogRecord r;
  r.line = line;
  if (format.lead == Lead::Cycle) {
    r.has_cycle = true;
    r.cycle = decimal(t, line, col, "the cycle number");
    t = c.token(col);
    if (t.empty()) throw LogError(line, col, "expected the PC (hex) after the cycle number");
  } else if (format.lead == Lead::Time) {
    // "12345:" or "12345 :", and with the unit %t prints after $timeformat
    // ("12345 ns:", "12345ns:", "12345 ns :")
    const auto unit = [](std::string_view u) {
      if (!u.empty() && u.back() == ':') u.remove_suffix(1);
      return u == "s" || u == "ms" || u == "us" || u == "ns" || u == "ps" || u == "fs";
    };
    // t is not empty here, which back() requires. From here on, colon tells whether the ':' has
    // been consumed yet.
    bool colon = t.back() == ':';
    std::string_view time = colon ? t.substr(0, t.size() - 1) : t;
    const std::size_t digits = time.find_first_not_of("0123456789");
    // Handles a unit glued to the number: "12345ns:" loses its colon above and its "ns" here,
    // leaving 12345 for decimal().
    if (digits != std::string_view::npos && digits > 0 && unit(time.substr(digits))) time = time.substr(0, digits);
    r.has_cycle = true;
    r.cycle = decimal(time, line, col, "the time");
    t = c.token(col);
    // Handles a unit that is a token of its own. "ns:" brings the colon with it, while after "ns"
    // the colon must be the next token, which is checked below.
    if (!colon && unit(t)) {
      colon = t.back() == ':';
      t = c.token(col);
    }
    if (!colon) {
      if (t != ":") throw LogError(line, col, "expected ':' after the time, got " + (t.empty() ? "the line's end" : shown(t)));
      t = c.token(col);
    }
    if (t.empty()) throw LogError(line, col, "expected the PC (hex) after the time");
  }
  // Shared by the PC and the store address; hex_field() overwrites it on each successful call, so
  // it has to be tested right after each.
  std::uint32_t unknown = 0;
  r.pc = hex_field(t, line, col, "the PC", &unknown);
  if (unknown) r.unknown |= kUnknownPc;
  t = c.token(col);
  bool enabled = true;
  // A store line may leave the write enable out even in a layout that has one, so an M right after
  // the PC is not read as a mask.
  if (format.write_enable && t != "M" && t != "m") {
    if (t.empty()) throw LogError(line, col, "expected the write enable (0 or 1, or a byte mask) after the PC");
    const auto we = write_enable(t);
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
    return false;  // an instruction that writes nothing; what follows does not matter
  } else {
    // Capped at 255 to fit the field. detect() only asks whether the length is exactly 2.
    r.reg_chars = static_cast<std::uint8_t>(t.size() > 255 ? 255 : t.size());
    r.reg_leading_zero = t.size() > 1 && t[0] == '0';
    // x or z: %d of an unknown register number; xx, 0x, 1z: %h of one.
    const bool unknown_reg =
        t.size() <= (format.hex_register ? 2u : 1u) && t.find_first_of("xXzZ") != std::string_view::npos &&
        t.find_first_not_of(format.hex_register ? "0123456789abcdefABCDEFxXzZ" : "xXzZ") == std::string_view::npos;
    // Tested before the number is parsed, because in a hex layout the two characters "0x" are a
    // zero and an unknown digit, not a prefix with nothing after it.
    if (unknown_reg) {
      r.unknown |= kUnknownReg;
    } else if (format.hex_register) {
      std::string_view d = t;
      if (d.size() >= 2 && d[0] == '0' && (d[1] == 'x' || d[1] == 'X')) d.remove_prefix(2);
      unsigned v = 0;
      bool ok = !d.empty() && d.size() <= 2;
      // The limit is applied after every digit: 1f gives 31 and passes, 20 reaches 32 and fails.
      // The && chain stops at the first bad digit, so v never takes in a -1.
      for (char ch : d) ok = ok && hex_digit(ch) >= 0 && (v = v * 16 + static_cast<unsigned>(hex_digit(ch))) < 32;
      if (!ok) throw LogError(line, col, "expected a register number in hex (00-1f), got " + shown(t));
      r.reg = v;
    } else {
      std::string_view n = t;
      // Drops the r of r2 only when a digit follows, so a name such as ra reaches reg_number()
      // whole.
      if (n.size() >= 2 && (n[0] == 'r' || n[0] == 'R') && n[1] >= '0' && n[1] <= '9') n.remove_prefix(1);
      const auto reg = isa::reg_number(n);
      if (!reg) throw LogError(line, col, "expected a register (0-31 or a name such as $v0), got " + shown(t));
      r.reg = *reg;
    }
  }
  t = c.token(col);
  if (t.empty()) throw LogError(line, col, r.store ? "expected the stored value (hex) after the address"
                                                    : "expected the value (hex) after the register");
  r.value = hex_field(t, line, col, "the value", &r.unknown_digits);
  if (r.unknown_digits) r.unknown |= kUnknownValue;
  t = c.token(col);
  // Only a store may have a column after the value; after a register write the same token is an
  // error below.
  if (r.store && !t.empty()) {
    const auto lanes = byte_lanes(t);
    if (!lanes) throw LogError(line, col, "expected the store's byte lanes (1-f, or 4 binary digits such as 0011) after the value, got " + shown(t));
    r.lanes = *lanes;
    t = c.token(col);
  }
  if (!t.empty()) throw LogError(line, col, "unexpected " + shown(t) + " after the value (a comment starts with #)");
  // Decided only now, so a disabled line still has to be well formed. With an early return, a
  // wrong layout could pass detection on lines it cannot read.
  if (!enabled) return false;               // WE 0: nothing written
  // An unknown register also leaves reg at 0, and must be kept so that the unknown is not dropped
  // as a write to $zero.
  if (!r.store && r.reg == 0 && !(r.unknown & kUnknownReg)) return false;  // $zero keeps nothing
  out = r;
  return true;
}

// Relies on the table's order: entry 0 is the plain layout and entry 1 the same with a cycle
// column. The constructor below that takes a bool does too.
bool parse_log_line(std::string_view text, std::uint64_t line, bool cycle_column, LogRecord& out) {
  return parse_log_line(text, line, kLogFormats[cycle_column ? 1 : 0], out);
}

// Without a given layout, format_ holds the plain one as a placeholder until the first next() runs
// detection.
LogReader::LogReader(std::FILE* f, const LogFormat* format, std::function<bool(std::uint32_t)> known_pc)
    : f_(f), format_(format ? format : &kLogFormats[0]), detected_(!format), known_pc_(std::move(known_pc)),
      buf_(kBuffer) {}

LogReader::LogReader(std::FILE* f, bool cycle_column) : LogReader(f, &kLogFormats[cycle_column ? 1 : 0]) {}

// Moves the unread bytes to the front and reads more behind them. That shifts the data, so a
// pointer into buf_ does not survive the call. Returns false once the input has ended.
bool LogReader::fill() {
  if (eof_) return false;
  if (pos_ > 0) {
    std::memmove(buf_.data(), buf_.data() + pos_, end_ - pos_);
    end_ -= pos_;
    pos_ = 0;
  }
  // Cleared first so that an old error code is not reported if the failed read sets none.
  errno = 0;
  // There must be room left, as a request for 0 bytes would look like the end of the file.
  // read_line() ensures it: it calls only with at most kMaxLine bytes pending, far fewer than the
  // buffer holds.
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
    // Searches again from pos_ after each fill(), since the pending bytes may have moved.
    nl = static_cast<const char*>(std::memchr(buf_.data() + pos_, '\n', end_ - pos_));
    if (nl) break;
    if (end_ - pos_ > kMaxLine)
      throw LogError(line_ + 1, kMaxLine + 1, "line is longer than " + std::to_string(kMaxLine) + " characters");
    if (!fill()) break;
  }
  // No newline and no bytes left is the true end. Bytes without a newline are a last line that was
  // not terminated, and are still returned.
  if (!nl && pos_ == end_) return false;
  const std::size_t len = nl ? static_cast<std::size_t>(nl - (buf_.data() + pos_)) : end_ - pos_;
  // The check in the loop sees only lines whose newline is not in the buffer yet; this one catches
  // a long line that arrived whole.
  if (len > kMaxLine)
    throw LogError(line_ + 1, kMaxLine + 1, "line is longer than " + std::to_string(kMaxLine) + " characters");
  out.text.assign(buf_.data() + pos_, len);
  // Counts lines read from the file, so after detection it may be ahead of the commit that next()
  // has just returned.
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
  return parse_log_line(l.text, l.number, *format_, out);
}

// The first commit lines, read with every layout: the first that reads them
// all wins, one whose PCs are addresses of the image before one whose are
// not, and a layout with the register in hex only when the registers are
// written as %h writes them (two digits, 04 rather than 4).
void LogReader::detect() {
  // The sampling loop runs even when the layout was given, because a header line and a full trace
  // have to be noticed in that case too.
  Line l;
  bool first = true;
  // Blank and comment lines also count towards kSample, which keeps the sample bounded in a log
  // that opens with a long comment.
  while (sample_.size() < kSample && read_line(l)) {
    Cursor c{l.text};
    std::size_t col = 0;
    const bool content = !c.token(col).empty();
    // The log's first line that is no comment may name the columns.
    if (content && first && looks_like_header(l.text)) header_line_ = l.number;
    // Stays true through leading blanks and comments and drops at the first line with content, so
    // only that line can be the header.
    first = first && !content;
    sample_.push_back(std::move(l));
    if (content && looks_like_trace(sample_.back().text))
      throw LogError(sample_.back().number, 0,
                     "this is a full sbst trace (ORDINAL PC WORD DISASSEMBLY WRITE ACCESS), not a commit log: "
                     "sbst trace --writes-only writes the commit log that sbst diff reads");
    l = Line{};
  }
  if (!detected_) return;
  const LogFormat* best = nullptr;
  // Below any real score, so a layout whose PCs are all outside the image can still be chosen.
  long best_score = -1;
  const LogFormat* furthest = &kLogFormats[0];
  std::size_t furthest_n = 0;
  for (const LogFormat& f : kLogFormats) {
    // n counts the lines read without error, known the commits whose PC is in the image, and regs
    // the register writes.
    std::size_t n = 0, known = 0, regs = 0;
    bool ok = true, hex_shape = true, hex_sign = false;
    for (const Line& s : sample_) {
      if (s.number == header_line_) continue;
      LogRecord r;
      bool commit = false;
      try {
        commit = parse_log_line(s.text, s.number, f, r);
      } catch (const LogError&) {
        // Stops with ok still true: the layout is judged on the lines before the cut.
        if (!s.terminated) break;  // a cut last line says nothing about the layout
        ok = false;
        break;
      }
      ++n;
      if (!commit) continue;
      if (known_pc_ && known_pc_(r.pc)) ++known;
      if (!r.store) {
        ++regs;
        hex_shape = hex_shape && r.reg_chars == 2;
        // 04 or 1f: what %h writes and a decimal column does not.
        hex_sign = hex_sign || r.reg_leading_zero || r.reg > 25 || (r.reg >= 10 && r.reg <= 15);
      }
    }
    if (!ok) {
      // Remembers the layout that got furthest before failing, so that if none fits, the error
      // comes from the closest one.
      if (n > furthest_n) {
        furthest = &f;
        furthest_n = n;
      }
      continue;
    }
    if (f.hex_register && (!regs || !hex_shape || !hex_sign)) continue;
    // Doubling known makes one more PC in the image outweigh the hex bonus. With 10 known PCs
    // each, the decimal layout scores 20 and its hex twin 21, so hex wins only between equals.
    const long score = static_cast<long>(known) * 2 + (f.hex_register ? 1 : 0);
    // Strictly greater, so on a tie the layout that stands earlier in the table is kept.
    if (score > best_score) {
      best = &f;
      best_score = score;
    }
  }
  // If no layout was chosen, next() reads the sample again with the furthest one and throws the
  // error at the line that stopped it.
  format_ = best ? best : furthest;
}

// Loops until a line yields a commit, the log ends or a line is malformed. The sampled lines are
// parsed again here, now with the chosen layout only.
bool LogReader::next(LogRecord& out) {
  if (!started_) {
    started_ = true;
    detect();
  }
  for (;;) {
    Line l;
    if (sample_at_ < sample_.size()) {
      l = std::move(sample_[sample_at_++]);
      // Once the last sampled line is taken the sample is dropped, and lines come straight from
      // the file.
      if (sample_at_ == sample_.size()) {
        sample_.clear();
        sample_at_ = 0;
      }
    } else if (cut_line_ || !read_line(l)) {
      // Reached at the end of the file and on every call after a cut line. A log without a single
      // commit is an error, so that an empty or wrong file does not pass for a short run.
      if (commits_ == 0)
        throw LogError(line_, 0, line_ == 0 ? "the log is empty: no commit lines" : "the log holds no commit lines");
      return false;
    }
    // Line numbers start at 1, so a header_line_ of 0 matches nothing.
    if (l.number == header_line_) continue;
    bool commit = false;
    try {
      commit = parse(l, out);
    } catch (const LogError&) {
      // A last line without its end that does not read: the log was cut off there.
      if (l.terminated || commits_ == 0) throw;
      cut_line_ = l.number;
      return false;
    }
    if (commit) {
      // Set after parsing, because a successful parse replaces the whole record.
      out.unterminated = !l.terminated;
      ++commits_;
      stores_ += out.store;
      return true;
    }
  }
}

}  // namespace sbst::cosim
