// Each whole procedure walked from its entry on a correct core: it runs every
// case, counts one pass, writes its progress word and returns, having executed
// the stated number of instructions with the spacing rule held throughout.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "image/include/image.hpp"
#include "image/include/tests.hpp"
#include "image/include/procedure.hpp"
#include "tests/image/memory_branch_jump_walker.hpp"

namespace memory_branch_jump_unit_walk_test {
namespace {

using namespace sbst::image;
namespace isa = sbst::isa;

struct WalkRow {
  int test;
  std::size_t executed;  // prologue, cases, pass epilogue and inst_error
};

void PrintTo(const WalkRow& r, std::ostream* os) { *os << "test " << r.test; }

class ProcedureWalk : public ::testing::TestWithParam<WalkRow> {};

TEST_P(ProcedureWalk, PassesAndExecutesTheStatedCount) {
  const int test = GetParam().test;
  std::vector<Unit> units;
  units.push_back(make_test_unit(test, kDefaultSeed));
  const Image img = link(std::move(units), kDefaultSeed, 0xBFC10000);

  memory_branch_jump::WalkSetup s;
  s.words = &img.text;
  s.base = img.text_base;
  s.return_to = 0xBFC00458;  // somewhere in the sequencer
  s.r[isa::ra] = s.return_to;
  s.r[isa::s1] = 0xFFFFF010;
  s.r[isa::s3] = 5;  // tests passed before this one
  s.limit = 40000;
  const memory_branch_jump::Walk w = memory_branch_jump::walk(s);

  ASSERT_EQ(w.end, memory_branch_jump::Walk::End::Returned);
  EXPECT_EQ(w.path.size(), GetParam().executed);
  EXPECT_EQ(w.r[isa::s3], 6u);
  ASSERT_TRUE(w.mem.count(0xFFFFF010));
  EXPECT_EQ(w.mem.at(0xFFFFF010), (static_cast<std::uint32_t>(test) << 24) | 6u);
  EXPECT_TRUE(w.spacing.empty()) << w.spacing.size() << " violations, the first: " << w.spacing.front();

  // The RAM the unit declares is exactly the RAM the walk stored to, all of
  // it inside the window the tests may use.
  const PlacedUnit& pu = img.units.at(0);
  std::size_t declared = 0;
  for (auto [lo, hi] : pu.ram) {
    EXPECT_GE(lo, 0x80018EE0u);
    EXPECT_LE(hi, 0x80037C87u);
    declared += hi - lo + 1;
  }
  std::size_t stored = 0;
  for (const auto& [addr, value] : w.mem) {
    if (addr == 0xFFFFF010) continue;
    stored += 4;
    const bool covered = std::any_of(pu.ram.begin(), pu.ram.end(),
                                     [&](const auto& r) { return addr >= r.first && addr + 3 <= r.second; });
    EXPECT_TRUE(covered) << std::hex << "word " << addr << " is stored but not declared";
  }
  EXPECT_EQ(declared, stored);
}

// beq goes in the 101 equal-operand cases (57 words each) and stays in the
// other 200 (47 words), bne the other way round; lw and sw run 28 words a
// case, j 44, jal 58; the frame adds 15.
INSTANTIATE_TEST_SUITE_P(Units, ProcedureWalk,
                         ::testing::Values(WalkRow{4, 15172}, WalkRow{5, 16162}, WalkRow{6, 1359},
                                           WalkRow{12, 1359}, WalkRow{13, 8815}, WalkRow{14, 11615}),
                         [](const auto& info) { return "test" + std::to_string(info.param.test); });

}  // namespace
}  // namespace memory_branch_jump_unit_walk_test
