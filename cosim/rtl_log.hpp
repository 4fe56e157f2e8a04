// The commit log an RTL testbench writes, read as a stream: one commit per
// line, in constant memory, however long the log.
//
//   [CYCLE] PC REG VALUE        a register write: REG is 0-31 or a name ($v0, v0, r2, $2)
//   [CYCLE] PC M ADDR VALUE     a store (optional)
//
// PC, ADDR and VALUE are hex, with or without 0x, in any case; CYCLE (only
// with cycle_column) is decimal. '#' starts a comment, blank lines are
// skipped, writes to $zero are dropped. A malformed line is a LogError that
// names the line, the column and what was expected there.
#pragma once

#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace sbst::cosim {

struct LogRecord {
  std::uint64_t line = 0;    // 1-based line of the log
  bool store = false;
  std::uint32_t pc = 0;
  unsigned reg = 0;          // a register write: 1-31
  std::uint32_t addr = 0;    // a store: its address
  std::uint32_t value = 0;   // the value written or stored
  bool has_cycle = false;
  std::uint64_t cycle = 0;
  bool unterminated = false;  // the log's last line, with no line end: perhaps cut off
};

class LogError : public std::runtime_error {
 public:
  LogError(std::uint64_t line, std::size_t column, const std::string& what)
      : std::runtime_error(what), line_(line), column_(column) {}
  std::uint64_t line() const { return line_; }
  std::size_t column() const { return column_; }  // 1-based; 0 when the whole file is meant

 private:
  std::uint64_t line_;
  std::size_t column_;
};

// One line without its newline. true and out filled for a commit; false for
// a line with no commit (blank, a comment, a write to $zero). LogError on a
// malformed line (line is the number to report).
bool parse_log_line(std::string_view text, std::uint64_t line, bool cycle_column, LogRecord& out);

class LogReader {
 public:
  // Lines longer than this are an error, not a reason to keep growing a buffer.
  static constexpr std::size_t kMaxLine = 4096;

  // Reads f (not owned) from where it stands.
  LogReader(std::FILE* f, bool cycle_column);
  // The next commit; false at the end of the log. LogError on a malformed line,
  // and at the end of a log that held no commit at all.
  bool next(LogRecord& out);
  std::uint64_t lines() const { return line_; }
  std::uint64_t commits() const { return commits_; }

 private:
  bool fill();
  std::FILE* f_;
  bool cycle_column_;
  std::vector<char> buf_;
  std::size_t pos_ = 0, end_ = 0;
  bool eof_ = false;
  std::uint64_t line_ = 0;
  std::uint64_t commits_ = 0;
};

}  // namespace sbst::cosim
