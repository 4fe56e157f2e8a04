// What a run showed, as a person watching the board would want it: a line per
// progress word, the lamps, the done marker, the verdict, and for a failed
// test the case that failed with its vector, the expected value and what the
// core had. The image itself records none of this; the case records do.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "run/machine.hpp"

namespace sbst::run {

// Why a test failed, from the branch that took it to inst_error.
struct Explanation {
  int test = 0;
  int case_index = 0;         // 1-based; 0 when no case holds the branch (or no records)
  std::string tmpl;           // "case_slt"
  std::string check;          // "comparison", "first comparison", "failure jump", ...
  bool failure_jump = false;  // the unconditional branch that only a wrong transfer reaches
  bool error_flag = false;    // the pass epilogue found $s2 non-zero
  std::uint32_t branch_pc = 0;
  unsigned got_reg = 0, want_reg = 0;
  std::uint32_t got = 0, expected = 0;
  std::string text;           // one line, as printed
};

struct ProgressLine {
  std::uint32_t word = 0;
  int test = 0;               // bits 31..24
  std::uint32_t passes = 0;   // bits 23..0
  std::string name;           // "slt"; empty for test 0 (the word locate writes)
  bool passed = false;        // the pass count grew by one with this word
  std::uint64_t at = 0;       // ordinal of the store
  std::uint32_t pc = 0;
  std::string note;           // out of order, a count that jumped, ...
  std::optional<Explanation> why;  // for a test that did not pass
};

// One progress store, described against the previous one (the first store
// of a run follows "no test, no pass").
ProgressLine describe_progress(const Program& program, const BoardAccess& store, const BranchRecord& last_branch,
                               const ProgressLine* previous);
std::string progress_text(const ProgressLine& line);  // one or two lines, no trailing newline

struct FaultLine {
  std::string name, scope, description;
  std::size_t words = 0;  // ROM words the fault changes
};

struct Report {
  // What ran.
  std::string source;
  std::uint64_t seed = 0;
  bool records = false;
  Pipeline pipeline = Pipeline::NoForwarding;
  std::uint32_t skip_delay = 1;
  std::vector<SkipChange> skip_changes;
  std::uint64_t max_instructions = 0;
  std::vector<FaultLine> faults;
  // What the board showed.
  std::vector<ProgressLine> progress;
  BoardState board;
  std::string lamps;         // "running", "passed", "failed", "dark" (never set), "unknown"
  std::string verdict;       // "passed", "failed", "none"
  std::uint32_t passes = 0;  // from the last progress word
  int last_test = 0;
  std::string verdict_text;
  bool lamps_agree = true;
  std::string lamps_note;    // said plainly when the lamps disagree with the progress word
  // How it ended.
  End end = End::Limit;
  std::uint32_t end_pc = 0;
  std::uint64_t instructions = 0;
  std::optional<ExceptionInfo> exception;
  std::string exception_text;
  std::uint64_t hazard_count = 0;
  std::vector<Hazard> hazards;
  std::vector<BoardAccess> accesses;  // as logged (the first Board::kLogLimit)
  std::uint64_t access_count = 0;
  std::uint64_t progress_count = 0;    // progress words written, listed or not
  std::uint64_t skip_reads = 0;
  int exit_status = 2;       // 0 passed, 1 failed, 2 no verdict
};

// At most kProgressListed progress lines are listed (a looping core writes
// the word again and again); progress_count says how many there were.
inline constexpr std::size_t kProgressListed = 200;
Report make_report(const Program& program, const RunOptions& options, const RunResult& result);

std::string header_text(const Report& r);   // what ran, before the progress lines
std::string summary_text(const Report& r);  // lamps, done, verdict, end, hazards
std::string report_text(const Report& r);   // header, progress lines, summary
std::string report_json(const Report& r);   // the same as one JSON document

// Exit status of sbst run for a report: 0 passed, 1 failed, 2 no verdict.
inline int exit_status(const Report& r) { return r.exit_status; }

// "Overflow (ExcCode 12) at 0xBFC0xxxx: add $v0, $t0, $t1 ..." for an exception.
std::string describe_exception(const Program& program, const ExceptionInfo& e);

}  // namespace sbst::run
