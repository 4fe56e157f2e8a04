// Where a fault meets the core: FaultSpec::apply turns a fault into the hooks
// of one instruction (core/fault_effect.hpp) as its block is predecoded, and
// a program's words, indexed by what faults look for, tell which words a
// fault changes without a scan of the whole ROM (FaultSpec::touched).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/predecode.hpp"
#include "faults/spec.hpp"

namespace sbst::faults {

// A program's words by opcode, by the register they write, and the transfers.
class Words {
 public:
  explicit Words(std::shared_ptr<const core::DecodedRom> decoded);

  const std::shared_ptr<const core::DecodedRom>& decoded() const { return decoded_; }
  const core::Site& site(std::uint32_t i) const { return sites_[i]; }
  const std::vector<std::uint32_t>& with_op(unsigned op) const { return by_op_[op]; }
  const std::vector<std::uint32_t>& writing(unsigned reg) const { return by_write_[reg]; }
  const std::vector<std::uint32_t>& transfers() const { return transfers_; }

 private:
  std::shared_ptr<const core::DecodedRom> decoded_;
  std::vector<core::Site> sites_;
  std::vector<std::vector<std::uint32_t>> by_op_ = std::vector<std::vector<std::uint32_t>>(64);
  std::vector<std::vector<std::uint32_t>> by_write_ = std::vector<std::vector<std::uint32_t>>(32);
  std::vector<std::uint32_t> transfers_;
};

}  // namespace sbst::faults
