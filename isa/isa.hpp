// The MIPS-I integer instruction set: one table that the encoder, the decoder,
// the disassembler and the reference core all read. Every encoding is declared
// once below, in the bit layout the architecture manual draws.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sbst::isa {

// ---------------------------------------------------------------- registers
enum Reg : std::uint8_t {
  zero = 0, at, v0, v1, a0, a1, a2, a3,
  t0, t1, t2, t3, t4, t5, t6, t7,
  s0, s1, s2, s3, s4, s5, s6, s7,
  t8, t9, k0, k1, gp, sp, fp, ra,
};

// "t0", "s8" for $30 (the o32 name GNU tools print), "zero" for $0.
std::string_view reg_name(unsigned r);
// Accepts "$t0", "t0", "$8", "8", "$fp", "$s8".
std::optional<unsigned> reg_number(std::string_view name);
// Coprocessor 0 register names as GNU objdump prints them for MIPS-I ("c0_sr", or "$3").
std::string cp0_reg_name(unsigned r);

// ---------------------------------------------------------------- fields
constexpr unsigned opcode(std::uint32_t w) { return w >> 26; }
constexpr unsigned rs(std::uint32_t w) { return (w >> 21) & 31; }
constexpr unsigned rt(std::uint32_t w) { return (w >> 16) & 31; }
constexpr unsigned rd(std::uint32_t w) { return (w >> 11) & 31; }
constexpr unsigned sa(std::uint32_t w) { return (w >> 6) & 31; }
constexpr unsigned funct(std::uint32_t w) { return w & 63; }
constexpr std::uint32_t imm16(std::uint32_t w) { return w & 0xFFFF; }
constexpr std::int32_t simm16(std::uint32_t w) { return static_cast<std::int16_t>(w & 0xFFFF); }
constexpr std::uint32_t imm16_sext(std::uint32_t w) { return static_cast<std::uint32_t>(simm16(w)); }
constexpr std::uint32_t target26(std::uint32_t w) { return w & 0x03FFFFFF; }
constexpr std::uint32_t code20(std::uint32_t w) { return (w >> 6) & 0xFFFFF; }

// Branch target: the offset counts words from the delay slot.
constexpr std::uint32_t branch_target(std::uint32_t pc, std::uint32_t w) {
  return pc + 4 + (imm16_sext(w) << 2);
}
// Jump target: the upper four bits come from the delay slot's address.
constexpr std::uint32_t jump_target(std::uint32_t pc, std::uint32_t w) {
  return ((pc + 4) & 0xF0000000u) | (target26(w) << 2);
}

// ---------------------------------------------------------------- the table
enum class Op : std::uint8_t {
  SLL, SRL, SRA, SLLV, SRLV, SRAV, JR, JALR, SYSCALL, BREAK,
  MFHI, MTHI, MFLO, MTLO, MULT, MULTU, DIV, DIVU,
  ADD, ADDU, SUB, SUBU, AND, OR, XOR, NOR, SLT, SLTU,
  BLTZ, BGEZ, BLTZAL, BGEZAL,
  J, JAL, BEQ, BNE, BLEZ, BGTZ,
  ADDI, ADDIU, SLTI, SLTIU, ANDI, ORI, XORI, LUI,
  MFC0, MTC0, RFE,
  LB, LH, LWL, LW, LBU, LHU, LWR, SB, SH, SWL, SW, SWR,
  COUNT,
  INVALID = COUNT,
};

// Operand syntax, named after the objdump operand string it prints.
enum class Syntax : std::uint8_t {
  None,      // syscall, rfe
  Code,      // break / syscall code field
  DST,       // d,s,t
  DTS,       // d,t,s (variable shifts)
  DTA,       // d,t,sa
  S,         // s
  DS,        // jalr d,s
  ST,        // s,t (mult/div)
  D,         // d
  TSI,       // t,s,simm (decimal)
  TSU,       // t,s,uimm (hex)
  TU,        // t,uimm (lui)
  TOS,       // t,off(s)
  STB,       // s,t,branch target
  SB,        // s,branch target
  J,         // 26-bit jump target
  TC0,       // t,cp0 register
};

enum Flags : std::uint16_t {
  kBranch = 1 << 0,     // PC-relative, conditional or not
  kJump = 1 << 1,       // j, jal, jr, jalr
  kLink = 1 << 2,       // writes a return address
  kLoad = 1 << 3,
  kStore = 1 << 4,
  kReadsRs = 1 << 5,
  kReadsRt = 1 << 6,
  kWritesRd = 1 << 7,
  kWritesRt = 1 << 8,
  kWritesRa = 1 << 9,   // link into $31 (jal, bltzal, bgezal)
  kTraps = 1 << 10,     // may raise an exception by itself (overflow, syscall, break)
};

struct OpInfo {
  Op op;
  std::string_view name;
  std::string_view pattern;  // 32 characters of 0, 1 or a field letter, spaces ignored
  Syntax syntax;
  std::uint16_t flags;
  std::uint32_t match;       // derived from pattern
  std::uint32_t mask;
};

// The table, indexed by Op.
const std::array<OpInfo, static_cast<std::size_t>(Op::COUNT)>& ops();
const OpInfo& info(Op op);

// Decoding: the one row whose fixed bits match, or Op::INVALID.
Op decode(std::uint32_t w);

// Encoding. Fields not used by the row are ignored; values are truncated to
// their field widths by the caller's responsibility (checked by assert in debug).
struct Fields {
  unsigned rs = 0, rt = 0, rd = 0, sa = 0;
  std::uint32_t imm = 0;     // low 16 bits used
  std::uint32_t target = 0;  // 26-bit word index
  std::uint32_t code = 0;    // 20-bit code (syscall/break)
};
std::uint32_t encode(Op op, const Fields& f);

// Convenience encoders, named for the assembler forms.
std::uint32_t r_type(Op op, unsigned rd, unsigned rs, unsigned rt);
std::uint32_t shift(Op op, unsigned rd, unsigned rt, unsigned sa);
std::uint32_t i_type(Op op, unsigned rt, unsigned rs, std::uint32_t imm16);
std::uint32_t mem(Op op, unsigned rt, std::int32_t offset, unsigned base);
std::uint32_t branch(Op op, unsigned rs, unsigned rt, std::int32_t word_offset);
std::uint32_t jump(Op op, std::uint32_t target_addr);
std::uint32_t jr(unsigned rs);

// The two filler words.
inline constexpr std::uint32_t kNop = 0x00000000;     // sll $zero, $zero, 0
inline constexpr std::uint32_t kSpacer = 0x00000021;  // addu $zero, $zero, $zero

// Registers an instruction reads and writes (bit masks over $0..$31, $0 excluded).
std::uint32_t reads_mask(std::uint32_t w);
std::uint32_t writes_mask(std::uint32_t w);
bool is_control_transfer(std::uint32_t w);  // any branch or jump: it has a delay slot

// ---------------------------------------------------------------- disassembly
enum class Style : std::uint8_t {
  Aliases,    // the forms GNU objdump prints by default (nop, move, b, bnez, li, ...)
  NoAliases,  // the plain forms, as objdump -M no-aliases
};
// One instruction as text: "slt $v0, $t0, $t1". Branch and jump targets are
// printed as 8-digit hex addresses without 0x, objdump's style.
std::string disassemble(std::uint32_t w, std::uint32_t pc, Style style = Style::Aliases);
// The same, appended to out (a trace's line buffer).
void disassemble_into(std::string& out, std::uint32_t w, std::uint32_t pc, Style style = Style::Aliases);

}  // namespace sbst::isa
