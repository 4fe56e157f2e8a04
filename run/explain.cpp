/*
 * Turns the raw events of a run into sentences that say which test failed, in which case and with
 * what values. describe_progress() splits a stored progress word, judges it against the line
 * before it and, when the test did not pass, has explain() tie the recorded branch to a case and
 * its check. describe_exception() places an exception in its unit and case in the same way.
 * Progress lines must be built in store order, since both the verdict and the earliest acceptable
 * branch come from the previous line. Case records are optional, and without them the text falls
 * back to registers and addresses.
 */
#include "run/explain.hpp"

#include "image/include/frame.hpp"
#include "isa/isa.hpp"
#include "run/format.hpp"
#include "util/file.hpp"

namespace sbst::run {

using util::hex32;

std::string test_title(int test) {

  // The range check also guards the lookup: mnemonic() is asked only about numbers from 1 to
  // kTestCount, while a corrupt progress word can carry any other.
  if (test >= 1 && test <= image::kTestCount)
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
    // The register range is tested before the shift, which is undefined for a negative count or
    // one of 32 and more. The values listed come from the case record, not from the registers at
    // the time of the failure.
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
  // A branch counts only if it was taken after the previous progress store and lies inside the
  // unit of this test, whose end is exclusive. Otherwise it belongs to an earlier test, and its
  // registers would be blamed on the wrong one. When no unit is known, the address test is left
  // out.
  if (!br.valid || br.at <= since || (unit && !(canonical(br.pc) >= unit->begin && canonical(br.pc) < unit->end))) {
    e.text = title + " failed without a branch into its inst_error: its pass counter stood still for another reason";
    return e;
  }
  e.branch_pc = br.pc;
  // A missing word becomes 0, so rs and rt are both 0 and the text from disasm_at() says that
  // there is no word.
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
    // Zero stands for no instruction found, and the operand list is then left out of the message.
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
      // This path returns without setting got or expected, because a failure jump compares no
      // registers.
      e.failure_jump = true;
      e.text = at_case + ": reached the failure jump (" + branch + "), so the control transfer under test went wrong" +
               (transfers.empty() ? "" : ": " + transfers);
      return e;
    }
    e.got_reg = check->got;
    e.want_reg = check->want;
    // br.a and br.b hold the values of the branch's rs and rt, and a check may compare in either
    // order. If rs is the wanted register and rt the computed one, got comes from br.b and
    // expected from br.a.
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
    e.text = title + " failed in its pass epilogue: the error flag " + reg_text(rs) + " held " + hex32(br.a) +
             " (no case found a difference; something set the flag)";
    return e;
  }
  // Without a matching check nothing tells which side was computed, so rs is reported as got and
  // rt as expected, and the text names both registers plainly.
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
  // The top 8 bits are the test and the low 24 the pass count: 0x07000006 is test 7 with 6 passes.
  l.test = static_cast<int>(store.value >> 24);
  l.passes = store.value & 0x00FFFFFFu;
  l.at = store.at;
  l.pc = store.pc;
  if (l.test >= 1 && l.test <= image::kTestCount) l.name = std::string(image::mnemonic(l.test));
  const std::uint32_t prev_passes = prev ? prev->passes : 0;
  const int prev_test = prev ? prev->test : 0;
  // Test 0 gets no verdict and is not passed to explain().
  if (l.test == 0) {
    if (l.passes) l.note = "a pass count with no test number";
    return l;
  }
  // A pass raises the count by exactly one. After 5 passes, 6 is a pass, 5 is a failure without a
  // note, and 7 is a failure whose note gives the jump.
  l.passed = l.passes == prev_passes + 1;
  if (!l.passed && l.passes != prev_passes)
    l.note = "the pass count went from " + std::to_string(prev_passes) + " to " + std::to_string(l.passes);
  // The order of tests is checked apart from the count, so a test that passed can still carry a
  // note that one was skipped or repeated.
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
  // A failed fetch has no instruction word to show, so e.word is left unread here and again when
  // the operands are chosen below.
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
        // When no vector field can be tied to the instruction, the whole vector of the case is
        // printed instead.
        s += with.empty() ? " (" + vector_text(*c) + ")" : " with " + with;
      }
  }
  s += "; EPC " + hex32(e.epc) + ", Cause " + hex32(e.cause) + ", BadVAddr " + hex32(e.badvaddr) + ", " +
       (e.bd ? "in a delay slot" : "not in a delay slot");
  return s;
}

}  // namespace sbst::run
