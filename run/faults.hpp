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
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/fault_hook.hpp"
#include "core/predecode.hpp"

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

// Which neighbouring word also brings an instruction into the scope.
enum class Reach : std::uint8_t {
  Self,           // only the instruction's own address
  OrDelaySlot,    // a control transfer whose delay slot lies in the scope
  OrBranch,       // a delay-slot instruction whose branch lies in the scope
};

struct FaultKind {
  std::string_view name;
  std::string_view description;
  Scope::Kind default_scope;
  Reach reach = Reach::Self;
  bool has_param = false;
  int default_param = 0;
  std::string_view alias = {};  // another name for the same behaviour
  // Changes insn when the fault bears on it; true if it did.
  bool (*apply)(Insn& insn, const Site& site, int param) = nullptr;
};

// Every fault the core knows, in the order --list-faults prints them.
const std::vector<FaultKind>& fault_catalogue();
const FaultKind* find_fault_kind(std::string_view name);

struct Fault {
  const FaultKind* kind = nullptr;
  Scope scope;
  int param = 0;

  std::string name() const;  // "jal-link-off=4"
  // What the fault changes, in words: the description with the parameter filled in.
  std::string description() const;
};

// "NAME", "NAME@SCOPE", "NAME=N@SCOPE"; SCOPE is core, iut, iut:NAME (the words
// under test of one unit only) or unit:NAME; NAME is a unit name such as
// n8_slt, its procedure name, a test number, or start.
// FaultError says what is wrong (an unknown name, a unit the program does not
// have, an iut scope without case records).
Fault parse_fault(std::string_view text, const Program& program);

class FaultSet : public core::FaultHook {
 public:
  FaultSet() = default;
  explicit FaultSet(std::vector<Fault> faults) : faults_(std::move(faults)) {}
  bool empty() const { return faults_.empty(); }
  const std::vector<Fault>& faults() const { return faults_; }

  // Applies every fault whose scope holds the site; true if any changed insn.
  bool apply(Insn& insn, const Site& site) const override;
  // How many of the given words (at base, consecutive) a fault changes.
  std::size_t words_changed(const Fault& f, std::uint32_t base, const std::vector<std::uint32_t>& words) const;

 private:
  std::vector<Fault> faults_;
};

}  // namespace sbst::run
