// What the programs are laid down with: the generator they draw from, the
// board's addresses, and a builder that keeps the spacing by construction.
// Not for use outside mutate/.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <set>
#include <vector>

#include "isa/isa.hpp"
#include "mutate/programs.hpp"

namespace sbst::mutate::programs_detail {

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

inline bool has(const std::set<Op>& s, Op op) { return s.count(op) != 0; }

constexpr std::uint32_t kVector = 0xBFC00380, kData = 0x80010000;
constexpr unsigned kK0 = 26, kRa = 31;
constexpr unsigned kBadVAddrReg = 8, kStatusReg = 12, kCauseReg = 13, kEpcReg = 14;
constexpr std::uint32_t kStatusBoot = 1u << 22;  // BEV: the boot vectors, kernel mode, interrupts off
constexpr std::uint32_t kReserved = 0xFC000000;  // opcode 63: no MIPS-I instruction

inline bool hilo_writer(Op op) {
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
void put_li(ProgramBuilder& b, unsigned r, std::uint32_t v);
// The end a program's seed picks: test_finish, or one exception of each kind by turns.
void put_end(ProgramBuilder& b, unsigned kind, unsigned r1, unsigned r2, unsigned rd);
unsigned kinds_of_end();

}  // namespace sbst::mutate::programs_detail
