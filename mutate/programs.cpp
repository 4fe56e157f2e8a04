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

#include "isa/isa.hpp"
#include "mutate/mutate.hpp"
#include "mutate/programs.hpp"

namespace sbst::mutate {

namespace {

using isa::Op;

class Rng {
 public:
  explicit Rng(std::uint64_t seed) : s_(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) {}
  std::uint64_t next() {
    std::uint64_t z = (s_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  std::uint32_t below(std::uint32_t n) { return static_cast<std::uint32_t>(next() % n); }
  std::uint32_t word() { return static_cast<std::uint32_t>(next() >> 16); }

 private:
  std::uint64_t s_;
};

constexpr std::uint32_t kRom = 0xBFC00000, kStart = 0xBFC00400, kFinish = 0xBFC00100;
constexpr unsigned kBase = 28;  // the data base register, never written by the body

bool has(const std::set<Op>& s, Op op) { return s.count(op) != 0; }

}  // namespace

std::string random_program_hex(const std::vector<std::uint32_t>& text, std::uint64_t seed, unsigned instructions,
                               bool all) {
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

// ---------------------------------------------------------------- programs over the whole table

namespace sbst::mutate {

namespace {

constexpr std::uint32_t kVector = 0xBFC00380, kData = 0x80010000;
constexpr unsigned kK0 = 26, kRa = 31;
constexpr unsigned kBadVAddrReg = 8, kStatusReg = 12, kCauseReg = 13, kEpcReg = 14;
constexpr std::uint32_t kStatusBoot = 1u << 22;  // BEV: the boot vectors, kernel mode, interrupts off
constexpr std::uint32_t kReserved = 0xFC000000;  // opcode 63: no MIPS-I instruction

bool hilo_writer(Op op) {
  return op == Op::MULT || op == Op::MULTU || op == Op::DIV || op == Op::DIVU || op == Op::MTHI || op == Op::MTLO;
}

// A ROM being laid down with the spacing kept by construction. The clock
// counts slots on the shortest path to where the next word goes: a forward
// transfer sets it back to the transfer's slot plus two, so a write in the
// words it skips counts as later than it is (never earlier). An instruction
// whose operands are not ready yet gets fillers in front of it until they are.
class ProgramBuilder {
 public:
  // filler: one instruction that reads only ready registers and writes none
  // of `avoid` (a nop, or a random operation).
  using Filler = std::function<std::uint32_t(std::uint32_t avoid)>;

  ProgramBuilder(Filler filler, bool handler) : w_(256, 0), filler_(std::move(filler)) {
    w_[0] = isa::jump(Op::J, kStart);
    if (!handler) return;
    // The handler resumes after the instruction that raised the exception,
    // word-aligned (a misaligned fetch's EPC is its odd target). Without
    // CP0 there is no EPC to resume at.
    at_ = (kVector - kRom) / 4;
    raw(isa::encode(Op::MFC0, {0, kK0, kEpcReg, 0, 0, 0, 0}));
    for (int i = 0; i < 3; ++i) raw(isa::kNop);
    raw(isa::i_type(Op::ADDIU, kK0, kK0, 4));
    for (int i = 0; i < 3; ++i) raw(isa::kNop);
    raw(isa::i_type(Op::ORI, kK0, kK0, 3));
    for (int i = 0; i < 3; ++i) raw(isa::kNop);
    raw(isa::i_type(Op::XORI, kK0, kK0, 3));
    for (int i = 0; i < 3; ++i) raw(isa::kNop);
    raw(isa::jr(kK0));
    raw(isa::encode(Op::RFE, {}));
    at_ = 0;
  }

  std::uint32_t here() const { return kRom + 4 * static_cast<std::uint32_t>(w_.size()); }
  bool ready(unsigned r) const { return r == 0 || ready_[r] <= clock_; }
  bool hilo_readable() const { return hilo_ready_ <= clock_; }
  bool hilo_writable() const { return hilo_write_ok_ <= clock_ && hilo_ready_ <= clock_; }
  bool cp0_readable() const { return cp0_ready_ <= clock_; }

  // Any instruction but a transfer: fillers first until it may go.
  void put(std::uint32_t word) {
    const Op op = isa::decode(word);
    const std::uint32_t reads = isa::reads_mask(word);
    auto may = [&] {
      for (unsigned r = 1; r < 32; ++r)
        if ((reads >> r & 1) && !ready(r)) return false;
      if ((op == Op::MFHI || op == Op::MFLO) && !hilo_readable()) return false;
      if (hilo_writer(op) && !hilo_writable()) return false;
      if (op == Op::MFC0 && !cp0_readable()) return false;
      return true;
    };
    while (!may()) place(filler_(reads));
    place(word);
  }

  // A forward transfer over `skip` words past its delay slot; the delay
  // slot and the skipped words are fillers. Its operands are waited for.
  void transfer(std::uint32_t word, unsigned skip) {
    const std::uint32_t reads = isa::reads_mask(word);
    for (;;) {
      bool ok = true;
      for (unsigned r = 1; r < 32; ++r)
        if ((reads >> r & 1) && !ready(r)) ok = false;
      if (ok) break;
      place(filler_(reads));
    }
    const long at = clock_;
    place(word);
    place(filler_(0));
    for (unsigned i = 0; i < skip; ++i) place(filler_(0));
    clock_ = std::min(clock_, at + 2);
  }

  // Every write seen and HI/LO settled.
  void settle() {
    for (;;) {
      bool ok = hilo_writable();
      for (unsigned r = 1; r < 32; ++r) ok = ok && ready(r);
      if (ok) return;
      place(isa::kNop);
    }
  }

  // test_finish: the bench stops before it retires.
  void finish() {
    settle();
    place(isa::kNop);
    place(isa::jump(Op::J, kFinish));
    place(isa::kNop);
    for (int i = 0; i < 8; ++i) place(isa::kNop);
  }

  std::vector<std::uint32_t> words() const { return w_; }
  // Where the next word goes, and a word there set to an address's low half
  // (an ori whose target is known only once the words before it are laid).
  std::size_t mark() const { return w_.size(); }
  void patch_low(std::size_t at, std::uint32_t addr) { w_[at] = (w_[at] & 0xFFFF0000u) | (addr & 0xFFFFu); }

 private:
  void raw(std::uint32_t word) { w_[at_++] = word; }
  void place(std::uint32_t word) {
    const Op op = isa::decode(word);
    const std::uint32_t writes = isa::writes_mask(word);
    for (unsigned r = 1; r < 32; ++r)
      if (writes >> r & 1) ready_[r] = clock_ + kSpacing;
    if (op == Op::MULT || op == Op::MULTU || op == Op::DIV || op == Op::DIVU) hilo_ready_ = clock_ + kHiLoLatency;
    if (op == Op::MTHI || op == Op::MTLO) hilo_ready_ = std::max(hilo_ready_, clock_ + static_cast<long>(kSpacing));
    if (op == Op::MFHI || op == Op::MFLO) hilo_write_ok_ = clock_ + kHiLoReadToWrite;
    if (op == Op::MTC0) cp0_ready_ = clock_ + kSpacing;
    w_.push_back(word);
    ++clock_;
  }

  std::vector<std::uint32_t> w_;
  std::size_t at_ = 0;
  Filler filler_;
  long clock_ = 0;
  std::array<long, 32> ready_{};
  long hilo_ready_ = 0, hilo_write_ok_ = 0, cp0_ready_ = 0;
};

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

}  // namespace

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

std::vector<std::uint32_t> full_program(std::uint64_t seed, unsigned instructions, const ProgramClasses& c) {
  Rng g(seed ^ 0xF0F0F0F0F0F0F0F0ull);
  ProgramBuilder* self = nullptr;
  auto reg = [&] { return 1 + g.below(31); };
  // A filler: an ALU operation on ready registers (or $0) into one not avoided.
  auto filler = [&](std::uint32_t avoid) -> std::uint32_t {
    auto src = [&] {
      for (int t = 0; t < 8; ++t) {
        const unsigned r = reg();
        if (self->ready(r)) return r;
      }
      return 0u;
    };
    unsigned d = reg();
    for (int t = 0; t < 8 && (avoid >> d & 1); ++t) d = reg();
    if (avoid >> d & 1) return isa::kNop;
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
    init[r] = k == 0 ? 0 : k == 1 ? g.below(8) : k == 2 ? 0u - g.below(8) : k == 3 ? 0x80000000u >> g.below(32) : g.word();
    b.put(isa::i_type(Op::LUI, r, 0, init[r] >> 16));
  }
  for (unsigned r = 1; r < 32; ++r) b.put(isa::i_type(Op::ORI, r, r, init[r] & 0xFFFF));

  // Memory: words stored (by offset from kData), which most loads read back.
  std::vector<std::uint32_t> stored;
  auto base = [&]() {
    const unsigned r = reg();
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
    const std::uint32_t word = (g.below(0x2000) * 4);
    const std::uint32_t off = op == Op::SW ? word : op == Op::SH ? word + 2 * g.below(2) : word + g.below(4);
    b.put(isa::mem(op, ready_reg(), static_cast<std::int32_t>(off), bse));
    if (op == Op::SW) stored.push_back(word);
  };
  for (int i = 0; i < 8; ++i) store(Op::SW);
  auto load = [&](Op op) {
    const unsigned bse = base();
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
      case Op::ADDI: b.put(isa::i_type(op, reg(), 0, g.word() & 0xFFFF)); break;
      case Op::LUI: b.put(isa::i_type(op, reg(), 0, g.word() & 0xFFFF)); break;
      case Op::LB: case Op::LH: case Op::LW: case Op::LBU: case Op::LHU: case Op::LWL: case Op::LWR: load(op); break;
      case Op::SB: case Op::SH: case Op::SW: case Op::SWL: case Op::SWR: store(op); break;
      case Op::BEQ: case Op::BNE: {
        // Equal operands as often as not: equality logic is what random values miss.
        const unsigned a = ready_reg(), k = g.below(4);
        b.transfer(isa::branch(op, a, k == 0 ? 0 : k == 1 ? a : ready_reg(), static_cast<std::int32_t>(1 + skip)), skip);
        break;
      }
      case Op::BLEZ: case Op::BGTZ: case Op::BLTZ: case Op::BGEZ: case Op::BLTZAL: case Op::BGEZAL:
        b.transfer(isa::branch(op, ready_reg(), 0, static_cast<std::int32_t>(1 + skip)), skip);
        break;
      case Op::J: case Op::JAL: b.transfer(isa::jump(op, b.here() + 4 * (2 + skip)), skip); break;
      case Op::JR: case Op::JALR: {
        const unsigned r = reg();
        b.put(isa::i_type(Op::LUI, r, 0, kRom >> 16));
        b.put(isa::i_type(Op::ORI, r, r, 0));
        const std::size_t ori = b.mark() - 1;  // put() may have laid fillers before it
        unsigned link = reg();
        if (link == r) link = r == kRa ? 30 : kRa;
        b.transfer(op == Op::JR ? isa::jr(r) : isa::encode(Op::JALR, {r, 0, link, 0, 0, 0, 0}), skip);
        b.patch_low(ori, b.here());
        break;
      }
      case Op::MULT: case Op::MULTU: b.put(isa::encode(op, {ready_reg(), ready_reg(), 0, 0, 0, 0, 0})); break;
      case Op::DIV: case Op::DIVU: {
        // A divisor that is neither 0 nor -1: both leave HI and LO undefined.
        const unsigned t = reg();
        const std::uint32_t k = 2 + g.below(0x7FFE);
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
          b.put(isa::encode(op, {0, ready_reg(), which == 2 ? kEpcReg : kBadVAddrReg, 0, 0, 0, 0}));
        }
        break;
      }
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
  if (r2 == r1) r2 = r1 % 31 + 1;
  put_end(b, static_cast<unsigned>(seed % kinds_of_end()), r1, r2, rd);
  b.finish();
  return b.words();
}

std::vector<DirectedProgram> directed_programs(const ProgramClasses& c) {
  std::vector<DirectedProgram> out;
  auto nop_filler = [](std::uint32_t) { return isa::kNop; };
  auto program = [&](const std::string& name, const std::function<void(ProgramBuilder&)>& body,
                     unsigned end = 0) {
    ProgramBuilder b(nop_filler, c.cp0);
    body(b);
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
      for (unsigned r = 1; r < 32; ++r) li(b, r, pattern ^ (r << 27));
      for (unsigned r = 1; r < 32; ++r) R(b, Op::ADDU, r == 1 ? 2 : 1, r, 0);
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
        R(b, Op::SUBU, 11, 9, 8);
        R(b, Op::SLT, 12, 9, 8);
        R(b, Op::SLTU, 13, 9, 8);
        const std::uint32_t s = x + y;
        if (!((~(x ^ y) & (x ^ s)) >> 31)) R(b, Op::ADD, 14, 8, 9);
        const std::uint32_t d = x - y;
        if (!(((x ^ y) & (x ^ d)) >> 31)) R(b, Op::SUB, 15, 8, 9);
        for (std::uint32_t imm : {0x0000u, 0x0001u, 0x7FFFu, 0x8000u, 0xFFFFu}) {
          b.put(isa::i_type(Op::ADDIU, 16, 8, imm));
          b.put(isa::i_type(Op::SLTI, 17, 8, imm));
          b.put(isa::i_type(Op::SLTIU, 18, 8, imm));
          const std::uint32_t e = x + static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int16_t>(imm)));
          if (!((~(x ^ static_cast<std::uint32_t>(static_cast<std::int16_t>(imm))) & (x ^ e)) >> 31))
            b.put(isa::i_type(Op::ADDI, 19, 8, imm));
        }
      }
  });
  program("logic", [&](ProgramBuilder& b) {
    for (std::uint32_t x : edges) {
      li(b, 8, x);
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
      li(b, 10, x ^ 1);
      for (Op op : {Op::BEQ, Op::BNE}) {
        b.transfer(isa::branch(op, 8, 9, 2), 1);
        b.transfer(isa::branch(op, 8, 10, 2), 1);
      }
      for (Op op : {Op::BLEZ, Op::BGTZ, Op::BLTZ, Op::BGEZ, Op::BLTZAL, Op::BGEZAL})
        b.transfer(isa::branch(op, 8, 0, 2), 1);
      b.settle();
      R(b, Op::ADDU, 11, kRa, 0);
    }
  });
  program("jumps-links", [&](ProgramBuilder& b) {
    b.transfer(isa::jump(Op::JAL, b.here() + 12), 1);
    R(b, Op::ADDU, 8, kRa, 0);
    b.transfer(isa::jump(Op::J, b.here() + 8), 0);
    for (unsigned link : {31u, 9u, 25u, 0u}) {
      b.put(isa::i_type(Op::LUI, 12, 0, kRom >> 16));
      b.put(isa::i_type(Op::ORI, 12, 12, 0));
      const std::size_t ori = b.mark() - 1;  // put() may have laid fillers before it
      b.transfer(link ? isa::encode(Op::JALR, {12, 0, link, 0, 0, 0, 0}) : isa::jr(12), 1);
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
        b.put(isa::mem(Op::LWL, 11, off + 3, 8));
        b.put(isa::mem(Op::LWR, 11, off, 8));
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
        if ((op == Op::DIV || op == Op::DIVU) && (y == 0 || (op == Op::DIV && y == 0xFFFFFFFF))) continue;
        li(b, 8, x);
        li(b, 9, y);
        b.put(isa::encode(op, {8, 9, 0, 0, 0, 0, 0}));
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
        b.put(isa::encode(Op::MFC0, {0, 10, kEpcReg, 0, 0, 0, 0}));
        b.put(isa::encode(Op::MFC0, {0, 11, kBadVAddrReg, 0, 0, 0, 0}));
      }
      for (std::uint32_t im : {0x00u, 0xFFu, 0xA5u}) {
        li(b, 12, kStatusBoot | im << 8);
        b.put(isa::encode(Op::MTC0, {0, 12, kStatusReg, 0, 0, 0, 0}));
        b.put(isa::encode(Op::MFC0, {0, 13, kStatusReg, 0, 0, 0, 0}));
      }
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
  for (unsigned kind = 1; kind < kinds_of_end(); ++kind)
    program(ends[kind], [&](ProgramBuilder& b) {
      li(b, 9, 0x600DF00D);
      li(b, 8, kData);
      b.put(isa::mem(Op::SW, 9, 0x40, 8));
    }, kind);
  return out;
}

}  // namespace sbst::mutate
