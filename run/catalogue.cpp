/*
 * Turns fault names such as "result-bit:lw:3:1" into fault specifications and applies them to
 * decoded instructions. One table of families, built on first use, holds the parameter slots, a
 * validity test and a builder for each kind of fault. The catalogue is listed by walking the slot
 * values, and a single name is parsed against the same table, so both follow the same rules. To
 * apply a specification, the code first decides whether it concerns the instruction at hand and
 * then merges its changes with any fault already there. A separate wildcard matcher works on plain
 * strings.
 */
#include "run/catalogue.hpp"

#include <cstdlib>
#include <functional>

#include "core/core.hpp"
#include "isa/isa.hpp"
#include "run/format.hpp"

namespace sbst::run {

using core::Bits;
using core::CondFault;
using core::DestFault;
using core::K;
using core::LoadFault;
using core::PipelineFault;
using isa::Op;

namespace {

// Sets of instructions are 64-bit masks with one bit per Op, joined with |. The number of an op
// passed here must be below 64, or the shift is undefined.
constexpr std::uint64_t bit(Op op) { return 1ull << static_cast<unsigned>(op); }

// ---------------------------------------------------------------- the instructions the image uses

struct OpName {
  std::string_view name;
  Op op;
};
// ops_slot() walks this table in order, so the order here is the order of the catalogue names. A
// new row adds members to the families whose filter keeps it.
constexpr OpName kOps[] = {
    {"lui", Op::LUI}, {"addiu", Op::ADDIU}, {"addu", Op::ADDU}, {"or", Op::OR},   {"slt", Op::SLT},
    {"slti", Op::SLTI}, {"sltiu", Op::SLTIU}, {"sll", Op::SLL}, {"lw", Op::LW},   {"sw", Op::SW},
    {"beq", Op::BEQ}, {"bne", Op::BNE},   {"j", Op::J},       {"jal", Op::JAL},   {"jr", Op::JR},
};

// Instructions the image does not use: members of the families by name
// (a campaign over them shows them never fired), not of the default catalogue.
constexpr OpName kOtherOps[] = {
    {"srl", Op::SRL},   {"sra", Op::SRA},   {"subu", Op::SUBU}, {"and", Op::AND},   {"xor", Op::XOR},
    {"nor", Op::NOR},   {"sltu", Op::SLTU}, {"andi", Op::ANDI}, {"ori", Op::ORI},   {"xori", Op::XORI},
    {"sllv", Op::SLLV}, {"srlv", Op::SRLV}, {"srav", Op::SRAV}, {"lb", Op::LB},     {"lbu", Op::LBU},
    {"lh", Op::LH},     {"lhu", Op::LHU},   {"sb", Op::SB},     {"sh", Op::SH},     {"jalr", Op::JALR},
};

// Searches both tables, so instructions outside the default catalogue can still be named. Group
// words such as "alu" and "any" are in neither and give nullopt; builders must test for them
// before they call Args::op().
std::optional<Op> op_named(std::string_view n) {
  for (const auto& o : kOps)
    if (o.name == n) return o.op;
  for (const auto& o : kOtherOps)
    if (o.name == n) return o.op;
  return std::nullopt;
}

// Which fields an instruction of the image has.
bool reads_rs(Op op) { return isa::info(op).flags & isa::kReadsRs; }
bool reads_rt(Op op) { return isa::info(op).flags & isa::kReadsRt; }
bool is_branch(Op op) { return op == Op::BEQ || op == Op::BNE; }
// An instruction has a field when the field's letter occurs in its isa pattern, for example 'i'
// for imm. A field name not listed here becomes '?'.
bool has_field(Op op, std::string_view f) {
  const auto p = isa::info(op).pattern;
  const char c = f == "rs" ? 's' : f == "rt" ? 't' : f == "rd" ? 'd' : f == "sa" ? 'a' : f == "imm" ? 'i' : '?';
  for (char x : p)
    if (x == c) return true;
  return false;
}

// The registers the image uses (none of $at, $k0, $k1, $gp, $sp, $fp, $s4).
constexpr unsigned kRegs[] = {isa::v0, isa::v1, isa::a0, isa::a1, isa::a2, isa::a3, isa::t0, isa::t1,
                              isa::t2, isa::t3, isa::t4, isa::t5, isa::t6, isa::t7, isa::t8, isa::t9,
                              isa::s0, isa::s1, isa::s2, isa::s3, isa::s5, isa::s6, isa::s7, isa::ra};


// ---------------------------------------------------------------- parameter slots

struct Slot {
  std::string_view name;                 // "op", "bit", "value"
  std::vector<std::string> values;       // what the default catalogue enumerates
  long lo = 0, hi = -1;                  // hi >= lo: any integer in [lo, hi] parses (values aside)
  bool open_ops = false;                 // an op slot that also takes the instructions the image does not use
};

std::vector<std::string> names_of(std::initializer_list<std::string_view> l) {
  std::vector<std::string> v;
  for (auto s : l) v.emplace_back(s);
  return v;
}
// Both ends are included: range(0, 4) gives "0" to "4". A hi below lo gives an empty list.
std::vector<std::string> range(int lo, int hi) {
  std::vector<std::string> v;
  for (int i = lo; i <= hi; ++i) v.push_back(std::to_string(i));
  return v;
}
// The range is given twice on purpose: the strings are what the catalogue lists, while lo and hi
// let the parser take other spellings of the same numbers, such as "07".
Slot bits(int lo, int hi) { return {"bit", range(lo, hi), lo, hi}; }
// lo and hi keep their defaults, an empty range, so just the exact texts "0" and "1" are accepted.
Slot value01() { return {"value", names_of({"0", "1"})}; }
// keep filters the listed instructions only. Because open_ops is set, slot_accepts() also takes
// the names in kOtherOps without asking keep, so a combination that makes no sense for one of them
// has to be turned down by the family's valid.
Slot ops_slot(std::function<bool(Op)> keep) {
  Slot s{"op", {}};
  s.open_ops = true;
  for (const auto& o : kOps)
    if (keep(o.op)) s.values.emplace_back(o.name);
  return s;
}
// With neither a number range nor open_ops, a register missing from kRegs cannot be named in a
// member at all.
Slot regs_slot() {
  Slot s{"reg", {}};
  for (unsigned r : kRegs) s.values.emplace_back(isa::reg_name(r));
  return s;
}

// The parsed parameters of a member.
struct Args {
  // One text per slot, in slot order; the index the accessors take is the slot's position in the
  // family.
  std::vector<std::string> v;
  const std::string& s(std::size_t i) const { return v[i]; }
  // strtol reports no error here and gives 0 for text without digits, so this relies on
  // slot_accepts() or valid having checked the text.
  long n(std::size_t i) const { return std::strtol(v[i].c_str(), nullptr, 10); }
  // Dereferences the optional unchecked: the text must be a name from kOps or kOtherOps.
  Op op(std::size_t i) const { return *op_named(v[i]); }
  unsigned reg(std::size_t i) const { return *isa::reg_number(v[i]); }
};

// Each slot is checked by itself first, then valid sees the whole combination. build runs last,
// and only in find_member(), so it may use the arguments without testing them again. Enumeration
// needs just the slots and valid.
struct Family {
  FamilyInfo info;
  std::vector<Slot> slots;
  // Whether a combination is a member (a field the instruction has, ...).
  std::function<bool(const Args&)> valid;
  // The member: its class, description and FaultSpec (name, family, hook, params are filled in).
  std::function<void(const Args&, Member&)> build;
};

// bit_i and v_i are slot positions, not values. For "result-bit:lw:3:1" the call with 1 and 2
// reads slots 1 and 2 and gives "bit 3 stuck at 1".
std::string stuck_text(const Args& a, std::size_t bit_i, std::size_t v_i) {
  return "bit " + a.s(bit_i) + " stuck at " + a.s(v_i);
}

Bits stuck(const Args& a, std::size_t bit_i, std::size_t v_i) {
  return Bits::stuck(static_cast<unsigned>(a.n(bit_i)), a.n(v_i) != 0);
}

// Word bits of an instruction field, for a field bit stuck in the decoder.
Bits field_bit(std::string_view field, unsigned b, bool one) {
  // imm stays at 0 because it fills the low 16 bits of the word. Bit 2 of rd becomes word bit 11 +
  // 2 = 13.
  unsigned at = 0;
  if (field == "rs") at = 21;
  else if (field == "rt") at = 16;
  else if (field == "rd") at = 11;
  else if (field == "sa") at = 6;
  return Bits::stuck(at + b, one);
}

// The valid callback of families in which each combination of accepted slot values is a member.
bool any_op(const Args&) { return true; }

// Built once, on the first call, and then shared by reference. The order of the push_back calls is
// the order of the catalogue. The lambdas address slots by position, so reordering or inserting a
// slot means changing the indexes in that family's valid and build, and in the special cases of
// find_member().
const std::vector<Family>& table() {
  static const std::vector<Family> t = [] {
    std::vector<Family> f;
    const auto all_ops = ops_slot([](Op) { return true; });

    // ---------------- result and operands
    f.push_back({{"result-bit", "result-bit:OP:BIT:V", "result",
                  "a bit of an instruction's result stuck (lw: the loaded data; jal: the link; sw: the stored data; "
                  "branches and jumps: the target)"},
                 {all_ops, bits(0, 31), value01()},
                 any_op,
                 [](const Args& a, Member& m) {
                   const Op op = a.op(0);
                   m.klass = a.s(0);
                   FaultSpec& s = m.spec;
                   s.ops = bit(op);
                   std::string what = "result";
                   if (op == Op::SW) {
                     // sw writes no register, so a result hook would be rejected at the end of
                     // apply_spec(). The word it stores is its rt operand, and the stuck bit goes
                     // there.
                     s.effect.op_t = stuck(a, 1, 2);
                     what = "stored data";
                   } else if (is_branch(op) || op == Op::J || op == Op::JR) {
                     // For a branch or j, apply_spec() edits the target already held in the
                     // decoded instruction; for jr the target is known only at run time, so the
                     // hook is carried along.
                     s.effect.target = stuck(a, 1, 2);
                     what = "target address";
                   } else {
                     // jal arrives here and not in the target case, because the value it writes is
                     // its link. Its target bits have a family of their own, jump-target.
                     s.effect.result = stuck(a, 1, 2);
                     if (op == Op::LW) what = "loaded data";
                     if (op == Op::JAL) what = "link";
                   }
                   m.description = a.s(0) + ": " + stuck_text(a, 1, 2) + " in its " + what;
                 }});
    // Which operands exist is taken from the isa flags, so an operand the instruction does not
    // read gives no member.
    f.push_back({{"operand", "operand:OP:rs|rt:BIT:V", "operand",
                  "a bit of the rs or rt operand stuck as the instruction's unit sees it"},
                 {all_ops, {"operand", names_of({"rs", "rt"})}, bits(0, 31), value01()},
                 [](const Args& a) { return a.s(1) == "rs" ? reads_rs(a.op(0)) : reads_rt(a.op(0)); },
                 [](const Args& a, Member& m) {
                   m.klass = a.s(0);
                   m.spec.ops = bit(a.op(0));
                   (a.s(1) == "rs" ? m.spec.effect.op_s : m.spec.effect.op_t) = stuck(a, 2, 3);
                   m.description = a.s(0) + ": " + stuck_text(a, 2, 3) + " in its " + a.s(1) + " operand";
                 }});
    // Branches, j and jal are left out because branch-offset and jump-target cover their bits. The
    // bit slot is as wide as the widest field, imm; valid narrows it to 0 to 4 for the others, so
    // bit 4 of addu's rd is a member and bit 5 is not.
    f.push_back({{"field", "field:OP:imm|sa|rs|rt|rd:BIT:V", "decode",
                  "a bit of an instruction field stuck as the decoder passes it on"},
                 {ops_slot([](Op op) { return !is_branch(op) && op != Op::J && op != Op::JAL; }),
                  {"field", names_of({"imm", "sa", "rs", "rt", "rd"})}, bits(0, 15), value01()},
                 [](const Args& a) {
                   const Op op = a.op(0);
                   const std::string& fl = a.s(1);
                   if (!has_field(op, fl)) return false;
                   // sll's rs field is the zero the encoding requires; only its rt and rd are registers.
                   return a.n(2) < (fl == "imm" ? 16 : 5);
                 },
                 [](const Args& a, Member& m) {
                   m.klass = a.s(0);
                   FaultSpec& s = m.spec;
                   s.ops = bit(a.op(0));
                   // The edit is made on the instruction word, which apply_spec() decodes again,
                   // so a changed register number or shift amount takes effect as if it had been
                   // fetched that way.
                   s.word = field_bit(a.s(1), static_cast<unsigned>(a.n(2)), a.n(3) != 0);
                   const bool alu = a.op(0) != Op::LW && a.op(0) != Op::SW && a.op(0) != Op::JR;
                   // Decides which flag apply_spec() sets. An imm or sa edit on anything but lw,
                   // sw and jr sets compare; all others set fires_always. So a bit of addiu's imm
                   // is compared, while a bit of addiu's rt or of lw's imm fires always.
                   s.word_fires_always = !((a.s(1) == "imm" || a.s(1) == "sa") && alu);
                   m.description = a.s(0) + ": " + stuck_text(a, 2, 3) + " in the " + a.s(1) + " field the decoder passes on";
                 }});
    f.push_back({{"imm-zext", "imm-zext:OP", "decode", "the immediate zero- instead of sign-extended"},
                 {{"op", names_of({"addiu", "slti", "sltiu", "lw", "sw", "alu"})}},
                 any_op,
                 [](const Args& a, Member& m) {
                   FaultSpec& s = m.spec;
                   // "alu" stands for three instructions at once and is no instruction name, so it
                   // must be handled before a.op(0) is evaluated.
                   if (a.s(0) == "alu") {
                     s.ops = bit(Op::ADDIU) | bit(Op::SLTI) | bit(Op::SLTIU);
                     m.klass = "addiu, slti, sltiu";
                     m.description = "addiu, slti and sltiu zero-extend their immediate instead of sign-extending it";
                   } else {
                     s.ops = bit(a.op(0));
                     m.klass = a.s(0);
                     m.description = a.s(0) + " zero-extends its immediate instead of sign-extending it";
                   }
                   s.imm_zext = true;
                 }});
    struct As {
      std::string_view op, as;
      K kind;
    };
    // One table feeds both the slot values and the lookup in the builder, so a pair that can be
    // named has a kind. It is static so that the builder, which outlives this initialiser, can use
    // it without a capture.
    static const As kAs[] = {
        {"addu", "subu", K::Subu}, {"addu", "add", K::Add},   {"addu", "or", K::Or},     {"addu", "xor", K::Xor},
        {"or", "xor", K::Xor},     {"or", "and", K::And},     {"or", "nor", K::Nor},     {"or", "addu", K::Addu},
        {"slt", "sltu", K::Sltu},  {"slt", "subu", K::Subu},  {"sll", "srl", K::Srl},    {"sll", "sra", K::Sra},
        {"slti", "sltiu", K::Sltiu}, {"sltiu", "slti", K::Slti}, {"addiu", "addi", K::Addi}, {"addiu", "slti", K::Slti},
        {"lui", "ori", K::Ori},
    };
    Slot pairs{"pair", {}};
    // The value itself holds a colon, as in "addu:subu"; find_member() joins the split parts again
    // before it compares them.
    for (const auto& p : kAs) pairs.values.push_back(std::string(p.op) + ":" + std::string(p.as));
    f.push_back({{"as", "as:OP:OTHER", "result", "one instruction executing as another of the same format"},
                 {pairs},
                 any_op,
                 [](const Args& a, Member& m) {
                   const auto colon = a.s(0).find(':');
                   const std::string op = a.s(0).substr(0, colon), other = a.s(0).substr(colon + 1);
                   // Both halves must match, since neither is unique alone: addiu appears with
                   // addi and slti, and slti is also what sltiu turns into.
                   for (const auto& p : kAs)
                     if (p.op == op && p.as == other) m.spec.as = p.kind;
                   m.spec.ops = bit(*op_named(op));
                   m.klass = op;
                   m.description = op + " executes as " + other;
                 }});
    f.push_back({{"adder", "adder:addiu:no-carry", "result", "an adder that drops the carry out of bit 15"},
                 {{"what", names_of({"addiu:no-carry"})}},
                 any_op,
                 [](const Args&, Member& m) {
                   m.spec.ops = bit(Op::ADDIU);
                   // For 0x0000FFFF + 1 the low half wraps to 0x0000 and the carry is dropped, so
                   // the result is 0 instead of 0x00010000.
                   m.spec.as = K::AddiuNoCarry;
                   m.klass = "addiu";
                   m.description =
                       "addiu drops the carry out of bit 15: the upper half is A's upper half plus that of the immediate";
                 }});
    f.push_back({{"shifter", "shifter:sll:rotate", "result", "a shifter that rotates"},
                 {{"what", names_of({"sll:rotate"})}},
                 any_op,
                 [](const Args&, Member& m) {
                   m.spec.ops = bit(Op::SLL);
                   // Shifting 0x80000001 left by 4 gives 0x00000018 instead of 0x00000010, because
                   // the 8 from the top comes back in at the bottom.
                   m.spec.as = K::Rotl;
                   m.klass = "sll";
                   m.description = "sll rotates left: the bits shifted out of bit 31 come back in at bit 0";
                 }});
    f.push_back({{"decode", "decode:sll-zero-nop", "decode", "an sll by 0 into a register decoded as a nop"},
                 {{"what", names_of({"sll-zero-nop"})}},
                 any_op,
                 [](const Args&, Member& m) {
                   m.spec.ops = bit(Op::SLL);
                   // Limits the fault to shifts by 0 that are not the nop word itself. Without it,
                   // as_nop would turn each sll into a nop.
                   m.spec.sa_zero_only = true;
                   m.spec.as_nop = true;
                   m.klass = "sll";
                   m.description =
                       "sll by 0 into a register (such as 0x00081000, sll $v0, $t0, 0) is decoded as a nop and writes nothing";
                 }});

    // ---------------- register file
    f.push_back({{"reg-bit", "reg-bit:REG:BIT:V", "register file", "a register bit stuck at 0 or 1"},
                 {regs_slot(), bits(0, 31), value01()},
                 any_op,
                 [](const Args& a, Member& m) {
                   // Selects instructions by destination register instead of by op, so whatever
                   // writes the register is hit, be it an ALU instruction, a load or a link.
                   m.spec.on = FaultSpec::On::Writers;
                   m.spec.reg = a.reg(0);
                   m.spec.effect.result = stuck(a, 1, 2);
                   m.klass = "writers of " + reg_text(a.reg(0));
                   m.description = "register " + reg_text(a.reg(0)) + ": " + stuck_text(a, 1, 2);
                 }});
    // A lost write has no neighbour register, yet the bit slot must hold something. valid admits
    // bit 0 alone for it, so it is one member per register and not five, and find_member()
    // supplies that 0 when the name ends at "lost".
    f.push_back({{"reg-write", "reg-write:REG:also|instead:BIT | reg-write:REG:lost", "register file",
                  "a write that also lands in, or goes instead to, the register whose number differs in one bit; a "
                  "write that is lost"},
                 {regs_slot(), {"how", names_of({"also", "instead", "lost"})}, {"bit", range(0, 4), 0, 4}},
                 [](const Args& a) { return a.s(1) != "lost" || a.n(2) == 0; },
                 [](const Args& a, Member& m) {
                   const unsigned r = a.reg(0);
                   FaultSpec& s = m.spec;
                   s.on = FaultSpec::On::Writers;
                   s.reg = r;
                   m.klass = "writers of " + reg_text(r);
                   if (a.s(1) == "lost") {
                     s.effect.dest = DestFault::Lost;
                     m.description = "a write to " + reg_text(r) + " is lost";
                     return;
                   }
                   // Flips one bit of the register number: $a0 is 4, so bit 0 gives 5, $a1, and
                   // bit 1 gives 6, $a2.
                   const unsigned other = r ^ (1u << a.n(2));
                   s.effect.dest = a.s(1) == "also" ? DestFault::Also : DestFault::Instead;
                   // The neighbour can be $zero, as for $v0 (2) with bit 1. $zero has to keep
                   // reading 0, so the write is directed to core::kSink and not to register 0.
                   s.effect.dest2 = static_cast<std::uint8_t>(other == 0 ? core::kSink : other);
                   m.description = "a write to " + reg_text(r) + (a.s(1) == "also" ? " also lands in " : " goes instead to ") +
                                   reg_text(other);
                 }});

    // ---------------- control
    f.push_back({{"cond", "cond:OP:taken|not-taken|inverted", "branch condition",
                  "a branch's condition stuck taken, stuck not taken or inverted; a jump that is not taken"},
                 {{"op", names_of({"beq", "bne", "j", "jal", "jr"})}, {"how", names_of({"taken", "not-taken", "inverted"})}},
                 [](const Args& a) { return is_branch(a.op(0)) || a.s(1) == "not-taken"; },
                 [](const Args& a, Member& m) {
                   const Op op = a.op(0);
                   FaultSpec& s = m.spec;
                   s.on = FaultSpec::On::Transfers;
                   s.ops = bit(op);
                   // beq $zero, $zero is the usual encoding of an unconditional branch. A beq
                   // stuck not taken leaves it alone; taken and inverted have no such exception,
                   // so inverted stops it from branching.
                   s.spare_b = op == Op::BEQ && a.s(1) == "not-taken";
                   s.effect.cond = a.s(1) == "taken" ? CondFault::Taken
                                   : a.s(1) == "inverted" ? CondFault::Inverted : CondFault::NotTaken;
                   m.klass = a.s(0);
                   if (!is_branch(op)) {
                     m.description = a.s(0) + (op == Op::JAL ? " writes its link but does not jump"
                                                             : " falls through to the word after its delay slot");
                   } else if (a.s(1) == "inverted") {
                     m.description = a.s(0) + " is taken exactly when it should not be";
                   } else {
                     m.description = a.s(0) + (a.s(1) == "taken" ? " is taken whatever its operands"
                                                                 : " is never taken, whatever its operands");
                     if (s.spare_b) m.description += " (b, that is beq $zero, $zero, still branches)";
                   }
                 }});
    f.push_back({{"branch-offset", "branch-offset:OP:BIT:V", "branch target", "a bit of a branch's offset stuck"},
                 {ops_slot(is_branch), bits(0, 15), value01()},
                 any_op,
                 [](const Args& a, Member& m) {
                   m.spec.on = FaultSpec::On::Transfers;
                   m.spec.ops = bit(a.op(0));
                   // The offset is the low 16 bits of the word, so the slot's bit number is the
                   // word's bit number. An offset of 3 with bit 2 stuck at 1 becomes 7, four words
                   // further on.
                   m.spec.word = Bits::stuck(static_cast<unsigned>(a.n(1)), a.n(2) != 0);
                   m.klass = a.s(0);
                   m.description = a.s(0) + ": " + stuck_text(a, 1, 2) + " in its offset";
                 }});
    f.push_back({{"branch-target", "branch-target:OP:from-branch", "branch target",
                  "the target counted from the branch instead of its delay slot"},
                 {{"op", names_of({"beq", "bne", "any"})}, {"how", names_of({"from-branch"})}},
                 any_op,
                 [](const Args& a, Member& m) {
                   m.spec.on = FaultSpec::On::Transfers;
                   // "any" is wider than beq and bne together: it adds six branches that have no
                   // entry in kOps or kOtherOps and so cannot be named singly.
                   m.spec.ops = a.s(0) == "any" ? bit(Op::BEQ) | bit(Op::BNE) | bit(Op::BLEZ) | bit(Op::BGTZ) |
                                                      bit(Op::BLTZ) | bit(Op::BGEZ) | bit(Op::BLTZAL) | bit(Op::BGEZAL)
                                                : bit(a.op(0));
                   m.spec.target_from_branch = true;
                   m.klass = a.s(0) == "any" ? "branches" : a.s(0);
                   m.description = (a.s(0) == "any" ? std::string("conditional branches count") : a.s(0) + " counts") +
                                   " the offset from the branch's own address, not the delay slot's, and land one word early";
                 }});
    f.push_back({{"jump-target", "jump-target:OP:BIT:V", "jump target", "a bit of a jump's 26-bit target stuck"},
                 {{"op", names_of({"j", "jal"})}, bits(0, 25), value01()},
                 any_op,
                 [](const Args& a, Member& m) {
                   m.spec.on = FaultSpec::On::Transfers;
                   m.spec.ops = bit(a.op(0));
                   // The target field holds a word index in the low 26 bits, so bit 4 of the field
                   // is bit 6 of the address and moves the destination by 64 bytes.
                   m.spec.word = Bits::stuck(static_cast<unsigned>(a.n(1)), a.n(2) != 0);
                   m.klass = a.s(0);
                   m.description = a.s(0) + ": " + stuck_text(a, 1, 2) + " in its target field";
                 }});
    f.push_back({{"link", "link:jal:+4|+12|-4|none", "link", "a link of PC + 4, + 12 or - 4 instead of PC + 8, or none"},
                 {{"op", names_of({"jal"})}, {"link", names_of({"+4", "+12", "-4", "none"})}},
                 [](const Args& a) {
                   if (a.s(1) == "none") return true;
                   const std::string& t = a.s(1);
                   // find_member() lets any text through for this slot, so this is where the
                   // offset is checked. The sign is compulsory: "+12" and "-4" pass, "12" and a
                   // bare "+" do not.
                   if (t.size() < 2 || (t[0] != '+' && t[0] != '-')) return false;
                   char* end = nullptr;
                   const long v = std::strtol(t.c_str(), &end, 10);
                   // *end == 0 demands that the whole text was a number. 8 is refused because PC +
                   // 8 is the correct link and would be no fault.
                   return *end == 0 && v >= -0x8000 && v <= 0x7FFF && v != 8;
                 },
                 [](const Args& a, Member& m) {
                   m.spec.on = FaultSpec::On::Transfers;
                   m.spec.ops = bit(Op::JAL);
                   m.klass = "jal";
                   if (a.s(1) == "none") {
                     m.spec.no_link = true;
                     m.description = "jal jumps without writing its link into $ra";
                   } else {
                     m.spec.link = true;
                     m.spec.link_offset = static_cast<int>(std::strtol(a.s(1).c_str(), nullptr, 10));
                     m.description = "jal links PC " + std::string(m.spec.link_offset < 0 ? "- " : "+ ") +
                                     std::to_string(std::abs(m.spec.link_offset)) + " instead of PC + 8";
                   }
                 }});
    f.push_back({{"ds-squash", "ds-squash:taken|not-taken|j|jal|jr", "delay slot",
                  "the delay slot squashed after taken transfers, branches not taken, j, jal or jr"},
                 {{"after", names_of({"taken", "not-taken", "j", "jal", "jr"})}},
                 any_op,
                 [](const Args& a, Member& m) {
                   // The fault is attached to the transfer although its effect shows in the
                   // following slot.
                   FaultSpec& s = m.spec;
                   s.on = FaultSpec::On::Transfers;
                   s.reach = Reach::OrDelaySlot;
                   const std::string& w = a.s(0);
                   // Jumps have no untaken case, so j, jal and jr share the taken flag with
                   // "taken" and differ from it only in the op mask set below.
                   if (w == "not-taken") s.annul_not_taken = true;
                   else s.annul_taken = true;
                   // "taken" and "not-taken" set no mask; bears_on() reads an empty mask as any
                   // control transfer.
                   if (w == "j" || w == "jal" || w == "jr") s.ops = bit(*op_named(w));
                   m.klass = w == "taken" ? "transfers" : w == "not-taken" ? "branches" : w;
                   m.description = w == "taken" ? "the delay slot of a taken branch or jump is squashed: it has no effect "
                                                  "(its slot passes as a bubble)"
                                   : w == "not-taken" ? "the delay slot of a branch that is not taken is squashed: it has no "
                                                        "effect (its slot passes as a bubble)"
                                                      : "the delay slot of " + w + " is squashed: it has no effect";
                 }});
    // Bits 0 and 1 are not offered because instruction addresses are multiples of 4.
    f.push_back({{"pc-inc", "pc-inc:BIT:V", "fetch", "the PC incrementer with a stuck bit"},
                 {bits(2, 31), value01()},
                 any_op,
                 [](const Args& a, Member& m) {
                   // This fault sits in the fetch address and not in an instruction, so bears_on()
                   // matches nothing for it; pc and pc_bits carry it instead.
                   m.spec.on = FaultSpec::On::Nothing;
                   m.spec.pc = true;
                   m.spec.pc_bits = stuck(a, 0, 1);
                   m.klass = "fetch";
                   m.description = "the PC incrementer: " + stuck_text(a, 0, 1) +
                                   " in the address fetched after an instruction that is not a transfer or a delay slot";
                 }});
    f.push_back({{"start", "start:reset-jump-not-taken", "branch condition",
                  "the jump at the reset address falls through"},
                 {{"what", names_of({"reset-jump-not-taken"})}},
                 any_op,
                 [](const Args&, Member& m) {
                   m.spec.on = FaultSpec::On::Transfers;
                   // The address alone narrows this to one transfer: no op mask is set, and
                   // bears_on() compares at with the canonical form of the instruction's address.
                   m.spec.at = core::kResetVector;
                   m.spec.effect.cond = CondFault::NotTaken;
                   m.klass = "j";
                   m.description = "the jump at the reset address 0xBFC00000 falls through to the next word";
                 }});

    // ---------------- memory
    f.push_back({{"mem-addr-bit", "mem-addr-bit:BIT:ignored|stuck[:load|:store]", "memory address",
                  "a data address bit ignored (seen as 0) or stuck at 1, for loads only, stores only, or both (the RAM)"},
                 {bits(2, 19), {"how", names_of({"ignored", "stuck"})}, {"path", names_of({"ram", "load", "store"})}},
                 any_op,
                 [](const Args& a, Member& m) {
                   FaultSpec& s = m.spec;
                   const std::string& path = a.s(2);
                   // An ignored bit is one stuck at 0. With bit 2 ignored, an access to offset
                   // 0x14 goes to 0x10, so two neighbouring words share one cell.
                   const Bits b = Bits::stuck(static_cast<unsigned>(a.n(0)), a.s(1) == "stuck");
                   s.effect.mem = true;
                   // The tests are negative so that "ram" passes both and selects lw and sw
                   // together, while "load" and "store" each pass one. The two address hooks below
                   // follow the same pattern.
                   s.ops = (path != "store" ? bit(Op::LW) : 0) | (path != "load" ? bit(Op::SW) : 0);
                   if (path != "store") s.effect.load_addr = b;
                   if (path != "load") s.effect.store_addr = b;
                   m.klass = path == "ram" ? "lw, sw" : path == "load" ? "lw" : "sw";
                   const std::string what = a.s(1) == "stuck" ? "has address bit " + a.s(0) + " stuck at 1"
                                                              : "ignores address bit " + a.s(0);
                   m.description = path == "ram" ? "data RAM " + what
                                   : path == "load" ? "the load path " + what + " (stores are right)"
                                                    : "the store path " + what + " (loads are right)";
                 }});
    f.push_back({{"mem-store", "mem-store:lost|lost-in-delay-slot|low-half|high-half|byte0..byte3", "memory data",
                  "stores lost, or writing the wrong halfword or byte lanes"},
                 {{"what", names_of({"lost", "lost-in-delay-slot", "low-half", "high-half", "byte0", "byte1", "byte2", "byte3"})}},
                 any_op,
                 [](const Args& a, Member& m) {
                   FaultSpec& s = m.spec;
                   const std::string& w = a.s(0);
                   s.ops = bit(Op::SW);
                   s.effect.mem = true;
                   m.klass = "sw";
                   if (w == "lost") {
                     s.effect.store_lost = true;
                     m.description = "sw to data RAM never reaches the memory";
                   } else if (w == "lost-in-delay-slot") {
                     s.effect.store_lost = true;
                     // bears_on() then skips stores outside delay slots, so the same store_lost
                     // hook hits fewer instructions than "lost" does.
                     s.delay_slot_only = true;
                     s.reach = Reach::OrBranch;
                     m.description = "a store in a delay slot does not reach data RAM";
                   } else if (w == "low-half" || w == "high-half") {
                     // One bit per byte lane: 0x3 is lanes 0 and 1, 0xC is lanes 2 and 3. 0xF is
                     // the value apply_spec() takes to mean that the lanes are untouched.
                     s.effect.store_lanes = w == "low-half" ? 0x3 : 0xC;
                     m.description = "sw to data RAM writes only the " + std::string(w == "low-half" ? "low" : "high") +
                                     " halfword of the register (a byte-enable fault)";
                   } else {
                     // Character 4 of "byte0" to "byte3" is the lane digit: "byte2" gives 1 << 2 =
                     // 0x4.
                     s.effect.store_lanes = static_cast<std::uint8_t>(1u << (w[4] - '0'));
                     m.description = "sw to data RAM writes only byte lane " + w.substr(4);
                   }
                 }});
    f.push_back({{"mem-load", "mem-load:zero|previous|swapped", "memory data",
                  "loads returning 0, the previous load's value, or byte-swapped data"},
                 {{"what", names_of({"zero", "previous", "swapped"})}},
                 any_op,
                 [](const Args& a, Member& m) {
                   FaultSpec& s = m.spec;
                   s.ops = bit(Op::LW);
                   s.effect.mem = true;
                   m.klass = "lw";
                   const std::string& w = a.s(0);
                   s.effect.load = w == "zero" ? LoadFault::Zero : w == "previous" ? LoadFault::Previous : LoadFault::Swapped;
                   m.description = w == "zero"       ? "lw from data RAM always returns 0"
                                   : w == "previous" ? "lw from data RAM returns the value the previous load read"
                                                     : "lw from data RAM returns the word byte-swapped";
                 }});
    f.push_back({{"board", "board:store-exception", "memory address",
                  "a store to a register device raises a bus error"},
                 {{"what", names_of({"store-exception"})}},
                 any_op,
                 [](const Args&, Member& m) {
                   // Includes the store widths the image does not use, so the mask is wider than
                   // the class given below.
                   m.spec.ops = bit(Op::SW) | bit(Op::SB) | bit(Op::SH) | bit(Op::SWL) | bit(Op::SWR);
                   m.spec.effect.mem = true;
                   m.spec.effect.device_store_error = true;
                   m.klass = "sw";
                   m.description = "a store to a board control register raises a Bus Error exception";
                 }});

    // ---------------- pipeline
    f.push_back({{"pipeline", "pipeline:late-writeback|late-writeback-zero|stale-zero|wrong-stage", "write visibility",
                  "a core whose register writes become visible later, or whose stale reads go wrong"},
                 {{"what", names_of({"late-writeback", "late-writeback-zero", "stale-zero", "wrong-stage"})}},
                 any_op,
                 [](const Args& a, Member& m) {
                   // The fault is in the timing of register writes and not in one instruction, so
                   // bears_on() never matches it and the pipeline field alone describes it.
                   m.spec.on = FaultSpec::On::Nothing;
                   const std::string& w = a.s(0);
                   m.klass = "every reader";
                   if (w == "late-writeback") {
                     m.spec.pipeline = PipelineFault::LateWriteback;
                     m.description = "a core that needs five slots between writer and reader: a read within four slots "
                                     "sees the old value";
                   } else if (w == "late-writeback-zero") {
                     m.spec.pipeline = PipelineFault::LateZero;
                     m.description = "a core that needs five slots between writer and reader and reads 0 within four";
                   } else if (w == "stale-zero") {
                     m.spec.pipeline = PipelineFault::StaleZero;
                     m.description = "a read within three slots of a write sees 0 instead of the old value";
                   } else {
                     m.spec.pipeline = PipelineFault::WrongStage;
                     m.description = "a core that forwards from the wrong stage: a read within three slots sees the "
                                     "write before last";
                   }
                 }});
    return f;
  }();
  return t;
}

// Enumerates every combination of a family's slot values, in slot order.
void enumerate(const Family& fam, std::size_t i, Args& a, std::vector<std::string>& out) {
  // All slots are filled, so a holds one value for each. Combinations that valid rejects are
  // dropped here, after the full set is known, because validity can depend on several slots at
  // once.
  if (i == fam.slots.size()) {
    if (!fam.valid(a)) return;
    std::string n(fam.info.id);
    for (const auto& v : a.v) {
      n += ":";
      n += v;
    }
    // "ram" is the default path of mem-addr-bit: its members are named without it.
    if (fam.info.id == "mem-addr-bit" && a.v.back() == "ram") n.resize(n.size() - 4);
    out.push_back(n);
    return;
  }
  for (const auto& v : fam.slots[i].values) {
    a.v.push_back(v);
    // Depth first, so the last slot varies fastest: result-bit:lui:0:0, then result-bit:lui:0:1,
    // then result-bit:lui:1:0. The pop after it leaves a as it was for the next value.
    enumerate(fam, i + 1, a, out);
    a.v.pop_back();
  }
}

// Gives at least one piece, even for an empty string, which is why find_member() may call front()
// unchecked. Empty pieces are kept: "a::b" gives "a", "" and "b". The views point into s and must
// not outlive it.
std::vector<std::string_view> split(std::string_view s, char c) {
  std::vector<std::string_view> v;
  std::size_t b = 0;
  for (;;) {
    const auto e = s.find(c, b);
    v.push_back(s.substr(b, e == std::string_view::npos ? std::string_view::npos : e - b));
    if (e == std::string_view::npos) break;
    b = e + 1;
  }
  return v;
}

bool slot_accepts(const Slot& s, const std::string& v) {
  for (const auto& x : s.values)
    if (x == v) return true;
  if (s.name == "op" && s.open_ops)
    for (const auto& o : kOtherOps)
      if (o.name == v) return true;
  // The digits-only test keeps out signs and leading blanks, which strtol would accept. A number
  // too long for a long is clamped to the largest one and then fails the range test.
  if (s.hi >= s.lo && !v.empty() && v.find_first_not_of("0123456789") == std::string::npos) {
    const long n = std::strtol(v.c_str(), nullptr, 10);
    return n >= s.lo && n <= s.hi;
  }
  return false;
}

}  // namespace

const std::vector<FamilyInfo>& families() {
  static const std::vector<FamilyInfo> v = [] {
    std::vector<FamilyInfo> r;
    for (const auto& f : table()) r.push_back(f.info);
    return r;
  }();
  return v;
}

// Lists the default catalogue in table order. Names that are merely accepted, such as instructions
// in kOtherOps or other link offsets, do not appear.
const std::vector<std::string>& catalogue_names() {
  static const std::vector<std::string> v = [] {
    std::vector<std::string> out;
    for (const auto& f : table()) {
      // Starts empty for each family, since enumerate() takes the number of values pushed so far
      // to match the slot it is filling.
      Args a;
      enumerate(f, 0, a, out);
    }
    return out;
  }();
  return v;
}

std::optional<Member> find_member(std::string_view name) {
  // The first piece is the family id and the rest are parameters. A name that fails any check
  // below ends in nullopt, without a reason, because the ids in the table are distinct and no
  // later family can match.
  auto parts = split(name, ':');
  for (const auto& f : table()) {
    if (parts.front() != f.info.id) continue;
    std::vector<std::string> vals;
    for (std::size_t i = 1; i < parts.size(); ++i) vals.emplace_back(parts[i]);
    // Slots whose values hold a colon ("as" pairs, "adder:addiu:no-carry") take the rest whole.
    if (f.slots.size() == 1 && vals.size() > 1) {
      // "as:addu:subu" was split into three pieces; the last two become "addu:subu" again, the
      // form in which the slot lists the pair.
      std::string joined = vals[0];
      for (std::size_t i = 1; i < vals.size(); ++i) joined += ":" + vals[i];
      vals = {joined};
    }
    // Restores the path that enumerate() leaves out, so "mem-addr-bit:5:stuck" and
    // "mem-addr-bit:5:stuck:ram" build the same fault.
    if (f.info.id == "mem-addr-bit" && vals.size() == 2) vals.push_back("ram");
    if (f.info.id == "reg-write" && vals.size() == 2 && vals[1] == "lost") vals.push_back("0");
    if (vals.size() != f.slots.size()) continue;
    bool ok = true;
    for (std::size_t i = 0; i < vals.size() && ok; ++i) {
      ok = slot_accepts(f.slots[i], vals[i]);
      // a link offset is any small signed number
      if (!ok && f.info.id == "link" && i == 1) ok = true;
    }
    if (!ok) continue;
    Args a{vals};
    // Must come after the slot checks, because valid may look up an instruction name and
    // dereference the result. For a link offset this is the only real check.
    if (!f.valid(a)) continue;
    Member m;
    // Keeps the caller's spelling: a bit written "03" stays "03" in the name, though it builds the
    // same fault as "3".
    m.name = std::string(name);
    m.family = std::string(f.info.id);
    m.hook = std::string(f.info.hook);
    // Lists the parameters with the defaults filled in, so they can be more than the name spells
    // out.
    for (std::size_t i = 0; i < vals.size(); ++i) m.params.push_back({std::string(f.slots[i].name), vals[i]});
    f.build(a, m);
    return m;
  }
  return std::nullopt;
}

// Matches the whole text against a pattern with *, ? and sets such as [a-c] or [!x]. On a mismatch
// it goes back to the latest star and lets it take one character more. For "a*c" and "abcc" the
// star first takes nothing, then "b", then "bc", and the last c matches the end. Going back to the
// latest star is enough, since an earlier star taking more could not match anything further.
bool glob_match(std::string_view p, std::string_view t) {
  // star is the position of the latest * in the pattern, and mark is where in the text the part
  // after it was last tried.
  std::size_t pi = 0, ti = 0, star = std::string_view::npos, mark = 0;
  auto one = [&](std::size_t& i, char c, bool& matched) {
    // A set [..] at p[i]; i moves past it.
    if (p[i] != '[') {
      matched = p[i] == '?' || p[i] == c;
      ++i;
      return true;
    }
    std::size_t j = i + 1;
    // Both ! and ^ negate the set.
    const bool neg = j < p.size() && (p[j] == '!' || p[j] == '^');
    if (neg) ++j;
    bool in = false;
    const std::size_t start = j;
    // A ] directly after the opening, or after the negation, is an ordinary character, so "[]a]"
    // matches ] or a.
    while (j < p.size() && (p[j] != ']' || j == start)) {
      // A dash makes a range only when a character other than ] follows it; in "[a-]" it stands
      // for itself.
      if (j + 2 < p.size() && p[j + 1] == '-' && p[j + 2] != ']') {
        in = in || (c >= p[j] && c <= p[j + 2]);
        j += 3;
      } else {
        in = in || c == p[j];
        ++j;
      }
    }
    if (j >= p.size()) {  // no closing bracket: a literal '['
      matched = c == '[';
      ++i;
      return true;
    }
    matched = in != neg;
    i = j + 1;
    return true;
  };
  while (ti < t.size()) {
    if (pi < p.size() && p[pi] == '*') {
      star = pi++;
      mark = ti;
      continue;
    }
    // When the pattern is used up but text remains, this is skipped and the star gets another
    // chance below.
    if (pi < p.size()) {
      std::size_t next = pi;
      bool matched = false;
      one(next, t[ti], matched);
      if (matched) {
        pi = next;
        ++ti;
        continue;
      }
    }
    // Nothing earlier can be stretched, so the mismatch is final.
    if (star == std::string_view::npos) return false;
    pi = star + 1;
    ti = ++mark;
  }
  while (pi < p.size() && p[pi] == '*') ++pi;
  // The text is used up by now; only trailing stars, which match nothing, may be left over in the
  // pattern.
  return pi == p.size();
}

// ---------------------------------------------------------------- applying a fault to one instruction

bool bears_on(const FaultSpec& sp, const core::Insn& in, const core::Site& s) {
  // Faults of the whole core are not tied to an instruction and are turned away before the other
  // tests.
  if (sp.global()) return false;
  // A zero at means any address.
  if (sp.at && core::canonical(s.pc) != sp.at) return false;
  if (sp.delay_slot_only && !s.in_delay_slot) return false;
  // Writers and Transfers go by the operation the instruction currently executes, while Ops goes
  // by the op at the site.
  const core::Uop& cur = in.executed();
  switch (sp.on) {
    case FaultSpec::On::Ops:
      // INVALID is ruled out before bit() uses the op as a shift count.
      if (s.op == Op::INVALID || !(sp.ops & bit(s.op))) return false;
      break;
    case FaultSpec::On::Writers:
      // 0 is also what uop_writes() gives for an instruction without a destination, so a spec for
      // register 0 must not be allowed to match.
      if (sp.reg == 0 || core::uop_writes(cur) != sp.reg) return false;
      break;
    case FaultSpec::On::Transfers:
      if (!core::is_control(cur.kind)) return false;
      // Unlike under Ops, an empty mask here means any transfer, which "start" and ds-squash:taken
      // rely on.
      if (sp.ops && (s.op == Op::INVALID || !(sp.ops & bit(s.op)))) return false;
      break;
    case FaultSpec::On::Nothing: return false;
  }
  // Both register fields zero is the unconditional form of beq, which this spec leaves working.
  if (sp.spare_b && isa::rs(s.word) == 0 && isa::rt(s.word) == 0) return false;
  if (sp.sa_zero_only && (isa::sa(s.word) != 0 || s.word == isa::kNop)) return false;
  return true;
}

// Returns true when the fault was attached, false when it does not concern this instruction or
// would change nothing in it. Changes are gathered in a local copy and written to in just before a
// true return, so a false return leaves the instruction as it was, along with any fault it already
// carries.
bool apply_spec(const FaultSpec& sp, std::uint16_t id, core::Insn& in, const core::Site& s) {
  using core::Insn;
  if (!bears_on(sp, in, s)) return false;
  // The fillers write $zero and nothing else: a hook on their values changes
  // nothing, and only a decoder that passes on other fields makes them do anything.
  if ((s.word == isa::kNop || s.word == isa::kSpacer) && sp.word.identity()) return false;
  if (sp.sa_zero_only && (isa::sa(s.word) != 0 || s.word == isa::kNop)) return false;

  if (sp.annul_taken || sp.annul_not_taken) {
    // The squash flags sit on the instruction and not in its effect. They are or-ed, so a squash
    // set by an earlier fault stays, but the recorded id becomes that of the latest.
    in.annul_taken |= sp.annul_taken;
    in.annul_not_taken |= sp.annul_not_taken;
    in.annul_fault = id;
    return true;
  }

  core::FaultEffect e;
  // A second fault builds on the first: good remains the undisturbed operation and bad collects
  // the changes of both.
  if (in.faulty) {
    e = in.effect;
  } else {
    e.good = in.uop;
    e.bad = in.uop;
  }
  // A reference into e, so the edits below go out with e at the end.
  core::Uop& bad = e.bad;
  // Copy the run-time hooks that the fault's FaultSpec sets.
  const core::FaultEffect& h = sp.effect;
  // Only hooks the spec really sets are copied. An identity hook copied over would wipe out one
  // left by an earlier fault; a real one replaces it.
  if (!h.op_s.identity()) e.op_s = h.op_s;
  if (!h.op_t.identity()) e.op_t = h.op_t;
  if (!h.result.identity()) e.result = h.result;
  if (!h.target.identity()) {
    // A static target is changed as it is decoded; a register jump's at run time.
    if (bad.kind == K::Jr || bad.kind == K::Jalr) {
      e.target = h.target;
    } else {
      // If the bit already has the stuck value there is no fault to attach. For a target of
      // 0xBFC00100, bit 8 stuck at 1 changes nothing, while stuck at 0 gives 0xBFC00000.
      const std::uint32_t t = h.target(bad.imm);
      if (t == bad.imm) return false;
      bad.imm = t;
    }
  }
  if (h.dest != DestFault::None) {
    e.dest = h.dest;
    e.dest2 = h.dest2;
  }
  if (h.cond != CondFault::None) e.cond = h.cond;
  if (h.mem) {
    e.mem = true;
    if (!h.load_addr.identity()) e.load_addr = h.load_addr;
    if (!h.store_addr.identity()) e.store_addr = h.store_addr;
    e.store_lost |= h.store_lost;
    // 0xF means all four lanes, the normal store, so it must not overwrite a narrower mask set
    // earlier.
    if (h.store_lanes != 0xF) e.store_lanes = h.store_lanes;
    if (h.load != LoadFault::None) e.load = h.load;
    e.device_store_error |= h.device_store_error;
  }
  if (h.observe) {
    // An observer leaves the instruction (and the fault already on it) alone.
    e.observe = true;
    // An observer adds its id only to an instruction without a fault; otherwise the id of the real
    // fault stays.
    if (!in.faulty) e.fault = id;
    in.faulty = true;
    in.effect = e;
    return true;
  }
  // Edits of what the decoder passes on.
  if (!sp.word.identity()) {
    // The edit starts from the word at the site, not from bad, so the decode below replaces bad
    // whole, including what an earlier fault changed in it.
    const std::uint32_t w2 = sp.word(s.word);
    if (w2 == s.word) return false;
    const core::Insn d = core::decode_insn(w2, s.pc);
    // An edit that would turn a transfer into an ordinary instruction, or the reverse, is refused.
    if (core::is_control(d.uop.kind) != core::is_control(bad.kind)) return false;  // stays what it was
    bad = d.uop;
    if (sp.word_fires_always) e.fires_always = true;
    else e.compare = true;
  }
  // K::Count is the value that means no replacement.
  if (sp.as != K::Count) {
    // A lui is decoded to a load of the finished constant, so its 16-bit field has to be fetched
    // from the word again. With register 0 as source, lui of 0x1234 then yields 0x00001234 instead
    // of 0x12340000.
    if (sp.as == K::Ori && bad.kind == K::Li) {
      bad.kind = K::Ori;
      bad.s = 0;
      bad.imm = isa::imm16(s.word);
    } else if (sp.as == K::Rotl && bad.kind != K::Sll) {
      // An sll that was decoded to some other kind has no shift to rotate.
      return false;
    } else {
      // Only the kind changes; operands, destination and immediate stay, which is why the pairs
      // must share a format.
      bad.kind = sp.as;
    }
    e.compare = true;
  }
  if (sp.imm_zext) {
    // -4 is held as 0xFFFFFFFC and becomes 0x0000FFFC. An immediate with bit 15 clear reads the
    // same both ways, so no fault is attached.
    const std::uint32_t z = isa::imm16(s.word);
    if (z == bad.imm) return false;
    bad.imm = z;
    // For lw and sw the changed immediate always gives a different address; for the others the
    // result may still agree, as with slti, so it is compared.
    if (bad.kind == K::Lw || bad.kind == K::Sw) e.fires_always = true;
    else e.compare = true;
  }
  // imm holds the finished target address, so counting from the branch instead of its delay slot
  // is simply 4 less.
  if (sp.target_from_branch) bad.imm -= 4;
  if (sp.link) {
    // A negative offset wraps in unsigned arithmetic to the right address: -4 is added as
    // 0xFFFFFFFC.
    bad.imm2 = s.pc + static_cast<std::uint32_t>(sp.link_offset);
    e.compare = true;
  }
  if (sp.no_link) {
    // A jal without its link is a plain j to the same target, which is still in imm; clearing d
    // removes the destination.
    bad.kind = K::J;
    bad.d = 0;
    e.fires_always = true;
  }
  if (sp.as_nop) {
    // Replaces the whole operation and keeps just the address.
    bad = core::Uop{K::Nop, 0, 0, 0, 0, 0, s.pc};
    e.fires_always = true;
  }
  // Tested last, on the final form of bad, since the edits above may have removed or changed the
  // destination.
  if (!h.result.identity() || h.dest != DestFault::None) {
    // A value hook on the destination needs an instruction that writes one.
    if (core::uop_writes(bad) == 0 && !(bad.kind == K::Lw && bad.d == 0)) {
      // An instruction that already carries a fault is let through even without a destination. So
      // is a load into register 0, which the condition above exempts.
      if (!in.faulty) return false;
    }
  }
  // The id of the newest fault replaces that of an earlier one, while the merged effect keeps
  // both.
  e.fault = id;
  in.faulty = true;
  in.effect = e;
  return true;
}

}  // namespace sbst::run
