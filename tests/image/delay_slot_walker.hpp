// A small walker for the delay-slot tests: it runs one test procedure of a
// linked image, instruction by instruction with delay slots, and records the
// executed path, the progress word and any read that stands closer than four
// slots to the register's last write. It knows only the fifteen instructions
// the image uses, and a few deliberate misbehaviours to show what the cases
// catch. It is no model of any pipeline: a read sees the latest write.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "image/include/image.hpp"

namespace delay_slot_walk {

struct Misbehaviour {
  bool skip_not_taken_slot = false;  // the delay slot of a branch that falls through is not run
  bool skip_taken_slot = false;      // the delay slot of a taken branch or jump is not run
  bool lose_slot_stores = false;     // a store in a delay slot writes nothing
  bool beq_always_taken = false;     // beq also branches on unequal registers
  bool bne_never_taken = false;      // bne does not branch on unequal registers
  bool jumps_fall_through = false;   // j and jal go on to the next word (jal still links)
  bool any() const {
    return skip_not_taken_slot || skip_taken_slot || lose_slot_stores || beq_always_taken ||
           bne_never_taken || jumps_fall_through;
  }
};

struct Walk {
  std::vector<std::uint32_t> path;  // address of every executed instruction
  bool returned = false;            // a jr ran (with its delay slot) within the step limit
  std::uint32_t return_to = 0;
  std::optional<std::uint32_t> progress;  // the last word stored to progress_reg
  std::uint32_t pass_count = 0;           // $s3 at the end
  std::uint32_t regs[32] = {};
  std::vector<std::string> spacing;       // reads too close to their write, or of never-written registers
  std::uint32_t left_from = 0;            // the taken branch that entered inst_error, 0 if none
  std::map<std::uint32_t, std::uint32_t> ram;  // every word stored, progress_reg included
};

inline constexpr std::uint32_t kReturnAddress = 0x9FC0F000;  // where the caller's jal would return
inline constexpr std::uint32_t kDebris = 0x5A5A0000;         // what an unwritten register holds (| its number)

// Runs the procedure of `test` in img, entered as the sequencer enters it: by
// a jal two slots before its first word, with $s1 = progress_reg's address
// and $s3 = pass_count. Stops after the jr's delay slot or after max_steps.
Walk walk(const sbst::image::Image& img, int test, std::uint32_t pass_count, Misbehaviour m = {},
          std::size_t max_steps = 20000);

// The case and check through which a walk left for inst_error: "case 1, first comparison".
std::string exit_reason(const sbst::image::Image& img, const Walk& w);

}  // namespace delay_slot_walk
