// Random programs over the instruction set the image uses, for telling a
// surviving mutant that no program can tell apart from the good core from
// one the image merely never exercised. Both copies of the core run the same
// program in the same simulation, so hazards and undefined corners do not
// matter: only a difference at the ports does.
#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>
#include <map>
#include <set>

#include "mutate/mutate.hpp"
#include "mutate/programs.hpp"
#include "mutate/program_builder.hpp"

namespace sbst::mutate {

std::string random_program_hex(const std::vector<std::uint32_t>& text, std::uint64_t seed, unsigned instructions,
                               bool all) {
  using namespace programs_detail;
  std::set<Op> set;
  for (std::uint32_t w : text) {
    const Op op = isa::decode(w);
    if (op != Op::INVALID) set.insert(op);
  }
  if (all)
    for (std::size_t i = 0; i < static_cast<std::size_t>(Op::COUNT); ++i) {
      const Op op = static_cast<Op>(i);
      const bool hilo = op >= Op::MFHI && op <= Op::DIVU;
      const bool unaligned = op == Op::LWL || op == Op::LWR || op == Op::SWL || op == Op::SWR;
      if (!hilo && !unaligned) set.insert(op);
    }
  // The body draws from these; the ones that end a run are for the end.
  std::vector<Op> body;
  for (Op op : set)
    if (op != Op::SYSCALL && op != Op::BREAK && op != Op::MFC0 && op != Op::MTC0 && op != Op::RFE) body.push_back(op);
  if (body.empty()) body.push_back(Op::ADDIU);
  Rng g(seed);
  std::vector<std::uint32_t> w(256, 0);
  w[0] = isa::jump(Op::J, kStart);
  auto reg = [&] {
    unsigned r;
    do r = 1 + g.below(31);
    while (r == kBase);
    return r;
  };
  auto emit = [&](std::uint32_t x) { w.push_back(x); };
  auto here = [&] { return kRom + 4 * static_cast<std::uint32_t>(w.size()); };
  auto li = [&](unsigned r, std::uint32_t v) {
    emit(isa::i_type(Op::LUI, r, 0, v >> 16));
    emit(isa::i_type(Op::ORI, r, r, v & 0xFFFF));
  };
  // Registers: small, negative, zero and random values.
  for (unsigned r = 1; r < 32; ++r) {
    if (r == kBase) continue;
    const std::uint32_t k = g.below(4);
    li(r, k == 0 ? 0 : k == 1 ? g.below(8) : k == 2 ? 0u - g.below(8) : g.word());
  }
  li(kBase, 0x80010000);
  for (int i = 0; i < 4; ++i) emit(isa::kNop);

  auto mem_offset = [&](unsigned size) {
    return static_cast<std::int32_t>(g.below(0x10000) & ~(size - 1)) - 0x8000;
  };
  // One instruction that is not a control transfer (for delay slots too).
  auto plain = [&]() -> std::uint32_t {
    for (int tries = 0; tries < 32; ++tries) {
      const Op op = body[g.below(static_cast<std::uint32_t>(body.size()))];
      const auto& inf = isa::info(op);
      if (inf.flags & (isa::kBranch | isa::kJump)) continue;
      switch (op) {
        case Op::SLL: case Op::SRL: case Op::SRA: return isa::shift(op, reg(), reg(), g.below(32));
        case Op::ADD: case Op::SUB: return isa::r_type(op, reg(), reg(), 0);  // never overflows
        case Op::ADDI: return isa::i_type(op, reg(), 0, g.word() & 0xFFFF);
        case Op::LUI: return isa::i_type(op, reg(), 0, g.word() & 0xFFFF);
        case Op::LW: case Op::SW: return isa::mem(op, reg(), mem_offset(4), kBase);
        case Op::LH: case Op::LHU: case Op::SH: return isa::mem(op, reg(), mem_offset(2), kBase);
        case Op::LB: case Op::LBU: case Op::SB: return isa::mem(op, reg(), mem_offset(1), kBase);
        case Op::LWL: case Op::LWR: case Op::SWL: case Op::SWR: return isa::mem(op, reg(), mem_offset(1), kBase);
        case Op::MULT: case Op::MULTU: case Op::DIV: case Op::DIVU: case Op::MTHI: case Op::MTLO:
          return isa::encode(op, {reg(), reg(), 0, 0, 0, 0, 0});
        case Op::MFHI: case Op::MFLO: return isa::encode(op, {0, 0, reg(), 0, 0, 0, 0});
        default: break;
      }
      if (inf.syntax == isa::Syntax::DST || inf.syntax == isa::Syntax::DTS) return isa::r_type(op, reg(), reg(), reg());
      if (inf.syntax == isa::Syntax::TSI || inf.syntax == isa::Syntax::TSU)
        return isa::i_type(op, reg(), reg(), g.word() & 0xFFFF);
    }
    return isa::i_type(Op::ADDIU, reg(), reg(), g.word() & 0xFFFF);
  };
  std::vector<Op> control;
  for (Op op : body)
    if (isa::info(op).flags & (isa::kBranch | isa::kJump)) control.push_back(op);

  for (unsigned n = 0; n < instructions; ++n) {
    if (control.empty() || g.below(100) >= 18) {
      emit(plain());
      continue;
    }
    const Op op = control[g.below(static_cast<std::uint32_t>(control.size()))];
    const std::int32_t skip = 1 + static_cast<std::int32_t>(g.below(5));  // words past the delay slot
    if (op == Op::JR || op == Op::JALR) {
      const unsigned r = reg();
      const std::uint32_t target = here() + 4 * (2 + 3 + 2 + static_cast<std::uint32_t>(skip));
      li(r, target);
      for (int i = 0; i < 3; ++i) emit(isa::kNop);
      emit(op == Op::JR ? isa::jr(r) : isa::encode(Op::JALR, {r, 0, r == 31 ? 30u : 31u, 0, 0, 0, 0}));
    } else if (op == Op::J || op == Op::JAL) {
      emit(isa::jump(op, here() + 4 * (2 + static_cast<std::uint32_t>(skip))));
    } else if (op == Op::BEQ || op == Op::BNE) {
      // Equal operands as often as not: equality logic is what random values miss.
      const unsigned a = reg(), k = g.below(4);
      emit(isa::branch(op, a, k == 0 ? 0 : k == 1 ? a : reg(), 1 + skip));
    } else {
      emit(isa::branch(op, reg(), 0, 1 + skip));
    }
    emit(plain());  // the delay slot
    for (std::int32_t i = 0; i < skip; ++i) emit(plain());
  }
  // The end: half the programs go to test_finish, the others end in an
  // exception of one kind or another, so the exception logic is compared too.
  for (int i = 0; i < 4; ++i) emit(isa::kNop);
  // Each kind the instruction set allows, by turns; every other program ends at test_finish.
  auto overflow = [&](Op op, std::uint32_t a, std::uint32_t b) {
    const unsigned ra = reg();
    unsigned rb = reg();
    if (rb == ra) rb = ra == 1 ? 2 : 1;
    li(ra, a);
    li(rb, b);
    for (int i = 0; i < 4; ++i) emit(isa::kNop);
    if (op == Op::ADDI) emit(isa::i_type(op, reg(), ra, b & 0xFFFF));
    else emit(isa::r_type(op, reg(), ra, rb));
  };
  if (seed % 2 == 1) {
    switch ((seed / 2) % 8) {
      case 0:  // a misaligned load
        if (has(set, Op::LW)) emit(isa::mem(Op::LW, reg(), 2, kBase));
        break;
      case 1:  // a misaligned store
        if (has(set, Op::SW)) emit(isa::mem(Op::SW, reg(), 1, kBase));
        break;
      case 2:  // a positive overflow
        if (has(set, Op::ADD)) overflow(Op::ADD, 0x7FFFFFF0 | g.below(16), 0x10 + g.below(16));
        else if (has(set, Op::ADDI)) overflow(Op::ADDI, 0x7FFFFFF0 | g.below(16), 0x10 + g.below(16));
        break;
      case 3:  // a negative overflow
        if (has(set, Op::SUB)) overflow(Op::SUB, 0x80000000 | g.below(16), 0x10 + g.below(16));
        else if (has(set, Op::ADD)) overflow(Op::ADD, 0x80000000 | g.below(16), 0xFFFFFF00);
        break;
      case 4: {  // a fetch from nowhere
        if (!has(set, Op::JR)) break;
        const unsigned r = reg();
        li(r, 0x00001000);
        for (int i = 0; i < 4; ++i) emit(isa::kNop);
        emit(isa::jr(r));
        emit(isa::kNop);
        break;
      }
      case 5:  // a load from nowhere
        if (has(set, Op::LW)) emit(isa::mem(Op::LW, reg(), 0x100, 0));
        break;
      case 6:  // an overflow of addi
        if (has(set, Op::ADDI)) overflow(Op::ADDI, 0x7FFF8000 | g.below(0x8000), 0x7FFF);
        break;
      default:  // a trap
        if (has(set, Op::SYSCALL)) emit(isa::encode(Op::SYSCALL, {}));
        else if (has(set, Op::BREAK)) emit(isa::encode(Op::BREAK, {}));
        break;
    }
  }
  emit(isa::kNop);
  emit(isa::jump(Op::J, kFinish));
  emit(isa::kNop);
  for (int i = 0; i < 8; ++i) emit(isa::kNop);
  std::string hex;
  hex.reserve(w.size() * 9);
  char buf[16];
  for (std::uint32_t x : w) {
    std::snprintf(buf, sizeof buf, "%08x\n", x);
    hex += buf;
  }
  return hex;
}

}  // namespace sbst::mutate
