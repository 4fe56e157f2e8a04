/*
 * Writes retired instructions as a value change dump, one 10 ns clock for each. commit() works out
 * what every signal shows, set() appends those that changed to a text buffer, and flush() passes
 * the buffer to the file once it is large enough. The header goes out with the first commit, and
 * finish() must be called last to write what is still buffered.
 */
#include "commits/vcd.hpp"

#include <stdexcept>

namespace sbst::cosim {

namespace {

// These index sig_, so their order must match the constructor's list. The five from kMask on must
// also follow kBoard's order, as commit() pairs them by kMask + k.
enum : unsigned {
  kClk, kRetired, kPc, kInsn, kRdWe, kRdAddr, kRdData, kMemRe, kMemWe, kMemAddr, kMemData,
  kMask, kIndA, kIndB, kProgress, kDone,
};

constexpr std::uint32_t kBoard[] = {0xFFFFF000, 0xFFFFF004, 0xFFFFF008, 0xFFFFF010, 0xFFFFFFF0};

}  // namespace

VcdWriter::VcdWriter(std::FILE* out, std::string date)
    : out_(out),
      date_(std::move(date)),
      sig_{{"clk", 1, '!', 0, false},
           {"retired", 64, '"', 0, false},
           {"pc", 32, '#', 0, false},
           {"insn", 32, '$', 0, false},
           {"rd_we", 1, '%', 0, false},
           {"rd_addr", 5, '&', 0, false},
           {"rd_wdata", 32, '\'', 0, false},
           {"mem_re", 1, '(', 0, false},
           {"mem_we", 1, ')', 0, false},
           {"mem_addr", 32, '*', 0, false},
           {"mem_data", 32, '+', 0, false},
           {"indicator_mask_reg", 32, ',', 0, false},
           {"indicator_a_reg", 32, '-', 0, false},
           {"indicator_b_reg", 32, '.', 0, false},
           {"progress_reg", 32, '/', 0, false},
           {"done_reg", 32, '0', 0, false}} {}

void VcdWriter::header() {
  if (!date_.empty()) buf_ += "$date " + date_ + " $end\n";
  buf_ += "$version sbst reference core $end\n$timescale 1ns $end\n$scope module sbst_ref $end\n";
  for (const Sig& s : sig_) {
    buf_ += "$var wire " + std::to_string(s.width) + " " + s.id + " " + s.name;
    if (s.width > 1) buf_ += " [" + std::to_string(s.width - 1) + ":0]";
    buf_ += " $end\n";
  }
  buf_ += "$upscope $end\n$enddefinitions $end\n";
}

// An unchanged value writes nothing, but known makes the first call write even a 0. A vector loses
// its leading zeros, so 10 becomes b1010, and 0 keeps one digit, b0.
void VcdWriter::set(unsigned i, std::uint64_t v) {
  Sig& s = sig_[i];
  if (s.known && s.value == v) return;
  s.known = true;
  s.value = v;
  if (s.width == 1) {
    buf_.push_back(v ? '1' : '0');
  } else {
    buf_.push_back('b');
    int top = 63;
    while (top > 0 && !((v >> top) & 1)) --top;  // VCD drops leading zeros
    for (int b = top; b >= 0; --b) buf_.push_back(((v >> b) & 1) ? '1' : '0');
    buf_.push_back(' ');
  }
  buf_.push_back(s.id);
  buf_.push_back('\n');
}

void VcdWriter::commit(const Retired& c) {
  // What every signal shows in this clock; the held ones keep their value.
  std::uint64_t v[kSignals];
  // Without a register write or memory access, the address and data signals thus hold their last
  // value, while the enables drop to 0.
  for (unsigned i = 0; i < kSignals; ++i) v[i] = sig_[i].known ? sig_[i].value : 0;
  v[kClk] = 1;
  v[kRetired] = c.ordinal;
  v[kPc] = c.pc;
  v[kInsn] = c.word;
  v[kRdWe] = c.rd ? 1 : 0;
  if (c.rd) {
    v[kRdAddr] = c.rd;
    v[kRdData] = c.value;
  }
  v[kMemRe] = c.mem == core::Commit::Mem::Load;
  v[kMemWe] = c.mem == core::Commit::Mem::Store;
  if (c.mem != core::Commit::Mem::None) {
    v[kMemAddr] = c.addr;
    v[kMemData] = c.data;
  }
  if (c.mem == core::Commit::Mem::Store)
    for (unsigned k = 0; k < 5; ++k)
      if (c.addr == kBoard[k]) v[kMask + k] = c.data;
  // Time follows the run's own count, the instruction retired k-th at
  // (k - 1) * 10 ns: a waveform of part of a run lines up with a whole run's.
  if (c.ordinal) cycle_ = c.ordinal - 1;
  // In the first clock no signal is known yet, so the set() loop fills $dumpvars with all of them.
  if (!started_) {
    header();
    buf_ += "#" + std::to_string(cycle_ * 10) + "\n$dumpvars\n";
  } else {
    buf_ += "#" + std::to_string(cycle_ * 10) + "\n";
  }
  for (unsigned i = 0; i < kSignals; ++i) set(i, v[i]);
  if (!started_) {
    buf_ += "$end\n";
    started_ = true;
  }
  // The clock falls halfway through: ordinal 17 rises at #160 and falls at #165.
  buf_ += "#" + std::to_string(cycle_ * 10 + 5) + "\n";
  set(kClk, 0);
  ++cycle_;
  flush(false);
}

void VcdWriter::flush(bool force) {
  if (buf_.empty() || (!force && buf_.size() < (1u << 16))) return;
  if (std::fwrite(buf_.data(), 1, buf_.size(), out_) != buf_.size()) throw std::runtime_error("cannot write the VCD");
  buf_.clear();
}

void VcdWriter::finish() {
  // The closing time gives the last clock its full length: after ordinal 17 it is #170. With no
  // commit at all, not even the header is written.
  if (started_) buf_ += "#" + std::to_string(cycle_ * 10) + "\n";
  flush(true);
  // Brings out a write error that stdio's own buffer would otherwise hold back until later.
  if (std::fflush(out_) != 0) throw std::runtime_error("cannot write the VCD");
}

}  // namespace sbst::cosim
