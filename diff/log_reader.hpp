// The commit log an RTL testbench writes, read as a stream: one commit per
// line, in constant memory, however long the log.
//
// A log has one of a few layouts (kLogFormats in log_reader_parts.hpp), most of them
// built from the same columns:
//
//   [CYCLE | TIME: | [CYCLE]] PC [WE] REG VALUE    a register write
//   [CYCLE | TIME: | [CYCLE]] PC [WE] M ADDR VALUE [LANES]  a store (optional)
//
// CYCLE is a decimal cycle number, TIME a decimal $time followed by a colon
// (both skipped); WE is a write enable, one bit or a 4-bit byte mask in hex (a
// line with WE 0 writes nothing and is skipped). REG is a number (0-31, or in
// the xreg layouts in hex as %h prints a 5-bit field: 04, 1f) or a name in any
// case: rN, xN, $N, the ABI names with or without $ ($v0, v0, T0); a REG of
// '-' marks an instruction that writes nothing. LANES, when a store gives it,
// is the byte lanes of the aligned word it writes, one hex digit (%h of a
// 4-bit mask, 1-f) or four binary digits (%b), bit k for bits 8k+7..8k; VALUE
// then is the bytes stored, the lowest-addressed in bits 7..0. PC, ADDR and VALUE are hex,
// with or without 0x, in any case. The other layouts: KEY=VALUE lines
// (PC=bfc0039c r4=0), an instruction-set simulator's commit line (core 0: 3
// 0xPC (0xWORD) x4 0xVALUE), and two commits on one line (a two-wide core).
// '#' starts a comment, blank lines are skipped, writes to $zero are dropped.
// A malformed line is a LogError that names the line, the column and what
// was expected there, with any unprintable byte of it shown as \xNN.
//
// A line that no layout reads as a commit (a testbench's own messages: "VCD
// info: ...", "INFO: reset released") is skipped and counted, unless the
// reader is strict; a line that starts like a commit of the log's layout
// (its PC column reads as an address of the image) and does not read is
// malformed, whatever the reader.
//
// An unknown value as a 4-state simulator prints it (x or z digits in PC,
// ADDR or VALUE, xxxxxxxx or 12xz0000; x or z as a decimal REG, xx or 0x in
// hex; x or z in WE) reads: the commit carries which of its columns were
// unknown, for the diff to report as a divergence there.
//
// The layout is detected from the log's first commit lines (the layout of
// the table that reads the most of them and misreads none, preferring PCs
// that are addresses of the image), or given.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sbst::cosim {

struct LogFormat {
  enum class Lead : std::uint8_t { None, Cycle, Time, Bracket };
  enum class Shape : std::uint8_t {
    Columns,   // [LEAD] PC [WE] REG VALUE
    Word,      // [LEAD] PC WORD REG VALUE: the instruction word after the PC
    KeyValue,  // KEY=VALUE words in any order: pc=, rd= and data=, or a register as the key (r4=)
    Commit,    // an instruction-set simulator's: core N: [PRIV] PC (WORD) [REG VALUE] [mem ADDR [VALUE]]
    TwoWide,   // [CYCLE] PC REG VALUE [PC REG VALUE]: up to two commits a line
  };
  std::string_view name;     // "pc-we-reg-value"
  Lead lead;
  bool write_enable;         // a WE column before REG
  bool hex_register;         // a REG number is in hex (%h)
  Shape shape;
  std::string_view example;  // one line of it
};

// Every layout, in the order detection tries them.
std::span<const LogFormat> log_formats();
// The layout of that name, or nullptr.
const LogFormat* find_log_format(std::string_view name);
// "pc-reg-value, cycle-pc-reg-value, ...", for a usage message.
std::string log_format_names();

inline constexpr std::uint8_t kUnknownPc = 1, kUnknownReg = 2, kUnknownAddr = 4, kUnknownValue = 8, kUnknownEnable = 16;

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

// A register as a log writes it, in any case: a number (decimal, or in hex
// when hex), rN, xN, $N, an ABI name with or without $ ($t0, T0, $fp, s8).
// nullopt for anything else; "x" alone is no name (an unknown register).
std::optional<unsigned> log_register(std::string_view token, bool hex = false);

// One line without its newline, in the given layout: the commits it holds
// (0, 1, or 2 for a two-wide core's line) into out. 0 for a line with no
// commit (blank, a comment, a write to $zero, WE 0). LogError on a line the
// layout does not read (line is the number to report).
std::size_t parse_log_records(std::string_view text, std::uint64_t line, const LogFormat& format,
                              std::span<LogRecord, 2> out);
// The same for a layout of one commit a line: true and out filled for a commit.
bool parse_log_line(std::string_view text, std::uint64_t line, const LogFormat& format, LogRecord& out);
// The plain layouts: PC REG VALUE, or with a leading cycle column.
bool parse_log_line(std::string_view text, std::uint64_t line, bool cycle_column, LogRecord& out);

class LogReader {
 public:
  // Lines longer than this are an error, not a reason to keep growing a buffer.
  static constexpr std::size_t kMaxLine = 4096;
  // Commit lines looked at to detect the layout.
  static constexpr std::size_t kSample = 64;
  // Lines read at most to find them, past a testbench's own messages.
  static constexpr std::size_t kSampleLines = 4096;

  // Reads f (not owned) from where it stands, in the given layout, or (null)
  // in the one detected from its first lines; known_pc, when given, tells the
  // addresses of the image, which a layout's PCs should be.
  // Lines that are no commit: skipped and counted, or (strict) an error.
  LogReader(std::FILE* f, const LogFormat* format, std::function<bool(std::uint32_t)> known_pc = {},
            bool strict = false);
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
  // The lines skipped as no commit, and the first few of them (line, text).
  static constexpr std::size_t kShownSkipped = 3;
  std::uint64_t skipped() const { return skipped_; }
  const std::vector<std::pair<std::uint64_t, std::string>>& first_skipped() const { return first_skipped_; }
  // A LogError when the skipped lines outnumber the commits read: the layout
  // is not the log's, or the log is mostly something else.
  void check_skipped() const;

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
  void skip(const Line& l);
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
  bool strict_ = false;
  std::uint64_t skipped_ = 0;
  std::vector<std::pair<std::uint64_t, std::string>> first_skipped_;
  LogRecord second_;           // a two-wide line's second commit, handed out next
  bool has_second_ = false;
};

}  // namespace sbst::cosim
