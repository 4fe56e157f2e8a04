// The commit log an RTL testbench writes, read as a stream: one commit per
// line, in constant memory, however long the log.
//
// A log has one of a few layouts (kLogFormats below), all built from the
// same columns:
//
//   [CYCLE | TIME:] PC [WE] REG VALUE    a register write
//   [CYCLE | TIME:] PC [WE] M ADDR VALUE [LANES]  a store (optional)
//
// CYCLE is a decimal cycle number, TIME a decimal $time followed by a colon
// (both skipped); WE is a write enable, one bit or a 4-bit byte mask in hex (a
// line with WE 0 writes nothing and is skipped). REG is 0-31 or a name ($v0,
// v0, r2, $2), or in the xreg layouts the register number in hex as %h prints
// a 5-bit field (04, 1f); a REG of '-' marks an instruction that writes
// nothing. LANES, when a store gives it, is the byte lanes of the aligned
// word it writes, one hex digit (%h of a 4-bit mask, 1-f) or four binary
// digits (%b), bit k for bits 8k+7..8k; VALUE then is the bytes stored, the
// lowest-addressed in bits 7..0. PC, ADDR and VALUE are hex, with or without 0x, in any case. '#'
// starts a comment, blank lines are skipped, writes to $zero are dropped. A
// malformed line is a LogError that names the line, the column and what was
// expected there, with any unprintable byte of it shown as \xNN.
//
// An unknown value as a 4-state simulator prints it (x or z digits in PC,
// ADDR or VALUE, xxxxxxxx or 12xz0000; x or z as a decimal REG, xx or 0x in
// hex) reads: the commit carries which of its columns were unknown, for the
// diff to report as a divergence there.
//
// The layout is detected from the log's first commit lines (the first
// layout of the table that reads all of them, preferring PCs that are
// addresses of the image), or given.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace sbst::cosim {

struct LogFormat {
  enum class Lead : std::uint8_t { None, Cycle, Time };
  std::string_view name;     // "pc-we-reg-value"
  Lead lead;
  bool write_enable;         // a WE column before REG
  bool hex_register;         // REG is the register number in hex (%h)
  std::string_view example;  // one line of it
};

// Every layout, in the order detection tries them.
std::span<const LogFormat> log_formats();
// The layout of that name, or nullptr.
const LogFormat* find_log_format(std::string_view name);
// "pc-reg-value, cycle-pc-reg-value, ...", for a usage message.
std::string log_format_names();

inline constexpr std::uint8_t kUnknownPc = 1, kUnknownReg = 2, kUnknownAddr = 4, kUnknownValue = 8;

struct LogRecord {
  std::uint64_t line = 0;    // 1-based line of the log
  bool store = false;
  std::uint32_t pc = 0;
  unsigned reg = 0;          // a register write: 1-31
  std::uint32_t addr = 0;    // a store: its address
  std::uint32_t value = 0;   // the value written or stored
  std::uint8_t lanes = 0;    // a store's byte lanes (LANES), 0 when the line has none
  bool has_cycle = false;
  std::uint64_t cycle = 0;   // the CYCLE or TIME column
  bool unterminated = false;  // the log's last line, with no line end: perhaps cut off
  // Columns that held x or z digits (kUnknown*), and the VALUE's unknown
  // hex digits (bit k: the k-th digit from the right). Their bits read as 0.
  std::uint8_t unknown = 0;
  std::uint32_t unknown_digits = 0;
  // The REG token as written, for telling the %h layouts apart: its length and
  // whether it starts with 0.
  std::uint8_t reg_chars = 0;
  bool reg_leading_zero = false;
};

class LogError : public std::runtime_error {
 public:
  LogError(std::uint64_t line, std::size_t column, const std::string& what)
      : std::runtime_error(what), line_(line), column_(column) {}
  std::uint64_t line() const { return line_; }
  std::size_t column() const { return column_; }  // 1-based; 0 when the whole line or file is meant

 private:
  std::uint64_t line_;
  std::size_t column_;
};

// text with every byte that is not printable ASCII as \xNN, cut after max bytes.
std::string printable(std::string_view text, std::size_t max = 40);

// One line without its newline, in the given layout. true and out filled for
// a commit; false for a line with no commit (blank, a comment, a write to
// $zero, WE 0). LogError on a malformed line (line is the number to report).
bool parse_log_line(std::string_view text, std::uint64_t line, const LogFormat& format, LogRecord& out);
// The plain layouts: PC REG VALUE, or with a leading cycle column.
bool parse_log_line(std::string_view text, std::uint64_t line, bool cycle_column, LogRecord& out);

class LogReader {
 public:
  // Lines longer than this are an error, not a reason to keep growing a buffer.
  static constexpr std::size_t kMaxLine = 4096;
  // Commit lines looked at to detect the layout.
  static constexpr std::size_t kSample = 64;

  // Reads f (not owned) from where it stands, in the given layout, or (null)
  // in the one detected from its first lines; known_pc, when given, tells the
  // addresses of the image, which a layout's PCs should be.
  LogReader(std::FILE* f, const LogFormat* format, std::function<bool(std::uint32_t)> known_pc = {});
  LogReader(std::FILE* f, bool cycle_column);
  // The next commit; false at the end of the log. LogError on a malformed line,
  // and at the end of a log that held no commit at all. A last line without a
  // line end that does not read is taken as cut off: the log ends before it
  // (cut_line() names it).
  bool next(LogRecord& out);
  std::uint64_t lines() const { return line_; }
  std::uint64_t commits() const { return commits_; }
  // The layout in use (detected once the first line has been asked for).
  const LogFormat& format() const { return *format_; }
  bool detected() const { return detected_; }
  // The store lines read so far.
  std::uint64_t stores() const { return stores_; }
  // The last line, cut off in the middle (no line end, unreadable); 0 if none.
  std::uint64_t cut_line() const { return cut_line_; }
  // The log's first line that is no comment, when it names the columns
  // instead ("PC REG VALUE"): skipped; 0 if none.
  std::uint64_t header_line() const { return header_line_; }

 private:
  struct Line {
    std::string text;
    std::uint64_t number = 0;
    bool terminated = true;
  };
  bool read_line(Line& out);
  bool fill();
  void detect();
  bool parse(const Line& l, LogRecord& out);
  std::FILE* f_;
  const LogFormat* format_;
  bool detected_ = false;
  bool started_ = false;
  std::function<bool(std::uint32_t)> known_pc_;
  std::vector<char> buf_;
  std::size_t pos_ = 0, end_ = 0;
  bool eof_ = false;
  std::uint64_t line_ = 0;
  std::uint64_t commits_ = 0;
  std::uint64_t stores_ = 0;
  std::uint64_t cut_line_ = 0;
  std::uint64_t header_line_ = 0;
  std::vector<Line> sample_;   // lines read for detection, not yet handed out
  std::size_t sample_at_ = 0;
};

}  // namespace sbst::cosim
