// The same faults through `sbst run`: the report names the failing test,
// case and check that the tables predict, and the exit status says failed.
#include <gtest/gtest.h>

#include <string>

#include "image/inst/branch_templates.hpp"
#include "image/inst/memory_templates.hpp"
#include "tests/support/image_run.hpp"
#include "tests/support/process.hpp"

namespace memory_branch_jump_cli_test {
namespace {

using namespace sbst::image;

// The arguments are appended as they stand, so a caller puts the spaces between options itself.
std::string sbst_run(const std::string& args) { return std::string(SBST_BINARY) + " run " + args; }

TEST(MemoryBranchJumpSbstRun, StoreLostFailsCase1OfBothMemoryTests) {
  const auto r = sbst::testutil::run(sbst_run("--fault store-lost@core"));
  EXPECT_EQ(r.status, 1) << r.err;
  const auto lw = lw_table(kDefaultSeed);
  const auto sw = sw_table(kDefaultSeed);
  // The failing case's load came back 0 where its data value was expected.
  char want6[64], want12[64];
  // The text comes to 35 characters and a terminator, well within the 64 bytes.
  std::snprintf(want6, sizeof want6, "expected 0x%08X, got 0x00000000", lw.front().data);
  std::snprintf(want12, sizeof want12, "expected 0x%08X, got 0x00000000", sw.front().data);
  EXPECT_NE(r.out.find("test 6 (lw) failed at case 1: "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(want6), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("test 12 (sw) failed at case 1: "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(want12), std::string::npos) << r.out;
  // The top byte is the last test's number, 0x14 = 20, and the low bits count the passes, 0x12 =
  // 18.
  EXPECT_NE(r.out.find("progress 0x14000012"), std::string::npos) << "18 of 20 passed\n" << r.out;
}

TEST(MemoryBranchJumpSbstRun, BeqEqualNotTakenFailsTest4AtItsFirstEqualPair) {
  const auto r = sbst::testutil::run(sbst_run("--fault beq-equal-not-taken@unit:n4_beq"));
  EXPECT_EQ(r.status, 1) << r.err;
  const auto beq = beq_table(kDefaultSeed);
  // Unequal pairs stay as they should under this fault, so the first equal pair is the first to go
  // wrong. The index counts from 1, as the report does.
  const int first_equal = sbst::testutil::first_case(beq, [](const BranchVector& v) { return v.op1 == v.op2; });
  const std::string want = "test 4 (beq) failed at case " + std::to_string(first_equal) + ", first comparison";
  EXPECT_NE(r.out.find(want), std::string::npos) << r.out;
  // 0x13 is 19 passes: the unit scope keeps the fault out of every other test.
  EXPECT_NE(r.out.find("progress 0x14000013"), std::string::npos) << r.out;
}

TEST(MemoryBranchJumpSbstRun, JalNoLinkFailsTest14AtTheLinkDistanceCheckInJson) {
  const auto r = sbst::testutil::run(sbst_run("--fault jal-no-link --json"));
  EXPECT_EQ(r.status, 1) << r.err;
  // The match spans three neighbouring members, so it depends on their order and on the writer's
  // comma-space layout.
  EXPECT_NE(r.out.find("\"case\": 1, \"template\": \"case_jal\", \"check\": \"link-distance check\""),
            std::string::npos)
      << r.out;
}

// Both links move by the same 4 bytes, so their distance holds: the jals at words 23 and 31 link
// to words 24 and 32 instead of 25 and 33, still 32 bytes apart.
TEST(MemoryBranchJumpSbstRun, JalLinkOffPasses) {
  const auto r = sbst::testutil::run(sbst_run("--fault jal-link-off"));
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("progress 0x14000014"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace memory_branch_jump_cli_test
