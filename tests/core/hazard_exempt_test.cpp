// The caller's hazard exemption covers the readers in [begin, end) and no
// others: the core itself knows nothing of the loops a program ends in.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/bus.hpp"
#include "core/core.hpp"
#include "isa/isa.hpp"

namespace hazard_exempt_test {
namespace {

using namespace sbst;
using isa::Op;

constexpr std::uint32_t kExemptBase = 0xBFC00000;

// addiu $t0, $zero, 1 at kExemptBase; the read of $t0 one slot later at kExemptBase + 4.
std::uint64_t hazards_with_exempt(std::uint32_t begin, std::uint32_t end) {
  const std::vector<std::uint32_t> words = {isa::i_type(Op::ADDIU, isa::t0, 0, 1),
                                            isa::r_type(Op::ADDU, isa::v0, isa::t0, 0), 0x21, 0x21};
  core::Bus bus(words, 1u << 12);
  core::Core c(bus, nullptr, {});
  c.add_stop(kExemptBase + 16);
  if (begin != end) c.add_hazard_exempt(begin, end);
  EXPECT_EQ(c.run(), core::Core::Stop::Address);
  return c.hazard_count();
}

TEST(HazardExempt, CoversTheReadersInItsRangeOnly) {
  struct Row {
    std::uint32_t begin, end;
    std::uint64_t hazards;
  };
  for (const Row& r : {Row{0, 0, 1}, Row{kExemptBase + 4, kExemptBase + 8, 0}, Row{kExemptBase, kExemptBase + 8, 0},
                       Row{kExemptBase, kExemptBase + 4, 1}, Row{kExemptBase + 8, kExemptBase + 16, 1}})
    EXPECT_EQ(hazards_with_exempt(r.begin, r.end), r.hazards) << std::hex << r.begin << ".." << r.end;
}

}  // namespace
}  // namespace hazard_exempt_test
