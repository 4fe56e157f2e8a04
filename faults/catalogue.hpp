// The fault catalogue: families of faults with parameters, each member a
// transform at one of the core's hook points with a stable name
// ("result-bit:addu:5:1", "ds-squash:taken", "mem-addr-bit:7:ignored"), a
// one-line description and the instruction class it touches; and the named
// faults, each an alias of one member ("slt-unsigned" is "as:slt:sltu") with
// a description and a scope of its own.
//
//   faults::find_member("result-bit:addu:5:1")   the member, enumerated or not
//   faults::catalogue_names()                      every member of the default catalogue
//   faults::find_alias("slt-unsigned")->member     "as:slt:sltu"
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "faults/family.hpp"
#include "faults/scope.hpp"
#include "faults/spec.hpp"

namespace sbst::faults {

// A named fault: another name for a member, with the scope it applies to
// unless told otherwise.
struct Alias {
  std::string_view name;          // "slt-unsigned"
  std::string_view description;   // in its own words
  Scope::Kind default_scope = Scope::Kind::Core;
  bool has_param = false;         // NAME=N
  int default_param = 0;
  std::string_view other = {};    // a second name for the same fault
  std::string_view member = {};   // "as:slt:sltu"; with a parameter, the prefix ("link:jal:")

  std::string member_name(int param) const;  // "link:jal:+4"
};

class Catalogue {
 public:
  // suite: enumerate the values only the full suite's instructions have too.
  Catalogue(std::vector<Family> families, std::vector<Alias> aliases, bool suite = false);
  // The families of faults/families.cpp and the named faults of faults/aliases.cpp.
  static const Catalogue& standard();
  // The same, enumerating members for every MIPS-I instruction and register:
  // the catalogue of a full-suite image. Names mean the same in both.
  static const Catalogue& suite();

  const std::vector<FamilyInfo>& families() const { return infos_; }
  // Every member the families enumerate, family by family.
  const std::vector<std::string>& names() const;
  // A member by name, enumerated or not (link:jal:+20 is a member too);
  // nullopt for a name no family takes.
  std::optional<Member> find(std::string_view name) const;

  const std::vector<Alias>& aliases() const { return aliases_; }
  const Alias* find_alias(std::string_view name) const;  // by either of its names
  // The aliases of a member, in the order of the alias table.
  std::vector<const Alias*> aliases_of(std::string_view member) const;

 private:
  std::vector<Family> families_;
  std::vector<FamilyInfo> infos_;
  std::vector<Alias> aliases_;
  bool suite_ = false;
  mutable std::once_flag enumerated_;
  mutable std::vector<std::string> names_;
};

// The named faults of the standard catalogue, in the order of their table.
const std::vector<Alias>& standard_aliases();

// The standard catalogue's.
inline const std::vector<FamilyInfo>& families() { return Catalogue::standard().families(); }
inline const std::vector<std::string>& catalogue_names() { return Catalogue::standard().names(); }
inline std::optional<Member> find_member(std::string_view name) { return Catalogue::standard().find(name); }
inline const std::vector<Alias>& aliases() { return Catalogue::standard().aliases(); }
inline const Alias* find_alias(std::string_view name) { return Catalogue::standard().find_alias(name); }

}  // namespace sbst::faults
