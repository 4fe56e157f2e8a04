/*
 * Turns a text stream of commit lines into LogRecords through one buffer of fixed size.
 * LogReader::next cuts a line out of buf_, with fill topping the buffer up, and passes a view of
 * it to parse_log_line, which takes it apart with a Cursor and converts the hex columns through
 * hex_field. Lines that hold no commit are passed over inside next, so its caller sees commits
 * only. The bytes from pos_ up to end_ are read but not yet consumed.
 */
#include "cosim/rtl_log.hpp"

#include <cstring>

#include "isa/isa.hpp"

namespace sbst::cosim {

namespace {

// Must stay larger than LogReader::kMaxLine: next calls fill only while at most 4096 bytes are
// pending, so fread has room and a count of zero means end or error, not a full buffer.
constexpr std::size_t kBuffer = 1u << 16;

// A comma separates like a blank, so "bfc00044,8,bfc00010" splits into three tokens.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == ','; }

struct Cursor {
  std::string_view s;
  std::size_t i = 0;
  void skip() {
    while (i < s.size() && is_space(s[i])) ++i;
  }
  // The next token, or empty at the end of the line (or a comment).
  std::string_view token(std::size_t& column) {
    // A # is not stepped over, so once a comment is reached, further calls return an empty token
    // at its column.
    skip();
    column = i + 1;
    const std::size_t b = i;
    while (i < s.size() && !is_space(s[i]) && s[i] != '#') ++i;
    return s.substr(b, i - b);
  }
};

std::string shown(std::string_view t) {
  if (t.size() > 24) return "'" + std::string(t.substr(0, 24)) + "...'";
  return "'" + std::string(t) + "'";
}

std::uint32_t hex_field(std::string_view t, std::uint64_t line, std::size_t col, const char* what) {
  std::string_view d = t;
  if (d.size() >= 2 && d[0] == '0' && (d[1] == 'x' || d[1] == 'X')) d.remove_prefix(2);
  if (d.empty()) throw LogError(line, col, std::string("expected ") + what + " in hex, got " + shown(t));
  std::uint64_t v = 0;
  for (std::size_t k = 0; k < d.size(); ++k) {
    const char c = d[k];
    unsigned x;
    if (c >= '0' && c <= '9') x = static_cast<unsigned>(c - '0');
    else if (c >= 'a' && c <= 'f') x = static_cast<unsigned>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F') x = static_cast<unsigned>(c - 'A' + 10);
    else {
      // The digits start two columns into the token when 0x was removed: for 0x12G4 at column 10,
      // k is 2 and the G is reported at column 14.
      const std::size_t at = col + static_cast<std::size_t>(d.data() - t.data()) + k;
      throw LogError(line, at, std::string("bad hex digit '") + c + "' in " + what + " " + shown(t));
    }
    v = v * 16 + x;
    // Checked after each digit, so v stays below 2^36 and cannot wrap however long the token is;
    // extra leading zeros are accepted.
    if (v > 0xFFFFFFFFu) throw LogError(line, col, std::string(what) + " " + shown(t) + " does not fit in 32 bits");
  }
  return static_cast<std::uint32_t>(v);
}

}  // namespace

bool parse_log_line(std::string_view text, std::uint64_t line, bool cycle_column, LogRecord& out) {
  Cursor c{text};
  std::size_t col = 0;
  std::string_view t = c.token(col);
  if (t.empty()) return false;  // blank or a comment
  LogRecord r;
  r.line = line;
  if (cycle_column) {
    std::uint64_t v = 0;
    for (char ch : t) {
      if (ch < '0' || ch > '9') throw LogError(line, col, "expected the cycle number (decimal), got " + shown(t));
      // Up to this bound v * 10 + 9 still fits in 64 bits, so the next step cannot wrap.
      if (v > (UINT64_MAX - 9) / 10) throw LogError(line, col, "cycle number " + shown(t) + " is too large");
      v = v * 10 + static_cast<unsigned>(ch - '0');
    }
    r.has_cycle = true;
    r.cycle = v;
    t = c.token(col);
    if (t.empty()) throw LogError(line, col, "expected the PC (hex) after the cycle number");
  }
  r.pc = hex_field(t, line, col, "the PC");
  t = c.token(col);
  if (t.empty()) throw LogError(line, col, "expected a register (0-31 or a name such as $v0) or M after the PC");
  if (t == "M" || t == "m") {
    r.store = true;
    t = c.token(col);
    if (t.empty()) throw LogError(line, col, "expected the store address (hex) after M");
    r.addr = hex_field(t, line, col, "the store address");
  } else {
    std::string_view n = t;
    // The r goes only before a digit: r2 becomes 2, while ra reaches the name lookup whole.
    if (n.size() >= 2 && (n[0] == 'r' || n[0] == 'R') && n[1] >= '0' && n[1] <= '9') n.remove_prefix(1);
    const auto reg = isa::reg_number(n);
    if (!reg) throw LogError(line, col, "expected a register (0-31 or a name such as $v0), got " + shown(t));
    r.reg = *reg;
  }
  t = c.token(col);
  if (t.empty()) throw LogError(line, col, r.store ? "expected the stored value (hex) after the address"
                                                    : "expected the value (hex) after the register");
  r.value = hex_field(t, line, col, "the value");
  t = c.token(col);
  if (!t.empty()) throw LogError(line, col, "unexpected " + shown(t) + " after the value (a comment starts with #)");
  // Tested after the whole line has parsed, so a malformed write to $zero still throws. Stores
  // need the exemption because their reg stays 0.
  if (!r.store && r.reg == 0) return false;  // $zero keeps nothing
  out = r;
  return true;
}

LogReader::LogReader(std::FILE* f, bool cycle_column) : f_(f), cycle_column_(cycle_column), buf_(kBuffer) {}

// Moves the pending bytes to the front, which makes earlier pointers and views into buf_ stale;
// next therefore searches for the newline again after a fill.
bool LogReader::fill() {
  if (eof_) return false;
  if (pos_ > 0) {
    std::memmove(buf_.data(), buf_.data() + pos_, end_ - pos_);
    end_ -= pos_;
    pos_ = 0;
  }
  const std::size_t n = std::fread(buf_.data() + end_, 1, buf_.size() - end_, f_);
  if (n == 0) {
    if (std::ferror(f_)) throw LogError(line_ + 1, 0, "read error");
    eof_ = true;
    return false;
  }
  end_ += n;
  return true;
}

bool LogReader::next(LogRecord& out) {
  for (;;) {
    // Find the end of the next line, reading more as needed.
    const char* nl = nullptr;
    for (;;) {
      nl = static_cast<const char*>(std::memchr(buf_.data() + pos_, '\n', end_ - pos_));
      if (nl) break;
      if (end_ - pos_ > kMaxLine)
        throw LogError(line_ + 1, kMaxLine + 1, "line is longer than " + std::to_string(kMaxLine) + " characters");
      if (!fill()) break;
    }
    if (!nl && pos_ == end_) {
      if (commits_ == 0)
        throw LogError(line_, 0, line_ == 0 ? "the log is empty: no commit lines" : "the log holds no commit lines");
      return false;
    }
    const std::size_t len = nl ? static_cast<std::size_t>(nl - (buf_.data() + pos_)) : end_ - pos_;
    // Catches an overlong line whose newline was already in the buffer; the check in the loop sees
    // only lines still without one.
    if (len > kMaxLine)
      throw LogError(line_ + 1, kMaxLine + 1, "line is longer than " + std::to_string(kMaxLine) + " characters");
    const std::string_view text(buf_.data() + pos_, len);
    // Line number and position move on before the parse, so an error carries this line's number
    // and a later call would start at the following line.
    ++line_;
    pos_ += len + (nl ? 1 : 0);
    if (text.find('\0') != std::string_view::npos)
      throw LogError(line_, text.find('\0') + 1, "a NUL byte: this is not a text log");
    if (parse_log_line(text, line_, cycle_column_, out)) {
      // Set after the parse, which overwrites the whole of out.
      out.unterminated = !nl;
      ++commits_;
      return true;
    }
  }
}

}  // namespace sbst::cosim
