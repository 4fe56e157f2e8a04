/*
 * Encodes, decodes and disassembles MIPS-I instruction words from one table, kOps, whose bit
 * patterns give each row its match value, its mask and the places of its fields. Field places and
 * the decoder's index are computed from the patterns at compile time, and static_asserts check the
 * table's form, so a new instruction starts with a row here and its entry in Op. encode fills
 * fields into a row's match value; decode goes from a word back to its Op, on which the register
 * masks, the control-transfer test and the disassembler rely.
 */
#include "isa/isa.hpp"

#include <bit>
#include <cassert>
#include <cstdio>
#include <vector>

namespace sbst::isa {

namespace {

constexpr std::array<std::string_view, 32> kRegNames = {
    "zero", "at", "v0", "v1", "a0", "a1", "a2", "a3", "t0", "t1", "t2",
    "t3",   "t4", "t5", "t6", "t7", "s0", "s1", "s2", "s3", "s4", "s5",
    "s6",   "s7", "t8", "t9", "k0", "k1", "gp", "sp", "s8", "ra"};

// Parses a pattern into (match, mask). Fixed bits are '0'/'1'; any other
// character except space is a field bit.
struct Bits {
  // A word w fits the pattern when (w & mask) == match; field bits are 0 in both.
  std::uint32_t match = 0, mask = 0;
  int count = 0;
};
// Reads from the most significant bit down, shifting both words by one per character. "01s" gives
// match 010, mask 110 and count 3. The count lets table_is_well_formed reject a pattern with a
// missing or extra bit.
constexpr Bits parse(std::string_view p) {
  Bits b;
  for (char c : p) {
    if (c == ' ') continue;
    b.match <<= 1;
    b.mask <<= 1;
    if (c == '0' || c == '1') {
      b.mask |= 1;
      b.match |= (c == '1');
    }
    ++b.count;
  }
  return b;
}

constexpr OpInfo row(Op op, std::string_view name, std::string_view pattern, Syntax syn,
                     std::uint16_t flags) {
  const Bits b = parse(pattern);
  return OpInfo{op, name, pattern, syn, flags, b.match, b.mask};
}

using enum Syntax;
constexpr std::uint16_t RS = kReadsRs, RT = kReadsRt, WD = kWritesRd, WT = kWritesRt;

// s = rs, t = rt, d = rd, a = shift amount, i = 16-bit immediate, j = 26-bit
// target, c = code. The order of rows is the order of Op.
constexpr std::array<OpInfo, static_cast<std::size_t>(Op::COUNT)> kOps = {{
    row(Op::SLL,     "sll",     "000000 00000 ttttt ddddd aaaaa 000000", DTA, RT | WD),
    row(Op::SRL,     "srl",     "000000 00000 ttttt ddddd aaaaa 000010", DTA, RT | WD),
    row(Op::SRA,     "sra",     "000000 00000 ttttt ddddd aaaaa 000011", DTA, RT | WD),
    row(Op::SLLV,    "sllv",    "000000 sssss ttttt ddddd 00000 000100", DTS, RS | RT | WD),
    row(Op::SRLV,    "srlv",    "000000 sssss ttttt ddddd 00000 000110", DTS, RS | RT | WD),
    row(Op::SRAV,    "srav",    "000000 sssss ttttt ddddd 00000 000111", DTS, RS | RT | WD),
    row(Op::JR,      "jr",      "000000 sssss 00000 00000 00000 001000", S, kJump | RS),
    row(Op::JALR,    "jalr",    "000000 sssss 00000 ddddd 00000 001001", DS, kJump | kLink | RS | WD),
    row(Op::SYSCALL, "syscall", "000000 cccccccccccccccccccc 001100", Code, kTraps),
    row(Op::BREAK,   "break",   "000000 cccccccccccccccccccc 001101", Code, kTraps),
    row(Op::MFHI,    "mfhi",    "000000 00000 00000 ddddd 00000 010000", D, WD),
    row(Op::MTHI,    "mthi",    "000000 sssss 00000 00000 00000 010001", S, RS),
    row(Op::MFLO,    "mflo",    "000000 00000 00000 ddddd 00000 010010", D, WD),
    row(Op::MTLO,    "mtlo",    "000000 sssss 00000 00000 00000 010011", S, RS),
    row(Op::MULT,    "mult",    "000000 sssss ttttt 00000 00000 011000", ST, RS | RT),
    row(Op::MULTU,   "multu",   "000000 sssss ttttt 00000 00000 011001", ST, RS | RT),
    row(Op::DIV,     "div",     "000000 sssss ttttt 00000 00000 011010", ST, RS | RT),
    row(Op::DIVU,    "divu",    "000000 sssss ttttt 00000 00000 011011", ST, RS | RT),
    row(Op::ADD,     "add",     "000000 sssss ttttt ddddd 00000 100000", DST, RS | RT | WD | kTraps),
    row(Op::ADDU,    "addu",    "000000 sssss ttttt ddddd 00000 100001", DST, RS | RT | WD),
    row(Op::SUB,     "sub",     "000000 sssss ttttt ddddd 00000 100010", DST, RS | RT | WD | kTraps),
    row(Op::SUBU,    "subu",    "000000 sssss ttttt ddddd 00000 100011", DST, RS | RT | WD),
    row(Op::AND,     "and",     "000000 sssss ttttt ddddd 00000 100100", DST, RS | RT | WD),
    row(Op::OR,      "or",      "000000 sssss ttttt ddddd 00000 100101", DST, RS | RT | WD),
    row(Op::XOR,     "xor",     "000000 sssss ttttt ddddd 00000 100110", DST, RS | RT | WD),
    row(Op::NOR,     "nor",     "000000 sssss ttttt ddddd 00000 100111", DST, RS | RT | WD),
    row(Op::SLT,     "slt",     "000000 sssss ttttt ddddd 00000 101010", DST, RS | RT | WD),
    row(Op::SLTU,    "sltu",    "000000 sssss ttttt ddddd 00000 101011", DST, RS | RT | WD),
    row(Op::BLTZ,    "bltz",    "000001 sssss 00000 iiiiiiiiiiiiiiii", SB, kBranch | RS),
    row(Op::BGEZ,    "bgez",    "000001 sssss 00001 iiiiiiiiiiiiiiii", SB, kBranch | RS),
    row(Op::BLTZAL,  "bltzal",  "000001 sssss 10000 iiiiiiiiiiiiiiii", SB, kBranch | kLink | kWritesRa | RS),
    row(Op::BGEZAL,  "bgezal",  "000001 sssss 10001 iiiiiiiiiiiiiiii", SB, kBranch | kLink | kWritesRa | RS),
    row(Op::J,       "j",       "000010 jjjjjjjjjjjjjjjjjjjjjjjjjj", J, kJump),
    row(Op::JAL,     "jal",     "000011 jjjjjjjjjjjjjjjjjjjjjjjjjj", J, kJump | kLink | kWritesRa),
    row(Op::BEQ,     "beq",     "000100 sssss ttttt iiiiiiiiiiiiiiii", STB, kBranch | RS | RT),
    row(Op::BNE,     "bne",     "000101 sssss ttttt iiiiiiiiiiiiiiii", STB, kBranch | RS | RT),
    row(Op::BLEZ,    "blez",    "000110 sssss 00000 iiiiiiiiiiiiiiii", SB, kBranch | RS),
    row(Op::BGTZ,    "bgtz",    "000111 sssss 00000 iiiiiiiiiiiiiiii", SB, kBranch | RS),
    row(Op::ADDI,    "addi",    "001000 sssss ttttt iiiiiiiiiiiiiiii", TSI, RS | WT | kTraps),
    row(Op::ADDIU,   "addiu",   "001001 sssss ttttt iiiiiiiiiiiiiiii", TSI, RS | WT),
    row(Op::SLTI,    "slti",    "001010 sssss ttttt iiiiiiiiiiiiiiii", TSI, RS | WT),
    row(Op::SLTIU,   "sltiu",   "001011 sssss ttttt iiiiiiiiiiiiiiii", TSI, RS | WT),
    row(Op::ANDI,    "andi",    "001100 sssss ttttt iiiiiiiiiiiiiiii", TSU, RS | WT),
    row(Op::ORI,     "ori",     "001101 sssss ttttt iiiiiiiiiiiiiiii", TSU, RS | WT),
    row(Op::XORI,    "xori",    "001110 sssss ttttt iiiiiiiiiiiiiiii", TSU, RS | WT),
    row(Op::LUI,     "lui",     "001111 00000 ttttt iiiiiiiiiiiiiiii", TU, WT),
    row(Op::MFC0,    "mfc0",    "010000 00000 ttttt ddddd 00000000000", TC0, WT),
    row(Op::MTC0,    "mtc0",    "010000 00100 ttttt ddddd 00000000000", TC0, RT),
    row(Op::RFE,     "rfe",     "010000 1 0000000000000000000 010000", None, 0),
    row(Op::LB,      "lb",      "100000 sssss ttttt iiiiiiiiiiiiiiii", TOS, kLoad | RS | WT),
    row(Op::LH,      "lh",      "100001 sssss ttttt iiiiiiiiiiiiiiii", TOS, kLoad | RS | WT),
    row(Op::LWL,     "lwl",     "100010 sssss ttttt iiiiiiiiiiiiiiii", TOS, kLoad | RS | RT | WT),
    row(Op::LW,      "lw",      "100011 sssss ttttt iiiiiiiiiiiiiiii", TOS, kLoad | RS | WT),
    row(Op::LBU,     "lbu",     "100100 sssss ttttt iiiiiiiiiiiiiiii", TOS, kLoad | RS | WT),
    row(Op::LHU,     "lhu",     "100101 sssss ttttt iiiiiiiiiiiiiiii", TOS, kLoad | RS | WT),
    row(Op::LWR,     "lwr",     "100110 sssss ttttt iiiiiiiiiiiiiiii", TOS, kLoad | RS | RT | WT),
    row(Op::SB,      "sb",      "101000 sssss ttttt iiiiiiiiiiiiiiii", TOS, kStore | RS | RT),
    row(Op::SH,      "sh",      "101001 sssss ttttt iiiiiiiiiiiiiiii", TOS, kStore | RS | RT),
    row(Op::SWL,     "swl",     "101010 sssss ttttt iiiiiiiiiiiiiiii", TOS, kStore | RS | RT),
    row(Op::SW,      "sw",      "101011 sssss ttttt iiiiiiiiiiiiiiii", TOS, kStore | RS | RT),
    row(Op::SWR,     "swr",     "101110 sssss ttttt iiiiiiiiiiiiiiii", TOS, kStore | RS | RT),
}};

constexpr bool table_is_well_formed() {
  for (std::size_t i = 0; i < kOps.size(); ++i) {
    // info and encode use the Op itself as an index, so a row out of order would silently stand
    // for another instruction.
    if (static_cast<std::size_t>(kOps[i].op) != i) return false;
    if (parse(kOps[i].pattern).count != 32) return false;
  }
  return true;
}
static_assert(table_is_well_formed(), "every row in Op order, every pattern 32 bits");

// Where a field letter sits in a pattern: its lowest bit and its width (0
// when the row has no such field). Every field of the table is one run of
// bits, so encoding places a field with one shift and one mask.
struct Place {
  std::uint8_t shift = 0, width = 0;
  bool contiguous = true;
};
// Walks the pattern from its right end, so bit counts up from 0 and spaces do not count. For 'd'
// in the row of add the first hit is at bit 11 and four more follow: shift 11, width 5. A hit that
// does not directly follow the previous one clears contiguous.
constexpr Place find_place(std::string_view pattern, char c) {
  Place p;
  int bit = 0, last = -2;
  for (auto it = pattern.rbegin(); it != pattern.rend(); ++it) {
    if (*it == ' ') continue;
    if (*it == c) {
      if (p.width == 0) p.shift = static_cast<std::uint8_t>(bit);
      else if (last != bit - 1) p.contiguous = false;
      ++p.width;
      last = bit;
    }
    ++bit;
  }
  return p;
}

// The order is a contract with encode, which takes the places by position: p[0] is rs, p[1] is rt
// and so on to p[6], the code.
constexpr char kFieldLetters[] = {'s', 't', 'd', 'a', 'i', 'j', 'c'};
using RowPlaces = std::array<Place, std::size(kFieldLetters)>;

constexpr std::array<RowPlaces, static_cast<std::size_t>(Op::COUNT)> places_of(
    const std::array<OpInfo, static_cast<std::size_t>(Op::COUNT)>& ops) {
  std::array<RowPlaces, static_cast<std::size_t>(Op::COUNT)> out{};
  for (std::size_t r = 0; r < ops.size(); ++r)
    for (std::size_t f = 0; f < std::size(kFieldLetters); ++f) out[r][f] = find_place(ops[r].pattern, kFieldLetters[f]);
  return out;
}

constexpr std::uint32_t put(const Place& p, std::uint32_t v) {
  // A field the row lacks is dropped, so callers may pass values that an instruction does not use.
  if (p.width == 0) return 0;
  // Bits beyond the field are cut off so that they cannot spill into a neighbour: a shift amount
  // of 33 in five bits becomes 1. The test for 32 avoids a shift by the full word width, which C++
  // leaves undefined.
  const std::uint32_t mask = p.width >= 32 ? ~0u : ((1u << p.width) - 1u);
  return (v & mask) << p.shift;
}

constexpr auto kPlaces = places_of(kOps);
constexpr bool all_fields_contiguous() {
  for (const RowPlaces& r : kPlaces)
    for (const Place& p : r)
      if (!p.contiguous) return false;
  return true;
}
static_assert(all_fields_contiguous(), "a field of the table is split; encode places fields as one run of bits");

}  // namespace

// The & 31 keeps the index inside the table; 32 would give "zero" again.
std::string_view reg_name(unsigned r) { return kRegNames[r & 31]; }

// Takes a name or a decimal number, with or without one leading $: "$t0", "t0", "$8" and "8" all
// give 8. "fp" is a second name for register 30, which the table calls s8. An empty name, or a
// lone $, gives nullopt.
std::optional<unsigned> reg_number(std::string_view name) {
  if (!name.empty() && name.front() == '$') name.remove_prefix(1);
  if (name.empty()) return std::nullopt;
  if (name == "fp") return 30u;
  for (unsigned i = 0; i < 32; ++i)
    if (kRegNames[i] == name) return i;
  unsigned n = 0;
  for (char c : name) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + static_cast<unsigned>(c - '0');
    // Tested after each digit, so a long string of digits is refused before n can overflow.
    if (n > 31) return std::nullopt;
  }
  return n;
}

