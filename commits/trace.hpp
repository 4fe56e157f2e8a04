// The commit trace of the reference core: one line per retired instruction,
// tab-separated,
//
//   ORDINAL  PC  WORD  DISASSEMBLY  WRITE  ACCESS
//   17       bfc00044  25080010  addiu $t0, $t0, 16  $t0=bfc00010  -
//   40       bfc000a0  ae280000  sw $t0, 0($s1)      -             store fffff010=00000000
//
// hex without 0x; WRITE is "$reg=value" or "-" (never for $zero), ACCESS is
// "load ADDR=VALUE", "store ADDR=VALUE" or "-". With writes_only, only
// register writes to $1-$31 and stores, in the commit-log shape a testbench
// writes at writeback (the one sbst diff reads):
//
//   bfc00044 8 bfc00010
//   bfc000a0 M fffff010 00000000
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "commits/reference.hpp"
#include "run/program.hpp"

namespace sbst::cosim {

class VcdWriter;

// One line of each form, appended to out with its newline.
void append_trace_line(std::string& out, std::uint64_t ordinal, const core::Commit& c, const std::string& disasm);
void append_trace_line(std::string& out, std::uint64_t ordinal, const core::Commit& c);  // disassembles c.word
void append_log_line(std::string& out, const core::Commit& c);

struct TraceOptions {
  std::uint64_t from = 1;           // first ordinal printed
  std::uint64_t to = UINT64_MAX;    // last ordinal printed
  bool writes_only = false;
};

struct TraceResult {
  std::uint64_t retired = 0;        // instructions retired in all
  std::uint64_t selected = 0;       // instructions retired within from..to
  std::uint64_t lines = 0;          // lines written
  ReferenceStream::End end = ReferenceStream::End::Running;
  std::uint32_t end_pc = 0;
};

// Runs the program to test_finish, the exception vector or the limit and
// writes the trace to out (when not null) and the waveform to vcd (when not
// null), both for the instructions from..to alone (the run stops after to).
// std::runtime_error when out cannot be written.
TraceResult write_trace(const run::Program& program, const run::RunOptions& run, const TraceOptions& options,
                        std::FILE* out, VcdWriter* vcd);

}  // namespace sbst::cosim
