// What the family rows are made of: the instructions and registers the
// image uses, the usual slots, and the slots' matching of a name's values.
#include <array>
#include <cstdlib>

#include "faults/family.hpp"

namespace sbst::faults {

using isa::Op;

namespace {

// The instructions by their names in the instruction table, which the
// fault names use.
constexpr Op kImageOps[] = {Op::LUI, Op::ADDIU, Op::ADDU, Op::OR,  Op::SLT, Op::SLTI, Op::SLTIU, Op::SLL,
                            Op::LW,  Op::SW,    Op::BEQ,  Op::BNE, Op::J,   Op::JAL,  Op::JR};

constexpr Op kOtherOps[] = {Op::SRL,  Op::SRA,  Op::SUBU, Op::AND, Op::XOR, Op::NOR, Op::SLTU,
                            Op::ANDI, Op::ORI,  Op::XORI, Op::SLLV, Op::SRLV, Op::SRAV, Op::LB,
                            Op::LBU,  Op::LH,   Op::LHU,  Op::SB,  Op::SH,  Op::JALR,
                            // The rest of MIPS-I, which only the full suite runs.
                            Op::ADD,  Op::ADDI, Op::SUB,  Op::LWL, Op::LWR, Op::SWL, Op::SWR,
                            Op::MULT, Op::MULTU, Op::DIV, Op::DIVU, Op::MFHI, Op::MFLO, Op::MTHI,
                            Op::MTLO, Op::BLEZ, Op::BGTZ, Op::BLTZ, Op::BGEZ, Op::BLTZAL, Op::BGEZAL,
                            Op::SYSCALL, Op::BREAK, Op::MFC0, Op::MTC0, Op::RFE};

// Taking the array by reference lets N be deduced, so the table of names grows with the list it is
// made from.
template <std::size_t N>
std::array<OpName, N> named(const Op (&ops)[N]) {
  std::array<OpName, N> a{};
  for (std::size_t i = 0; i < N; ++i) a[i] = {isa::info(ops[i]).name, ops[i]};
  return a;
}

// Built on the first call and kept until the process ends, so the spans image_ops hands out stay
// valid.
const auto& image_op_names() {
  static const auto a = named(kImageOps);
  return a;
}

const auto& other_op_names() {
  static const auto a = named(kOtherOps);
  return a;
}

// The registers only the full suite uses.
constexpr unsigned kSuiteRegs[] = {isa::at, isa::s4, isa::k0, isa::k1, isa::gp, isa::sp, isa::fp};

// The registers the image uses (none of $at, $k0, $k1, $gp, $sp, $fp, $s4).
constexpr unsigned kRegs[] = {isa::v0, isa::v1, isa::a0, isa::a1, isa::a2, isa::a3, isa::t0, isa::t1,
                              isa::t2, isa::t3, isa::t4, isa::t5, isa::t6, isa::t7, isa::t8, isa::t9,
                              isa::s0, isa::s1, isa::s2, isa::s3, isa::s5, isa::s6, isa::s7, isa::ra};

// An empty string or a sign fails, so "-1" never reaches strtol in Slot::accepts.
bool all_digits(const std::string& v) { return !v.empty() && v.find_first_not_of("0123456789") == std::string::npos; }

}  // namespace

std::span<const OpName> image_ops() { return image_op_names(); }
std::span<const OpName> other_ops() { return other_op_names(); }

std::optional<Op> op_named(std::string_view n) {
  for (const auto& o : image_op_names())
    if (o.name == n) return o.op;
  for (const auto& o : other_op_names())
    if (o.name == n) return o.op;
  return std::nullopt;
}

long Args::n(std::size_t i) const { return std::strtol(v[i].c_str(), nullptr, 10); }
// The optional is dereferenced unchecked: the value must already be known to name an instruction,
// as reg below needs a register name.
Op Args::op(std::size_t i) const { return *op_named(v[i]); }
unsigned Args::reg(std::size_t i) const { return *isa::reg_number(v[i]); }

bool reads_rs(Op op) { return isa::info(op).flags & isa::kReadsRs; }
bool reads_rt(Op op) { return isa::info(op).flags & isa::kReadsRt; }
// Conditional branches only, the linking ones included; the jumps J, JAL, JR and JALR give false.
bool is_branch(Op op) {
  switch (op) {
    case Op::BEQ: case Op::BNE: case Op::BLEZ: case Op::BGTZ: case Op::BLTZ: case Op::BGEZ: case Op::BLTZAL:
    case Op::BGEZAL: return true;
    default: return false;
  }
}
bool is_store(Op op) { return op == Op::SW || op == Op::SB || op == Op::SH || op == Op::SWL || op == Op::SWR; }
bool has_field(Op op, std::string_view f) {
  const auto p = isa::info(op).pattern;
  // The pattern marks each operand field with a letter; a name outside these five becomes '?'.
  const char c = f == "rs" ? 's' : f == "rt" ? 't' : f == "rd" ? 'd' : f == "sa" ? 'a' : f == "imm" ? 'i' : '?';
  for (char x : p)
    if (x == c) return true;
  return false;
}

std::vector<std::string> names_of(std::initializer_list<std::string_view> l) {
  std::vector<std::string> v;
  for (auto s : l) v.emplace_back(s);
  return v;
}
// Both ends are included: range(0, 3) gives "0" to "3", and hi below lo gives an empty list.
std::vector<std::string> range(int lo, int hi) {
  std::vector<std::string> v;
  for (int i = lo; i <= hi; ++i) v.push_back(std::to_string(i));
  return v;
}
Slot bits(int lo, int hi) { return {"bit", range(lo, hi), lo, hi}; }
Slot value01() { return one("value", {"0", "1"}); }
Slot one(std::string_view name, std::initializer_list<std::string_view> values) { return {name, names_of(values)}; }
// keep sorts names into the slot but does not close it: with is_store, values holds only SW and
// suite_values the other stores, yet open_ops makes accepts take XOR too. ADDU, an image
// instruction keep turned down, is still refused.
Slot ops_slot(const std::function<bool(Op)>& keep) {
  Slot s{"op", {}};
  s.open_ops = true;
  for (const auto& o : image_op_names())
    if (keep(o.op)) s.values.emplace_back(o.name);
  for (const auto& o : other_op_names())
    if (keep(o.op)) s.suite_values.emplace_back(o.name);
  return s;
}
Slot regs_slot() {
  Slot s{"reg", {}};
  for (unsigned r : kRegs) s.values.emplace_back(isa::reg_name(r));
  for (unsigned r : kSuiteRegs) s.suite_values.emplace_back(isa::reg_name(r));
  return s;
}
// Works on its own copy of the slot, so the caller's stays as it was and the result can be used in
// place.
Slot with_suite(Slot s, std::initializer_list<std::string_view> more) {
  for (auto v : more) s.suite_values.emplace_back(v);
  return s;
}

// Listed names are tried first, then the wider rules. The numeric one needs hi >= lo and compares
// by value, so with bounds 0 and 31 "05" is accepted although the list spells it "5".
bool Slot::accepts(const std::string& v) const {
  if (open) return true;
  for (const auto& x : values)
    if (x == v) return true;
  for (const auto& x : suite_values)
    if (x == v) return true;
  if (open_ops)
    for (const auto& o : other_op_names())
      if (o.name == v) return true;
  if (hi >= lo && all_digits(v)) {
    // A digit string too long for a long saturates instead of wrapping round into the range.
    const long n = std::strtol(v.c_str(), nullptr, 10);
    return n >= lo && n <= hi;
  }
  return false;
}

// Looks at the last value in a, so a must not be empty and must end with this slot's value.
// Without implied_if, matching the implied value is enough.
bool Slot::may_leave_out(const Args& a) const {
  return implied && a.v.back() == *implied && (!implied_if || implied_if(a));
}

bool any_args(const Args&) { return true; }

std::string stuck_text(const Args& a, std::size_t bit_i, std::size_t v_i) {
  return "bit " + a.s(bit_i) + " stuck at " + a.s(v_i);
}

// The value at v_i counts as one whenever it is non-zero; bit_i and v_i are positions in the
// arguments, not the bit and value themselves.
core::Bits stuck(const Args& a, std::size_t bit_i, std::size_t v_i) {
  return core::Bits::stuck(static_cast<unsigned>(a.n(bit_i)), a.n(v_i) != 0);
}

// Turns a bit within a field into a bit of the instruction word: bit 3 of rt is 16 + 3 = 19. Other
// names, imm among them, count from bit 0. b is not checked against the field's width: bit 5 of rt
// would be word bit 21, the lowest of rs.
core::Bits field_bit(std::string_view field, unsigned b, bool one) {
  unsigned at = 0;
  if (field == "rs") at = 21;
  else if (field == "rt") at = 16;
  else if (field == "rd") at = 11;
  else if (field == "sa") at = 6;
  return core::Bits::stuck(at + b, one);
}

std::string reg_text(unsigned r) { return "$" + std::string(isa::reg_name(r)); }

}  // namespace sbst::faults