std::string cp0_reg_name(unsigned r) {
  switch (r) {
    case 0: return "c0_index";
    case 1: return "c0_random";
    case 2: return "c0_entrylo";
    case 4: return "c0_context";
    case 8: return "c0_badvaddr";
    case 10: return "c0_entryhi";
    case 12: return "c0_sr";
    case 13: return "c0_cause";
    case 14: return "c0_epc";
    case 15: return "c0_prid";
    default: {
      std::string s(1, '$');
      s += std::to_string(r);
      return s;
    }
  }
}

const std::array<OpInfo, static_cast<std::size_t>(Op::COUNT)>& ops() { return kOps; }
const OpInfo& info(Op op) { return kOps[static_cast<std::size_t>(op)]; }

namespace {

// decode() looks a word up by its opcode and function bits (31..26 and 5..0):
// under each of their 4,096 values, the rows a word with those bits can
// match, in table order. Every row fixes the opcode, so a list holds one row,
// or the few that share an opcode and differ in rs or rt (REGIMM, COP0).
constexpr std::uint32_t kKeyBits = 0xFC00003Fu;
// Packs the opcode into bits 11..6 and the function bits into 5..0. A lw with opcode 100011 has a
// key of 0x8C0 plus the low six bits of its offset.
constexpr std::uint32_t key_of(std::uint32_t w) { return ((w >> 20) & 0xFC0u) | (w & 0x3Fu); }
static_assert(kOps.size() <= 256, "row numbers fit a byte");
constexpr std::size_t kKeys = 4096;  // 12 bits

// The keys a word can have if row i is to match it: the row fixes some of
// the key's bits (fixed, to the values in value) and leaves the others free.
struct RowKeys {
  std::uint32_t fixed, value, free;
};
// For an immediate instruction such as lw the low six bits belong to the offset, so fixed is
// 0xFC0, free is 0x3F and the row is listed under 64 keys. add fixes all twelve bits and has one
// key.
constexpr RowKeys row_keys(std::size_t i) {
  const std::uint32_t fixed = key_of(kOps[i].mask & kKeyBits);
  return {fixed, key_of(kOps[i].match) & fixed, ~fixed & 0xFFFu};
}
// Calls f(key) for every key row i admits (every subset of its free bits).
template <class F>
constexpr void for_each_key(std::size_t i, F f) {
  const RowKeys r = row_keys(i);
  std::uint32_t s = 0;
  // A do loop, because a row without free bits still needs its one call with s = 0.
  do {
    f(r.value | s);
    // Steps to the next larger subset of free: the subtraction carries across the bits outside
    // free and the mask clears them again. With free = 101 binary, s runs 0, 1, 100, 101 and then
    // wraps to 0, which ends the loop.
    s = (s - r.free) & r.free;
  } while (s != 0);
}

// Adds up 2^(free bits) over the rows, which is the number of entries make_key_index writes into
// rows. Both have to go by row_keys, or the array would not fit.
constexpr std::size_t key_rows() {
  std::size_t n = 0;
  for (std::size_t i = 0; i < kOps.size(); ++i) n += std::size_t{1} << std::popcount(row_keys(i).free);
  return n;
}

// Made when the program is compiled, as long as the table needs.
template <std::size_t Rows>
struct KeyIndex {
  // The row numbers of one key are rows[first] up to, but not including, rows[first + count]; a
  // count of 0 means that no row can match.
  struct Span {
    std::uint32_t first = 0;
    std::uint16_t count = 0;
  };
  std::array<Span, kKeys> keys{};
  std::array<std::uint8_t, Rows> rows{};  // row numbers, each key's span of them in table order
};

// A counting sort in three passes: count the rows of each key, turn the counts into start
// positions, then place the row numbers.
constexpr auto make_key_index() {
  KeyIndex<key_rows()> x;
  for (std::size_t i = 0; i < kOps.size(); ++i) for_each_key(i, [&](std::uint32_t k) { ++x.keys[k].count; });
  std::uint32_t n = 0;
  // A running sum: counts of 2, 0 and 1 give firsts of 0, 2 and 2. The counts return to 0 because
  // the last pass uses them as write positions, which brings them back to their totals.
  for (auto& k : x.keys) {
    k.first = n;
    n += k.count;
    k.count = 0;
  }
  // Rows in table order, so each key's span keeps that order.
  for (std::size_t i = 0; i < kOps.size(); ++i)
    for_each_key(i, [&](std::uint32_t k) { x.rows[x.keys[k].first + x.keys[k].count++] = static_cast<std::uint8_t>(i); });
  return x;
}
constexpr auto kKeyIndex = make_key_index();

}  // namespace

