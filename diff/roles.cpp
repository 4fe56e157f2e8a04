/*
 * Says what the word at a ROM address is for: its unit, test and case, and its role there,
 * gathered in a Place. at() tries the special ranges first and goes on to case_role only for an
 * address inside a case; the order of its tests matters, as later ones rely on earlier ones having
 * returned. case_role works from the case's records and, for constant loads, from the code words
 * themselves. where() joins the result into one line of text.
 */
#include "diff/roles.hpp"

#include <algorithm>
#include <cstdio>

#include "image/include/frame.hpp"
#include "isa/isa.hpp"
#include "run/format.hpp"
#include "util/file.hpp"

namespace sbst::cosim {

namespace {

using util::hex32;

using run::reg_text;

// r is written only when the word is a lui, so a caller has to look at the result before using it.
bool is_lui(std::uint32_t w, unsigned& r) {
  if (isa::decode(w) != isa::Op::LUI) return false;
  r = isa::rt(w);
  return true;
}

bool is_addiu_self(std::uint32_t w, unsigned r) {
  return isa::decode(w) == isa::Op::ADDIU && isa::rt(w) == r && isa::rs(w) == r;
}

const char* li_part(int k) {
  switch (k) {
    case 1: return "lui";
    case 5: return "addiu";
    default: return "spacer";
  }
}

}  // namespace

// img_ is borrowed from the program's records, which have to outlive the map. It may be null; at()
// then falls back to unit names and disassembly.
ImageMap::ImageMap(const run::Program& program)
    : program_(program), end_loops_(program.end_loops()), img_(program.records.get()) {}

std::optional<std::uint32_t> ImageMap::word(std::uint32_t addr) const { return program_.word_at(addr); }

std::string ImageMap::vector_text(const image::CaseRecord& c) {
  std::string s;
  for (const auto& f : c.vector) {
    if (!s.empty()) s += ' ';
    s += f.name + "=" + hex32(f.value);
  }
  return s;
}

// The pointers lead into c and hold only as long as its vector is unchanged. The rfind from
// position 0 is a prefix test.
std::vector<const image::VectorField*> ImageMap::expected_fields(const image::CaseRecord& c) {
  std::vector<const image::VectorField*> v;
  for (const auto& f : c.vector)
    if (f.name == "E" || f.name.rfind("expected", 0) == 0) v.push_back(&f);
  return v;
}

// Needs p.kase and p.addr set. The first match wins, so a check that is also listed as an
// instruction under test is reported as a check.
void ImageMap::case_role(Place& p) const {
  const image::CaseRecord& c = *p.kase;
  const std::uint32_t a = p.addr;
  const std::uint32_t w = word(a).value_or(0);
  // Looks no further back than the case's first word, so a branch just before the case is not
  // counted.
  const bool prev_control = a > c.begin && isa::is_control_transfer(word(a - 4).value_or(0));
  for (const auto& ch : c.checks) {
    if (ch.at == a) {
      p.check = &ch;
      p.role = ch.kind == image::Check::Kind::FailureJump ? Role::FailureJump : Role::Comparison;
      p.text = ch.what + " (" + isa::disassemble(w, a) + ", to inst_error)";
      return;
    }
  }
  if (std::find(c.iut.begin(), c.iut.end(), a) != c.iut.end()) {
    p.role = Role::Iut;
    p.text = "instruction under test (" + isa::disassemble(w, a) + ")";
    if (prev_control) p.text += ", in the delay slot of " + isa::disassemble(word(a - 4).value_or(0), a - 4);
    return;
  }
  if (prev_control) {
    p.role = Role::DelaySlot;
    const std::uint32_t bw = word(a - 4).value_or(0);
    std::string of = isa::disassemble(bw, a - 4);
    for (const auto& ch : c.checks)
      if (ch.at == a - 4) of = "the " + ch.what;
    p.text = "delay slot of " + of + " (" + isa::disassemble(w, a) + ")";
    return;
  }
  // A constant load: lui r, three spacers, addiu r, r. Look back for its lui.
  for (int k = 1; k <= 5; ++k) {
    // Takes a as word k of a load, which puts the lui k - 1 words back: for a = 0xBFC00410, k = 5
    // gives 0xBFC00400. A larger k only goes further back, so leaving the case ends the search.
    const std::uint32_t s = a - 4u * static_cast<std::uint32_t>(k - 1);
    if (s < c.begin) break;
    unsigned r = 0;
    if (!is_lui(word(s).value_or(0), r) || r == 0) continue;
    bool ok = s + 16 < c.end;
    for (int m = 1; ok && m <= 3; ++m) ok = word(s + 4u * m).value_or(0) == isa::kSpacer;
    if (!ok || !is_addiu_self(word(s + 16).value_or(0), r)) continue;
    const std::uint32_t hi = word(s).value_or(0) & 0xFFFFu, lo = word(s + 16).value_or(0) & 0xFFFFu;
    // addiu sign-extends its half, so the lui half can be one higher than the constant's own:
    // 0x1235 and 0x8000 give 0x12350000 - 0x8000 = 0x12348000.
    const std::uint32_t v = (hi << 16) + static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int16_t>(lo)));
    p.reg = r;
    p.li_word = k;
    // The first field with this value is the fallback; one that also names register r replaces it,
    // since two operands may hold equal values.
    const image::VectorField* field = nullptr;
    for (const auto& f : c.vector)
      if (f.value == v && (f.reg == static_cast<int>(r) || !field)) field = &f;
    const std::string part = " (word " + std::to_string(k) + " of 5: " + li_part(k) + ")";
    if (field && field->name.rfind("tag", 0) == 0 && (r == isa::v0 || r == isa::v1)) {
      p.role = Role::TagLoad;
      p.field = field->name;
      p.text = "tag load: li_spaced of " + field->name + " into " + reg_text(r) + ", on the expected path only" + part;
    } else {
      p.role = Role::LiSpaced;
      if (field) p.field = field->name;
      const std::string what = field ? (field->name.size() == 1 ? "operand " + field->name : field->name) : hex32(v);
      p.text = "li_spaced of " + what + " into " + reg_text(r) + part;
    }
    return;
  }
  if (w == isa::kSpacer) {
    p.role = Role::Spacer;
    p.text = "spacer";
  } else if (w == isa::kNop) {
    p.role = Role::Nop;
    p.text = "nop (no correct path runs it)";
  } else {
    p.role = Role::CaseWord;
    p.text = "case instruction (" + isa::disassemble(w, a) + ")";
    // Only the text gets more exact here; the role stays CaseWord.
    if (isa::decode(w) == isa::Op::ADDU && isa::rd(w) == image::role::kSavedRa) p.text = "return-address save (" + isa::disassemble(w, a) + ")";
    if (isa::decode(w) == isa::Op::ADDU && isa::rd(w) == isa::ra) p.text = "return-address restore (" + isa::disassemble(w, a) + ")";
  }
}

