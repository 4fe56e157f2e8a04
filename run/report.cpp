#include "run/report.hpp"

#include <cstdio>

#include "image/include/frame.hpp"
#include "isa/isa.hpp"
#include "util/file.hpp"

namespace sbst::run {

namespace {

using util::hex32;

// 1234567 -> "1,234,567"
std::string grouped(std::uint64_t v) {
  std::string s = std::to_string(v);
  for (int i = static_cast<int>(s.size()) - 3; i > 0; i -= 3) s.insert(static_cast<std::size_t>(i), ",");
  return s;
}

std::string reg_text(unsigned r) { return "$" + std::string(isa::reg_name(r)); }

std::string test_title(int test) {
  if (test >= 1 && test <= image::kTestCount)
    return "test " + std::to_string(test) + " (" + std::string(image::mnemonic(test)) + ")";
  return "test " + std::to_string(test);
}

std::string disasm_at(const Program& p, std::uint32_t pc) {
  const auto w = p.word_at(pc);
  return w ? isa::disassemble(*w, canonical(pc)) : std::string("(no word at " + hex32(pc) + ")");
}

// "$t0 = 0x47974516, $t1 = 0xB8FD4D1C": the vector fields the instruction under test reads.
std::string operands_of(const image::CaseRecord& c, std::uint32_t iut_word) {
  const std::uint32_t reads = isa::reads_mask(iut_word);
  std::string s;
  for (const auto& f : c.vector) {
    if (f.reg <= 0 || f.reg >= 32 || !(reads & (1u << f.reg))) continue;
    if (!s.empty()) s += ", ";
    s += reg_text(static_cast<unsigned>(f.reg)) + " = " + hex32(f.value);
  }
  return s;
}

std::string vector_text(const image::CaseRecord& c) {
  std::string s;
  for (const auto& f : c.vector) {
    if (!s.empty()) s += ", ";
    s += f.name + " = " + hex32(f.value);
  }
  return s;
}

Explanation explain(const Program& p, int test, const BranchRecord& br, std::uint64_t since) {
  Explanation e;
  e.test = test;
  const std::string title = test_title(test);
  const UnitRange* unit = p.unit_for_test(test);
  if (!br.valid || br.at <= since || (unit && !(canonical(br.pc) >= unit->begin && canonical(br.pc) < unit->end))) {
    e.text = title + " failed without a branch into its inst_error: its pass counter stood still for another reason";
    return e;
  }
  e.branch_pc = br.pc;
  const std::uint32_t bw = p.word_at(br.pc).value_or(0);
  const unsigned rs = isa::rs(bw), rt = isa::rt(bw);
  const std::string branch = disasm_at(p, br.pc) + " at " + hex32(br.pc);

  const image::CaseRecord* c = p.records ? p.records->case_at(canonical(br.pc)) : nullptr;
  const image::Check* check = nullptr;
  if (c)
    for (const auto& k : c->checks)
      if (k.at == canonical(br.pc)) check = &k;
  if (c && check) {
    e.case_index = c->index;
    e.tmpl = c->tmpl;
    e.check = check->what;
    // The instruction under test this check is about: the one that writes
    // the compared register (a delay-slot case holds a branch and its slot
    // instruction), else the first.
    std::string iut;
    std::uint32_t iut_word = 0;
    if (!c->iut.empty()) {
      std::uint32_t at = c->iut.front();
      if (check->kind == image::Check::Kind::Compare)
        for (std::uint32_t a : c->iut)
          if (isa::writes_mask(p.word_at(a).value_or(0)) & (1u << check->got)) {
            at = a;
            break;
          }
      iut_word = p.word_at(at).value_or(0);
      iut = isa::disassemble(iut_word, at);
    }
    const std::string at_case = title + " failed at case " + std::to_string(c->index);
    if (check->kind == image::Check::Kind::FailureJump) {
      // Which of the case's transfers misbehaved the branch cannot tell: name them all.
      std::string transfers;
      for (std::uint32_t a : c->iut) {
        const std::uint32_t w = p.word_at(a).value_or(0);
        if (!isa::is_control_transfer(w)) continue;
        if (!transfers.empty()) transfers += " or ";
        transfers += isa::disassemble(w, a);
      }
      e.failure_jump = true;
      e.text = at_case + ": reached the failure jump (" + branch + "), so the control transfer under test went wrong" +
               (transfers.empty() ? "" : ": " + transfers);
      return e;
    }
    e.got_reg = check->got;
    e.want_reg = check->want;
    e.got = check->got == rs ? br.a : br.b;
    e.expected = check->want == rt ? br.b : br.a;
    const std::string with = iut_word ? operands_of(*c, iut_word) : std::string();
    e.text = at_case + (check->what == "comparison" ? "" : ", " + check->what) + ": " +
             (iut.empty() ? c->tmpl : iut) + (with.empty() ? "" : " with " + with) + ": expected " +
             hex32(e.expected) + ", got " + hex32(e.got);
    return e;
  }
  // The pass epilogue's test of the error flag.
  if (isa::decode(bw) == isa::Op::BNE && rs == image::role::kErrorFlag && rt == 0) {
    e.error_flag = true;
    e.got_reg = rs;
    e.got = br.a;
    e.text = title + " failed in its pass epilogue: the error flag $s2 held " + hex32(br.a) +
             " (no case found a difference; something set the flag)";
    return e;
  }
  e.got_reg = rs;
  e.want_reg = rt;
  e.got = br.a;
  e.expected = br.b;
  e.text = title + " failed: " + branch + " branched to inst_error with " + reg_text(rs) + " = " + hex32(br.a) + ", " +
           reg_text(rt) + " = " + hex32(br.b) + (p.records ? "" : "; no case records are available for this image");
  return e;
}

std::string lamp_state(const BoardState& b) {
  if (!b.a_written && !b.b_written && !b.mask_written) return "dark";
  if (b.a == 1 && b.b == 2 && b.mask == 0x0000FFFF) return "running";
  if (b.a == 1 && b.b == 1 && b.mask == 0x0000FFFF) return "passed";
  if (b.a == 2 && b.b == 2 && b.mask == 0) return "failed";
  return "unknown";
}

// ---------------------------------------------------------------- JSON

class Json {
 public:
  std::string out;
  void raw(const std::string& s) { out += s; }
  void str(const std::string& s) {
    out += '"';
    for (char ch : s) {
      const auto c = static_cast<unsigned char>(ch);
      if (c == '"' || c == '\\') {
        out += '\\';
        out += ch;
      } else if (c < 0x20) {
        char b[8];
        std::snprintf(b, sizeof b, "\\u%04x", c);
        out += b;
      } else {
        out += ch;
      }
    }
    out += '"';
  }
  void key(const std::string& k) {
    comma();
    str(k);
    out += ": ";
    fresh_ = true;
  }
  void open(char c) {
    comma();
    out += c;
    fresh_ = true;
  }
  void close(char c) {
    out += c;
    fresh_ = false;
  }
  void value_str(const std::string& s) { comma(); str(s); }
  void value_num(std::uint64_t v) { comma(); out += std::to_string(v); }
  void value_bool(bool v) { comma(); out += v ? "true" : "false"; }
  void value_null() { comma(); out += "null"; }
  void kv(const std::string& k, const std::string& v) { key(k); value_str(v); }
  void kv(const std::string& k, const char* v) { key(k); value_str(v); }
  void kn(const std::string& k, std::uint64_t v) { key(k); value_num(v); }
  void kb(const std::string& k, bool v) { key(k); value_bool(v); }
  void kh(const std::string& k, std::uint32_t v) { key(k); value_str(hex32(v)); }