// The key narrows the search to a few rows, but the full mask still has to be compared. bltz,
// bgez, bltzal and bgezal share their keys and differ in bits 20..16, and bits that a row fixes at
// zero count too: 0x00000060 has the function bits of add but a nonzero shift field, so it is
// INVALID.
Op decode(std::uint32_t w) {
  // Rows never overlap (a test checks it), so the first match is the only one.
  const auto& k = kKeyIndex.keys[key_of(w)];
  for (std::uint16_t n = 0; n < k.count; ++n) {
    const OpInfo& r = kOps[kKeyIndex.rows[k.first + n]];
    if ((w & r.mask) == r.match) return r.op;
  }
  return Op::INVALID;
}

std::uint32_t encode(Op op, const Fields& f) {
  const RowPlaces& p = kPlaces[static_cast<std::size_t>(op)];
  // match has zeros in the field bits, so each field can simply be ORed in. addu with rd = 2, rs =
  // 8 and rt = 9 starts as 0x00000021 and ends as 0x01091021.
  std::uint32_t w = info(op).match;
  w |= put(p[0], f.rs);
  w |= put(p[1], f.rt);
  w |= put(p[2], f.rd);
  w |= put(p[3], f.sa);
  w |= put(p[4], f.imm);
  w |= put(p[5], f.target);
  w |= put(p[6], f.code);
  return w;
}

