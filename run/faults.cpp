/*
 * Turns fault text into a Fault bound to one program. parse_fault cuts the text at '@' and '=',
 * looks the name up first as an alias and then as a catalogue member, and hands the scope text to
 * make_scope. That fills in address ranges or single words from the program's units and case
 * records, with find_unit_named resolving unit names. Bad input at any stage ends in a FaultError.
 */
#include "run/faults.hpp"

#include <array>
#include <cstdlib>

#include "run/program.hpp"
#include "util/suggest.hpp"

namespace sbst::run {

using SK = Scope::Kind;

namespace {

// A unit by its name (n8_slt), its procedure (n8_slt_test) or its test number (8).
const UnitRange* find_unit_named(const std::string& name, const Program& program, const std::string& f) {
  const UnitRange* u = program.find_unit(name);
  // The exact name is tried first, so the suffix is cut only when that fails: n8_slt_test loses
  // five characters and becomes n8_slt.
  if (!u && name.ends_with("_test")) u = program.find_unit(name.substr(0, name.size() - 5));
  // Only an all-digit name counts as a test number, so "n8" or "-8" goes on to the error instead
  // of being half-read by atoi.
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
    // This check must precede the loop below, which dereferences program.records.
    if (!program.has_records())
      throw FaultError("fault " + f + "@" + std::string(text) + " needs the image's case records, and " +
                       program.source + " has none (it is not the image sbst builds for this seed)");
    const UnitRange* u = nullptr;
    if (text.starts_with("iut:")) {
      u = find_unit_named(std::string(text.substr(4)), program, f);
      sc.unit = u->name;
    }
    // Without a unit, u is null and the words of all cases go in; with one, begin is inclusive and
    // end exclusive.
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

Fault parse_fault(std::string_view text, const Program& program) {
  std::string_view body = text, scope_text;
  if (const auto at = text.find('@'); at != std::string_view::npos) {
    body = text.substr(0, at);
    scope_text = text.substr(at + 1);
    if (scope_text.empty()) throw FaultError("fault '" + std::string(text) + "': empty scope after '@'");
  }
  std::string_view name = body, param_text;
  bool has_param = false;
  // Only the part before '@' is searched, so an '=' inside a scope is never taken for a parameter.
  if (const auto eq = body.find('='); eq != std::string_view::npos) {
    name = body.substr(0, eq);
    param_text = body.substr(eq + 1);
    has_param = true;
  }
  Fault f;
  const faults::Alias* k = faults::find_alias(name);
  if (!k) {
    // A member of the catalogue, at core scope unless told otherwise.
    auto m = faults::find_member(name);
    if (!m)
      throw FaultError("unknown fault '" + std::string(name) + "'" +
                       util::did_you_mean(name, faults::aliases(), &faults::Alias::name) +
                       " (sbst run --list-faults lists the named faults and the families of the catalogue)");
    if (has_param) throw FaultError("fault " + std::string(name) + " takes no parameter");
    f.member = std::make_shared<const faults::Member>(std::move(*m));
    f.scope = make_scope(scope_text.empty() ? "core" : scope_text, program, name);
    return f;
  }
  f.alias = k;
  f.param = k->default_param;
  if (has_param) {
    if (!k->has_param) throw FaultError("fault " + std::string(k->name) + " takes no parameter");
    const std::string p(param_text);
    char* end = nullptr;
    // Base 0 accepts decimal, hex and octal: 0x10 gives 16, 010 gives 8. Trailing characters, as
    // in "5x", leave *end non-zero; an empty parameter would not, hence its own test.
    const long v = std::strtol(p.c_str(), &end, 0);
    if (p.empty() || *end || v < -0x8000 || v > 0x7FFF)
      throw FaultError("fault " + std::string(k->name) + ": parameter '" + p + "' is not a small integer");
    f.param = static_cast<int>(v);
  }
  if (scope_text.empty()) {
    switch (k->default_scope) {
      case SK::Core: scope_text = "core"; break;
      case SK::Iut: scope_text = "iut"; break;
      // A unit scope needs a unit name, which the default kind does not carry, so it becomes core.
      case SK::Unit: scope_text = "core"; break;
    }
  }
  f.scope = make_scope(scope_text, program, k->name);
  // Resolved last, once alias, parameter and scope are all set.
  f.member = f.resolved();
  return f;
}

}  // namespace sbst::run
