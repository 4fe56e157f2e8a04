// What the board says at the end of a run, as data: the state of the lamps,
// the verdict and its reason, and whether the lamps and done_reg agree with
// the last progress word. The verdict goes by the progress word (the lamps
// can lie on a faulty core: a beq that is always taken sends test_end down
// its pass path whatever the count).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "run/machine.hpp"

namespace sbst::run {

enum class Lamps : std::uint8_t {
  Dark,     // never set
  Running,  // indicator_a 1, indicator_b 2, mask 0x0000FFFF
  Passed,   // 1, 1, 0x0000FFFF
  Failed,   // 2, 2, 0
  Unknown,  // any other combination
};
std::string_view lamps_name(Lamps l);  // "dark", "running", "passed", "failed", "unknown"
Lamps lamp_state(const BoardState& b);

enum class Verdict : std::uint8_t { Passed, Failed, None };
std::string_view verdict_name(Verdict v);   // "passed", "failed", "none"
std::string_view verdict_label(Verdict v);  // as the text report leads its line: "PASSED", "FAILED", "no verdict"

struct Judgement {
  Verdict verdict = Verdict::None;
  std::string reason;        // "all 20 tests passed", "an exception ended the run", ...
  Lamps lamps = Lamps::Dark;
  bool lamps_agree = true;
  std::string lamps_note;    // said plainly when the lamps or done_reg disagree with the progress word
  std::uint32_t passes = 0;  // from the last progress word
  int last_test = 0;         // 0: progress_reg never showed a test
  int exit_status = 2;       // 0 passed, 1 failed, 2 no verdict
};

// The verdict of a run that ended as result says; max_instructions names the
// limit when the run reached it.
Judgement judge(const RunResult& result, std::uint64_t max_instructions);

}  // namespace sbst::run