Place ImageMap::at(std::uint32_t addr) const {
  Place p;
  // The lookups below use the canonical address, and p.addr hands it on to case_role.
  p.addr = core::canonical(addr);
  const std::uint32_t a = p.addr;
  const std::uint32_t w = word(a).value_or(0);
  // The end loops are asked for before the records are needed, so they are recognised in an image
  // without records too.
  const run::EndLoops::Which end = end_loops_.at(a);
  if (end == run::EndLoops::Which::Finish) {
    p.role = Role::SpinFinish;
    p.unit = "start";
    p.label = "test_finish";
    p.text = "the spin loop at test_finish (" + isa::disassemble(w, a) + "): the run is over";
    return p;
  }
  if (end == run::EndLoops::Which::Exception) {
    p.role = Role::SpinException;
    p.unit = "start";
    p.label = "exception entry";
    p.text = "the spin loop at the exception entry (" + isa::disassemble(w, a) + "): an exception ended the run";
    return p;
  }
  if (!img_) {
    if (const run::UnitRange* u = program_.unit_at(a)) {
      p.unit = u->name;
      p.test = u->test;
    }
    p.text = word(a) ? isa::disassemble(w, a) + " (no case records)" : "outside the ROM";
    return p;
  }
  const image::PlacedUnit* u = img_->unit_at(a);
  if (!u) {
    p.text = word(a) ? "outside every unit" : "outside the ROM";
    return p;
  }
  p.unit = u->name;
  p.test = u->test;
  if (u->test == 0) {
    p.role = Role::Start;
    // The nearest text symbol at or below a, within the unit, gives the label; an address 0x1C
    // bytes past it adds "+0x1C".
    const image::Symbol* best = nullptr;
    for (const auto& s : img_->symbols)
      if (s.section == image::Symbol::Section::Text && s.addr <= a && s.addr >= u->begin && (!best || s.addr > best->addr))
        best = &s;
    if (best) {
      char off[16] = "";
      if (a != best->addr) std::snprintf(off, sizeof off, "+0x%X", a - best->addr);
      p.label = best->name + off;
    }
    p.text = (p.label.empty() ? std::string("start unit") : p.label) + " (" + isa::disassemble(w, a) + ")";
    return p;
  }
  // Has to come before the inst_error test, which an address past the end would meet as well.
  if (a >= u->end) {
    p.role = Role::Padding;
    p.text = "padding after the unit";
    return p;
  }
  if (a >= u->inst_error) {
    p.role = Role::InstError;
    static const char* kWords[] = {"the progress word into $t0", "spacer", "spacer", "spacer",
                                   "the store to progress_reg", "the return to inst_test", "delay slot of the return"};
    const std::uint32_t k = (a - u->inst_error) / 4;
    p.text = std::string("inst_error, ") + (k < 7 ? kWords[k] : "?") + " (" + isa::disassemble(w, a) + ")";
    return p;
  }
  // Covers the six words before inst_error: inst_error - 24 gives k = 0 and inst_error - 4 gives k
  // = 5, and the return above rules out more. Adding 24 to a avoids a subtraction that could wrap.
  if (a + 24 >= u->inst_error) {
    p.role = Role::PassEpilogue;
    static const char* kWords[] = {"the error-flag check", "its delay slot", "the pass count", "spacer", "spacer",
                                   "spacer"};
    const std::uint32_t k = (a + 24 - u->inst_error) / 4;
    p.text = std::string("pass epilogue, ") + kWords[k] + " (" + isa::disassemble(w, a) + ")";
    return p;
  }
  if (a < u->begin + 8) {
    p.role = Role::Prologue;
    p.text = std::string("prologue, ") + (a == u->begin ? "the test id word into $s0" : "the error flag cleared") +
             " (" + isa::disassemble(w, a) + ")";
    return p;
  }
  p.kase = img_->case_at(a);
  if (!p.kase) {
    p.role = Role::SetUp;
    p.text = "set-up (" + isa::disassemble(w, a) + ")";
    return p;
  }
  case_role(p);
  return p;
}

std::string ImageMap::where(std::uint32_t addr) const {
  const Place p = at(addr);
  std::string s;
  // An address in no unit has no name to put in front, so its text stands alone.
  if (p.unit.empty()) return p.text;
  s = p.unit;
  if (p.kase) s += " case " + std::to_string(p.kase->index) + " (" + p.kase->tmpl + ")";
  return s + ": " + p.text;
}

}  // namespace sbst::cosim
