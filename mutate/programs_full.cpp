// Random programs over the whole MIPS-I table: every register set, HI/LO at
// their distances, CP0, loads from words the program stored, and an end the
// seed picks among test_finish and the exceptions.
#include <algorithm>
#include <functional>
#include <map>

#include "mutate/program_builder.hpp"

namespace sbst::mutate {

// Writes one random program whose draws all come from a generator started by the seed. It gives
// every register a value, stores eight words so loads have something to read, then lays the drawn
// instructions through a ProgramBuilder and closes with the ending that the seed selects. The
// builder calls back into the local filler whenever an operand is not ready, and the filler asks
// the builder which registers are, so both share the generator and the clock. Body instructions
// are chosen so that none raises an exception; only the ending may.
std::vector<std::uint32_t> full_program(std::uint64_t seed, unsigned instructions, const ProgramClasses& c) {
  using namespace programs_detail;
  // The xor gives this function another random stream than random_program_hex() has for the same
  // seed.
  Rng g(seed ^ 0xF0F0F0F0F0F0F0F0ull);
  // The filler needs the builder and the builder is constructed from the filler, so the pointer
  // breaks the circle. It must be set before the first put(); the constructor itself calls no
  // filler.
  ProgramBuilder* self = nullptr;
  auto reg = [&] { return 1 + g.below(31); };
  // A filler: an ALU operation on ready registers (or $0) into one not avoided.
  auto filler = [&](std::uint32_t avoid) -> std::uint32_t {
    auto src = [&] {
      for (int t = 0; t < 8; ++t) {
        const unsigned r = reg();
        if (self->ready(r)) return r;
      }
      // $0 is always ready. The builder places fillers without checking their operands, so a
      // source that is not ready must never be returned.
      return 0u;
    };
    unsigned d = reg();
    for (int t = 0; t < 8 && (avoid >> d & 1); ++t) d = reg();
    // Writing an avoided register would change an operand the builder is waiting for and push its
    // ready time further back, so after the retries a nop is used instead.
    if (avoid >> d & 1) return isa::kNop;
    // None of these can trap, touch memory or use HI/LO, so they may stand in delay slots and
    // skipped words. The draw below must match the number of entries.
    static constexpr Op ops[] = {Op::ADDU, Op::SUBU, Op::AND, Op::OR, Op::XOR, Op::NOR, Op::SLT, Op::SLTU,
                                 Op::ADDIU, Op::ORI, Op::XORI, Op::ANDI, Op::SLTI, Op::SLTIU, Op::SLL, Op::SRA};
    const Op op = ops[g.below(16)];
    const auto& inf = isa::info(op);
    if (op == Op::SLL || op == Op::SRA) return isa::shift(op, d, src(), g.below(32));
    if (inf.syntax == isa::Syntax::DST) return isa::r_type(op, d, src(), src());
    return isa::i_type(op, d, src(), g.word() & 0xFFFF);
  };
  ProgramBuilder b(filler, c.cp0);
  self = &b;
  // Every register: the upper halves, then (each long since written) the lower.
  std::array<std::uint32_t, 32> init{};
  for (unsigned r = 1; r < 32; ++r) {
    const std::uint32_t k = g.below(5);
    // Five equally likely kinds: zero, 0 to 7, 0 down to -7, a single set bit, or a random word.
    // The first four supply edge values that random words seldom hit.
    init[r] = k == 0 ? 0 : k == 1 ? g.below(8) : k == 2 ? 0u - g.below(8) : k == 3 ? 0x80000000u >> g.below(32) : g.word();
    b.put(isa::i_type(Op::LUI, r, 0, init[r] >> 16));
  }
  for (unsigned r = 1; r < 32; ++r) b.put(isa::i_type(Op::ORI, r, r, init[r] & 0xFFFF));

  // Memory: words stored (by offset from kData), which most loads read back.
  std::vector<std::uint32_t> stored;
  auto base = [&]() {
    const unsigned r = reg();
    // No register is reserved for the data base, as any may be overwritten, so each access loads
    // its own. The low half of kData is zero, so one LUI is enough.
    b.put(isa::i_type(Op::LUI, r, 0, kData >> 16));
    return r;
  };
  auto ready_reg = [&] {
    for (int t = 0; t < 16; ++t) {
      const unsigned r = reg();
      if (b.ready(r)) return r;
    }
    return reg();  // put() waits for it
  };
  auto store = [&](Op op) {
    const unsigned bse = base();
    // The highest word offset is 0x1FFF * 4 = 0x7FFC, and byte 3 of it is 0x7FFF, the largest
    // offset that does not sign-extend to a negative one.
    const std::uint32_t word = (g.below(0x2000) * 4);
    const std::uint32_t off = op == Op::SW ? word : op == Op::SH ? word + 2 * g.below(2) : word + g.below(4);
    b.put(isa::mem(op, ready_reg(), static_cast<std::int32_t>(off), bse));
    // Only SW is recorded, because the narrower stores may leave the rest of the word unset.
    // Skipped words hold only fillers, so every recorded store does run.
    if (op == Op::SW) stored.push_back(word);
  };
  for (int i = 0; i < 8; ++i) store(Op::SW);
  auto load = [&](Op op) {
    const unsigned bse = base();
    // Four loads in five reuse a stored word; the fifth takes any word in the range, which may
    // never have been written.
    const std::uint32_t word =
        !stored.empty() && g.below(5) != 0 ? stored[g.below(static_cast<std::uint32_t>(stored.size()))] : g.below(0x2000) * 4;
    const bool half = op == Op::LH || op == Op::LHU;
    const bool byte = op == Op::LB || op == Op::LBU || op == Op::LWL || op == Op::LWR;
    const std::uint32_t off = half ? word + 2 * g.below(2) : byte ? word + g.below(4) : word;
    b.put(isa::mem(op, reg(), static_cast<std::int32_t>(off), bse));
  };

  std::vector<Op> table = {Op::SLL,  Op::SRL,  Op::SRA,   Op::SLLV,  Op::SRLV, Op::SRAV, Op::ADD,   Op::ADDU,
                           Op::SUB,  Op::SUBU, Op::AND,   Op::OR,    Op::XOR,  Op::NOR,  Op::SLT,   Op::SLTU,
                           Op::ADDI, Op::ADDIU, Op::SLTI, Op::SLTIU, Op::ANDI, Op::ORI,  Op::XORI,  Op::LUI,
                           Op::LB,   Op::LH,   Op::LW,    Op::LBU,   Op::LHU,  Op::SB,   Op::SH,    Op::SW,
                           Op::BEQ,  Op::BNE,  Op::BLEZ,  Op::BGTZ,  Op::BLTZ, Op::BGEZ, Op::BLTZAL, Op::BGEZAL,
                           Op::J,    Op::JAL,  Op::JR,    Op::JALR};
  if (c.hilo)
    for (Op op : {Op::MULT, Op::MULTU, Op::DIV, Op::DIVU, Op::MFHI, Op::MFLO, Op::MTHI, Op::MTLO}) table.push_back(op);
  if (c.unaligned)
    for (Op op : {Op::LWL, Op::LWR, Op::SWL, Op::SWR}) table.push_back(op);
  if (c.cp0)
    for (Op op : {Op::MFC0, Op::MTC0}) table.push_back(op);

  for (unsigned n = 0; n < instructions; ++n) {
    const Op op = table[g.below(static_cast<std::uint32_t>(table.size()))];
    const unsigned skip = g.below(4);
    switch (op) {
      case Op::SLL: case Op::SRL: case Op::SRA: b.put(isa::shift(op, reg(), ready_reg(), g.below(32))); break;
      case Op::ADD: case Op::SUB: b.put(isa::r_type(op, reg(), ready_reg(), 0)); break;  // never overflows
      // From $0 the sum is just the sign-extended immediate, so it cannot overflow.
      case Op::ADDI: b.put(isa::i_type(op, reg(), 0, g.word() & 0xFFFF)); break;
      case Op::LUI: b.put(isa::i_type(op, reg(), 0, g.word() & 0xFFFF)); break;
      case Op::LB: case Op::LH: case Op::LW: case Op::LBU: case Op::LHU: case Op::LWL: case Op::LWR: load(op); break;
      case Op::SB: case Op::SH: case Op::SW: case Op::SWL: case Op::SWR: store(op); break;
      case Op::BEQ: case Op::BNE: {
        // Equal operands as often as not: equality logic is what random values miss.
        const unsigned a = ready_reg(), k = g.below(4);
        // The offset counts from the delay slot, so 1 + skip lands on the first word after the
        // skipped ones: with skip 3, five words after the branch.
        b.transfer(isa::branch(op, a, k == 0 ? 0 : k == 1 ? a : ready_reg(), static_cast<std::int32_t>(1 + skip)), skip);
        break;
      }
      case Op::BLEZ: case Op::BGTZ: case Op::BLTZ: case Op::BGEZ: case Op::BLTZAL: case Op::BGEZAL:
        b.transfer(isa::branch(op, ready_reg(), 0, static_cast<std::int32_t>(1 + skip)), skip);
        break;
      // A jump waits for no register, so here() is its own address; the 2 covers the jump and its
      // delay slot.
      case Op::J: case Op::JAL: b.transfer(isa::jump(op, b.here() + 4 * (2 + skip)), skip); break;
      case Op::JR: case Op::JALR: {
        const unsigned r = reg();
        b.put(isa::i_type(Op::LUI, r, 0, kRom >> 16));
        b.put(isa::i_type(Op::ORI, r, r, 0));
        const std::size_t ori = b.mark() - 1;  // put() may have laid fillers before it
        unsigned link = reg();
        // JALR must not use one register for both target and link. The link becomes $31, or $30
        // when the target is in $31.
        if (link == r) link = r == kRa ? 30 : kRa;
        b.transfer(op == Op::JR ? isa::jr(r) : isa::encode(Op::JALR, {r, 0, link, 0, 0, 0, 0}), skip);
        // Only the low half is filled in, so the program must stay within the ROM's first 64 KiB
        // for the LUI above to be right.
        b.patch_low(ori, b.here());
        break;
      }
      case Op::MULT: case Op::MULTU: b.put(isa::encode(op, {ready_reg(), ready_reg(), 0, 0, 0, 0, 0})); break;
      case Op::DIV: case Op::DIVU: {
        // A divisor that is neither 0 nor -1: both leave HI and LO undefined.
        const unsigned t = reg();
        const std::uint32_t k = 2 + g.below(0x7FFE);
        // k runs from 2 to 0x7FFF, so it and its negative both fit a signed immediate: k = 2 may
        // be laid as 0xFFFE, which ADDIU extends to -2.
        b.put(isa::i_type(Op::ADDIU, t, 0, g.below(2) ? k : (0u - k) & 0xFFFF));
        unsigned s = ready_reg();
        if (s == t) s = 0;
        b.put(isa::encode(op, {s, t, 0, 0, 0, 0, 0}));
        break;
      }
      case Op::MFHI: case Op::MFLO:
        b.put(isa::encode(op, {0, 0, reg(), 0, 0, 0, 0}));  // after fillers while a multiply or divide runs
        break;
      case Op::MTHI: case Op::MTLO:
        b.put(isa::encode(op, {ready_reg(), 0, 0, 0, 0, 0, 0}));
        break;
      case Op::MFC0: {
        static constexpr unsigned regs[] = {kBadVAddrReg, kStatusReg, kCauseReg, kEpcReg};
        b.put(isa::encode(op, {0, reg(), regs[g.below(4)], 0, 0, 0, 0}));
        break;
      }
      case Op::MTC0: {
        // Status keeps the boot vectors, kernel mode and interrupts off (only
        // the mask bits change); Cause takes only its two software bits.
        const unsigned which = g.below(4);
        if (which == 0) {
          const unsigned t = reg();
          put_li(b, t, kStatusBoot | (g.below(256) << 8));
          b.put(isa::encode(op, {0, t, kStatusReg, 0, 0, 0, 0}));
        } else if (which == 1) {
          const unsigned t = reg();
          put_li(b, t, g.below(4) << 8);
          b.put(isa::encode(op, {0, t, kCauseReg, 0, 0, 0, 0}));
        } else {
          // EPC can take any value here, since an exception overwrites it before the handler reads
          // it.
          b.put(isa::encode(op, {0, ready_reg(), which == 2 ? kEpcReg : kBadVAddrReg, 0, 0, 0, 0}));
        }
        break;
      }
      // What reaches here cannot trap. An operation added to the table that can trap needs its own
      // case with operands that avoid it.
      default: {
        const auto& inf = isa::info(op);
        if (inf.syntax == isa::Syntax::DST || inf.syntax == isa::Syntax::DTS)
          b.put(isa::r_type(op, reg(), ready_reg(), ready_reg()));
        else
          b.put(isa::i_type(op, reg(), ready_reg(), g.word() & 0xFFFF));
        break;
      }
    }
  }
  unsigned r1 = reg(), r2 = reg(), rd = reg();
  // The endings that load two operands need two registers: with one, the subtract overflow would
  // become x - x = 0 and raise nothing. The step wraps, so 31 becomes 1.
  if (r2 == r1) r2 = r1 % 31 + 1;
  // Thirteen consecutive seeds go through every ending once; a multiple of 13 picks kind 0, which
  // goes straight to test_finish.
  put_end(b, static_cast<unsigned>(seed % kinds_of_end()), r1, r2, rd);
  b.finish();
  return b.words();
}

}  // namespace sbst::mutate
