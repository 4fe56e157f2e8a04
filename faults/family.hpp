// A family of faults: one row of a table (faults/families.cpp for the
// catalogue's own) with a name, parameter slots and how a member, one value
// per slot, turns into a FaultSpec. What a row may say about its slots is all
// the parser and the enumeration know about a family: neither has a case for
// any one of them.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "faults/spec.hpp"
#include "isa/isa.hpp"

namespace sbst::faults {

struct FamilyInfo {
  std::string_view id;
  std::string_view syntax;   // "result-bit:OP:BIT:V"
  std::string_view hook;
  std::string_view summary;
};

// The values of a member's slots, as its name gives them.
struct Args {
  std::vector<std::string> v;
  const std::string& s(std::size_t i) const { return v[i]; }
  long n(std::size_t i) const;
  isa::Op op(std::size_t i) const;  // an instruction's name
  unsigned reg(std::size_t i) const;  // a register's name
};

struct Slot {
  std::string_view name;                 // "op", "bit", "value"
  std::vector<std::string> values;       // what the default catalogue enumerates (a value may hold colons)
  long lo = 0, hi = -1;                  // hi >= lo: any integer in [lo, hi] parses (values aside)
  bool open_ops = false;                 // an op slot that also takes the instructions the image does not use
  bool open = false;                     // takes any text: the family's validity check decides
  // The last slot may be left out of a name: it then has this value (where
  // implied_if holds of the other values: reg-write's bit, for a lost write).
  // With unnamed, the catalogue names a member with this value without it too.
  std::optional<std::string> implied = std::nullopt;
  std::function<bool(const Args&)> implied_if = nullptr;
  bool unnamed = false;
  std::vector<std::string> suite_values = {};  // what the full suite's catalogue enumerates besides (names take them too)

  bool accepts(const std::string& v) const;
  // Whether a name of these values (this slot's the last) may leave it out.
  bool may_leave_out(const Args& a) const;
};

struct Family {
  FamilyInfo info;
  std::vector<Slot> slots;
  // Whether a combination is a member (a field the instruction has, ...).
  std::function<bool(const Args&)> valid;
  // The member: its class, description and FaultSpec (name, family, hook, params are filled in).
  std::function<void(const Args&, Member&)> build;
  bool suite_only = false;  // enumerated by the full suite's catalogue only (names take it always)
};

// The rows of the catalogue, in the order it lists their members.
const std::vector<Family>& standard_families();

// ---------------------------------------------------------------- what rows are made of

// The instructions the image uses, in the order slots list them, and the
// others, which members name (a campaign over them shows they never fire) but
// the default catalogue does not enumerate.
struct OpName {
  std::string_view name;
  isa::Op op;
};
std::span<const OpName> image_ops();
std::span<const OpName> other_ops();
std::optional<isa::Op> op_named(std::string_view name);

bool reads_rs(isa::Op op);
bool reads_rt(isa::Op op);
bool is_branch(isa::Op op);  // the conditional branches: beq, bne, blez, bgtz, bltz, bgez, bltzal, bgezal
bool is_store(isa::Op op);   // sw, sb, sh, swl, swr
bool has_field(isa::Op op, std::string_view field);  // "rs", "rt", "rd", "sa", "imm"

std::vector<std::string> names_of(std::initializer_list<std::string_view> l);
std::vector<std::string> range(int lo, int hi);
Slot bits(int lo, int hi);   // "bit": lo..hi
Slot value01();              // "value": 0, 1
Slot ops_slot(const std::function<bool(isa::Op)>& keep);  // "op": the image's instructions that keep holds for
Slot regs_slot();            // "reg": the registers the image uses
Slot one(std::string_view name, std::initializer_list<std::string_view> values);
// s with more values that only the full suite's catalogue enumerates.
Slot with_suite(Slot s, std::initializer_list<std::string_view> more);

bool any_args(const Args&);
std::string stuck_text(const Args& a, std::size_t bit_i, std::size_t v_i);  // "bit 5 stuck at 1"
core::Bits stuck(const Args& a, std::size_t bit_i, std::size_t v_i);
core::Bits field_bit(std::string_view field, unsigned b, bool one);  // a field bit of the word, stuck
std::string reg_text(unsigned r);  // "$t0"

}  // namespace sbst::faults
