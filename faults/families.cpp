// The families of the fault catalogue, one row each: its name, syntax, hook
// and summary; its parameter slots (the values the default catalogue
// enumerates); which combinations are members; and how a member turns into a
// FaultSpec. A family on the hooks FaultSpec already has is one more row here
// (and a row in tests/faults/catalogue_test.cpp); faults/family.hpp says what
// a row may say about its slots.
#include <cstdlib>

#include "core/core.hpp"
#include "faults/family.hpp"

namespace sbst::faults {

using core::Bits;
using core::CondFault;
using core::DestFault;
using core::K;
using core::LoadFault;
using core::PipelineFault;
using isa::Op;

namespace {

// The filter for ops_slot that turns no instruction away. The result-bit and operand rows use it
// because their choice also depends on the bit, which a slot's filter does not see; their validity
// check makes the cut instead.
bool every_op(Op) { return true; }

// Whether a bit of an operand can change what the instruction does at all:
// the variable shifts read five bits of rs, bltz and its kin its sign, sb
// and sh the low byte and half of rt, andi the low half of rs (the
// immediate clears the rest). A stuck bit anywhere else is the working
// instruction by construction, so no member names one.
bool operand_bit_matters(Op op, bool rs, long bit) {
  // rs picks the operand: true asks about rs, false about rt. result-bit passes false too, so for
  // a store the answer covers the stored data: sb bit 8 gives false || 8 < 8 and result-bit:sb:8:1
  // is no member, while bit 7 is one.
  switch (op) {
    // The !rs lets each bit of rt through, since that is the value being shifted. For rs, bit 4
    // passes and bit 5 does not.
    case Op::SLLV: case Op::SRLV: case Op::SRAV: return !rs || bit < 5;
    case Op::BLTZ: case Op::BGEZ: case Op::BLTZAL: case Op::BGEZAL: return !rs || bit == 31;
    case Op::SB: return rs || bit < 8;
    case Op::SH: return rs || bit < 16;
    case Op::ANDI: return !rs || bit < 16;
    default: return true;
  }
}

// Whether a result bit stuck at v can differ from what the instruction
// writes: lbu, lhu and sltu write zeros above their byte, half or bit 0.
bool result_bit_matters(Op op, long bit, long v) {
  // Two steps: instructions with nothing to stick a bit in are refused for either value, then a
  // stuck 0 is refused where the instruction writes 0 anyway. Stores, branches and j fall to the
  // default and stay members, because result-bit moves their fault to the stored data or the
  // target.
  switch (op) {
    // No register result: HI and LO, CP0 and the exceptions have their own faults.
    case Op::MULT: case Op::MULTU: case Op::DIV: case Op::DIVU: case Op::MTHI: case Op::MTLO: case Op::MTC0:
    case Op::SYSCALL: case Op::BREAK: case Op::RFE: return false;
    default: break;
  }
  // A bit stuck at 1 shows even where the instruction writes zeros, so the widths below matter for
  // v = 0 alone. For lbu, bit 8 stuck at 1 is a member; bit 8 stuck at 0 fails 8 < 8 and is not.
  if (v != 0) return true;
  switch (op) {
    case Op::LBU: return bit < 8;
    case Op::LHU: return bit < 16;
    case Op::SLTU: return bit < 1;
    default: return true;
  }
}

// One instruction executing as another of the same format: as:OP:OTHER.
struct As {
  // The two texts make up the member's name and description, and op is also looked up with
  // op_named when the member is built, so it must be a name that function knows. kind is what
  // really executes, so it has to agree with the text in as.
  std::string_view op, as;
  K kind;
};
// These pairs are in both catalogues; those of kSuiteAs are added when the suite's catalogue
// enumerates. A new pair belongs in just one of the two tables, as the as row searches both and
// the later match would win.
constexpr As kAs[] = {
    {"addu", "subu", K::Subu}, {"addu", "add", K::Add},   {"addu", "or", K::Or},     {"addu", "xor", K::Xor},
    {"or", "xor", K::Xor},     {"or", "and", K::And},     {"or", "nor", K::Nor},     {"or", "addu", K::Addu},
    {"slt", "sltu", K::Sltu},  {"slt", "subu", K::Subu},  {"sll", "srl", K::Srl},    {"sll", "sra", K::Sra},
    {"slti", "sltiu", K::Sltiu}, {"sltiu", "slti", K::Slti}, {"addiu", "addi", K::Addi}, {"addiu", "slti", K::Slti},
    {"lui", "ori", K::Ori},
};
// The confusions of the instructions only the full suite runs.
constexpr As kSuiteAs[] = {
    {"and", "or", K::Or},       {"and", "xor", K::Xor},     {"and", "nor", K::Nor},     {"xor", "or", K::Or},
    {"xor", "and", K::And},     {"nor", "or", K::Or},       {"nor", "xor", K::Xor},     {"subu", "addu", K::Addu},
    {"sltu", "slt", K::Slt},    {"srl", "sra", K::Sra},     {"sra", "srl", K::Srl},     {"sllv", "srlv", K::Srlv},
    {"srlv", "srav", K::Srav},  {"srav", "srlv", K::Srlv},  {"andi", "ori", K::Ori},    {"ori", "xori", K::Xori},
    {"xori", "ori", K::Ori},    {"andi", "xori", K::Xori},  {"add", "addu", K::Addu},   {"addi", "addiu", K::Addiu},
    {"sub", "subu", K::Subu},   {"sub", "add", K::Add},     {"lb", "lbu", K::Lbu},      {"lbu", "lb", K::Lb},
    {"lh", "lhu", K::Lhu},      {"lhu", "lh", K::Lh},       {"lh", "lw", K::Lw},        {"lb", "lh", K::Lh},
    {"lwl", "lwr", K::Lwr},     {"lwr", "lwl", K::Lwl},     {"swl", "swr", K::Swr},     {"swr", "swl", K::Swl},
    {"sb", "sh", K::Sh},        {"sh", "sw", K::Sw},        {"sb", "sw", K::Sw},        {"mult", "multu", K::Multu},
    {"multu", "mult", K::Mult}, {"div", "divu", K::Divu},   {"divu", "div", K::Div},    {"mfhi", "mflo", K::Mflo},
    {"mflo", "mfhi", K::Mfhi},  {"mthi", "mtlo", K::Mtlo},  {"mtlo", "mthi", K::Mthi},
};
// Makes one slot whose values hold a colon, such as "slt:sltu", so that the tabled pairs are
// listed and not each instruction combined with each other one. When "as:slt:sltu" is looked up,
// its two pieces outnumber the single slot and values_for joins them again into "slt:sltu".
Slot as_pairs() {
  Slot s{"pair", {}};
  for (const auto& p : kAs) s.values.push_back(std::string(p.op) + ":" + std::string(p.as));
  for (const auto& p : kSuiteAs) s.suite_values.push_back(std::string(p.op) + ":" + std::string(p.as));
  return s;
}

// reg-write's bit: a lost write has none (reg-write:t0:lost is reg-write:t0:lost:0).
Slot lost_bit() {
  // Bits 0 to 4 cover the five bits of a register number. For "reg-write:t0:lost" two values meet
  // three slots, so values_for appends the implied "0"; implied_if ties that to lost, because also
  // and instead mean nothing without a bit. Unlike ram_path, unnamed is not set here, and
  // enumerate tests it before it shortens a name.
  Slot s = bits(0, 4);
  s.implied = "0";
  s.implied_if = [](const Args& a) { return a.s(1) == "lost"; };
  return s;
}

// mem-addr-bit's path: the RAM (both paths) unless the name says load or store.
Slot ram_path() {
  // implied lets a lookup leave the path out, and unnamed makes enumerate leave it out as well.
  // The member for both paths is therefore listed as mem-addr-bit:7:ignored, while the load path
  // alone is mem-addr-bit:7:ignored:load.
  Slot s = one("path", {"ram", "load", "store"});
  s.implied = "ram";
  s.unnamed = true;
  return s;
}

// Marks a slot whose listed values are the ones to enumerate but not the limit of what a name may
// say: link:jal:+20 is found though +20 is not listed. The family's validity check must then judge
// the text itself, as the link row does.
Slot open_slot(Slot s) {
  s.open = true;
  return s;
}

// A family of one member that executes an instruction as a fault-only kind.
Family executes_as(FamilyInfo info, std::string_view what, Op op, K kind, std::string_view klass,
                   std::string_view description) {
  // The closure copies the string views, not their characters, and runs whenever a member is
  // looked up. Callers must pass text that lives as long as the table, such as string literals.
  // The single value may hold a colon: "adder:addiu:no-carry" is rejoined to "addiu:no-carry" by
  // values_for.
  return {info, {one("what", {what})}, any_args, [=](const Args&, Member& m) {
            m.spec.ops = op_bit(op);
            m.spec.as = kind;
            m.klass = klass;
            m.description = description;
          }};
}

// A transfer's word with a bit of its offset or target field (bits 0..hi) stuck.
Family word_bit(FamilyInfo info, Slot ops, int hi, std::string_view field) {
  // The bit slot runs from 0 to hi, so no combination needs a further check. These fields start at
  // bit 0 of the instruction word, which is why the bit number goes into the word fault without a
  // shift. field is captured as a view and must outlive the table, like the texts of executes_as.
  return {info, {std::move(ops), bits(0, hi), value01()}, any_args, [=](const Args& a, Member& m) {
            m.spec.on = FaultSpec::On::Transfers;
            m.spec.ops = op_bit(a.op(0));
            m.spec.word = stuck(a, 1, 2);
            m.klass = a.s(0);
            m.description = a.s(0) + ": " + stuck_text(a, 1, 2) + " in its " + std::string(field);
          }};
}

}  // namespace

// Each row gives its info, its slots, a check on combinations, a function that fills in the
// member, and for some rows a final true for suite_only. Both functions read values by slot
// position, so reordering a row's slots means renumbering every a.s, a.n, a.op and stuck call in
// it. Row order is also the order in which names are listed and a lookup tries the families.
const std::vector<Family>& standard_families() {
  // Built on the first call and kept until the program ends. Each Catalogue takes its vector by
  // value, so the standard and the suite catalogue hold copies and cannot change this table.
  static const std::vector<Family> t = {
    {{"result-bit", "result-bit:OP:BIT:V", "result",
                  "a bit of an instruction's result stuck (lw: the loaded data; jal: the link; sw: the stored data; "
                  "branches and jumps: the target)"},
                 {ops_slot(every_op), bits(0, 31), value01()},
                 [](const Args& a) { return operand_bit_matters(a.op(0), false, a.n(1)) && result_bit_matters(a.op(0), a.n(1), a.n(2)); },
                 [](const Args& a, Member& m) {
                   // The same name form puts the fault in one of three places, depending on what
                   // the instruction produces: operand rt for a store, the target for a branch, j
                   // or jr, and the register result for the rest. The validity check has already
                   // refused instructions with none of these.
                   const Op op = a.op(0);
                   m.klass = a.s(0);
                   FaultSpec& s = m.spec;
                   s.ops = op_bit(op);
                   std::string what = "result";
                   if (is_store(op)) {
                     // A store writes no register, so the bit is stuck in rt, the register whose
                     // value goes to memory.
                     s.effect.op_t = stuck(a, 1, 2);
                     what = "stored data";
                   } else if (is_branch(op) || op == Op::J || op == Op::JR) {
                     // j and jr write no register, which leaves their target as the thing to
                     // disturb. jal and jalr are not in this test, because they do have a result:
                     // their link.
                     s.effect.target = stuck(a, 1, 2);
                     what = "target address";
                   } else {
                     // For jal and jalr this disturbs the return address and leaves the jump
                     // itself alone. The tests that follow only pick the wording of the
                     // description.
                     s.effect.result = stuck(a, 1, 2);
                     if (op == Op::LW || op == Op::LB || op == Op::LBU || op == Op::LH || op == Op::LHU ||
                         op == Op::LWL || op == Op::LWR)
                       what = "loaded data";
                     if (op == Op::JAL || op == Op::JALR) what = "link";
                   }
                   m.description = a.s(0) + ": " + stuck_text(a, 1, 2) + " in its " + what;
                 }},
    {{"operand", "operand:OP:rs|rt:BIT:V", "operand",
                  "a bit of the rs or rt operand stuck as the instruction's unit sees it"},
                 {ops_slot(every_op), one("operand", {"rs", "rt"}), bits(0, 31), value01()},
                 [](const Args& a) {
                   const bool rs = a.s(1) == "rs";
                   // An instruction that does not read the operand is refused first, then bits
                   // that cannot matter. operand:andi:rs:16:1 fails because 16 < 16 is false, and
                   // operand:sb:rt:8:0 because 8 < 8 is.
                   return (rs ? reads_rs(a.op(0)) : reads_rt(a.op(0))) && operand_bit_matters(a.op(0), rs, a.n(2));
                 },
                 [](const Args& a, Member& m) {
                   m.klass = a.s(0);
                   // The conditional on the next line yields the field itself and not a copy, so
                   // the assignment lands in op_s for rs and in op_t for rt.
                   m.spec.ops = op_bit(a.op(0));
                   (a.s(1) == "rs" ? m.spec.effect.op_s : m.spec.effect.op_t) = stuck(a, 2, 3);
                   m.description = a.s(0) + ": " + stuck_text(a, 2, 3) + " in its " + a.s(1) + " operand";
                 }},
    {{"field", "field:OP:imm|sa|rs|rt|rd:BIT:V", "decode",
                  "a bit of an instruction field stuck as the decoder passes it on"},
                 {ops_slot([](Op op) { return !is_branch(op) && op != Op::J && op != Op::JAL; }),
                  one("field", {"imm", "sa", "rs", "rt", "rd"}), bits(0, 15), value01()},
                 [](const Args& a) {
                   const Op op = a.op(0);
                   // The bit slot offers 0 to 15 for every field, since a slot cannot depend on
                   // the one before it. The check cuts that to 0 to 4 for sa and the register
                   // fields: field:addu:rs:4:1 is a member, field:addu:rs:5:1 is not.
                   const std::string& fl = a.s(1);
                   if (!has_field(op, fl)) return false;
                   // sll's rs field is the zero the encoding requires; only its rt and rd are registers.
                   return a.n(2) < (fl == "imm" ? 16 : 5);
                 },
                 [](const Args& a, Member& m) {
                   m.klass = a.s(0);
                   FaultSpec& s = m.spec;
                   s.ops = op_bit(a.op(0));
                   // The bit counts from the bottom of the named field, not of the instruction
                   // word, so field_bit needs the field's name to place it.
                   s.word = field_bit(a.s(1), static_cast<unsigned>(a.n(2)), a.n(3) != 0);
                   const bool alu = a.op(0) != Op::LW && a.op(0) != Op::SW && a.op(0) != Op::JR;
                   // False for the imm and sa fields of anything but lw, sw and jr, and true
                   // otherwise. field:addiu:imm:3:1 therefore gets false, while field:lw:imm:3:1
                   // and field:addu:rs:3:1 get true.
                   s.word_fires_always = !((a.s(1) == "imm" || a.s(1) == "sa") && alu);
                   m.description = a.s(0) + ": " + stuck_text(a, 2, 3) + " in the " + a.s(1) + " field the decoder passes on";
                 }},
    {{"imm-zext", "imm-zext:OP", "decode", "the immediate zero- instead of sign-extended"},
                 {one("op", {"addiu", "slti", "sltiu", "lw", "sw", "alu"})},
                 any_args,
                 [](const Args& a, Member& m) {
                   FaultSpec& s = m.spec;
                   // "alu" stands for three instructions and is no instruction name, so it has to
                   // be dealt with before a.op(0) reads the slot as one.
                   if (a.s(0) == "alu") {
                     s.ops = op_bit(Op::ADDIU) | op_bit(Op::SLTI) | op_bit(Op::SLTIU);
                     m.klass = "addiu, slti, sltiu";
                     m.description = "addiu, slti and sltiu zero-extend their immediate instead of sign-extending it";
                   } else {
                     s.ops = op_bit(a.op(0));
                     m.klass = a.s(0);
                     m.description = a.s(0) + " zero-extends its immediate instead of sign-extending it";
                   }
                   // The fault shows when bit 15 of the immediate is set: 0xFFFF becomes 65535
                   // instead of -1. An immediate up to 0x7FFF extends to the same word either way.
                   s.imm_zext = true;
                 }},
    {{"as", "as:OP:OTHER", "result", "one instruction executing as another of the same format"},
                 {as_pairs()},
                 any_args,
                 [](const Args& a, Member& m) {
                   // The value is one slot's text, so it is taken apart here: "addu:subu" has its
                   // colon at 4, giving op "addu" and other "subu". The slot's values come from
                   // the same two tables, so one of the loops finds the pair.
                   const auto colon = a.s(0).find(':');
                   const std::string op = a.s(0).substr(0, colon), other = a.s(0).substr(colon + 1);
                   for (const auto& p : kAs)
                     if (p.op == op && p.as == other) m.spec.as = p.kind;
                   for (const auto& p : kSuiteAs)
                     if (p.op == op && p.as == other) m.spec.as = p.kind;
                   // The lookup is dereferenced without a test, which relies on op being the text
                   // of a table row.
                   m.spec.ops = op_bit(*op_named(op));
                   m.klass = op;
                   m.description = op + " executes as " + other;
                 }},
    executes_as({"adder", "adder:addiu:no-carry", "result", "an adder that drops the carry out of bit 15"},
                "addiu:no-carry", Op::ADDIU, K::AddiuNoCarry, "addiu",
                "addiu drops the carry out of bit 15: the upper half is A's upper half plus that of the immediate"),
    executes_as({"shifter", "shifter:sll:rotate", "result", "a shifter that rotates"}, "sll:rotate", Op::SLL, K::Rotl,
                "sll", "sll rotates left: the bits shifted out of bit 31 come back in at bit 0"),
    {{"decode", "decode:sll-zero-nop", "decode", "an sll by 0 into a register decoded as a nop"},
                 {one("what", {"sll-zero-nop"})},
                 any_args,
                 [](const Args&, Member& m) {
                   m.spec.ops = op_bit(Op::SLL);
                   // Narrows the fault to a shift amount of 0; as_nop alone would make every sll
                   // vanish. The usual nop, the word 0, is also an sll by 0 but into $zero, so
                   // losing its write changes nothing.
                   m.spec.sa_zero_only = true;
                   m.spec.as_nop = true;
                   m.klass = "sll";
                   m.description =
                       "sll by 0 into a register (such as 0x00081000, sll $v0, $t0, 0) is decoded as a nop and writes nothing";
                 }},

    // ---------------- register file
    {{"reg-bit", "reg-bit:REG:BIT:V", "register file", "a register bit stuck at 0 or 1"},
                 {regs_slot(), bits(0, 31), value01()},
                 any_args,
                 [](const Args& a, Member& m) {
                   // Instructions are picked by the register they write and not by opcode, so no
                   // ops are set. The stuck bit is applied to the value on its way into the
                   // register; reads are left as they are.
                   m.spec.on = FaultSpec::On::Writers;
                   m.spec.reg = a.reg(0);
                   m.spec.effect.result = stuck(a, 1, 2);
                   m.klass = "writers of " + reg_text(a.reg(0));
                   m.description = "register " + reg_text(a.reg(0)) + ": " + stuck_text(a, 1, 2);
                 }},
    {{"reg-write", "reg-write:REG:also|instead:BIT | reg-write:REG:lost", "register file",
                  "a write that also lands in, or goes instead to, the register whose number differs in one bit; a "
                  "write that is lost"},
                 {regs_slot(), one("how", {"also", "instead", "lost"}), lost_bit()},
                 [](const Args& a) { return a.s(1) != "lost" || a.n(2) == 0; },
                 [](const Args& a, Member& m) {
                   const unsigned r = a.reg(0);
                   FaultSpec& s = m.spec;
                   s.on = FaultSpec::On::Writers;
                   s.reg = r;
                   m.klass = "writers of " + reg_text(r);
                   // A lost write has no second register, so this returns before the bit is used.
                   // The validity check admits lost with bit 0 only, which gives one such member
                   // per register instead of five.
                   if (a.s(1) == "lost") {
                     s.effect.dest = DestFault::Lost;
                     m.description = "a write to " + reg_text(r) + " is lost";
                     return;
                   }
                   // Flips one bit of the register number: for $t0, number 8, bit 1 gives 10,
                   // which is $t2, and bit 3 gives 0, which is $zero.
                   const unsigned other = r ^ (1u << a.n(2));
                   s.effect.dest = a.s(1) == "also" ? DestFault::Also : DestFault::Instead;
                   // $zero has to keep reading as 0, so a write that would land there is sent to
                   // kSink instead of register 0. The description still names the register that
                   // the flipped number means.
                   s.effect.dest2 = static_cast<std::uint8_t>(other == 0 ? core::kSink : other);
                   m.description = "a write to " + reg_text(r) + (a.s(1) == "also" ? " also lands in " : " goes instead to ") +
                                   reg_text(other);
                 }},

    // ---------------- control
    {{"cond", "cond:OP:taken|not-taken|inverted", "branch condition",
                  "a branch's condition stuck taken, stuck not taken or inverted; a jump that is not taken"},
                 {with_suite(one("op", {"beq", "bne", "j", "jal", "jr"}),
                             {"blez", "bgtz", "bltz", "bgez", "bltzal", "bgezal", "jalr"}),
                  one("how", {"taken", "not-taken", "inverted"})},
                 [](const Args& a) { return is_branch(a.op(0)) || a.s(1) == "not-taken"; },
                 [](const Args& a, Member& m) {
                   const Op op = a.op(0);
                   FaultSpec& s = m.spec;
                   s.on = FaultSpec::On::Transfers;
                   s.ops = op_bit(op);
                   // b is assembled as beq $zero, $zero, so a beq that is never taken would also
                   // stop every plain b. The flag keeps those working, and it is needed for this
                   // one combination.
                   s.spare_b = op == Op::BEQ && a.s(1) == "not-taken";
                   // NotTaken is what remains after the other two, and for a jump it is the sole
                   // choice, as the validity check refuses cond:j:taken and cond:j:inverted.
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
                     // spare_b is set for not-taken alone, so this can only follow the "is never
                     // taken" wording.
                     if (s.spare_b) m.description += " (b, that is beq $zero, $zero, still branches)";
                   }
                 }},
    word_bit({"branch-offset", "branch-offset:OP:BIT:V", "branch target", "a bit of a branch's offset stuck"},
             ops_slot(is_branch), 15, "offset"),
    {{"branch-target", "branch-target:OP:from-branch", "branch target",
                  "the target counted from the branch instead of its delay slot"},
                 {one("op", {"beq", "bne", "any"}), one("how", {"from-branch"})},
                 any_args,
                 [](const Args& a, Member& m) {
                   m.spec.on = FaultSpec::On::Transfers;
                   // "any" is no instruction name and must be tested before a.op(0) is used. It
                   // covers the eight conditional branches, including the two that link, though
                   // the slot offers just beq and bne by themselves.
                   m.spec.ops = a.s(0) == "any" ? op_bit(Op::BEQ) | op_bit(Op::BNE) | op_bit(Op::BLEZ) | op_bit(Op::BGTZ) |
                                                      op_bit(Op::BLTZ) | op_bit(Op::BGEZ) | op_bit(Op::BLTZAL) | op_bit(Op::BGEZAL)
                                                : op_bit(a.op(0));
                   // A branch at 0x100 with offset 3 should reach 0x104 + 12 = 0x110; counted from
                   // the branch itself it reaches 0x10C.
                   m.spec.target_from_branch = true;
                   m.klass = a.s(0) == "any" ? "branches" : a.s(0);
                   m.description = (a.s(0) == "any" ? std::string("conditional branches count") : a.s(0) + " counts") +
                                   " the offset from the branch's own address, not the delay slot's, and land one word early";
                 }},
    word_bit({"jump-target", "jump-target:OP:BIT:V", "jump target", "a bit of a jump's 26-bit target stuck"},
             one("op", {"j", "jal"}), 25, "target field"),
    {{"link", "link:jal:+4|+12|-4|none", "link", "a link of PC + 4, + 12 or - 4 instead of PC + 8, or none"},
                 {with_suite(one("op", {"jal"}), {"jalr", "bltzal", "bgezal"}),
                  open_slot(one("link", {"+4", "+12", "-4", "none"}))},
                 [](const Args& a) {
                   // The slot is open, so the text can be anything and is checked here in full.
                   // Dropping the link altogether is offered for jal alone: link:jalr:none is
                   // refused.
                   if (a.s(1) == "none") return a.s(0) == "jal";
                   const std::string& t = a.s(1);
                   // strtol would take "4" or leading blanks, so the sign is required first, and a
                   // lone sign is refused by its length.
                   if (t.size() < 2 || (t[0] != '+' && t[0] != '-')) return false;
                   char* end = nullptr;
                   const long v = std::strtol(t.c_str(), &end, 10);
                   // end must have reached the end of the text: "+4x" stops at the x and "+ 4"
                   // converts nothing, so both are refused. A number too large for long comes back
                   // clamped and fails the range, as does anything outside 16 signed bits. 8 is
                   // refused because PC + 8 is the correct link.
                   return *end == 0 && v >= -0x8000 && v <= 0x7FFF && v != 8;
                 },
                 [](const Args& a, Member& m) {
                   m.spec.on = FaultSpec::On::Transfers;
                   m.spec.ops = op_bit(a.op(0));
                   m.klass = a.s(0);
                   if (a.s(1) == "none") {
                     m.spec.no_link = true;
                     m.description = "jal jumps without writing its link into $ra";
                   } else {
                     // A flag of its own is needed beside the offset, because link:jal:+0 passes
                     // the check and a zero offset could not tell a fault from none.
                     m.spec.link = true;
                     // Needs no error handling, since the validity check has parsed the same text
                     // and bounded it to a range that fits an int.
                     m.spec.link_offset = static_cast<int>(std::strtol(a.s(1).c_str(), nullptr, 10));
                     m.description = a.s(0) + " links PC " + std::string(m.spec.link_offset < 0 ? "- " : "+ ") +
                                     std::to_string(std::abs(m.spec.link_offset)) + " instead of PC + 8";
                   }
                 }},
    {{"ds-squash", "ds-squash:taken|not-taken|j|jal|jr", "delay slot",
                  "the delay slot squashed after taken transfers, branches not taken, j, jal or jr"},
                 {with_suite(one("after", {"taken", "not-taken", "j", "jal", "jr"}), {"jalr"})},
                 any_args,
                 [](const Args& a, Member& m) {
                   FaultSpec& s = m.spec;
                   s.on = FaultSpec::On::Transfers;
                   // The transfer is what gets matched, but the effect falls on the instruction
                   // after it, so the reach is set here, unlike in the other rows on transfers.
                   s.reach = Reach::OrDelaySlot;
                   const std::string& w = a.s(0);
                   // A jump always transfers, so j, jal, jr and jalr share the flag of "taken";
                   // what sets them apart is the narrower ops below. For "taken" and "not-taken"
                   // ops is left alone, so the flag decides.
                   if (w == "not-taken") s.annul_not_taken = true;
                   else s.annul_taken = true;
                   if (w == "j" || w == "jal" || w == "jr" || w == "jalr") s.ops = op_bit(*op_named(w));
                   m.klass = w == "taken" ? "transfers" : w == "not-taken" ? "branches" : w;
                   if (w == "jalr") s.annul_taken = true;
                   m.description = w == "taken" ? "the delay slot of a taken branch or jump is squashed: it has no effect "
                                                  "(its slot passes as a bubble)"
                                   : w == "not-taken" ? "the delay slot of a branch that is not taken is squashed: it has no "
                                                        "effect (its slot passes as a bubble)"
                                                      : "the delay slot of " + w + " is squashed: it has no effect";
                 }},
    {{"pc-inc", "pc-inc:BIT:V", "fetch", "the PC incrementer with a stuck bit"},
                 {bits(2, 31), value01()},
                 any_args,
                 [](const Args& a, Member& m) {
                   // The fault sits in instruction fetch and belongs to no instruction, so none is
                   // selected. The slot starts at bit 2 because instruction addresses are
                   // multiples of 4.
                   m.spec.on = FaultSpec::On::Nothing;
                   m.spec.pc = true;
                   // With pc-inc:2:0, the step from 0x100 gives 0x104, bit 2 is cleared, and 0x100
                   // is fetched again.
                   m.spec.pc_bits = stuck(a, 0, 1);
                   m.klass = "fetch";
                   m.description = "the PC incrementer: " + stuck_text(a, 0, 1) +
                                   " in the address fetched after an instruction that is not a transfer or a delay slot";
                 }},
    {{"start", "start:reset-jump-not-taken", "branch condition",
                  "the jump at the reset address falls through"},
                 {one("what", {"reset-jump-not-taken"})},
                 any_args,
                 [](const Args&, Member& m) {
                   m.spec.on = FaultSpec::On::Transfers;
                   // The address picks out the one jump, so no ops are set and jumps elsewhere
                   // work as usual.
                   m.spec.at = core::kResetVector;
                   m.spec.effect.cond = CondFault::NotTaken;
                   m.klass = "j";
                   m.description = "the jump at the reset address 0xBFC00000 falls through to the next word";
                 }},

    // ---------------- memory
    {{"mem-addr-bit", "mem-addr-bit:BIT:ignored|stuck[:load|:store]", "memory address",
                  "a data address bit ignored (seen as 0) or stuck at 1, for loads only, stores only, or both (the RAM)"},
                 {bits(2, 19), one("how", {"ignored", "stuck"}), ram_path()},
                 any_args,
                 [](const Args& a, Member& m) {
                   FaultSpec& s = m.spec;
                   const std::string& path = a.s(2);
                   // An ignored bit is modelled as one stuck at 0: with mem-addr-bit:7:ignored, an
                   // access to offset 0x80 lands on offset 0. "stuck" always means stuck at 1, so
                   // the name carries no value.
                   const Bits b = Bits::stuck(static_cast<unsigned>(a.n(0)), a.s(1) == "stuck");
                   s.effect.mem = true;
                   // Each test excludes the opposite path, so "ram" passes both and selects lw and
                   // sw, "load" leaves lw and "store" leaves sw. The two address assignments below
                   // use the same tests and must stay in step with these.
                   s.ops = (path != "store" ? op_bit(Op::LW) : 0) | (path != "load" ? op_bit(Op::SW) : 0);
                   if (path != "store") s.effect.load_addr = b;
                   if (path != "load") s.effect.store_addr = b;
                   m.klass = path == "ram" ? "lw, sw" : path == "load" ? "lw" : "sw";
                   const std::string what = a.s(1) == "stuck" ? "has address bit " + a.s(0) + " stuck at 1"
                                                              : "ignores address bit " + a.s(0);
                   m.description = path == "ram" ? "data RAM " + what
                                   : path == "load" ? "the load path " + what + " (stores are right)"
                                                    : "the store path " + what + " (loads are right)";
                 }},
    {{"mem-store", "mem-store:lost|lost-in-delay-slot|low-half|high-half|byte0..byte3", "memory data",
                  "stores lost, or writing the wrong halfword or byte lanes"},
                 {one("what", {"lost", "lost-in-delay-slot", "low-half", "high-half", "byte0", "byte1", "byte2", "byte3"})},
                 any_args,
                 [](const Args& a, Member& m) {
                   FaultSpec& s = m.spec;
                   const std::string& w = a.s(0);
                   s.ops = op_bit(Op::SW);
                   s.effect.mem = true;
                   m.klass = "sw";
                   if (w == "lost") {
                     s.effect.store_lost = true;
                     m.description = "sw to data RAM never reaches the memory";
                   } else if (w == "lost-in-delay-slot") {
                     // The same lost store as above, narrowed by delay_slot_only to stores that
                     // sit in a delay slot. Whether one does depends on the instruction before it,
                     // and this branch sets a reach of its own.
                     s.effect.store_lost = true;
                     s.delay_slot_only = true;
                     s.reach = Reach::OrBranch;
                     m.description = "a store in a delay slot does not reach data RAM";
                   } else if (w == "low-half" || w == "high-half") {
                     // One bit per byte lane: 0x3 is lanes 0 and 1, the low halfword, and 0xC is
                     // lanes 2 and 3, the high one.
                     s.effect.store_lanes = w == "low-half" ? 0x3 : 0xC;
                     m.description = "sw to data RAM writes only the " + std::string(w == "low-half" ? "low" : "high") +
                                     " halfword of the register (a byte-enable fault)";
                   } else {
                     // Reached by byte0 to byte3 alone, the other names being handled above. For
                     // "byte2", w[4] is '2' and the mask is 1 << 2 = 4. A new value in the slot
                     // needs its own branch before this one, or its fifth character would be taken
                     // for a digit.
                     s.effect.store_lanes = static_cast<std::uint8_t>(1u << (w[4] - '0'));
                     m.description = "sw to data RAM writes only byte lane " + w.substr(4);
                   }
                 }},
    {{"mem-load", "mem-load:zero|previous|swapped", "memory data",
                  "loads returning 0, the previous load's value, or byte-swapped data"},
                 {one("what", {"zero", "previous", "swapped"})},
                 any_args,
                 [](const Args& a, Member& m) {
                   FaultSpec& s = m.spec;
                   s.ops = op_bit(Op::LW);
                   s.effect.mem = true;
                   m.klass = "lw";
                   const std::string& w = a.s(0);
                   // "swapped" is whatever is left, so a fourth value in the slot would silently
                   // become Swapped unless it is added here and in the description.
                   s.effect.load = w == "zero" ? LoadFault::Zero : w == "previous" ? LoadFault::Previous : LoadFault::Swapped;
                   m.description = w == "zero"       ? "lw from data RAM always returns 0"
                                   : w == "previous" ? "lw from data RAM returns the value the previous load read"
                                                     : "lw from data RAM returns the word byte-swapped";
                 }},
    {{"board", "board:store-exception", "memory address",
                  "a store to a register device raises a bus error"},
                 {one("what", {"store-exception"})},
                 any_args,
                 [](const Args&, Member& m) {
                   // Takes the five store instructions, where the mem-store row takes sw alone.
                   m.spec.ops = op_bit(Op::SW) | op_bit(Op::SB) | op_bit(Op::SH) | op_bit(Op::SWL) | op_bit(Op::SWR);
                   m.spec.effect.mem = true;
                   m.spec.effect.device_store_error = true;
                   m.klass = "sw";
                   m.description = "a store to a board control register raises a Bus Error exception";
                 }},

    // ---------------- what only the full suite runs
    {{"imm-sext", "imm-sext:OP", "decode", "a logical immediate sign- instead of zero-extended"},
     {one("op", {"andi", "ori", "xori"})},
     any_args,
     [](const Args& a, Member& m) {
       // The true that ends this row and the next three is suite_only: names() skips the family
       // unless the catalogue is the suite's. find() does not look at it, so imm-sext:andi is a
       // member by name in both.
       m.spec.ops = op_bit(a.op(0));
       // The counterpart of imm-zext: 0x8000 becomes 0xFFFF8000 instead of 0x00008000, and
       // immediates with bit 15 clear are unaffected.
       m.spec.imm_sext = true;
       m.klass = a.s(0);
       m.description = a.s(0) + " sign-extends its immediate instead of zero-extending it";
     },
     true},
    {{"divider", "divider:div|divu:swapped", "result", "a divider that swaps quotient and remainder"},
     {one("op", {"div", "divu"}), one("how", {"swapped"})},
     any_args,
     [](const Args& a, Member& m) {
       m.spec.ops = op_bit(a.op(0));
       // The swap is a separate kind that replaces the division, not a change to its result. For 7
       // / 2 the right outcome is LO = 3 and HI = 1; here LO = 1 and HI = 3.
       m.spec.as = a.s(0) == "div" ? K::DivSwapped : K::DivuSwapped;
       m.klass = a.s(0);
       m.description = a.s(0) + " puts the quotient into HI and the remainder into LO";
     },
     true},
    {{"exception", "exception:epc-plus-4|no-bd", "exception entry", "EPC off by 4, or Cause.BD not set in a delay slot"},
     {one("what", {"epc-plus-4", "no-bd"})},
     any_args,
     [](const Args& a, Member& m) {
       // Exception entry can follow from many instructions, so none is selected and the fault is
       // given in the exception field.
       m.spec.on = FaultSpec::On::Nothing;
       m.klass = "exceptions";
       if (a.s(0) == "epc-plus-4") {
         m.spec.exception = core::ExceptionFault::EpcPlus4;
         m.description = "EPC holds the address after the one that raised the exception (or after the branch)";
       } else {
         m.spec.exception = core::ExceptionFault::NoBd;
         // With BD clear, a handler cannot tell that EPC names the branch and not the instruction
         // in the slot that raised the exception.
         m.description = "Cause.BD stays clear when the exception is taken in a delay slot (EPC is still the branch)";
       }
     },
     true},
    {{"rfe", "rfe:no-pop", "coprocessor 0", "rfe leaves the KU/IE stack as it is"},
     {one("what", {"no-pop"})},
     any_args,
     [](const Args&, Member& m) {
       m.spec.ops = op_bit(Op::RFE);
       // Used without sa_zero_only, unlike in the decode row, so each rfe is affected.
       m.spec.as_nop = true;
       m.klass = "rfe";
       m.description = "rfe does not pop the KU/IE stack of Status";
     },
     true},

    // ---------------- pipeline
    {{"pipeline", "pipeline:late-writeback|late-writeback-zero|stale-zero|wrong-stage", "write visibility",
                  "a core whose register writes become visible later, or whose stale reads go wrong"},
                 {one("what", {"late-writeback", "late-writeback-zero", "stale-zero", "wrong-stage"})},
                 any_args,
                 [](const Args& a, Member& m) {
                   // The fault lies in how writes become visible to later reads, whichever
                   // instructions they come from, so none is selected. The spec holds one pipeline
                   // fault at a time, so each name sets a single value.
                   m.spec.on = FaultSpec::On::Nothing;
                   const std::string& w = a.s(0);
                   m.klass = "every reader";
                   if (w == "late-writeback") {
                     m.spec.pipeline = PipelineFault::LateWriteback;
                     m.description = "a core that needs five slots between writer and reader: a read within four slots "
                                     "sees the old value";
                   } else if (w == "late-writeback-zero") {
                     // Shares the four-slot window of late-writeback but yields 0 there, where
                     // late-writeback yields the register's old value. stale-zero also yields 0,
                     // within the shorter window of three slots.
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
                 }},
  };
  return t;
}

}  // namespace sbst::faults
