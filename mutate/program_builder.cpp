// The builder's endings and the ROM text every program is written as.
#include <cstdio>

#include "mutate/program_builder.hpp"

namespace sbst::mutate {

namespace programs_detail {

// li without a hazard of its own: lui, then ori once the lui is seen.
void put_li(ProgramBuilder& b, unsigned r, std::uint32_t v) {
  if (v >> 16 == 0) {
    b.put(isa::i_type(Op::ORI, r, 0, v));
    return;
  }
  if ((v & 0xFFFF8000u) == 0xFFFF8000u) {
    b.put(isa::i_type(Op::ADDIU, r, 0, v & 0xFFFF));
    return;
  }
  b.put(isa::i_type(Op::LUI, r, 0, v >> 16));
  if (v & 0xFFFF) b.put(isa::i_type(Op::ORI, r, r, v & 0xFFFF));
}

// The end a program's seed picks: test_finish, or one exception of each kind by turns.
void put_end(ProgramBuilder& b, unsigned kind, unsigned r1, unsigned r2, unsigned rd) {
  b.settle();
  switch (kind) {
    case 1: b.put(isa::encode(Op::SYSCALL, {0, 0, 0, 0, 0, 0, 0x1234})); break;
    case 2: b.put(isa::encode(Op::BREAK, {0, 0, 0, 0, 0, 0, 0x42})); break;
    case 3:  // add past the largest positive
      put_li(b, r1, 0x7FFF0000);
      put_li(b, r2, 0x7FFF1234);
      b.put(isa::r_type(Op::ADD, rd, r1, r2));
      break;
    case 4:  // addi past the largest positive
      put_li(b, r1, 0x7FFFFFFF);
      b.put(isa::i_type(Op::ADDI, rd, r1, 1));
      break;
    case 5:  // sub past the smallest negative
      put_li(b, r1, 0x80000000);
      put_li(b, r2, 0x00010000);
      b.put(isa::r_type(Op::SUB, rd, r1, r2));
      break;
    case 6: put_li(b, r1, kData); b.put(isa::mem(Op::LW, rd, 2, r1)); break;
    case 7: put_li(b, r1, kData); b.put(isa::mem(Op::LH, rd, 1, r1)); break;
    case 8: put_li(b, r1, kData); b.put(isa::mem(Op::SW, r2, 3, r1)); break;
    case 9: put_li(b, r1, kData); b.put(isa::mem(Op::SH, r2, 1, r1)); break;
    case 10: b.put(kReserved); break;
    case 11: {  // a fetch of an odd target: EPC is the target, the handler resumes at the word after it
      b.put(isa::i_type(Op::LUI, r1, 0, kRom >> 16));
      b.put(isa::i_type(Op::ORI, r1, r1, 0));
      const std::size_t ori = b.mark() - 1;  // put() may have laid fillers before it
      b.transfer(isa::jr(r1), 0);
      b.patch_low(ori, b.here() + 2);
      b.put(isa::kNop);
      b.put(isa::jump(Op::J, kFinish));
      b.put(isa::kNop);
      break;
    }
    case 12: b.put(isa::mem(Op::LW, rd, 0x100, 0)); break;  // a load from nowhere: a bus error
    default: break;
  }
}

unsigned kinds_of_end() { return 13; }

}  // namespace programs_detail

std::string rom_hex(const std::vector<std::uint32_t>& words) {
  std::string hex;
  hex.reserve(words.size() * 9);
  char buf[16];
  for (std::uint32_t x : words) {
    std::snprintf(buf, sizeof buf, "%08x\n", x);
    hex += buf;
  }
  return hex;
}

}  // namespace sbst::mutate
