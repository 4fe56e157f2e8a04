/*
 * Turns a fault written as text into a change to the reference core, and answers the core's fault
 * hook from the parsed list. parse_fault splits the text, looks for a named fault in the table and
 * then for a catalogue member, and builds the scope from the program's units and case records.
 * Either way the fault ends up with a Member, whose spec drives the change. FaultSet keeps the
 * list and checks scope and reach before an instruction goes to apply_spec. A fault's position in
 * that list is the number handed back through the hook, so the order must stay fixed.
 */
#include "run/faults.hpp"

#include <array>
#include <cstdlib>

#include "image/include/frame.hpp"
#include "run/program.hpp"
#include "util/suggest.hpp"

namespace sbst::run {

using namespace sbst::core;

using isa::Op;
using SK = Scope::Kind;

namespace {

// The named faults and the members they are.
const std::vector<FaultKind> kCatalogue = {
    // The start-up sequence and the frame.
    {"reset-jump-not-taken", "the jump at the reset address 0xBFC00000 falls through to the next word", SK::Core,
     Reach::Self, false, 0, {}, "start:reset-jump-not-taken"},
    {"s2-corrupted", "an instruction that writes the error flag $s2 leaves bit 0 set, so the pass epilogue sees an error",
     SK::Core, Reach::Self, false, 0, {}, "reg-bit:s2:0:1"},
    {"board-store-exception", "a store to a board control register raises a Bus Error exception", SK::Core, Reach::Self,
     false, 0, {}, "board:store-exception"},
    // Arithmetic and logic.
    {"lui-low-half", "lui puts its immediate into the low half of the register (rt = immediate)", SK::Iut, Reach::Self,
     false, 0, {}, "as:lui:ori"},
    {"slt-unsigned", "slt compares its operands as unsigned numbers", SK::Core, Reach::Self, false, 0, {}, "as:slt:sltu"},
    {"imm-zero-extend", "addiu, slti and sltiu zero-extend their immediate instead of sign-extending it", SK::Iut,
     Reach::Self, false, 0, {}, "imm-zext:alu"},
    {"sll-rotate", "sll rotates left: the bits shifted out of bit 31 come back in at bit 0", SK::Core, Reach::Self,
     false, 0, {}, "shifter:sll:rotate"},
    {"addu-overflow-trap", "addu raises an Overflow exception on signed overflow, as add does", SK::Core, Reach::Self,
     false, 0, {}, "as:addu:add"},
    {"sll-zero-is-nop", "sll by 0 into a register (such as 0x00081000, sll $v0, $t0, 0) is decoded as a nop and writes nothing",
     SK::Core, Reach::Self, false, 0, {}, "decode:sll-zero-nop"},
    {"or-as-xor", "or computes the exclusive or of its operands", SK::Core, Reach::Self, false, 0, {}, "as:or:xor"},
    {"sltiu-signed", "sltiu compares signed, as slti does", SK::Core, Reach::Self, false, 0, {}, "as:sltiu:slti"},
    {"addiu-no-carry", "addiu drops the carry out of bit 15: the upper half is A's upper half plus that of the immediate",
     SK::Iut, Reach::Self, false, 0, {}, "adder:addiu:no-carry"},
    // Memory.
    {"store-lost", "sw to data RAM never reaches the memory", SK::Core, Reach::Self, false, 0, {}, "mem-store:lost"},
    {"load-zero", "lw from data RAM always returns 0", SK::Core, Reach::Self, false, 0, {}, "mem-load:zero"},
    {"addr-bit2-ignored", "data RAM ignores address bit 2: the word at an address with bit 2 set is the one below it",
     SK::Core, Reach::Self, false, 0, {}, "mem-addr-bit:2:ignored"},
    {"addr-bit3-ignored", "data RAM ignores address bit 3: the words at addresses with bit 3 set are the ones 8 below",
     SK::Core, Reach::Self, false, 0, {}, "mem-addr-bit:3:ignored"},
    {"sw-low-half", "sw to data RAM writes only the low halfword of the register (a byte-enable fault)", SK::Core,
     Reach::Self, false, 0, {}, "mem-store:low-half"},
    // Branches and jumps.
    {"beq-equal-not-taken", "beq is not taken on equal registers (beq $zero, $zero still branches)", SK::Core, Reach::Self,
     false, 0, {}, "cond:beq:not-taken"},
    {"beq-unequal-taken", "beq is taken whatever its operands, on unequal registers too", SK::Core, Reach::Self, false, 0,
     {}, "cond:beq:taken"},
    {"bne-never-taken", "bne is never taken, not even on unequal registers", SK::Core, Reach::Self, false, 0,
     "bne-unequal-not-taken", "cond:bne:not-taken"},
    {"bne-always-taken", "bne is taken whatever its operands, on equal registers too", SK::Iut, Reach::Self, false, 0, {},
     "cond:bne:taken"},
    {"branch-target-early", "conditional branches count their offset from their own address, not the delay slot's, and land one word early",
     SK::Core, Reach::Self, false, 0, {}, "branch-target:any:from-branch"},
    {"j-not-taken", "j falls through to the word after its delay slot", SK::Iut, Reach::Self, false, 0, {}, "cond:j:not-taken"},
    {"jal-no-jump", "jal writes its link into $ra but does not jump", SK::Iut, Reach::Self, false, 0, {}, "cond:jal:not-taken"},
    {"jal-no-link", "jal jumps without writing its link into $ra", SK::Iut, Reach::Self, false, 0, {}, "link:jal:none"},
    {"jal-link-off", "jal links PC + N instead of PC + 8 (N defaults to 4: the address of its own delay slot)", SK::Core,
     Reach::Self, true, 4, {}, "link:jal:"},
    // Delay slots.
    {"no-delay-slot-taken", "the delay slot of a taken branch or jump is squashed: it has no effect (its slot passes as a bubble)", SK::Core, Reach::OrDelaySlot,
     false, 0, {}, "ds-squash:taken"},
    {"no-delay-slot-not-taken", "the delay slot of a branch that is not taken is squashed: it has no effect (its slot passes as a bubble)", SK::Core,
     Reach::OrDelaySlot, false, 0, {}, "ds-squash:not-taken"},
    {"delay-slot-store-lost", "a store in a delay slot does not reach data RAM", SK::Core, Reach::OrBranch, false, 0, {},
     "mem-store:lost-in-delay-slot"},
};

// For a kind with a parameter, k.member is only a prefix and the signed number completes it:
// jal-link-off with 4 gives "link:jal:+4", with -8 it gives "link:jal:-8". The plus sign is
// written out, so the catalogue must know the member by that spelling.
std::string member_name(const FaultKind& k, int param) {
  std::string m(k.member);
  if (k.has_param) m += (param < 0 ? "-" : "+") + std::to_string(param < 0 ? -param : param);
  return m;
}

}  // namespace

const std::vector<FaultKind>& fault_catalogue() { return kCatalogue; }

// The pointer leads into the constant table, so a Fault can keep it for the whole run. Null means
// the name may still be a catalogue member, which parse_fault tries next.
const FaultKind* find_fault_kind(std::string_view name) {
  // Without the test for an empty alias, an empty name would match the first entry that has no
  // alias.
  for (const auto& k : kCatalogue)
    if (k.name == name || (!k.alias.empty() && k.alias == name)) return &k;
  return nullptr;
}

// ---------------------------------------------------------------- Scope

bool Scope::contains(std::uint32_t pc) const {
  // ranges and words are compared with the canonical address, so they must hold addresses in that
  // same form.
  pc = canonical(pc);
  switch (kind) {
    case Kind::Core: return true;
    case Kind::Unit:
      // The end is exclusive: a range from 0xBFC00100 to 0xBFC00110 holds 0xBFC0010C but not
      // 0xBFC00110, which may open the next unit.
      for (const auto& [b, e] : ranges)
        if (pc >= b && pc < e) return true;
      return false;
    case Kind::Iut: return words.count(pc) != 0;
  }
  return false;
}

// make_scope reads this form back. unit holds the name of the unit that was found, not what was
// typed, so a scope given by procedure name or test number prints with the unit's own name.
std::string Scope::text() const {
  switch (kind) {
    case Kind::Core: return "core";
    case Kind::Unit: return "unit:" + unit;
    case Kind::Iut: return unit.empty() ? "iut" : "iut:" + unit;
  }
  return "?";
}

// The parameter shows only when it differs from the default: jal-link-off with 4 prints as
// "jal-link-off", with 12 as "jal-link-off=12". The scope is not part of the name.
std::string Fault::name() const {
  if (!kind) return member ? member->name : std::string("?");
  std::string n(kind->name);
  if (kind->has_param && param != kind->default_param) n += "=" + std::to_string(param);
  return n;
}

std::string Fault::description() const {
  if (!kind) return member ? member->description : std::string();
  std::string d(kind->description);
  if (kind->has_param && param != kind->default_param) d += " [N = " + std::to_string(param) + "]";
  return d;
}

// A member already set wins, and kind and param are then ignored, so changing param afterwards has
// no effect. With neither kind nor member the result is null; a kind whose member the catalogue
// lacks throws.
std::shared_ptr<const Member> Fault::resolved() const {
  if (member) return member;
  if (!kind) return nullptr;
  auto m = find_member(member_name(*kind, param));
  if (!m) throw FaultError("fault " + std::string(kind->name) + ": no catalogue member " + member_name(*kind, param));
  return std::make_shared<const Member>(std::move(*m));
}

namespace {

// A unit by its name (n8_slt), its procedure (n8_slt_test) or its test number (8).
const UnitRange* find_unit_named(const std::string& name, const Program& program, const std::string& f) {
  // The spellings are tried in turn, each only if the one before found nothing, so an exact unit
  // name beats a procedure name, and that beats a test number.
  const UnitRange* u = program.find_unit(name);
  if (!u && name.ends_with("_test")) u = program.find_unit(name.substr(0, name.size() - 5));
  // The search for a non-digit also finds nothing in an empty name, and atoi would make it test 0;
  // the check for empty sends a bare "unit:" to the error instead.
  if (!u && !name.empty() && name.find_first_not_of("0123456789") == std::string::npos) {
    const int t = std::atoi(name.c_str());
    u = program.unit_for_test(t);
  }
  if (!u) throw FaultError("fault " + f + ": " + program.source + " has no unit '" + name + "'" + util::did_you_mean(name, program.units, &UnitRange::name));
  return u;
}

Scope make_scope(std::string_view text, const Program& program, std::string_view fault) {
  Scope sc;
  const std::string f(fault);
  if (text == "core") {
    sc.kind = SK::Core;
  } else if (text == "iut" || text.starts_with("iut:")) {
    // iut: every word under test; iut:NAME: those of one unit only.
    sc.kind = SK::Iut;
    // Without records there would be no words to collect, and the scope would be silently empty,
    // so this is an error.
    if (!program.has_records())
      throw FaultError("fault " + f + "@" + std::string(text) + " needs the image's case records, and " +
                       program.source + " has none (it is not the image sbst builds for this seed)");
    // Null here means no filter: plain "iut" takes the marked words of every unit.
    const UnitRange* u = nullptr;
    if (text.starts_with("iut:")) {
      u = find_unit_named(std::string(text.substr(4)), program, f);
      sc.unit = u->name;
    }
    // Several cases may mark the same address; the set keeps it once. A unit with no marked words
    // gives an empty scope and no error.
    for (const auto& c : program.records->cases)
      for (std::uint32_t a : c.iut)
        if (!u || (a >= u->begin && a < u->end)) sc.words.insert(a);
  } else if (text.starts_with("unit:")) {
    sc.kind = SK::Unit;
    const UnitRange* u = find_unit_named(std::string(text.substr(5)), program, f);
    sc.unit = u->name;
    sc.ranges.push_back({u->begin, u->end});
  } else {
    throw FaultError("fault " + f + ": unknown scope '" + std::string(text) + "'" + util::did_you_mean(text.substr(0, text.find(':')), std::array<std::string_view, 3>{"core", "iut", "unit"}) +
                     " (core, iut, iut:NAME, or unit:NAME such as unit:n8_slt)");
  }
  return sc;
}

}  // namespace

// "jal-link-off=-8@unit:n8_slt" splits at the first '@' and then at the first '=' before it,
// giving the name jal-link-off, the parameter -8 and the scope unit:n8_slt. Failures throw
// FaultError.
Fault parse_fault(std::string_view text, const Program& program) {
  std::string_view body = text, scope_text;
  if (const auto at = text.find('@'); at != std::string_view::npos) {
    body = text.substr(0, at);
    scope_text = text.substr(at + 1);
    // A trailing '@' is refused, because an empty scope_text further down means that no scope was
    // given and picks the default.
    if (scope_text.empty()) throw FaultError("fault '" + std::string(text) + "': empty scope after '@'");
  }
  std::string_view name = body, param_text;
  bool has_param = false;
  if (const auto eq = body.find('='); eq != std::string_view::npos) {
    name = body.substr(0, eq);
    param_text = body.substr(eq + 1);
    has_param = true;
  }
  Fault f;
  // Named faults are looked up first, so one would hide a catalogue member of the same name.
  const FaultKind* k = find_fault_kind(name);
  if (!k) {
    // A member of the catalogue, at core scope unless told otherwise.
    auto m = find_member(name);
    if (!m)
      throw FaultError("unknown fault '" + std::string(name) + "'" +
                       util::did_you_mean(name, fault_catalogue(), &FaultKind::name) +
                       " (sbst run --list-faults lists the named faults and the families of the catalogue)");
    if (has_param) throw FaultError("fault " + std::string(name) + " takes no parameter");
    f.member = std::make_shared<const Member>(std::move(*m));
    f.scope = make_scope(scope_text.empty() ? "core" : scope_text, program, name);
    return f;
  }
  f.kind = k;
  f.param = k->default_param;
  if (has_param) {
    if (!k->has_param) throw FaultError("fault " + std::string(k->name) + " takes no parameter");
    // strtol needs a terminated string, and the view may run straight on into "@SCOPE", hence the
    // copy.
    const std::string p(param_text);
    char* end = nullptr;
    // Base 0 accepts 12, 0x0C and octal 014 alike. Empty text leaves end at the terminator just as
    // a full parse does, so it is tested separately. Values too large for long are clamped by
    // strtol and then fail the range check.
    const long v = std::strtol(p.c_str(), &end, 0);
    if (p.empty() || *end || v < -0x8000 || v > 0x7FFF)
      throw FaultError("fault " + std::string(k->name) + ": parameter '" + p + "' is not a small integer");
    f.param = static_cast<int>(v);
  }
  if (scope_text.empty()) {
    switch (k->default_scope) {
      case SK::Core: scope_text = "core"; break;
      case SK::Iut: scope_text = "iut"; break;
      // A unit scope needs a unit name and a default has none to give, so it widens to the whole
      // core.
      case SK::Unit: scope_text = "core"; break;
    }
  }
  f.scope = make_scope(scope_text, program, k->name);
  // Looking the member up now makes a parameter without a catalogue member fail here, not when the
  // fault is used.
  f.member = f.resolved();
  return f;
}

// ---------------------------------------------------------------- FaultSet

namespace {
// Reach widens the scope by one word. If only 0xBFC00104 is in scope, OrDelaySlot also admits the
// word at 0xBFC00100, whose delay slot it would be; this does not check that the word is a branch.
// If only 0xBFC00100 is in scope, OrBranch admits 0xBFC00104, provided the site is marked as a
// delay slot.
bool reaches(const Fault& f, Reach reach, const Site& s) {
  if (f.scope.contains(s.pc)) return true;
  switch (reach) {
    case Reach::Self: return false;
    case Reach::OrDelaySlot: return f.scope.contains(s.pc + 4);
    case Reach::OrBranch: return s.in_delay_slot && f.scope.contains(s.pc - 4);
  }
  return false;
}

// The kind's reach replaces the member's only when it is wider than Self, so a named fault left at
// Self still gets the reach its member asks for.
Reach reach_of(const Fault& f, const Member& m) {
  return f.kind && f.kind->reach != Reach::Self ? f.kind->reach : m.spec.reach;
}
}  // namespace

FaultSet::FaultSet(std::vector<Fault> faults) : faults_(std::move(faults)) {
  // The other hook methods dereference member without a check, so each fault passed in needs a
  // kind or a member.
  for (Fault& f : faults_) f.member = f.resolved();
}

// Faults act in list order on the same insn, so a later one sees what an earlier one changed. The
// loop does not stop at the first change, and the index i tells apply_spec which fault is acting.
bool FaultSet::apply(Insn& insn, const Site& site) const {
  bool changed = false;
  for (std::size_t i = 0; i < faults_.size(); ++i) {
    const Fault& f = faults_[i];
    const Member& m = *f.member;
    if (reaches(f, reach_of(f, m), site) && apply_spec(m.spec, static_cast<std::uint16_t>(i), insn, site)) changed = true;
  }
  return changed;
}

// The first fault with a pipeline change wins and later ones are ignored. There is no site to
// test, so scope plays no part; fault receives the index, or kNoFault.
core::PipelineFault FaultSet::pipeline(std::uint16_t& fault) const {
  for (std::size_t i = 0; i < faults_.size(); ++i)
    if (faults_[i].member->spec.pipeline != core::PipelineFault::None) {
      fault = static_cast<std::uint16_t>(i);
      return faults_[i].member->spec.pipeline;
    }
  fault = core::kNoFault;
  return core::PipelineFault::None;
}

// As with pipeline, the first match wins whatever its scope. When the result is false, increment
// is left untouched.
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

// Works on f alone, which need not belong to this set. Each word is decoded afresh and only asked
// about, so faults do not build on one another here.
std::size_t FaultSet::words_changed(const Fault& f, std::uint32_t base, const std::vector<std::uint32_t>& words) const {
  const auto m = f.resolved();
  if (!m) return 0;
  std::size_t n = 0;
  for (std::size_t i = 0; i < words.size(); ++i) {
    Site s;
    s.pc = base + static_cast<std::uint32_t>(i * 4);
    s.word = words[i];
    s.op = isa::decode(s.word);
    // A word stands in a delay slot when the word before it transfers control;
    // a static scan cannot know more than that.
    s.in_delay_slot = i > 0 && isa::is_control_transfer(words[i - 1]);
    // The scope test needs pc and in_delay_slot, so the site must be filled in before this.
    if (!reaches(f, reach_of(f, *m), s)) continue;
    const Insn in = decode_insn(s.word, s.pc);
    if (bears_on(m->spec, in, s)) ++n;
  }
  return n;
}

}  // namespace sbst::run
