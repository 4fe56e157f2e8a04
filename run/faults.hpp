// Faults of the reference core: small named changes to one behaviour, each
// applied to the words of its scope when they are predecoded.
//
// A scope is the whole core, one unit's address range, or only the words the
// case records mark as instructions under test. Many faults of a real core
// break the image long before the test that targets them (a zero-extended
// immediate breaks li_spaced in locate), and the narrower scopes show what
// the test itself would catch.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/fault_hook.hpp"
#include "core/predecode.hpp"
#include "run/catalogue.hpp"

namespace sbst::run {

struct Program;
using core::Insn;
using core::K;
using core::Site;
using core::Uop;

class FaultError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct Scope {
  enum class Kind : std::uint8_t { Core, Unit, Iut };
  Kind kind = Kind::Core;
  std::string unit;                                          // Kind::Unit: the unit's name
  std::vector<std::pair<std::uint32_t, std::uint32_t>> ranges;  // Kind::Unit: [begin, end)
  std::unordered_set<std::uint32_t> words;                   // Kind::Iut: the words under test

  bool contains(std::uint32_t pc) const;
  std::string text() const;  // "core", "unit:n8_slt", "iut"
};

// A named fault of the first catalogue: each is one member of a family of
// the catalogue (run/catalogue.hpp) under a name of its own, with the scope
// it applies to unless told otherwise.
struct FaultKind {
  std::string_view name;
  std::string_view description;
  Scope::Kind default_scope;
  Reach reach = Reach::Self;
  bool has_param = false;
  int default_param = 0;
  std::string_view alias = {};  // another name for the same behaviour
  std::string_view member = {}; // the catalogue member it is ("as:slt:sltu"); with a parameter, the prefix
};

// The named faults, in the order --list-faults prints them.
const std::vector<FaultKind>& fault_catalogue();
const FaultKind* find_fault_kind(std::string_view name);

struct Fault {
  const FaultKind* kind = nullptr;  // the named fault it was given as, if any
  Scope scope;
  int param = 0;
  // The catalogue member (filled in by parse_fault, or from kind by FaultSet).
  std::shared_ptr<const Member> member;

  std::string name() const;  // "jal-link-off=4", "result-bit:addu:5:1"
  // What the fault changes, in words: the description with the parameter filled in.
  std::string description() const;
  // The member, from kind and param when member is not set.
  std::shared_ptr<const Member> resolved() const;
};

// "NAME", "NAME@SCOPE", "NAME=N@SCOPE"; NAME is a catalogue member or a named
// fault; SCOPE is core, iut, iut:NAME (the words under test of one unit only)
// or unit:NAME; NAME is a unit name such as n8_slt, its procedure name, a
// test number, or start.
// FaultError says what is wrong (an unknown name, a unit the program does not
// have, an iut scope without case records).
Fault parse_fault(std::string_view text, const Program& program);

class FaultSet : public core::FaultHook {
 public:
  FaultSet() = default;
  explicit FaultSet(std::vector<Fault> faults);
  bool empty() const { return faults_.empty(); }
  const std::vector<Fault>& faults() const { return faults_; }

  // Applies every fault whose scope holds the site; true if any changed insn.
  bool apply(Insn& insn, const Site& site) const override;
  std::size_t fault_count() const override { return faults_.size(); }
  core::PipelineFault pipeline(std::uint16_t& fault) const override;
  bool pc_increment(core::Bits& increment, std::uint16_t& fault) const override;
  // How many of the given words (at base, consecutive) a fault bears on.
  std::size_t words_changed(const Fault& f, std::uint32_t base, const std::vector<std::uint32_t>& words) const;

 private:
  std::vector<Fault> faults_;
};

}  // namespace sbst::run
