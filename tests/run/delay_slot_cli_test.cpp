// The complete image and a delay-slot fault through `sbst run`: what a person
// at the command line sees, and the exit status a script would test.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/support/process.hpp"

namespace delay_slot_cli_test {
namespace {


std::string sbst_run(const std::string& args) { return std::string(SBST_BINARY) + " run " + args; }

std::string hex_word(unsigned w) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%08X", w);
  return buf;
}

// The twenty progress words appear once each, in test order, after
// locate's 0, and the run ends at test_finish with the passed verdict.
TEST(DelaySlotSbstRun, TheCompleteImagePassesWithTheTwentyProgressWordsInOrder) {
  const auto r = sbst::testutil::run(sbst_run(""));
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  std::size_t at = r.out.find("progress 0x00000000");
  ASSERT_NE(at, std::string::npos) << r.out;
  for (unsigned n = 1; n <= 20; ++n) {
    const std::string want = "progress " + hex_word((n << 24) | n);
    const std::size_t next = r.out.find(want, at);
    ASSERT_NE(next, std::string::npos) << want << " after offset " << at << "\n" << r.out;
    EXPECT_EQ(r.out.find(want, next + 1), std::string::npos) << want << " twice";
    at = next;
  }
  EXPECT_NE(r.out.find("96,789 instructions"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("FAILED"), std::string::npos) << r.out;
}

// A jal that stays in test 19: the failure jump of case 1 reports, the
// restore in its slot takes the procedure back to the sequencer, and test 20
// still runs and counts its pass.
TEST(DelaySlotSbstRun, JalNoJumpInTest19EndsWithTheFailedVerdictInJson) {
  const auto r = sbst::testutil::run(sbst_run("--fault jal-no-jump@unit:n19_jal_ds --json"));
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  const std::size_t t19 = r.out.find("\"word\": \"" + hex_word(0x13000000u | 18) + "\"");
  ASSERT_NE(t19, std::string::npos) << r.out;
  const std::size_t t20 = r.out.find("\"word\": \"" + hex_word(0x14000000u | 19) + "\"", t19);
  ASSERT_NE(t20, std::string::npos) << r.out;
  const std::string between = r.out.substr(t19, t20 - t19);
  EXPECT_NE(between.find("\"case\": 1, \"template\": \"case_jal_ds\", \"check\": \"failure jump\""),
            std::string::npos)
      << between;
  EXPECT_NE(r.out.find("\"verdict\": \"failed\""), std::string::npos);
  EXPECT_NE(r.out.find("\"done\": \"0x000000FF\""), std::string::npos);
}

}  // namespace
}  // namespace delay_slot_cli_test
