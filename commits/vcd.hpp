// The reference core as a waveform: a VCD with one retired instruction per
// clock (10 ns), the instruction retired k-th at (k - 1) * 10 ns (also when
// the waveform starts later in the run), for viewing next to the RTL's own
// waveform. Signals, under
// the scope sbst_ref:
//
//   clk, retired[63:0] (the ordinal), pc[31:0], insn[31:0],
//   rd_we, rd_addr[4:0], rd_wdata[31:0]        the register write port
//   mem_re, mem_we, mem_addr[31:0], mem_data[31:0]   the data access
//   indicator_mask_reg, indicator_a_reg, indicator_b_reg, progress_reg, done_reg [31:0]
//
// rd_addr, rd_wdata, mem_addr and mem_data hold their last values while
// their enables are low. A pure formatter: it writes what it is given.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "commits/reference.hpp"

namespace sbst::cosim {

class VcdWriter {
 public:
  // out is not owned; nothing is written before the first commit. date goes
  // into the header as it stands (left out when empty, for reproducible files).
  explicit VcdWriter(std::FILE* out, std::string date = {});
  void commit(const Retired& c);
  // The last half clock and the final flush; std::runtime_error if out failed.
  void finish();

  static constexpr unsigned kSignals = 16;

 private:
  struct Sig {
    const char* name;
    unsigned width;
    char id;
    std::uint64_t value;
    bool known;
  };
  void header();
  void set(unsigned i, std::uint64_t v);
  void flush(bool force);
  std::FILE* out_;
  std::string date_;
  std::string buf_;
  Sig sig_[kSignals];
  std::uint64_t cycle_ = 0;
  bool started_ = false;
};

}  // namespace sbst::cosim
