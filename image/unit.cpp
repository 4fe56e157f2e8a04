/*
 * Builds a unit as a growing list of instruction words, together with the labels, fixups, symbols
 * and case records that refer to those words by index. A reference to a label is emitted with a
 * zero field and a fixup, so the label may be bound later. Cases open with begin_case, close with
 * end_case and do not nest; words under test and comparisons are accepted only in between. Misuse
 * throws BuildError with the unit's name in front.
 */
#include "image/include/unit.hpp"

#include <algorithm>

namespace sbst::image {

using isa::Op;

Unit::Unit(std::string name, int test) : name_(std::move(name)), test_(test) {}

void Unit::emit(std::uint32_t w) { words_.push_back(w); }

void Unit::reserve(std::size_t words, std::size_t cases) {
  words_.reserve(words);
  cases_.reserve(cases);
}

void Unit::iut(std::uint32_t w) {
  if (!in_case_) throw BuildError(name_ + ": instruction under test outside a case");
  cases_.back().iut.push_back(here());
  emit(w);
}

void Unit::spacer(int n) {
  for (int i = 0; i < n; ++i) emit(isa::kSpacer);
}

void Unit::nop(int n) {
  for (int i = 0; i < n; ++i) emit(isa::kNop);
}

// Five words whatever v is, so distances counted in slots do not depend on the value. ADDIU
// sign-extends its immediate, so the upper half must make up for a low half with bit 15 set:
// 0x12348000 needs 0x1235 and 0x8000.
void Unit::li_spaced(unsigned r, std::uint32_t v) {
  emit(isa::i_type(Op::LUI, r, 0, li_hi(v)));
  spacer(3);
  emit(isa::i_type(Op::ADDIU, r, r, li_lo(v)));
}

void Unit::li_label(unsigned r, Label target, std::int32_t addend) {
  // The fixup goes in before its word, while here() is still that word's index. Both halves carry
  // the addend, since a carry out of the low half changes the high one.
  fixups_.push_back({Fixup::Kind::Hi16, here(), target, {}, addend});
  emit(isa::i_type(Op::LUI, r, 0, 0));
  spacer(3);
  fixups_.push_back({Fixup::Kind::Lo16, here(), target, {}, addend});
  emit(isa::i_type(Op::ADDIU, r, r, 0));
}

Label Unit::label(std::string name) {
  // UINT32_MAX marks a label that has no position yet; bind and label_index both test for it.
  labels_.push_back({std::move(name), UINT32_MAX});
  return Label{static_cast<std::uint32_t>(labels_.size() - 1)};
}

void Unit::bind(Label l) {
  if (l.id >= labels_.size()) throw BuildError(name_ + ": bind of an unknown label");
  if (labels_[l.id].index != UINT32_MAX)
    throw BuildError(name_ + ": label '" + labels_[l.id].name + "' bound twice");
  labels_[l.id].index = here();
}

Label Unit::bind_new(std::string name) {
  Label l = label(std::move(name));
  bind(l);
  return l;
}

void Unit::global(std::string name, bool function) {
  symbols_.push_back({std::move(name), here(), 0, true, function});
}

void Unit::local_symbol(std::string name) {
  symbols_.push_back({std::move(name), here(), 0, false, false});
}

void Unit::set_symbol_size(const std::string& name, std::uint32_t end_index) {
  for (auto& s : symbols_)
    if (s.name == name) {
      // end_index is exclusive: a symbol at index 10 with end 25 is 15 words long.
      s.size_words = end_index - s.index;
      return;
    }
  throw BuildError(name_ + ": no symbol '" + name + "' to size");
}

std::uint32_t Unit::label_index(Label l) const {
  if (l.id >= labels_.size()) throw BuildError(name_ + ": reference to an unknown label");
  if (labels_[l.id].index == UINT32_MAX)
    throw BuildError(name_ + ": label '" + labels_[l.id].name + "' is never bound");
  return labels_[l.id].index;
}

const std::string& Unit::label_name(Label l) const { return labels_.at(l.id).name; }

Label Unit::inst_error() {
  // Made on first use and then shared by all checks of the unit. It is handed out unbound, so
  // label_index throws for it until somebody binds it.
  if (inst_error_.id == UINT32_MAX) inst_error_ = label("inst_error");
  return inst_error_;
}

void Unit::control(std::uint32_t w, Slot delay, bool iut_word) {
  // Tested before either word is emitted. A transfer and its delay slot go out as a pair, so the
  // slot cannot be forgotten; here() + 1 is where the slot's word would stand.
  if (isa::is_control_transfer(delay.word))
    throw BuildError(name_ + ": a branch or jump may not stand in a delay slot (word at index " +
                     std::to_string(here() + 1) + ")");
  if (iut_word) {
    iut(w);
  } else {
    emit(w);
  }
  if (delay.iut) {
    iut(delay.word);
  } else {
    emit(delay.word);
  }
}

void Unit::pc16(Op op, unsigned s, unsigned t, Label target, Slot delay, bool iut_word) {
  // Recorded before control() emits the branch; afterwards here() would point past the delay slot.
  fixups_.push_back({Fixup::Kind::Pc16, here(), target, {}});
  control(isa::branch(op, s, t, 0), delay, iut_word);
}

// The destination is either a label, with global empty, or a global's name, with a default Label.
void Unit::abs26(Op op, Label target, std::string global, Slot delay, bool iut_word) {
  fixups_.push_back({Fixup::Kind::Abs26, here(), target, std::move(global)});
  control(isa::jump(op, 0), delay, iut_word);
}

void Unit::beq(unsigned s, unsigned t, Label target, Slot delay) { pc16(Op::BEQ, s, t, target, delay, false); }
void Unit::bne(unsigned s, unsigned t, Label target, Slot delay) { pc16(Op::BNE, s, t, target, delay, false); }
// $zero equals itself, so this beq is always taken.
void Unit::b(Label target, Slot delay) { pc16(Op::BEQ, 0, 0, target, delay, false); }
void Unit::j(Label target, Slot delay) { abs26(Op::J, target, {}, delay, false); }
void Unit::jal(Label target, Slot delay) { abs26(Op::JAL, target, {}, delay, false); }
void Unit::jal(const std::string& g, Slot delay) { abs26(Op::JAL, Label{}, g, delay, false); }
void Unit::j(const std::string& g, Slot delay) { abs26(Op::J, Label{}, g, delay, false); }
void Unit::jr(unsigned s, Slot delay) { control(isa::jr(s), delay); }

void Unit::branch_iut(Op op, unsigned s, unsigned t, Label target, Slot delay) {
  pc16(op, s, t, target, delay, true);
}

void Unit::jump_iut(Op op, Label target, Slot delay) { abs26(op, target, {}, delay, true); }

void Unit::register_jump_iut(std::uint32_t word, Slot delay) {
  if (!isa::is_control_transfer(word)) throw BuildError(name_ + ": a register jump under test that is no jump");
  control(word, delay, true);
}

void Unit::begin_case(std::string tmpl, std::vector<VectorField> vector) {
  if (in_case_) throw BuildError(name_ + ": case begun inside a case");
  CaseRecord c;
  c.test = test_;
  c.index = next_case_++;
  c.tmpl = std::move(tmpl);
  c.begin = here();
  c.vector = std::move(vector);
  c.iut.reserve(2);     // most templates test one or two words
  c.checks.reserve(2);  // and compare once or twice
  cases_.push_back(std::move(c));
  in_case_ = true;
}

void Unit::check_bne(unsigned got, unsigned want, std::string what, Slot delay) {
  if (!in_case_) throw BuildError(name_ + ": comparison outside a case");
  // The record takes here() first, so it holds the index of the bne and not of its delay slot.
  cases_.back().checks.push_back({Check::Kind::Compare, here(), got, want, std::move(what)});
  bne(got, want, inst_error(), delay);
}

void Unit::failure_jump(std::string what, Slot delay) {
  if (!in_case_) throw BuildError(name_ + ": failure jump outside a case");
  cases_.back().checks.push_back({Check::Kind::FailureJump, here(), 0, 0, std::move(what)});
  b(inst_error(), delay);
}

void Unit::touches_ram(std::uint32_t lo, std::uint32_t hi) {
  if (hi < lo) throw BuildError(name_ + ": empty RAM range");
  // Both bounds are inclusive: 0x100-0x1FF and then 0x200-0x2FF become one range 0x100-0x2FF.
  for (auto& r : ram_)
    if (lo <= r.second + 1 && hi + 1 >= r.first) {  // overlapping or adjacent: merge
      r.first = std::min(r.first, lo);
      r.second = std::max(r.second, hi);
      return;
    }
  ram_.emplace_back(lo, hi);
}

void Unit::end_case() {
  if (!in_case_) throw BuildError(name_ + ": end of a case that was not begun");
  // One past the case's last word, so begin == end would be an empty case.
  cases_.back().end = here();
  in_case_ = false;
}

}  // namespace sbst::image
