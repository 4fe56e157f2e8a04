/*
 * Ties faults to scopes and serves them to the core as one hook. The FaultSet constructor resolves
 * its faults to catalogue members, so the hook calls can read a member's spec directly. Word-level
 * edits go through apply, which checks the scope before handing the instruction to the spec, while
 * pipeline, exception and pc_increment answer without consulting any scope. A fault's index in the
 * vector is the id reported to the core, so reordering the vector changes the ids.
 */
#include "faults/fault_set.hpp"

#include "core/core.hpp"
#include "isa/isa.hpp"

namespace sbst::faults {

using core::Insn;
using core::Site;

// ---------------------------------------------------------------- Scope

bool Scope::contains(std::uint32_t pc) const {
  // Ranges and words are compared with the canonical pc, so they must hold canonical addresses. A
  // range excludes its end: [0x100, 0x108) holds 0x100 and 0x104 only.
  pc = core::canonical(pc);
  switch (kind) {
    case Kind::Core: return true;
    case Kind::Unit:
      for (const auto& [b, e] : ranges)
        if (pc >= b && pc < e) return true;
      return false;
    case Kind::Iut: return words.count(pc) != 0;
  }
  return false;
}

std::string Scope::text() const {
  switch (kind) {
    case Kind::Core: return "core";
    case Kind::Unit: return "unit:" + unit;
    case Kind::Iut: return unit.empty() ? "iut" : "iut:" + unit;
  }
  return "?";
}

// ---------------------------------------------------------------- Fault

std::string Fault::name() const {
  if (!alias) return member ? member->name : std::string("?");
  std::string n(alias->name);
  // A parameter equal to the default is left out, so giving it explicitly yields the same name as
  // omitting it.
  if (alias->has_param && param != alias->default_param) n += "=" + std::to_string(param);
  return n;
}

std::string Fault::description() const {
  if (!alias) return member ? member->description : std::string();
  std::string d(alias->description);
  if (alias->has_param && param != alias->default_param) d += " [N = " + std::to_string(param) + "]";
  return d;
}

std::shared_ptr<const Member> Fault::resolved() const {
  // A member already set takes precedence over the alias; with neither, the result is null.
  if (member) return member;
  if (!alias) return nullptr;
  auto m = find_member(alias->member_name(param));
  if (!m) throw FaultError("fault " + std::string(alias->name) + ": no catalogue member " + alias->member_name(param));
  return std::make_shared<const Member>(std::move(*m));
}

// ---------------------------------------------------------------- FaultSet

namespace {
bool reaches(const Fault& f, const Site& s) {
  if (f.scope.contains(s.pc)) return true;
  // Reach extends a scope by one neighbour. If only 0x104 is in scope, OrDelaySlot also reaches
  // 0x100; if only 0x100 is, OrBranch also reaches 0x104, provided that word sits in a delay slot.
  switch (f.member->spec.reach) {
    case Reach::Self: return false;
    case Reach::OrDelaySlot: return f.scope.contains(s.pc + 4);
    case Reach::OrBranch: return s.in_delay_slot && f.scope.contains(s.pc - 4);
  }
  return false;
}
}  // namespace

FaultSet::FaultSet(std::vector<Fault> faults) : faults_(std::move(faults)) {
  for (Fault& f : faults_) f.member = f.resolved();
}

bool FaultSet::apply(Insn& insn, const Site& site) const {
  bool changed = false;
  for (std::size_t i = 0; i < faults_.size(); ++i) {
    const Fault& f = faults_[i];
    // There is no early exit: a later fault works on insn as the earlier ones left it.
    if (reaches(f, site) && f.member->spec.apply(static_cast<std::uint16_t>(i), insn, site)) changed = true;
  }
  return changed;
}

core::PipelineFault FaultSet::pipeline(std::uint16_t& fault) const {
  // The first fault in set order that has a pipeline effect wins; exception and pc_increment
  // choose the same way.
  for (std::size_t i = 0; i < faults_.size(); ++i)
    if (faults_[i].member->spec.pipeline != core::PipelineFault::None) {
      fault = static_cast<std::uint16_t>(i);
      return faults_[i].member->spec.pipeline;
    }
  fault = core::kNoFault;
  return core::PipelineFault::None;
}

core::ExceptionFault FaultSet::exception(std::uint16_t& fault) const {
  for (std::size_t i = 0; i < faults_.size(); ++i)
    if (faults_[i].member->spec.exception != core::ExceptionFault::None) {
      fault = static_cast<std::uint16_t>(i);
      return faults_[i].member->spec.exception;
    }
  fault = core::kNoFault;
  return core::ExceptionFault::None;
}

bool FaultSet::pc_increment(core::Bits& increment, std::uint16_t& fault) const {
  for (std::size_t i = 0; i < faults_.size(); ++i)
    if (faults_[i].member->spec.pc) {
      increment = faults_[i].member->spec.pc_bits;
      fault = static_cast<std::uint16_t>(i);
      return true;
    }
  fault = core::kNoFault;
  return false;
}

std::size_t FaultSet::words_changed(const Fault& f, std::uint32_t base, const std::vector<std::uint32_t>& words) const {
  // A resolved copy is used, so f need not belong to this set.
  Fault r = f;
  r.member = f.resolved();
  if (!r.member) return 0;
  std::size_t n = 0;
  for (std::size_t i = 0; i < words.size(); ++i) {
    Site s;
    s.pc = base + static_cast<std::uint32_t>(i * 4);
    s.word = words[i];
    s.op = isa::decode(s.word);
    // A word stands in a delay slot when the word before it transfers control;
    // a static scan cannot know more than that.
    s.in_delay_slot = i > 0 && isa::is_control_transfer(words[i - 1]);
    if (!reaches(r, s)) continue;
    const Insn in = core::decode_insn(s.word, s.pc);
    // This counts words the fault bears on, including those its edit would leave unchanged.
    if (r.member->spec.bears_on(in, s)) ++n;
  }
  return n;
}

}  // namespace sbst::faults