 private:
  void comma() {
    if (!fresh_) out += ", ";
    fresh_ = false;
  }
  bool fresh_ = true;
};

}  // namespace

// ---------------------------------------------------------------- progress lines

ProgressLine describe_progress(const Program& p, const BoardAccess& store, const BranchRecord& br,
                               const ProgressLine* prev) {
  ProgressLine l;
  l.word = store.value;
  l.test = static_cast<int>(store.value >> 24);
  l.passes = store.value & 0x00FFFFFFu;
  l.at = store.at;
  l.pc = store.pc;
  if (l.test >= 1 && l.test <= image::kTestCount) l.name = std::string(image::mnemonic(l.test));
  const std::uint32_t prev_passes = prev ? prev->passes : 0;
  const int prev_test = prev ? prev->test : 0;
  if (l.test == 0) {
    if (l.passes) l.note = "a pass count with no test number";
    return l;
  }
  l.passed = l.passes == prev_passes + 1;
  if (!l.passed && l.passes != prev_passes)
    l.note = "the pass count went from " + std::to_string(prev_passes) + " to " + std::to_string(l.passes);
  if (l.test != prev_test + 1) {
    if (!l.note.empty()) l.note += "; ";
    l.note += "test " + std::to_string(l.test) + " follows " +
              (prev_test ? "test " + std::to_string(prev_test) : std::string("the start"));
  }
  if (!l.passed) l.why = explain(p, l.test, br, prev ? prev->at : 0);
  return l;
}

std::string progress_text(const ProgressLine& l) {
  char b[160];
  if (l.test == 0) {
    std::snprintf(b, sizeof b, "progress 0x%08X  start: no test has run%19s at instruction %s", l.word, "",
                  grouped(l.at).c_str());
  } else {
    std::snprintf(b, sizeof b, "progress 0x%08X  test %2d %-7s passes %2u  %-6s at instruction %s", l.word, l.test,
                  l.name.empty() ? "?" : l.name.c_str(), l.passes, l.passed ? "passed" : "FAILED",
                  grouped(l.at).c_str());
  }
  std::string s = b;
  if (!l.note.empty()) s += "\n         (" + l.note + ")";
  if (l.why) s += "\n         " + l.why->text;
  return s;
}

// ---------------------------------------------------------------- exceptions

std::string describe_exception(const Program& p, const ExceptionInfo& e) {
  std::string s = std::string(core::exception_name(e.code)) + " (ExcCode " + std::to_string(e.code) + ")";
  if (e.fetch) {
    s += " fetching " + hex32(e.pc);
  } else {
    s += " at " + hex32(e.pc) + ": " + isa::disassemble(e.word, e.pc);
    if (e.has_address) s += " (address " + hex32(e.address) + ")";
  }
  if (const UnitRange* u = p.unit_at(e.pc)) {
    s += ", in " + (u->test ? test_title(u->test) : "the start unit");
    if (p.records)
      if (const image::CaseRecord* c = p.records->case_at(canonical(e.pc))) {
        s += ", case " + std::to_string(c->index);
        const std::string with = e.fetch ? std::string() : operands_of(*c, e.word);
        s += with.empty() ? " (" + vector_text(*c) + ")" : " with " + with;
      }
  }
  s += "; EPC " + hex32(e.epc) + ", Cause " + hex32(e.cause) + ", BadVAddr " + hex32(e.badvaddr) + ", " +
       (e.bd ? "in a delay slot" : "not in a delay slot");
  return s;
}

// ---------------------------------------------------------------- the report

Report make_report(const Program& p, const RunOptions& o, const RunResult& res) {
  Report r;
  r.source = p.source;
  r.seed = p.seed;
  r.records = p.has_records();
  r.pipeline = o.pipeline;
  r.skip_delay = o.skip_delay;
  r.skip_changes = o.skip_changes;
  r.max_instructions = o.max_instructions;
  const FaultSet none;
  for (const Fault& f : o.faults)
    r.faults.push_back({f.name(), f.scope.text(), f.description(), none.words_changed(f, kResetVector, p.rom)});

  std::size_t k = 0;
  std::optional<ProgressLine> prev;
  for (const BoardAccess& a : res.accesses) {
    if (!a.store || a.addr != image::board::kProgress) continue;
    const BranchRecord br = k < res.progress_branches.size() ? res.progress_branches[k] : BranchRecord{};
    ++k;
    prev = describe_progress(p, a, br, prev ? &*prev : nullptr);
    if (r.progress.size() < kProgressListed) r.progress.push_back(*prev);
  }
  r.board = res.board;
  r.lamps = lamp_state(res.board);
  // The verdict reads the last word progress_reg holds, listed or not.
  std::optional<ProgressLine> last_line;
  if (res.board.progress_written && (res.board.progress >> 24)) {
    last_line.emplace();
    last_line->test = static_cast<int>(res.board.progress >> 24);
    last_line->passes = res.board.progress & 0x00FFFFFFu;
  }
  const ProgressLine* last = last_line ? &*last_line : nullptr;
  r.passes = last ? last->passes : 0;
  r.last_test = last ? last->test : 0;
  r.access_count = res.access_count;
  r.progress_count = res.progress_count;

  r.end = res.end;
  r.end_pc = res.pc;
  r.instructions = res.instructions;
  r.exception = res.exception;
  if (res.exception) r.exception_text = describe_exception(p, *res.exception);
  r.hazard_count = res.hazard_count;
  r.hazards = res.hazards;
  r.accesses = res.accesses;
  r.skip_reads = res.skip_reads;

  const std::string of20 = " of " + std::to_string(image::kTestCount);
  if (res.end == End::Finished) {
    const bool all = last && last->test == image::kTestCount && last->passes == image::kTestCount;
    r.verdict = all ? "passed" : "failed";
    r.exit_status = all ? 0 : 1;
    if (all) {
      r.verdict_text = "passed: all 20 tests passed";
    } else if (!last) {
      r.verdict_text = "failed: the run reached test_finish without a test reporting (progress_reg never showed a test)";
    } else {
      r.verdict_text = "failed: " + std::to_string(r.passes) + of20 + " tests passed";
      if (last->test != image::kTestCount)
        r.verdict_text += ", and the last progress word is test " + std::to_string(last->test) + "'s";
    }
    // The lamps can lie on a faulty core: a beq that is always taken sends
    // test_end down its pass path whatever the count.
    const std::string want = all ? "passed" : "failed";
    if (r.lamps != want) {
      r.lamps_agree = false;
      r.lamps_note = r.lamps == "dark"
                         ? "the lamps were never set, but the run reached test_finish"
                         : "the lamps show " + r.lamps + ", but progress_reg says " + std::to_string(r.passes) + of20 +
                               " tests passed: the lamps are wrong";
    }
    if (!res.board.done_written) {
      r.lamps_note += std::string(r.lamps_note.empty() ? "" : "; ") + "done_reg was never written";
      r.lamps_agree = false;
    } else if (res.board.done != 0xFF) {
      r.lamps_note += std::string(r.lamps_note.empty() ? "" : "; ") + "done_reg shows " + hex32(res.board.done) +
                      ", not 0x000000FF";
      r.lamps_agree = false;
    }
  } else {
    r.verdict = "none";
    r.exit_status = 2;
    switch (res.end) {
      case End::Exception: r.verdict_text = "no verdict: an exception ended the run"; break;
      case End::Vector: r.verdict_text = "no verdict: execution ran into the exception vector"; break;
      case End::Stopped: r.verdict_text = "no verdict: the run stopped at " + hex32(res.pc); break;
      default:
        r.verdict_text = "no verdict: the limit of " + grouped(o.max_instructions) + " instructions was reached";
        break;
    }
    if (last) r.verdict_text += " (" + std::to_string(r.passes) + of20 + " passed up to test " + std::to_string(last->test) + ")";
  }
  return r;
}

std::string header_text(const Report& r) {
  std::string s = "sbst run: " + r.source;
  if (r.records) s += " (seed " + std::to_string(r.seed) + ", case records available)";
  else s += " (no case records)";
  s += "\n  pipeline " + std::string(pipeline_name(r.pipeline)) + ", skip_delay_reg reads " + hex32(r.skip_delay);
  for (const auto& c : r.skip_changes) s += ", from read " + std::to_string(c.from_read) + " on " + hex32(c.value);
  s += ", limit " + grouped(r.max_instructions) + " instructions\n";
  for (const auto& f : r.faults)
    s += "  fault " + f.name + " @ " + f.scope + ": " + f.description + " (changes " + std::to_string(f.words) +
         (f.words == 1 ? " word)\n" : " words)\n");
  return s;
}

std::string summary_text(const Report& r) {
  std::string s;
  if (r.progress_count > r.progress.size())
    s += "progress  ... and " + grouped(r.progress_count - r.progress.size()) + " more progress words\n";
  char b[160];
  std::snprintf(b, sizeof b, "lamps     %s (indicator_a %u, indicator_b %u, indicator_mask 0x%08X)\n", r.lamps.c_str(),
                r.board.a, r.board.b, r.board.mask);
  s += b;
  if (!r.lamps_note.empty()) s += "          " + r.lamps_note + "\n";
  s += "done_reg  " + (r.board.done_written ? hex32(r.board.done) : std::string("never written")) + "\n";
  std::string v = r.verdict_text;
  if (r.verdict == "passed") v = "PASSED" + v.substr(6);
  else if (r.verdict == "failed") v = "FAILED" + v.substr(6);
  s += "verdict   " + v + "\n";
  switch (r.end) {
    case End::Finished:
      s += "end       reached test_finish (" + hex32(r.end_pc) + ") after " + grouped(r.instructions) + " instructions\n";
      break;
    case End::Exception:
      s += "end       exception after " + grouped(r.instructions) + " instructions: " + r.exception_text + "\n";
      break;
    case End::Vector:
      s += "end       reached the exception vector (" + hex32(r.end_pc) + ") without an exception after " +
           grouped(r.instructions) + " instructions\n";
      break;
    case End::Stopped:
      s += "end       stopped at " + hex32(r.end_pc) + " after " + grouped(r.instructions) + " instructions\n";
      break;
    case End::Limit:
      s += "end       stopped at the limit after " + grouped(r.instructions) + " instructions, next " +
           hex32(r.end_pc) + "\n";
      break;
  }
  s += "hazards   " + grouped(r.hazard_count) +
       (r.hazard_count ? " reads within three slots of their register's last write" : "") + "\n";
  for (const auto& h : r.hazards)
    s += "          " + reg_text(h.reg) + " written at " + hex32(h.writer_pc) + ", read at " + hex32(h.reader_pc) + " " +
         std::to_string(h.distance) + (h.distance == 1 ? " slot" : " slots") + " later (instruction " +
         grouped(h.at) + ")\n";
  return s;
}

std::string report_text(const Report& r) {
  std::string s = header_text(r);
  for (const auto& l : r.progress) s += progress_text(l) + "\n";
  return s + summary_text(r);
}

std::string report_json(const Report& r) {
  Json j;
  j.open('{');
  j.key("image");
  j.open('{');
  j.kv("source", r.source);
  j.kn("seed", r.seed);
  j.kb("case_records", r.records);
  j.close('}');
  j.kv("pipeline", std::string(pipeline_name(r.pipeline)));
  j.key("skip_delay");
  j.open('{');
  j.kh("value", r.skip_delay);
  j.key("changes");
  j.open('[');
  for (const auto& c : r.skip_changes) {
    j.open('{');
    j.kn("from_read", c.from_read);
    j.kh("value", c.value);
    j.close('}');
  }
  j.close(']');
  j.kn("reads", r.skip_reads);
  j.close('}');
  j.kn("max_instructions", r.max_instructions);
  j.key("faults");
  j.open('[');
  for (const auto& f : r.faults) {
    j.open('{');
    j.kv("name", f.name);
    j.kv("scope", f.scope);
    j.kv("description", f.description);
    j.kn("words", f.words);
    j.close('}');
  }
  j.close(']');
  j.key("progress");
  j.open('[');
  for (const auto& l : r.progress) {
    j.open('{');
    j.kh("word", l.word);
    j.kn("test", static_cast<std::uint64_t>(l.test));
    j.kv("name", l.name);
    j.kn("passes", l.passes);
    j.kb("passed", l.passed);
    j.kn("instruction", l.at);
    j.kh("pc", l.pc);
    if (!l.note.empty()) j.kv("note", l.note);
    j.key("explanation");
    if (l.why) {
      const Explanation& e = *l.why;
      j.open('{');
      j.kv("text", e.text);
      j.kn("case", static_cast<std::uint64_t>(e.case_index));
      j.kv("template", e.tmpl);
      j.kv("check", e.check);
      j.kb("failure_jump", e.failure_jump);
      j.kb("error_flag", e.error_flag);
      j.kh("branch_pc", e.branch_pc);
      j.kv("got_register", e.got_reg ? reg_text(e.got_reg) : "");
      j.kh("got", e.got);
      j.kv("expected_register", e.want_reg ? reg_text(e.want_reg) : "");
      j.kh("expected", e.expected);
      j.close('}');
    } else {
      j.value_null();
    }
    j.close('}');
  }
  j.close(']');
  j.kn("progress_count", r.progress_count);
  j.key("lamps");
  j.open('{');
  j.kv("state", r.lamps);
  j.kn("indicator_a", r.board.a);
  j.kn("indicator_b", r.board.b);
  j.kh("indicator_mask", r.board.mask);
  j.kb("agree", r.lamps_agree);
  j.kv("note", r.lamps_note);
  j.close('}');
  j.key("done");
  if (r.board.done_written) j.value_str(hex32(r.board.done));
  else j.value_null();
  j.kv("verdict", r.verdict);
  j.kv("verdict_text", r.verdict_text);
  j.kn("passes", r.passes);
  j.key("end");
  j.open('{');
  j.kv("reason", std::string(end_name(r.end)));
  j.kh("pc", r.end_pc);
  j.close('}');
  j.kn("instructions", r.instructions);
  j.key("exception");
  if (r.exception) {
    const ExceptionInfo& e = *r.exception;
    j.open('{');
    j.kn("code", e.code);
    j.kv("name", std::string(core::exception_name(e.code)));
    j.kh("pc", e.pc);
    j.kh("word", e.word);
    j.kv("instruction", e.fetch ? std::string() : isa::disassemble(e.word, e.pc));
    j.kh("epc", e.epc);
    j.kh("cause", e.cause);
    j.kh("badvaddr", e.badvaddr);
    j.kb("delay_slot", e.bd);
    if (e.has_address) j.kh("address", e.address);
    j.kn("instruction_count", e.at);
    j.kv("text", r.exception_text);
    j.close('}');
  } else {
    j.value_null();
  }
  j.key("hazards");
  j.open('{');
  j.kn("count", r.hazard_count);
  j.key("first");
  j.open('[');
  for (const auto& h : r.hazards) {
    j.open('{');
    j.kv("register", reg_text(h.reg));
    j.kh("writer_pc", h.writer_pc);
    j.kh("reader_pc", h.reader_pc);
    j.kn("distance", h.distance);
    j.kn("instruction", h.at);
    j.close('}');
  }
  j.close(']');
  j.close('}');
  j.kn("board_access_count", r.access_count);
  j.key("board");
  j.open('[');
  for (const auto& a : r.accesses) {
    j.open('{');
    j.kn("instruction", a.at);
    j.kh("pc", a.pc);
    j.kv("register", std::string(board_register_name(a.addr)));
    j.kv("access", a.store ? "store" : "load");
    j.kh("value", a.value);
    j.close('}');
  }
  j.close(']');
  j.kn("exit_status", static_cast<std::uint64_t>(r.exit_status));
  j.close('}');
  return j.out + "\n";
}

}  // namespace sbst::run