std::uint32_t r_type(Op op, unsigned rd_, unsigned rs_, unsigned rt_) {
  return encode(op, {.rs = rs_, .rt = rt_, .rd = rd_});
}
std::uint32_t shift(Op op, unsigned rd_, unsigned rt_, unsigned sa_) {
  return encode(op, {.rt = rt_, .rd = rd_, .sa = sa_});
}
std::uint32_t i_type(Op op, unsigned rt_, unsigned rs_, std::uint32_t imm) {
  // Where the row has no rs field, as in lui, rs_ is dropped by put.
  return encode(op, {.rs = rs_, .rt = rt_, .imm = imm & 0xFFFF});
}
std::uint32_t mem(Op op, unsigned rt_, std::int32_t offset, unsigned base) {
  // With NDEBUG the assert is gone, and an offset out of range would then lose its upper bits
  // without notice. In range, -4 is stored as 0xFFFC.
  assert(offset >= -32768 && offset <= 32767);
  return encode(op, {.rs = base, .rt = rt_, .imm = static_cast<std::uint32_t>(offset) & 0xFFFF});
}
// The offset counts words from the delay slot, not bytes from the branch. For branches with one
// operand rt_ has no field and is dropped, so the fixed bits 20..16 that tell bltz from bgez stay
// intact.
std::uint32_t branch(Op op, unsigned rs_, unsigned rt_, std::int32_t word_offset) {
  assert(word_offset >= -32768 && word_offset <= 32767);
  return encode(op, {.rs = rs_, .rt = rt_, .imm = static_cast<std::uint32_t>(word_offset) & 0xFFFF});
}
std::uint32_t jump(Op op, std::uint32_t target_addr) {
  // Takes a byte address and keeps bits 27..2: 0x80020000 becomes 0x8000. The top four bits are
  // not stored; the processor takes them from the address of the delay slot, so the target must
  // lie in the same 256 MiB region.
  return encode(op, {.target = (target_addr >> 2) & 0x03FFFFFF});
}
std::uint32_t jr(unsigned rs_) { return encode(Op::JR, {.rs = rs_}); }

