// The log read as a stream: lines from a fixed buffer, the layout detected
// from the first of them, lines of no commit skipped and counted.

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "diff/log_reader.hpp"
#include "diff/log_reader_parts.hpp"

namespace sbst::cosim {

using namespace log_parts;

namespace {

constexpr std::size_t kBuffer = 1u << 16;

// Whether a line has as many words as the layout has columns (M and its
// address for a store).
bool columns_fit(std::string_view text, const LogFormat& f) {
  Cursor c{text};
  std::size_t col = 0, words = 0;
  bool store = false;
  for (std::string_view t = c.token(col); !t.empty(); t = c.token(col), ++words) store = store || t == "M" || t == "m";
  return words == 3u + (f.lead != LogFormat::Lead::None) + f.write_enable + (f.shape == LogFormat::Shape::Word) + store;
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
