// A fault as data: which instructions it bears on and what it does there,
// as the catalogue's families make it (faults/families.cpp) and as
// faults/hooks.cpp turns it into the core's hooks.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/fault_effect.hpp"
#include "core/predecode.hpp"
#include "isa/isa.hpp"

namespace sbst::faults {

class Words;

// FaultSpec::ops: a bit per instruction.
constexpr std::uint64_t op_bit(isa::Op op) { return 1ull << static_cast<unsigned>(op); }

// Which neighbouring word also brings an instruction into a fault's scope.
enum class Reach : std::uint8_t {
  Self,           // only the instruction's own address
  OrDelaySlot,    // a control transfer whose delay slot lies in the scope
  OrBranch,       // a delay-slot instruction whose branch lies in the scope
};

struct FaultSpec {
  enum class On : std::uint8_t {
    Ops,        // instructions whose opcode is in ops
    Writers,    // instructions that write register reg
    Transfers,  // control transfers (whose opcode is in ops, when ops is not empty)
    Nothing,    // no instruction: a fault of the whole core (pipeline, PC incrementer)
  };
  On on = On::Ops;
  std::uint64_t ops = 0;          // bit per isa::Op
  unsigned reg = 0;
  bool spare_b = false;           // not beq $zero, $zero (the decoder treats b apart)
  bool delay_slot_only = false;
  bool sa_zero_only = false;      // an sll by 0 that is not the nop word
  std::uint32_t at = 0;           // non-zero: only the instruction at this address
  Reach reach = Reach::Self;

  // The faulty decoder passes the word on with these bits changed.
  core::Bits word;
  bool word_fires_always = false;  // the change is in a register field: every execution differs
  // Edits of what executes.
  core::K as = core::K::Count;     // executes as this kind
  bool imm_zext = false;           // the immediate zero-extended
  bool imm_sext = false;           // the immediate sign-extended (andi, ori, xori)
  bool target_from_branch = false; // the target counted from the branch, not its delay slot
  bool link = false;               // the link is pc + link_offset
  int link_offset = 8;
  bool no_link = false;            // jal without its link
  bool as_nop = false;             // decoded as a nop
  core::FaultEffect effect;        // the run-time hooks (operands, result, destination, condition, memory)
  bool annul_taken = false, annul_not_taken = false;
  // Faults of the whole core.
  core::PipelineFault pipeline = core::PipelineFault::None;
  core::ExceptionFault exception = core::ExceptionFault::None;
  bool pc = false;
  core::Bits pc_bits;

  bool global() const { return on == On::Nothing; }

  // Whether the fault is about this instruction (its opcode, the register it
  // writes, ...), whether or not it changes what the instruction does.
  bool bears_on(const core::Insn& insn, const core::Site& site) const;
  // Applies the fault (counter id) to one instruction; true if it changes it.
  bool apply(std::uint16_t id, core::Insn& insn, const core::Site& site) const;
  // Whether apply changes the instruction, and (unless it annuls a delay
  // slot) what the faulty core then executes and whether every execution
  // fires or only one whose value differs; insn is left alone.
  bool decide(const core::Insn& insn, const core::Site& site, core::Uop& bad, bool& fires_always,
              bool& compare) const;
  // The addresses of the words of a program the fault changes, in the order
  // the index holds them: only the words it can bear on are looked at.
  std::vector<std::uint32_t> touched(const Words& words) const;
  // Whether this fault changes every word prev changes, and into the same
  // instruction, but for the values its run-time hooks force (the operands
  // and result as the ALU sees them, the condition, the data RAM's
  // addresses, lanes and load path): then blocks predecoded under prev run
  // this fault once patch has rewritten their effects. Neither may be a
  // fault of the whole core.
  bool patches(const FaultSpec& prev) const;
  // An effect apply made with prev's hooks (prev the first fault on its
  // word, patches(prev) true), rewritten into the one apply makes with these.
  void patch(core::FaultEffect& e) const;
};

// One member of the catalogue.
struct Member {
  std::string name;         // "result-bit:addu:5:1"
  std::string family;       // "result-bit"
  std::string hook;         // "result", "operand", "decode", "register file", ...
  std::string klass;        // the instruction class it touches: "addu", "loads", "writers of $t0", ...
  std::string description;  // one line
  std::vector<std::pair<std::string, std::string>> params;  // {"op","addu"}, {"bit","5"}, {"value","1"}
  FaultSpec spec;
};

}  // namespace sbst::faults