// Bit n stands for general register n: addu $v0, $t0, $t1 gives 0x300. lwl and lwr count rt as
// read as well as written, since they merge into its old value. HI, LO and coprocessor 0 have no
// bit, so mfhi gives 0.
std::uint32_t reads_mask(std::uint32_t w) {
  const Op op = decode(w);
  // INVALID has no row in the table, so info must not be asked for it.
  if (op == Op::INVALID) return 0;
  const auto f = info(op).flags;
  std::uint32_t m = 0;
  if (f & kReadsRs) m |= 1u << rs(w);
  if (f & kReadsRt) m |= 1u << rt(w);
  // Register 0 always reads as zero, so it can carry no dependency and its bit is cleared.
  return m & ~1u;
}

std::uint32_t writes_mask(std::uint32_t w) {
  const Op op = decode(w);
  if (op == Op::INVALID) return 0;
  const auto f = info(op).flags;
  std::uint32_t m = 0;
  // jalr reports the rd in the word, while jal, bltzal and bgezal have no such field and report
  // $ra through kWritesRa.
  if (f & kWritesRd) m |= 1u << rd(w);
  if (f & kWritesRt) m |= 1u << rt(w);
  if (f & kWritesRa) m |= 1u << 31;
  return m & ~1u;
}

// Unit::control relies on this to keep a branch or jump out of a delay slot. syscall and break
// carry neither flag and so do not count.
bool is_control_transfer(std::uint32_t w) {
  const Op op = decode(w);
  return op != Op::INVALID && (info(op).flags & (kBranch | kJump));
}

