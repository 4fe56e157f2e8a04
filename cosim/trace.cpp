/*
 * Turns the instructions a reference run retires into text: one tab-separated line for each, or
 * only the register writes and stores in the form of a testbench's log. write_trace() pulls
 * commits from the stream in order, keeps those whose ordinal lies from options.from to
 * options.to, and passes them to the VCD writer and the text buffer. The buffer goes to the file
 * in blocks, so a failed write can surface many lines after the one it lost.
 */
#include "cosim/trace.hpp"

#include <stdexcept>

#include "cosim/diff.hpp"
#include "cosim/vcd.hpp"
#include "isa/isa.hpp"

namespace sbst::cosim {

namespace {

constexpr char kHex[] = "0123456789abcdef";

// Fills the digits from the right and keeps leading zeros: 0x1F gives 0000001f.
void hex8(std::string& out, std::uint32_t v) {
  char b[8];
  for (int i = 7; i >= 0; --i, v >>= 4) b[i] = kHex[v & 15];
  out.append(b, 8);
}

void decimal(std::string& out, std::uint64_t v) {
  char b[24];
  int n = 0;
  do {
    b[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v);
  while (n) out.push_back(b[--n]);
}

}  // namespace

DisasmCache::DisasmCache(const run::Program& program) : rom_(program.rom.size()), done_(program.rom.size()) {}

// A ROM address keeps the text of the first word passed for it; later calls there ignore word.
// Outside the ROM the text lives in other_, which the next such call overwrites.
const std::string& DisasmCache::at(std::uint32_t pc, std::uint32_t word) {
  const std::uint32_t i = (core::canonical(pc) - core::kResetVector) >> 2;
  if (core::canonical(pc) >= core::kResetVector && i < rom_.size() && !(pc & 3)) {
    if (!done_[i]) {
      rom_[i] = isa::disassemble(word, pc);
      done_[i] = true;
    }
    return rom_[i];
  }
  other_ = isa::disassemble(word, pc);
  return other_;
}

void append_trace_line(std::string& out, std::uint64_t ordinal, const core::Commit& c, const std::string& disasm) {
  decimal(out, ordinal);
  out.push_back('\t');
  hex8(out, c.pc);
  out.push_back('\t');
  hex8(out, c.word);
  out.push_back('\t');
  out += disasm;
  out.push_back('\t');
  if (c.rd) {
    out.push_back('$');
    out += isa::reg_name(c.rd);
    out.push_back('=');
    hex8(out, c.value);
  } else {
    out.push_back('-');
  }
  out.push_back('\t');
  if (c.mem == core::Commit::Mem::None) {
    out.push_back('-');
  } else {
    out += c.mem == core::Commit::Mem::Load ? "load " : "store ";
    hex8(out, c.addr);
    out.push_back('=');
    hex8(out, c.data);
  }
  out.push_back('\n');
}

void append_log_line(std::string& out, const core::Commit& c) {
  if (c.mem == core::Commit::Mem::Store) {
    // As a testbench logs it: the bytes stored, and the lanes of a store of
    // less than a word (a word's line is as it always was).
    const StoreBytes b = store_bytes(c.word, c.addr, c.data);
    hex8(out, c.pc);
    out += " M ";
    hex8(out, c.addr);
    out.push_back(' ');
    hex8(out, b.value);
    if (b.lanes != 0xF) {
      out.push_back(' ');
      out.push_back("0123456789abcdef"[b.lanes & 0xF]);
    }
    out.push_back('\n');
  }
  // Not an else: a commit that stores and also names a register gives two lines, the store first.
  if (c.rd) {
    hex8(out, c.pc);
    out.push_back(' ');
    decimal(out, c.rd);
    out.push_back(' ');
    hex8(out, c.value);
    out.push_back('\n');
  }
}

TraceResult write_trace(const run::Program& program, const run::RunOptions& run, const TraceOptions& options,
                        std::FILE* out, VcdWriter* vcd) {
  ReferenceStream ref(program, run, false);
  DisasmCache dis(program);
  TraceResult res;
  std::string buf;
  buf.reserve(1 << 17);
  auto flush = [&] {
    if (out && !buf.empty() && std::fwrite(buf.data(), 1, buf.size(), out) != buf.size())
      throw std::runtime_error("cannot write the trace");
    buf.clear();
  };
  Retired c;
  while (ref.next(c)) {
    if (c.ordinal < options.from) continue;
    if (c.ordinal > options.to) break;
    ++res.selected;
    // Ahead of the text filters, so the VCD gets each selected commit even with no output file or
    // with writes_only set.
    if (vcd) vcd->commit(c);
    if (!out) {
      if (c.ordinal >= options.to) break;
      continue;
    }
    if (options.writes_only) {
      if (!is_logged(c)) continue;
      append_log_line(buf, c);
    } else {
      append_trace_line(buf, c.ordinal, c, dis.at(c.pc, c.word));
    }
    ++res.lines;
    // Half of what was reserved, so the line that crosses the mark still fits without growing the
    // string.
    if (buf.size() >= (1 << 16)) flush();
    if (c.ordinal >= options.to) break;
  }
  flush();
  res.retired = ref.retired();
  res.end = ref.end();
  res.end_pc = ref.end_pc();
  if (vcd) vcd->finish();
  return res;
}

}  // namespace sbst::cosim
