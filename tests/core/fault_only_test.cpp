// The fault-only operations are the faults' alone: no instruction word
// decodes to one, whichever row of the instruction table it matches and
// whatever its fields hold; and the transfers among them are transfers.
#include <gtest/gtest.h>

#include <cstdint>

#include "core/predecode.hpp"
#include "isa/isa.hpp"

namespace {

using namespace sbst;

TEST(FaultOnlyKinds, NoWordDecodesToOne) {
  // Each row's fixed bits, with its fields all zero, all ones and in a few patterns between.
  for (unsigned i = 0; i < static_cast<unsigned>(isa::Op::COUNT); ++i) {
    const isa::OpInfo& in = isa::info(static_cast<isa::Op>(i));
    for (std::uint32_t fields : {0u, 0xFFFFFFFFu, 0x5A5A5A5Au, 0xA5A5A5A5u, 0x00010001u, 0x0000FFFFu}) {
      const std::uint32_t word = in.match | (fields & ~in.mask);
      ASSERT_EQ(isa::decode(word), in.op) << in.name;
      const core::Insn d = core::decode_insn(word, 0xBFC00000u);
      EXPECT_FALSE(core::is_fault_only(d.uop.kind)) << in.name << " " << std::hex << word;
    }
  }
  // Words that match no row.
  for (std::uint32_t word : {0xFC000000u, 0x7C000000u, 0x0000003Fu})
    EXPECT_FALSE(core::is_fault_only(core::decode_insn(word, 0xBFC00000u).uop.kind)) << std::hex << word;
}

TEST(FaultOnlyKinds, TheFixedBranchesAreTransfersAndTheRestAreNot) {
  for (core::K k : {core::K::Always, core::K::Never, core::K::AlwaysLink, core::K::NeverLink}) {
    EXPECT_TRUE(core::is_fault_only(k));
    EXPECT_TRUE(core::is_control(k));
  }
  for (core::K k : {core::K::Rotl, core::K::AddiuNoCarry, core::K::OrImmAfter, core::K::MemFaulty}) {
    EXPECT_TRUE(core::is_fault_only(k));
    EXPECT_FALSE(core::is_control(k));
  }
  for (core::K k : {core::K::Sll, core::K::Addiu, core::K::Faulty, core::K::Jalr, core::K::Beq})
    EXPECT_FALSE(core::is_fault_only(k));
}

}  // namespace
