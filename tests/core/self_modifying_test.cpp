// Code in data RAM that the program overwrites: a store into a page that
// holds predecoded code throws the predecoded blocks away, so the next call
// runs the new word.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/bus.hpp"
#include "core/core.hpp"
#include "isa/isa.hpp"

namespace self_modifying_test {
namespace {

using namespace sbst;
using isa::Op;

constexpr std::uint32_t kCodeBase = 0xBFC00000;
constexpr std::uint32_t kSub = 0x80000100;  // the routine in RAM: addiu $v0, $v0, 1; two spacers; jr $ra; nop

TEST(SelfModifyingCode, AStoreIntoPredecodedRamRunsTheNewWord) {
  const std::uint32_t sp = 0x21;
  const std::vector<std::uint32_t> rom = {
      isa::r_type(Op::JALR, isa::ra, isa::t3, 0), 0,            // the routine as loaded
      sp, sp, sp,
      isa::mem(Op::SW, isa::t1, 0, isa::t2),                    // its first word becomes addiu $v0, $v0, 100
      sp, sp, sp,
      isa::r_type(Op::JALR, isa::ra, isa::t3, 0), 0,
      sp, sp, sp, sp};
  for (const bool exact : {false, true}) {
    core::Bus bus(rom, 1u << 12);
    bus.ram().fill_words(kSub - 0x80000000,
                         {isa::i_type(Op::ADDIU, isa::v0, isa::v0, 1), 0x21, 0x21, isa::jr(isa::ra), 0});
    core::Core::Config cfg;
    cfg.exact_only = exact;
    core::Core c(bus, nullptr, cfg);
    c.add_stop(kCodeBase + 4 * static_cast<std::uint32_t>(rom.size()));
    c.set_reg(isa::t1, isa::i_type(Op::ADDIU, isa::v0, isa::v0, 100));
    c.set_reg(isa::t2, kSub);
    c.set_reg(isa::t3, kSub);
    ASSERT_EQ(c.run(), core::Core::Stop::Address);
    ASSERT_EQ(c.exception_count(), 0u);
    EXPECT_EQ(c.reg(isa::v0), 101u) << (exact ? "exact path" : "fast path");
  }
}

}  // namespace
}  // namespace self_modifying_test
