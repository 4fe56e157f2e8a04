#include "run/failure.hpp"

#include <optional>
#include <string_view>
#include <vector>

#include "image/include/frame.hpp"
#include "isa/isa.hpp"
#include "run/format.hpp"
#include "util/file.hpp"

namespace sbst::run {

using util::hex32;

std::string test_title(int test) {

  if (test >= 1 && test <= image::kSuiteTestCount)
    return "test " + std::to_string(test) + " (" + std::string(image::mnemonic(test)) + ")";
  return "test " + std::to_string(test);
}


namespace {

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

// ---- branch and jump cases, in words
//
// A branch or jump case clears $v0 and $v1 and fills them with its two tags
// only on the expected path: the first transfer (the backward one) leads to
// the block that loads tag A into $v0, the second (forward) one to the block
// that loads tag B into $v1. A branch whose condition is false leaves both
// zero. So the value a check found tells which transfer went wrong and how:
// zero where a tag was due, a tag where zero was due, or neither (it landed
// elsewhere). A jal case also copies each link out; its link check compares
// the distance between two of them.

struct Transfer {
  std::uint32_t pc = 0, word = 0, target = 0;
  isa::Op op{};
  std::string text() const { return isa::disassemble(word, pc) + " at " + hex32(pc); }
};

std::optional<std::uint32_t> field(const image::CaseRecord& c, std::string_view name) {
  for (const auto& f : c.vector)
    if (f.name == name) return f.value;
  return std::nullopt;
}

std::vector<Transfer> transfers_of(const Program& p, const image::CaseRecord& c) {
  std::vector<Transfer> v;
  for (std::uint32_t a : c.iut) {
    const auto w = p.word_at(a);
    if (!w || !isa::is_control_transfer(*w)) continue;
    const isa::Op op = isa::decode(*w);
    Transfer t{a, *w, 0, op};
    if (op == isa::Op::J || op == isa::Op::JAL) t.target = isa::jump_target(a, *w);
    else if (op == isa::Op::JR || op == isa::Op::JALR) continue;
    else t.target = isa::branch_target(a, *w);
    v.push_back(t);
  }
  return v;
}

bool is_compare_branch(isa::Op op) { return op == isa::Op::BEQ || op == isa::Op::BNE; }

// "taken on unequal operands ($t0 = 0x..., $t1 = 0x...)"
std::string operand_words(const image::CaseRecord& c, const Transfer& t, std::uint32_t a, std::uint32_t b) {
  const std::string ops = operands_of(c, t.word);
  return std::string(a == b ? "equal" : "unequal") + " operands (" +
         (ops.empty() ? "A = " + hex32(a) + ", B = " + hex32(b) : ops) + ")";
}

// What a working core does with a branch of the case: taken or not.
bool should_take(isa::Op op, std::uint32_t a, std::uint32_t b) { return op == isa::Op::BEQ ? a == b : a != b; }

// The story of a tag check: which transfer, and what it did.
std::string tag_story(const image::CaseRecord& c, const Transfer& t, unsigned reg, std::uint32_t tag,
                      std::uint32_t expected, std::uint32_t got) {
  const std::string holds = reg_text(reg) + " = " + hex32(got);
  if (is_compare_branch(t.op)) {
    const std::uint32_t a = field(c, "A").value_or(0), b = field(c, "B").value_or(0);
    const bool take = should_take(t.op, a, b);
    if (expected == tag && got == 0)
      return t.text() + " was not taken on " + operand_words(c, t, a, b) + ": " + reg_text(reg) +
             " kept 0, not the tag " + hex32(tag) + " its target block loads";
    if (expected == 0 && got == tag)
      return t.text() + " was taken on " + operand_words(c, t, a, b) + ": " + reg_text(reg) + " holds the tag " +
             hex32(tag) + " that only its target block loads";
    if (expected == 0)
      return "a branch landed where it should not: " + t.text() + " should " + (take ? "" : "not ") +
             "have been taken on " + operand_words(c, t, a, b) + ", and " + holds + " is neither 0 nor the tag " +
             hex32(tag);
    return t.text() + " did not land at its target " + hex32(t.target) + ": " + holds + ", not the tag " +
           hex32(tag) + " its target block loads";
  }
  if (got == 0)
    return t.text() + " was not taken: it fell through, and " + reg_text(reg) + " kept 0, not the tag " + hex32(tag) +
           " that its target " + hex32(t.target) + " loads";
  return t.text() + " landed elsewhere: " + holds + ", not the tag " + hex32(tag) + " that its target " +
         hex32(t.target) + " loads";
}

// What happened, for a check of a branch or jump case; empty for any other.
std::string transfer_story(const Program& p, const image::CaseRecord& c, const image::Check& check,
                           std::uint32_t got, std::uint32_t expected, Transfer& about) {
  const std::vector<Transfer> ts = transfers_of(p, c);
  if (ts.empty()) return {};
  // The delay-slot cases: the failure jump is where a wrong decision leads.
  if (check.kind == image::Check::Kind::FailureJump) {
    const std::uint32_t fail = check.at;
    if (ts.size() == 1) {
      about = ts.front();
      return ts.front().text() + " was not taken: it fell through to the failure jump at " + hex32(fail) +
             " instead of going to " + hex32(ts.front().target);
    }
    std::string s;
    for (const Transfer& t : ts) {
      if (!s.empty()) s += ", or ";
      if (t.target == fail) s += t.text() + ", whose target is the failure jump, was taken";
      else s += t.text() + " was not taken and fell through to the failure jump";
    }
    about = ts.front();
    return "either " + s;
  }
  const auto tag_a = field(c, "tag A"), tag_b = field(c, "tag B");
  if (!tag_a || !tag_b) return {};
  const Transfer* backward = nullptr;
  for (const Transfer& t : ts)
    if (t.target < t.pc && !backward) backward = &t;
  if (!backward) return {};
  // The link check of a jal case: the link of the backward jal against that of
  // the exit jal (the other forward one after the entry), a fixed distance apart.
  if (check.got != isa::v0 && check.got != isa::v1) {
    if (ts.size() < 3 || ts.front().op != isa::Op::JAL) return {};
    const Transfer* exit = nullptr;
    for (std::size_t i = 1; i < ts.size(); ++i)
      if (&ts[i] != backward) exit = &ts[i];
    if (!exit) return {};
    // On a working core expected = backward + 8 and got = exit + 8 + distance.
    const std::uint32_t distance = backward->pc - exit->pc;
    const std::uint32_t exit_link = got - distance, back_link = expected;
    std::string s;
    if (back_link != backward->pc + 8)
      s += backward->text() + " linked " + hex32(back_link) + ", not " + hex32(backward->pc + 8);
    if (exit_link != exit->pc + 8)
      s += (s.empty() ? "" : ", and ") + exit->text() + " linked " + hex32(exit_link) + ", not " +
           hex32(exit->pc + 8);
    about = back_link != backward->pc + 8 ? *backward : *exit;
    if (s.empty()) return {};
    return "the link is wrong: " + s;
  }
  // $v0 holds tag A, reached through the backward transfer; $v1 tag B,
  // through the other one the case ends with.
  if (check.got == isa::v0) {
    about = *backward;
    return tag_story(c, *backward, isa::v0, *tag_a, expected, got);
  }
  const Transfer* second = &ts.back();
  if (ts.front().op == isa::Op::JAL) {
    for (const Transfer& t : ts)
      if (&t != backward && &t != &ts.front()) second = &t;
  } else {
    for (const Transfer& t : ts)
      if (&t != backward) second = &t;
  }
  about = *second;
  return tag_story(c, *second, isa::v1, *tag_b, expected, got);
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
    std::uint32_t iut_word = 0, iut_at = 0;
    if (!c->iut.empty()) {
      std::uint32_t at = c->iut.front();
      if (check->kind == image::Check::Kind::Compare)
        for (std::uint32_t a : c->iut)
          if (isa::writes_mask(p.word_at(a).value_or(0)) & (1u << check->got)) {
            at = a;
            break;
          }
      iut_at = at;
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
      Transfer about;
      e.what_happened = transfer_story(p, *c, *check, 0, 0, about);
      if (about.pc) {
        e.iut_pc = about.pc;
        e.iut = isa::disassemble(about.word, about.pc);
      }
      e.text = at_case + ": reached the failure jump (" + branch + "), so the control transfer under test went wrong" +
               (e.what_happened.empty() ? (transfers.empty() ? "" : ": " + transfers) : ": " + e.what_happened);
      return e;
    }
    e.got_reg = check->got;
    e.want_reg = check->want;
    e.got = check->got == rs ? br.a : br.b;
    e.expected = check->want == rt ? br.b : br.a;
    const std::string lead = at_case + (check->what == "comparison" ? "" : ", " + check->what) + ": ";
    Transfer about;
    e.what_happened = transfer_story(p, *c, *check, e.got, e.expected, about);
    if (!e.what_happened.empty()) {
      e.iut_pc = about.pc;
      e.iut = isa::disassemble(about.word, about.pc);
      e.text = lead + e.what_happened + " (the check expected " + hex32(e.expected) + ", got " + hex32(e.got) + ")";
      return e;
    }
    e.iut_pc = iut_at;
    e.iut = iut;
    const std::string with = iut_word ? operands_of(*c, iut_word) : std::string();
    e.text = lead + (iut.empty() ? c->tmpl : iut + " at " + hex32(iut_at)) + (with.empty() ? "" : " with " + with) +
             ": expected " + hex32(e.expected) + ", got " + hex32(e.got);
    return e;
  }
  // The pass epilogue's test of the error flag.
  if (isa::decode(bw) == isa::Op::BNE && rs == image::role::kErrorFlag && rt == 0) {
    e.error_flag = true;
    e.got_reg = rs;
    e.got = br.a;
    e.text = title + " failed in its pass epilogue: the error flag " + reg_text(rs) + " held " + hex32(br.a) +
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

}  // namespace

ProgressLine describe_progress(const Program& p, const BoardAccess& store, const BranchRecord& br,
                               const ProgressLine* prev) {
  ProgressLine l;
  l.word = store.value;
  l.test = static_cast<int>(store.value >> 24);
  l.passes = store.value & 0x00FFFFFFu;
  l.at = store.at;
  l.pc = store.pc;
  if (l.test >= 1 && l.test <= image::kSuiteTestCount) l.name = std::string(image::mnemonic(l.test));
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

}  // namespace sbst::run
