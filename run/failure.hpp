// Why a test failed, in words: from the branch that took it to inst_error
// and the case records, the case, its vector, the expected value and what
// the core had; and the same for an exception. The image itself records
// none of this; the case records do.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "run/machine.hpp"

namespace sbst::run {

// Why a test failed, from the branch that took it to inst_error.
struct Explanation {
  int test = 0;
  int case_index = 0;         // 1-based; 0 when no case holds the branch (or no records)
  std::string tmpl;           // "case_slt"
  std::string check;          // "comparison", "first comparison", "failure jump", ...
  bool failure_jump = false;  // the unconditional branch that only a wrong transfer reaches
  bool error_flag = false;    // the pass epilogue found the error flag non-zero
  std::uint32_t branch_pc = 0;
  unsigned got_reg = 0, want_reg = 0;
  std::uint32_t got = 0, expected = 0;
  std::uint32_t iut_pc = 0;   // the instruction under test the check is about; 0 when unknown
  std::string iut;            // its disassembly
  std::string what_happened;  // for a branch or jump case, in words: "beq ... was taken on unequal operands"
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
// "Overflow (ExcCode 12) at 0xBFC0xxxx: add $v0, $t0, $t1 ..." for an exception.
std::string describe_exception(const Program& program, const ExceptionInfo& e);

// "test 8 (slt)"
std::string test_title(int test);

}  // namespace sbst::run
