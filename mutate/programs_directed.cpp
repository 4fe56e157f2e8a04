// The directed programs: a few instructions each, aimed at one instruction
// class, for the survivors no random program told apart.
#include <functional>

#include "mutate/program_builder.hpp"

namespace sbst::mutate {

// Builds a list of short named programs from fixed operands chosen at the edges of one instruction
// class each. The local program() hands every body a fresh ProgramBuilder, adds an exception
// ending if one is asked for, closes with finish() and appends the words, so the list follows the
// order of the calls. Bodies lay instructions through put() and transfer(), which insert nops
// until operands are ready, so they do no spacing themselves. The unaligned, HI/LO and CP0
// programs depend on c; the rest are built whatever it holds.
std::vector<DirectedProgram> directed_programs(const ProgramClasses& c) {
  using namespace programs_detail;
  std::vector<DirectedProgram> out;
  auto nop_filler = [](std::uint32_t) { return isa::kNop; };
  auto program = [&](const std::string& name, const std::function<void(ProgramBuilder&)>& body,
                     unsigned end = 0) {
    ProgramBuilder b(nop_filler, c.cp0);
    body(b);
    // End 0 adds no exception. finish() follows the exception kinds as well, so a run that the
    // handler resumes still reaches kFinish.
    if (end) put_end(b, end, 8, 9, 10);
    b.finish();
    out.push_back({name, b.words()});
  };
  auto li = [](ProgramBuilder& b, unsigned r, std::uint32_t v) { put_li(b, r, v); };
  auto R = [](ProgramBuilder& b, Op op, unsigned d, unsigned s, unsigned t) { b.put(isa::r_type(op, d, s, t)); };
  // Each register holds two patterns in turn and is read by an addu into
  // another: each bit at 0 and at 1, through the read ports and the commit.
  program("registers", [&](ProgramBuilder& b) {
    for (std::uint32_t pattern : {0x00000002u, 0xAAAAAAAAu, 0x55555555u, 0xFFFFFFFFu}) {
      // The register number is xored into the top five bits, so no two registers are loaded with
      // the same value: with 0x00000002, $1 gets 0x08000002 and $2 gets 0x10000002.
      for (unsigned r = 1; r < 32; ++r) li(b, r, pattern ^ (r << 27));
      for (unsigned r = 1; r < 32; ++r) R(b, Op::ADDU, r == 1 ? 2 : 1, r, 0);
      // The loop above reads through the rs operand with rt as $0; this one swaps them to read
      // through rt.
      for (unsigned r = 1; r < 32; ++r) R(b, Op::ADDU, r == 31 ? 30 : 31, 0, r);
    }
  });
  const std::uint32_t edges[] = {0, 1, 2, 3, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0xFFFFFFFE, 0x55555555, 0xAAAAAAAA,
                                 0x0000FFFF, 0xFFFF0000, 0x00008000, 0x12345678};
  program("add-sub", [&](ProgramBuilder& b) {
    for (std::uint32_t x : edges)
      for (std::uint32_t y : {0u, 1u, 0xFFFFFFFFu, 0x80000000u, 0x7FFFFFFFu, 0x00010001u}) {
        li(b, 8, x);
        li(b, 9, y);
        for (Op op : {Op::ADDU, Op::SUBU, Op::SLT, Op::SLTU}) R(b, op, 10, 8, 9);
        // The same operands the other way round, so borrows and both compares are seen in each
        // direction.
        R(b, Op::SUBU, 11, 9, 8);
        R(b, Op::SLT, 12, 9, 8);
        R(b, Op::SLTU, 13, 9, 8);
        const std::uint32_t s = x + y;
        // ADD traps on signed overflow, so it is laid only when the sum fits. Overflow means x and
        // y share a sign that s lacks: 0x7FFFFFFF + 1 gives s = 0x80000000, the expression's top
        // bit is 1 and the ADD is left out.
        if (!((~(x ^ y) & (x ^ s)) >> 31)) R(b, Op::ADD, 14, 8, 9);
        const std::uint32_t d = x - y;
        // A subtraction overflows when x and y differ in sign and d differs from x: 0x80000000 - 1
        // gives 0x7FFFFFFF, so that SUB is left out.
        if (!(((x ^ y) & (x ^ d)) >> 31)) R(b, Op::SUB, 15, 8, 9);
        for (std::uint32_t imm : {0x0000u, 0x0001u, 0x7FFFu, 0x8000u, 0xFFFFu}) {
          b.put(isa::i_type(Op::ADDIU, 16, 8, imm));
          b.put(isa::i_type(Op::SLTI, 17, 8, imm));
          b.put(isa::i_type(Op::SLTIU, 18, 8, imm));
          const std::uint32_t e = x + static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int16_t>(imm)));
          // The test must use the sign-extended immediate, as ADDI does. For x = 0x7FFFFFFF,
          // 0xFFFF counts as -1 and the ADDI is laid, while 0x0001 overflows and is not.
          if (!((~(x ^ static_cast<std::uint32_t>(static_cast<std::int16_t>(imm))) & (x ^ e)) >> 31))
            b.put(isa::i_type(Op::ADDI, 19, 8, imm));
        }
      }
  });
  program("logic", [&](ProgramBuilder& b) {
    for (std::uint32_t x : edges) {
      li(b, 8, x);
      // Bits under the mask's ones equal those of x and the others are inverted, so each word
      // pairs both equal and unequal bits: x = 0 gives 0xF0F0F0F0.
      li(b, 9, ~x ^ 0x0F0F0F0F);
      for (Op op : {Op::AND, Op::OR, Op::XOR, Op::NOR}) R(b, op, 10, 8, 9);
      for (Op op : {Op::ANDI, Op::ORI, Op::XORI})
        for (std::uint32_t imm : {0x0000u, 0xFFFFu, 0x5A5Au, 0x8001u}) b.put(isa::i_type(op, 11, 8, imm));
      b.put(isa::i_type(Op::LUI, 12, 0, x & 0xFFFF));
    }
  });
  program("shifts", [&](ProgramBuilder& b) {
    for (std::uint32_t x : {0x80000001u, 0x7FFFFFFEu, 0x12345678u}) {
      li(b, 8, x);
      for (unsigned sa = 0; sa < 32; ++sa)
        for (Op op : {Op::SLL, Op::SRL, Op::SRA}) b.put(isa::shift(op, 10, 8, sa));
      // Variable shifts use only the low five bits of the amount: 32 must act as 0, and both 33
      // and 0xFFFFFFE1 as 1.
      for (std::uint32_t amount : {0u, 1u, 7u, 16u, 31u, 32u, 33u, 0xFFFFFFE1u}) {
        li(b, 9, amount);
        for (Op op : {Op::SLLV, Op::SRLV, Op::SRAV}) R(b, op, 11, 9, 8);
      }
    }
  });
  program("branches", [&](ProgramBuilder& b) {
    // Each branch over one word that, when it runs, writes a marker: the
    // commits show which way each went.
    for (std::uint32_t x : {0u, 1u, 0xFFFFFFFFu, 0x80000000u, 0x7FFFFFFFu}) {
      li(b, 8, x);
      li(b, 9, x);
      // Flipping bit 0 makes $10 differ from $8 for every x, while $9 equals it, so BEQ and BNE
      // are each laid once taken and once not.
      li(b, 10, x ^ 1);
      for (Op op : {Op::BEQ, Op::BNE}) {
        // The branch offset counts from the delay slot, so 2 lands just past the one skipped word.
        // It must stay one more than the skip given to transfer().
        b.transfer(isa::branch(op, 8, 9, 2), 1);
        b.transfer(isa::branch(op, 8, 10, 2), 1);
      }
      for (Op op : {Op::BLEZ, Op::BGTZ, Op::BLTZ, Op::BGEZ, Op::BLTZAL, Op::BGEZAL})
        b.transfer(isa::branch(op, 8, 0, 2), 1);
      b.settle();
      // The linking branches write $31 whether taken or not, so this copies the link of the last
      // one laid, BGEZAL.
      R(b, Op::ADDU, 11, kRa, 0);
    }
  });
  program("jumps-links", [&](ProgramBuilder& b) {
    // here() is the jump's own address only because a jump reads no register and so gets no
    // fillers in front. Adding 12 passes the jump, its delay slot and one skipped word.
    b.transfer(isa::jump(Op::JAL, b.here() + 12), 1);
    R(b, Op::ADDU, 8, kRa, 0);
    b.transfer(isa::jump(Op::J, b.here() + 8), 0);
    for (unsigned link : {31u, 9u, 25u, 0u}) {
      b.put(isa::i_type(Op::LUI, 12, 0, kRom >> 16));
      b.put(isa::i_type(Op::ORI, 12, 12, 0));
      const std::size_t ori = b.mark() - 1;  // put() may have laid fillers before it
      b.transfer(link ? isa::encode(Op::JALR, {12, 0, link, 0, 0, 0, 0}) : isa::jr(12), 1);
      // The target is known only now, after any fillers the transfer waited on. Only the low half
      // is patched, so the target must share the upper half 0xBFC0, that is, lie in the ROM's
      // first 64 KiB.
      b.patch_low(ori, b.here());
      if (link) R(b, Op::ADDU, 10, link, 0);
    }
  });
  // A word of four distinct bytes with their top bits mixed, then every
  // lane read back signed and unsigned, and every lane written.
  program("byte-lanes", [&](ProgramBuilder& b) {
    li(b, 8, kData);
    for (std::uint32_t word : {0x8142C3F4u, 0x7F80FF01u}) {
      li(b, 9, word);
      b.put(isa::mem(Op::SW, 9, 0, 8));
      for (int lane = 0; lane < 4; ++lane) {
        b.put(isa::mem(Op::LB, 10, lane, 8));
        b.put(isa::mem(Op::LBU, 11, lane, 8));
      }
      for (int half = 0; half < 4; half += 2) {
        b.put(isa::mem(Op::LH, 12, half, 8));
        b.put(isa::mem(Op::LHU, 13, half, 8));
      }
      b.put(isa::mem(Op::LW, 14, 0, 8));
      for (int lane = 0; lane < 4; ++lane) {
        // Clearing the word first makes the load below show the stored byte in its lane and zeros
        // in the other three, so a store that spills over is visible.
        b.put(isa::mem(Op::SW, 0, 4, 8));
        b.put(isa::mem(Op::SB, 9, 4 + lane, 8));
        b.put(isa::mem(Op::LW, 15, 4, 8));
      }
      for (int half = 0; half < 4; half += 2) {
        b.put(isa::mem(Op::SW, 0, 8, 8));
        b.put(isa::mem(Op::SH, 9, 8 + half, 8));
        b.put(isa::mem(Op::LW, 16, 8, 8));
      }
      // Addresses with high offset bits too.
      b.put(isa::mem(Op::SW, 9, 0x7FFC, 8));
      b.put(isa::mem(Op::LW, 17, 0x7FFC, 8));
      // Base 0x80020000 with offset -4 must reach 0x8001FFFC, which needs the offset sign-extended
      // and a borrow into the upper half.
      li(b, 18, kData + 0x10000);
      b.put(isa::mem(Op::SW, 9, -4, 18));
      b.put(isa::mem(Op::LW, 19, -4, 18));
    }
  });
  if (c.unaligned)
    program("unaligned", [&](ProgramBuilder& b) {
      li(b, 8, kData);
      li(b, 9, 0x8142C3F4);
      li(b, 10, 0x11223344);
      b.put(isa::mem(Op::SW, 9, 0, 8));
      b.put(isa::mem(Op::SW, 10, 4, 8));
      for (int off = 0; off < 4; ++off) {
        li(b, 11, 0xA5A5A5A5);
        // On a little-endian core this pair assembles the word that starts at off: off = 1 gives
        // 0x448142C3 from the two words stored above. Offset 3 reaches byte 6, which is why two
        // words are stored.
        b.put(isa::mem(Op::LWL, 11, off + 3, 8));
        b.put(isa::mem(Op::LWR, 11, off, 8));
        // Each form alone over a known background, so the bytes it must leave untouched can be
        // told from those it loads.
        li(b, 12, 0x5A5A5A5A);
        b.put(isa::mem(Op::LWL, 12, off, 8));
        li(b, 13, 0x5A5A5A5A);
        b.put(isa::mem(Op::LWR, 13, off, 8));
      }
      for (int off = 0; off < 4; ++off) {
        b.put(isa::mem(Op::SW, 0, 8, 8));
        b.put(isa::mem(Op::SW, 0, 12, 8));
        b.put(isa::mem(Op::SWL, 9, 8 + off, 8));
        b.put(isa::mem(Op::LW, 14, 8, 8));
        b.put(isa::mem(Op::SWR, 9, 8 + off, 8));
        b.put(isa::mem(Op::LW, 15, 8, 8));
        // Both stores address bytes 8 to 11, so the word at 12 must still read as zero.
        b.put(isa::mem(Op::LW, 16, 12, 8));
      }
    });
  if (c.hilo) {
    const std::pair<std::uint32_t, std::uint32_t> pairs[] = {
        {10, 3}, {0xFFFFFFF6, 3}, {10, 0xFFFFFFFD}, {0xFFFFFFF6, 0xFFFFFFFD}, {7, 7}, {0x7FFFFFFF, 2},
        {0x80000000, 2}, {0x80000000, 0x7FFFFFFF}, {0xFFFFFFFF, 0xFFFFFFFF}, {0x12345678, 0x9ABCDEF0},
        {0xAAAAAAAA, 0x55555555}, {3, 0x80000001}, {0x10000, 0x10000}, {1, 0xFFFFFFFF}};
    auto hilo = [&](ProgramBuilder& b, Op op) {
      for (const auto& [x, y] : pairs) {
        // DIV by -1 is left out for every dividend, since 0x80000000 / -1 has no 32-bit quotient.
        // DIVU keeps those pairs, where 0xFFFFFFFF is just a large divisor.
        if ((op == Op::DIV || op == Op::DIVU) && (y == 0 || (op == Op::DIV && y == 0xFFFFFFFF))) continue;
        li(b, 8, x);
        li(b, 9, y);
        b.put(isa::encode(op, {8, 9, 0, 0, 0, 0, 0}));
        // put() holds this until 36 slots after the multiply or divide, which takes 35 nops; the
        // MFHI then follows at once.
        b.put(isa::encode(Op::MFLO, {0, 0, 10, 0, 0, 0, 0}));
        b.put(isa::encode(Op::MFHI, {0, 0, 11, 0, 0, 0, 0}));
      }
    };
    program("mult", [&](ProgramBuilder& b) { hilo(b, Op::MULT); });
    program("multu", [&](ProgramBuilder& b) { hilo(b, Op::MULTU); });
    program("div", [&](ProgramBuilder& b) { hilo(b, Op::DIV); });
    program("divu", [&](ProgramBuilder& b) { hilo(b, Op::DIVU); });
    program("hi-lo-moves", [&](ProgramBuilder& b) {
      for (std::uint32_t x : edges) {
        li(b, 8, x);
        // HI and LO get complementary values, so a core that swaps them or writes both is seen.
        li(b, 9, ~x);
        b.put(isa::encode(Op::MTHI, {8, 0, 0, 0, 0, 0, 0}));
        b.put(isa::encode(Op::MTLO, {9, 0, 0, 0, 0, 0, 0}));
        b.put(isa::encode(Op::MFHI, {0, 0, 10, 0, 0, 0, 0}));
        b.put(isa::encode(Op::MFLO, {0, 0, 11, 0, 0, 0, 0}));
      }
    });
  }
  if (c.cp0)
    program("cp0", [&](ProgramBuilder& b) {
      for (unsigned r : {kStatusReg, kCauseReg, kEpcReg, kBadVAddrReg}) b.put(isa::encode(Op::MFC0, {0, 8, r, 0, 0, 0, 0}));
      for (std::uint32_t x : {0xAAAAAAA8u, 0x55555554u, 0xFFFFFFFCu, 0xBFC00400u}) {
        li(b, 9, x);
        b.put(isa::encode(Op::MTC0, {0, 9, kEpcReg, 0, 0, 0, 0}));
        b.put(isa::encode(Op::MTC0, {0, 9, kBadVAddrReg, 0, 0, 0, 0}));
        // The builder keeps one ready time for all of CP0, so this read waits four slots from the
        // latest MTC0, whichever register that wrote.
        b.put(isa::encode(Op::MFC0, {0, 10, kEpcReg, 0, 0, 0, 0}));
        b.put(isa::encode(Op::MFC0, {0, 11, kBadVAddrReg, 0, 0, 0, 0}));
      }
      for (std::uint32_t im : {0x00u, 0xFFu, 0xA5u}) {
        // Only the interrupt mask in bits 8 to 15 varies: 0xFF gives 0x0040FF00. Bit 0 stays
        // clear, so interrupts remain off.
        li(b, 12, kStatusBoot | im << 8);
        b.put(isa::encode(Op::MTC0, {0, 12, kStatusReg, 0, 0, 0, 0}));
        b.put(isa::encode(Op::MFC0, {0, 13, kStatusReg, 0, 0, 0, 0}));
      }
      // Sets each software interrupt bit in turn, then clears both. The last Status mask, 0xA5,
      // lets 0x100 through, so only the cleared interrupt enable keeps it from being taken.
      for (std::uint32_t ip : {0x100u, 0x200u, 0x000u}) {
        li(b, 14, ip | 0xFFFF0000u);
        b.put(isa::encode(Op::MTC0, {0, 14, kCauseReg, 0, 0, 0, 0}));
        b.put(isa::encode(Op::MFC0, {0, 15, kCauseReg, 0, 0, 0, 0}));
      }
    });
  // Each exception, after a store that shows the run got there.
  static const char* const ends[] = {nullptr, "syscall", "break", "overflow-add", "overflow-addi", "overflow-sub",
                                     "misaligned-lw", "misaligned-lh", "misaligned-sw", "misaligned-sh",
                                     "reserved-instruction", "misaligned-fetch", "bus-error"};
  // Kind 0 has no exception and a null name, so the loop starts at 1. The names are indexed by
  // put_end()'s kinds and must grow along with kinds_of_end().
  for (unsigned kind = 1; kind < kinds_of_end(); ++kind)
    program(ends[kind], [&](ProgramBuilder& b) {
      li(b, 9, 0x600DF00D);
      li(b, 8, kData);
      b.put(isa::mem(Op::SW, 9, 0x40, 8));
    }, kind);
  return out;
}

}  // namespace sbst::mutate