// ---------------------------------------------------------------- disassembly

namespace {

// The pieces of a line, appended in place: a trace disassembles every word
// it retires, so no piece makes a string of its own.
constexpr char kHexDigits[] = "0123456789abcdef";

void put_hex(std::string& out, std::uint32_t v) {  // 0x1f: no leading zeros
  char b[10];
  int n = 0;
  // Digits come out lowest first and are written back in reverse; the do loop makes 0 print as
  // 0x0.
  do {
    b[n++] = kHexDigits[v & 15];
    v >>= 4;
  } while (v);
  out += "0x";
  while (n) out.push_back(b[--n]);
}
void put_addr(std::string& out, std::uint32_t v) {  // eight digits
  char b[8];
  for (int i = 7; i >= 0; --i, v >>= 4) b[i] = kHexDigits[v & 15];
  out.append(b, 8);
}
void put_dec(std::string& out, std::int32_t v) {
  char b[12];
  int n = 0;
  // Negated as unsigned, because -2147483648 has no positive counterpart in 32 bits and negating
  // it as signed would overflow.
  std::uint32_t u = v < 0 ? 0u - static_cast<std::uint32_t>(v) : static_cast<std::uint32_t>(v);
  do {
    b[n++] = static_cast<char>('0' + u % 10);
    u /= 10;
  } while (u);
  if (v < 0) out.push_back('-');
  while (n) out.push_back(b[--n]);
}
void put_reg(std::string& out, unsigned r) {
  out.push_back('$');
  out += reg_name(r);
}

// "name " and the operands, each list separated by ", ".
struct Line {
  // A reference to the caller's string, which must outlive the Line. Each piece lands there as
  // soon as it is called.
  std::string& out;
  bool first = true;
  // Runs before an operand and not after the name, so an instruction without operands, such as
  // rfe, ends without a trailing space.
  void sep() {
    if (first) out.push_back(' ');
    else out += ", ";
    first = false;
  }
  Line& r(unsigned x) { sep(); put_reg(out, x); return *this; }
  Line& h(std::uint32_t v) { sep(); put_hex(out, v); return *this; }
  Line& a(std::uint32_t v) { sep(); put_addr(out, v); return *this; }
  Line& d(std::int32_t v) { sep(); put_dec(out, v); return *this; }
};

}  // namespace

