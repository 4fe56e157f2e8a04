/*
 * Turns the board state left by a finished run into a verdict, a reason, an exit status and a note
 * on the lamps. judge first classifies the lamps through lamp_state, then decodes the last
 * progress word. For a run that reached its finish, that word alone decides the verdict, and the
 * lamps and done_reg are checked against it. A run that ended otherwise gets no verdict, only the
 * cause and how far it got.
 */
#include "run/verdict.hpp"

#include "image/include/frame.hpp"
#include "run/format.hpp"
#include "util/file.hpp"

namespace sbst::run {

using util::hex32;

std::string_view lamps_name(Lamps l) {
  switch (l) {
    case Lamps::Dark: return "dark";
    case Lamps::Running: return "running";
    case Lamps::Passed: return "passed";
    case Lamps::Failed: return "failed";
    case Lamps::Unknown: return "unknown";
  }
  return "unknown";
}

Lamps lamp_state(const BoardState& b) {
  // Dark goes by the written flags, not the values, so a lamp register explicitly set to 0 is no
  // longer Dark and usually ends as Unknown.
  if (!b.a_written && !b.b_written && !b.mask_written) return Lamps::Dark;
  if (b.a == 1 && b.b == 2 && b.mask == 0x0000FFFF) return Lamps::Running;
  if (b.a == 1 && b.b == 1 && b.mask == 0x0000FFFF) return Lamps::Passed;
  if (b.a == 2 && b.b == 2 && b.mask == 0) return Lamps::Failed;
  return Lamps::Unknown;
}

std::string_view verdict_name(Verdict v) {
  switch (v) {
    case Verdict::Passed: return "passed";
    case Verdict::Failed: return "failed";
    case Verdict::None: return "none";
  }
  return "none";
}

std::string_view verdict_label(Verdict v) {
  switch (v) {
    case Verdict::Passed: return "PASSED";
    case Verdict::Failed: return "FAILED";
    case Verdict::None: return "no verdict";
  }
  return "no verdict";
}

Judgement judge(const RunResult& res, std::uint64_t max_instructions) {
  Judgement j;
  j.lamps = lamp_state(res.board);
  // The verdict reads the last word progress_reg holds, listed or not.
  const bool reported = res.board.progress_written && (res.board.progress >> 24);
  // The top byte is the test number and the low 24 bits the pass count: 0x14000013 means test 20
  // with 19 passes. A written word whose top byte is 0 counts as no report, leaving both fields at
  // 0.
  if (reported) {
    j.last_test = static_cast<int>(res.board.progress >> 24);
    j.passes = res.board.progress & 0x00FFFFFFu;
  }
  const int n_tests = res.test_count;
  const std::string of_all = " of " + std::to_string(n_tests);
  if (res.end == End::Finished) {
    // Both parts must match, so with a test_count of 0 this is false: a reported test number is at
    // least 1.
    const bool all = reported && j.last_test == n_tests && j.passes == static_cast<std::uint32_t>(n_tests);
    j.verdict = all ? Verdict::Passed : Verdict::Failed;
    j.exit_status = all ? 0 : 1;
    if (all) {
      j.reason = "all " + std::to_string(n_tests) + " tests passed";
    } else if (!reported) {
      j.reason = "the run reached test_finish without a test reporting (progress_reg never showed a test)";
    } else {
      j.reason = std::to_string(j.passes) + of_all + " tests passed";
      if (j.last_test != n_tests)
        j.reason += ", and the last progress word is test " + std::to_string(j.last_test) + "'s";
    }
    const Lamps want = all ? Lamps::Passed : Lamps::Failed;
    if (j.lamps != want) {
      j.lamps_agree = false;
      j.lamps_note = j.lamps == Lamps::Dark
                         ? "the lamps were never set, but the run reached test_finish"
                         : "the lamps show " + std::string(lamps_name(j.lamps)) + ", but progress_reg says " +
                               std::to_string(j.passes) + of_all + " tests passed: the lamps are wrong";
    }
    // done_reg findings are appended to any lamp note after "; " and clear lamps_agree even when
    // the lamps themselves match.
    if (!res.board.done_written) {
      j.lamps_note += std::string(j.lamps_note.empty() ? "" : "; ") + "done_reg was never written";
      j.lamps_agree = false;
    } else if (res.board.done != 0xFF) {
      j.lamps_note += std::string(j.lamps_note.empty() ? "" : "; ") + "done_reg shows " + hex32(res.board.done) +
                      ", not 0x000000FF";
      j.lamps_agree = false;
    }
    return j;
  }
  // From here the lamps are recorded but not compared, so lamps_agree stays true and lamps_note
  // empty.
  j.verdict = Verdict::None;
  j.exit_status = 2;
  switch (res.end) {
    case End::Exception: j.reason = "an exception ended the run"; break;
    case End::Vector: j.reason = "execution ran into the exception vector"; break;
    case End::Stopped: j.reason = "the run stopped at " + hex32(res.pc); break;
    // Any other End value lands here and is described as the instruction limit.
    default: j.reason = "the limit of " + grouped(max_instructions) + " instructions was reached"; break;
  }
  if (reported)
    j.reason += " (" + std::to_string(j.passes) + of_all + " passed up to test " + std::to_string(j.last_test) + ")";
  return j;
}

}  // namespace sbst::run
