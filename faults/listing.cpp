/*
 * Builds the fault list as a single string: list_text looks each member name up in the catalogue
 * and appends fixed-width lines for it and its aliases, all through row.
 */
#include "faults/listing.hpp"

#include <cstdio>

namespace sbst::faults {

namespace {

void row(std::string& out, const std::string& name, const std::string& hook, const std::string& what) {
  // Fields within their widths take 34 + 1 + 16 + 1 = 52 characters here; what is appended outside
  // the buffer, so its length has no bound.
  char b[64];
  std::snprintf(b, sizeof b, "%-34s %-16s ", name.c_str(), hook.c_str());
  out += b + what + "\n";
}

}  // namespace

std::string listed_name(const Alias& alias) { return std::string(alias.name) + (alias.has_param ? "[=N]" : ""); }

const char* scope_name(Scope::Kind kind) {
  switch (kind) {
    case Scope::Kind::Core: return "core";
    case Scope::Kind::Unit: return "unit";
    case Scope::Kind::Iut: return "iut";
  }
  return "?";
}

std::string list_text(const Catalogue& catalogue, const std::vector<std::string>& members) {
  std::string out;
  row(out, "fault", "hook", "what it changes");
  for (const auto& n : members) {
    // A name the catalogue does not find is left out, with no error.
    const auto m = catalogue.find(n);
    if (!m) continue;
    row(out, n, m->hook, m->description);
    for (const Alias* a : catalogue.aliases_of(n)) {
      row(out, listed_name(*a), "alias, " + std::string(scope_name(a->default_scope)), std::string(a->description));
      if (!a->other.empty()) row(out, "", "", "also known as " + std::string(a->other));
    }
  }
  return out;
}

}  // namespace sbst::faults
