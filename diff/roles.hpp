// Where a word stands in the image and what it is there for, from the
// image's case records: the unit, the case, and the word's role (li_spaced
// of operand A, spacer, instruction under test, comparison, tag load,
// failure jump, delay slot, inst_error, ...).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "image/include/image.hpp"
#include "run/program.hpp"

namespace sbst::cosim {

enum class Role : std::uint8_t {
  Unknown,       // no case records, or outside every unit
  Start,         // the start unit (label says where)
  SpinFinish,    // the spin loop at test_finish
  SpinException, // the spin loop at the exception entry
  Prologue,      // lui $s0 / addiu $s2 of a test procedure
  SetUp,         // a word of the unit before its first case
  LiSpaced,      // one of the five words of a constant load
  TagLoad,       // li_spaced of a tag into a result register: only the expected path runs it
  Spacer,
  Nop,
  DelaySlot,     // the word after a branch or jump (not an instruction under test)
  Iut,           // an instruction under test
  Comparison,    // a checking branch to inst_error
  FailureJump,   // the branch to inst_error that only a wrong transfer reaches
  CaseWord,      // any other word of a case (a return-address save, a branch of the template)
  PassEpilogue,
  InstError,
  Padding,       // zero words up to the next unit
};

struct Place {
  std::uint32_t addr = 0;
  Role role = Role::Unknown;
  std::string unit;                          // "n8_slt", "start"; empty outside every unit
  int test = 0;
  const image::CaseRecord* kase = nullptr;   // the case holding the word
  const image::Check* check = nullptr;       // Comparison, FailureJump: the check
  std::string field;                         // LiSpaced, TagLoad: the vector field loaded ("A", "tag A")
  unsigned reg = 0;                          // LiSpaced, TagLoad: the register loaded
  int li_word = 0;                           // LiSpaced, TagLoad: 1-5
  std::string label;                         // Start: "locate+0x14"
  std::string text;                          // the role in words: "li_spaced of A into $t0 (word 5 of 5: addiu)"
};

class ImageMap {
 public:
  explicit ImageMap(const run::Program& program);
  bool has_records() const { return img_ != nullptr; }
  const image::Image* image() const { return img_; }
  // The loops the run ends in (the program's, found when the map was made).
  const run::EndLoops& end_loops() const { return end_loops_; }

  Place at(std::uint32_t addr) const;
  // "n8_slt case 1 (case_slt): instruction under test", "start: locate+0x14", ...
  std::string where(std::uint32_t addr) const;
  // "A=0x44B3CD00 B=0xFD0DAF11 E=0x00000000"
  static std::string vector_text(const image::CaseRecord& c);
  // The expected value of a case when its vector names one ("E", "expected", "expected $v0").
  static std::vector<const image::VectorField*> expected_fields(const image::CaseRecord& c);

 private:
  std::optional<std::uint32_t> word(std::uint32_t addr) const;
  void case_role(Place& p) const;
  const run::Program& program_;
  run::EndLoops end_loops_;  // found once, on the program
  const image::Image* img_;
};

}  // namespace sbst::cosim
