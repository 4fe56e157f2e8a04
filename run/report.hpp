// What a run showed, as data and as text: a line per progress word, the
// lamps, the done marker, the verdict, and for a failed test the case that
// failed. make_report (run/report.cpp) gathers it; the text (report_text.cpp)
// and the JSON (report_json.cpp) only format it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "run/failure.hpp"
#include "run/machine.hpp"
#include "run/verdict.hpp"

namespace sbst::run {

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
  Lamps lamps = Lamps::Dark;
  Verdict verdict = Verdict::None;
  std::uint32_t passes = 0;  // from the last progress word
  int last_test = 0;
  std::string verdict_reason;  // "all 20 tests passed"
  bool lamps_agree = true;
  std::string lamps_note;    // said plainly when the lamps disagree with the progress word
  // A run under faults that passed: the image did not notice them.
  bool faults_escaped = false;
  std::string escape_note;   // "the fault jal-link-off=4 @ core escaped: ..."; empty otherwise
  // How it ended.
  End end = End::Limit;
  std::uint32_t end_pc = 0;
  std::uint64_t instructions = 0;   // retired
  std::uint64_t squashed = 0;       // delay slots squashed (counted apart: they retire nothing)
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

// "passed: all 20 tests passed", "no verdict: an exception ended the run"
std::string verdict_text(const Report& r);

std::string header_text(const Report& r);   // what ran, before the progress lines
std::string progress_text(const ProgressLine& line);  // one or two lines, no trailing newline
std::string summary_text(const Report& r);  // lamps, done, verdict, end, hazards
std::string report_text(const Report& r);   // header, progress lines, summary
std::string report_json(const Report& r);   // the same as one JSON document

// Exit status of sbst run for a report: 0 passed, 1 failed, 2 no verdict.
inline int exit_status(const Report& r) { return r.exit_status; }

}  // namespace sbst::run