std::string disassemble(std::uint32_t w, std::uint32_t pc, Style style) {
  std::string s;
  disassemble_into(s, w, pc, style);
  return s;
}

// Appends to out without clearing it, so a caller can put text in front. pc is needed for branches
// and jumps, whose operands are printed as absolute addresses.
void disassemble_into(std::string& out, std::uint32_t w, std::uint32_t pc, Style style) {
  const Op op = decode(w);
  if (op == Op::INVALID) {
    out += ".word ";
    put_hex(out, w);
    return;
  }
  const OpInfo& r = info(op);
  const unsigned s = rs(w), t = rt(w), d = rd(w);
  const auto named = [&](std::string_view name) -> Line {
    out += name;
    return Line{out};
  };

  if (style == Style::Aliases) {
    // The aliases objdump prints by default; each stands for exactly one form.
    if (w == kNop) return void(out += "nop");
    // 0x40 is sll $zero, $zero, 1.
    if (op == Op::SLL && w == 0x40) return void(out += "ssnop");
    // Applies when the second source is $zero; with $zero as the first source the word keeps its
    // real name.
    if ((op == Op::ADDU || op == Op::OR) && t == 0) return void(named("move").r(d).r(s));
    // Has to stand before the beqz test below, which would also accept this word and print it with
    // a $zero operand.
    if (op == Op::BEQ && s == 0 && t == 0) return void(named("b").a(branch_target(pc, w)));
    if (op == Op::BGEZ && s == 0) return void(named("b").a(branch_target(pc, w)));
    if (op == Op::BGEZAL && s == 0) return void(named("bal").a(branch_target(pc, w)));
    if (op == Op::BEQ && t == 0) return void(named("beqz").r(s).a(branch_target(pc, w)));
    if (op == Op::BNE && t == 0) return void(named("bnez").r(s).a(branch_target(pc, w)));
    // The immediate prints as the instruction extends it: 0xFFFF is -1 here and 0xffff for ori
    // below.
    if (op == Op::ADDIU && s == 0) return void(named("li").r(t).d(simm16(w)));
    if (op == Op::ORI && s == 0) return void(named("li").r(t).h(imm16(w)));
    if (op == Op::NOR && t == 0) return void(named("not").r(d).r(s));
  }
  // Printed this way in both styles, as objdump does.
  if (op == Op::SUBU && s == 0) return void(named("negu").r(d).r(t));
  if (op == Op::SUB && s == 0) return void(named("neg").r(d).r(t));
  // $ra is the default link register of jalr and is left out; any other rd is printed by the DS
  // case.
  if (op == Op::JALR && d == 31) return void(named("jalr").r(s));
  // Printed with a leading $zero operand, although the word has no rd field.
  if (op == Op::DIV || op == Op::DIVU) return void(named(r.name).r(0).r(s).r(t));

  Line l = named(r.name);
  switch (r.syntax) {
    case Syntax::None: return;
    case Syntax::Code: {
      const std::uint32_t c = code20(w);
      if (op == Op::SYSCALL) {
        if (c) l.h(c);
        return;
      }
      // break's 20-bit code is shown as two ten-bit halves: 0x1C00 prints 0x7, and 0x1C01 prints
      // 0x7,0x1. syscall above prints its code whole.
      const std::uint32_t hi = c >> 10, lo = c & 0x3FF;
      if (lo) {
        // objdump writes the two codes with a bare comma
        out.push_back(' ');
        put_hex(out, hi);
        out.push_back(',');
        put_hex(out, lo);
      } else if (hi) {
        l.h(hi);
      }
      return;
    }
    case Syntax::DST: l.r(d).r(s).r(t); return;
    // The variable shifts print the amount last, although it sits in the rs field.
    case Syntax::DTS: l.r(d).r(t).r(s); return;
    case Syntax::DTA: l.r(d).r(t).h(sa(w)); return;
    case Syntax::S: l.r(s); return;
    case Syntax::DS: l.r(d).r(s); return;
    case Syntax::ST: l.r(s).r(t); return;
    case Syntax::D: l.r(d); return;
    case Syntax::TSI: l.r(t).r(s).d(simm16(w)); return;
    case Syntax::TSU: l.r(t).r(s).h(imm16(w)); return;
    case Syntax::TU: l.r(t).h(imm16(w)); return;
    case Syntax::TOS:
      // The base register is appended by hand, since r() would put a comma before it instead of a
      // parenthesis.
      l.r(t).d(simm16(w));
      out.push_back('(');
      put_reg(out, s);
      out.push_back(')');
      return;
    case Syntax::STB: l.r(s).r(t).a(branch_target(pc, w)); return;
    case Syntax::SB: l.r(s).a(branch_target(pc, w)); return;
    case Syntax::J: l.a(jump_target(pc, w)); return;
    // The rd field holds the coprocessor register here, so its name comes from cp0_reg_name and
    // not from r(), which would print a general register.
    case Syntax::TC0: l.r(t); out += ", "; out += cp0_reg_name(d); return;
  }
}

}  // namespace sbst::isa
