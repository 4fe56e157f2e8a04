#include "commits/trace.hpp"

#include <stdexcept>

#include "commits/reference.hpp"
#include "commits/vcd.hpp"
#include "isa/isa.hpp"

namespace sbst::cosim {

namespace {

// Two hex digits per byte from a table: a trace writes four or five words a line.
struct HexPairs {
  char d[512];
  constexpr HexPairs() : d() {
    constexpr char h[] = "0123456789abcdef";
    for (int i = 0; i < 256; ++i) {
      d[2 * i] = h[i >> 4];
      d[2 * i + 1] = h[i & 15];
    }
  }
};
constexpr HexPairs kHexPairs;

// Eight digits at p; the end.
char* put_hex8(char* p, std::uint32_t v) {
  for (int i = 3; i >= 0; --i, v >>= 8) {
    p[2 * i] = kHexPairs.d[2 * (v & 0xFF)];
    p[2 * i + 1] = kHexPairs.d[2 * (v & 0xFF) + 1];
  }
  return p + 8;
}

void hex8(std::string& out, std::uint32_t v) {
  char b[8];
  put_hex8(b, v);
  out.append(b, 8);
}

char* put_decimal(char* p, std::uint64_t v) {
  char b[24];
  int n = 24;
  do {
    b[--n] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v);
  for (int i = n; i < 24; ++i) *p++ = b[i];
  return p;
}

void decimal(std::string& out, std::uint64_t v) {
  char b[24];
  out.append(b, static_cast<std::size_t>(put_decimal(b, v) - b));
}

// ORDINAL PC WORD, each followed by its tab: built aside and appended once.
void line_head(std::string& out, std::uint64_t ordinal, const core::Commit& c) {
  char b[48];
  char* p = put_decimal(b, ordinal);
  *p++ = '\t';
  p = put_hex8(p, c.pc);
  *p++ = '\t';
  p = put_hex8(p, c.word);
  *p++ = '\t';
  out.append(b, static_cast<std::size_t>(p - b));
}

// \tWRITE\tACCESS\n
void line_tail(std::string& out, const core::Commit& c) {
  char b[64];
  char* p = b;
  *p++ = '\t';
  if (c.rd) {
    *p++ = '$';
    const std::string_view name = isa::reg_name(c.rd);
    for (const char ch : name) *p++ = ch;
    *p++ = '=';
    p = put_hex8(p, c.value);
  } else {
    *p++ = '-';
  }
  *p++ = '\t';
  if (c.mem == core::Commit::Mem::None) {
    *p++ = '-';
  } else {
    const std::string_view what = c.mem == core::Commit::Mem::Load ? "load " : "store ";
    for (const char ch : what) *p++ = ch;
    p = put_hex8(p, c.addr);
    *p++ = '=';
    p = put_hex8(p, c.data);
  }
  *p++ = '\n';
  out.append(b, static_cast<std::size_t>(p - b));
}

}  // namespace

void append_trace_line(std::string& out, std::uint64_t ordinal, const core::Commit& c, const std::string& disasm) {
  line_head(out, ordinal, c);
  out += disasm;
  line_tail(out, c);
}

void append_trace_line(std::string& out, std::uint64_t ordinal, const core::Commit& c) {
  line_head(out, ordinal, c);
  // Most of a run retires each word once: disassembling in place is cheaper
  // than keeping what was disassembled.
  isa::disassemble_into(out, c.word, c.pc);
  line_tail(out, c);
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
  if (c.rd) {
    hex8(out, c.pc);
    out.push_back(' ');
    decimal(out, c.rd);
    out.push_back(' ');
    hex8(out, c.value);
    out.push_back('\n');
  }
}

namespace {

// Takes the core's commits as they retire (no queue between the two) and
// writes each selected one; stops the core after the last one asked for.
class TraceSink : public core::CommitSink {
 public:
  TraceSink(const TraceOptions& o, std::FILE* out, VcdWriter* vcd, TraceResult& res)
      : o_(o), out_(out), vcd_(vcd), res_(res) {
    buf_.reserve(1 << 17);
  }
  bool commit(const core::Commit& c) override {
    if (done_) return false;  // the core finishing its block after the stop
    Retired r;
    static_cast<core::Commit&>(r) = c;
    r.ordinal = ++res_.retired;
    done_ = !take(r);
    return !done_;
  }
  bool done() const { return done_; }
  void flush() {
    if (out_ && !buf_.empty() && std::fwrite(buf_.data(), 1, buf_.size(), out_) != buf_.size())
      throw std::runtime_error("cannot write the trace");
    buf_.clear();
  }

 private:
  // false: nothing after c is wanted.
  bool take(const Retired& c) {
    if (c.ordinal < o_.from) return true;
    if (c.ordinal > o_.to) return false;
    ++res_.selected;
    if (vcd_) vcd_->commit(c);
    if (!out_) return c.ordinal < o_.to;
    if (o_.writes_only) {
      if (!is_logged(c)) return true;
      append_log_line(buf_, c);
    } else {
      append_trace_line(buf_, c.ordinal, c);
    }
    ++res_.lines;
    if (buf_.size() >= (1 << 16)) flush();
    return c.ordinal < o_.to;
  }

  const TraceOptions& o_;
  std::FILE* out_;
  VcdWriter* vcd_;
  TraceResult& res_;
  std::string buf_;
  bool done_ = false;
};

}  // namespace

TraceResult write_trace(const run::Program& program, const run::RunOptions& run, const TraceOptions& options,
                        std::FILE* out, VcdWriter* vcd) {
  ReferenceStream ref(program, run, false);
  TraceResult res;
  TraceSink sink(options, out, vcd, res);
  while (!sink.done() && ref.pump(sink)) {
  }
  sink.flush();
  res.end = ref.end();
  res.end_pc = ref.end_pc();
  if (vcd) vcd->finish();
  return res;
}

}  // namespace sbst::cosim
