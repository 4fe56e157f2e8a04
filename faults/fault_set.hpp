// Faults as the core takes them: each a member of the catalogue in a scope,
// and a set of them that is the core's fault hook (core/fault_hook.hpp): it
// applies every fault whose scope holds a word to that word as its block is
// predecoded.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/fault_hook.hpp"
#include "core/predecode.hpp"
#include "faults/catalogue.hpp"
#include "faults/scope.hpp"
#include "util/file.hpp"

namespace sbst::faults {

// Its message quotes the name the user gave, so a control byte in it is shown
// as \xNN, as in every other error that names user input.
class FaultError : public std::runtime_error {
 public:
  explicit FaultError(const std::string& what) : std::runtime_error(util::printable(what)) {}
};

struct Fault {
  const Alias* alias = nullptr;  // the named fault it was given as, if any
  Scope scope;
  int param = 0;
  // The catalogue member (filled in by the parser, or from alias by FaultSet).
  std::shared_ptr<const Member> member;

  std::string name() const;  // "jal-link-off=4", "result-bit:addu:5:1"
  // What the fault changes, in words: the description with the parameter filled in.
  std::string description() const;
  // The member, from alias and param when member is not set.
  std::shared_ptr<const Member> resolved() const;
};

class FaultSet : public core::FaultHook {
 public:
  FaultSet() = default;
  explicit FaultSet(std::vector<Fault> faults);
  bool empty() const { return faults_.empty(); }
  const std::vector<Fault>& faults() const { return faults_; }

  // Applies every fault whose scope holds the site; true if any changed insn.
  bool apply(core::Insn& insn, const core::Site& site) const override;
  std::size_t fault_count() const override { return faults_.size(); }
  core::PipelineFault pipeline(std::uint16_t& fault) const override;
  core::ExceptionFault exception(std::uint16_t& fault) const override;
  bool pc_increment(core::Bits& increment, std::uint16_t& fault) const override;
  // How many of the given words (at base, consecutive) a fault bears on.
  std::size_t words_changed(const Fault& f, std::uint32_t base, const std::vector<std::uint32_t>& words) const;

 private:
  std::vector<Fault> faults_;
};

}  // namespace sbst::faults
