// The loops a run ends in are found once, on the program's words, and the
// diff, the roles of words and the lock-step checker all take them from
// there: on a program whose loop at test_finish is not the image's three
// words, they agree on where the run is over.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "diff/engine.hpp"
#include "diff/roles.hpp"
#include "isa/isa.hpp"
#include "lockstep/sbst_cosim.h"
#include "run/program.hpp"
#include "support/process.hpp"
#include "util/file.hpp"

namespace sbst {
namespace end_loops_test {
namespace {

using isa::Op;
using Which = run::EndLoops::Which;

constexpr unsigned kZero = 0, kT0 = 8;
constexpr std::uint32_t kFinish = 0xBFC00100, kException = 0xBFC00380;

// A jump to test_finish, where a four-word loop counts $t0 up in the delay
// slot of its branch; at the exception entry, a branch to itself.
std::vector<std::uint32_t> four_word_loop() {
  std::vector<std::uint32_t> w(0x390 / 4, isa::kNop);
  w[0] = isa::jump(Op::J, kFinish);
  w[0x108 / 4] = isa::branch(Op::BEQ, kZero, kZero, -3);       // back to 0x100
  w[0x10c / 4] = isa::i_type(Op::ADDIU, kT0, kT0, 1);          // its delay slot
  w[0x380 / 4] = isa::branch(Op::BEQ, kZero, kZero, -1);       // to itself
  return w;
}

TEST(EndLoops, AreFoundOnTheWordsWhateverTheirLength) {
  const run::Program p = run::Program::from_words(four_word_loop(), kFinish);
  const run::EndLoops e = p.end_loops();
  EXPECT_EQ(e.finish.begin, kFinish);
  EXPECT_EQ(e.finish.end, kFinish + 16);
  EXPECT_TRUE(e.finish.found);
  EXPECT_EQ(e.exception.begin, kException);
  EXPECT_EQ(e.exception.end, kException + 8);
  EXPECT_TRUE(e.exception.found);
  EXPECT_EQ(e.at(kFinish + 12), Which::Finish) << "the delay slot of the loop's branch";
  EXPECT_EQ(e.at(0x9FC0010C), Which::Finish) << "the kseg0 alias";
  EXPECT_EQ(e.at(kFinish + 16), Which::None);
  EXPECT_EQ(e.at(kException + 8), Which::None);

  // Words that hold no loop: the two words of a transfer to itself.
  const run::EndLoops none = run::Program::from_words(std::vector<std::uint32_t>(0x390 / 4, isa::kNop), kFinish).end_loops();
  EXPECT_FALSE(none.finish.found);
  EXPECT_EQ(none.finish.end - none.finish.begin, 8u);

  // The roles of words say the same.
  const cosim::ImageMap map(p);
  EXPECT_EQ(map.at(kFinish + 12).role, cosim::Role::SpinFinish);
  EXPECT_NE(map.at(kException + 8).role, cosim::Role::SpinException);
}

// A core whose loop counter starts elsewhere: its writes inside the loop do
// not count, for the diff and for the lock-step checker alike.
TEST(EndLoops, TheDiffAndTheLockStepCheckerAgreeWhereTheRunIsOver) {
  const std::vector<std::uint32_t> words = four_word_loop();
  const run::Program p = run::Program::from_words(words, kFinish);
  cosim::DiffEngine e(p, {});
  testutil::TempDir d;
  const std::string rom = d.file("loop.bin");
  std::string bytes;
  for (std::uint32_t w : words)
    for (int b = 0; b < 4; ++b) bytes += static_cast<char>(w >> (8 * b));
  util::write_file_atomic(rom, bytes);
  char err[256] = {};
  sbst_cosim* c = sbst_cosim_open(rom.c_str(), 1, 1, err, sizeof err);
  ASSERT_NE(c, nullptr) << err;
  for (std::uint32_t pass = 0; pass < 5; ++pass) {
    cosim::Observed o;
    o.line = pass + 1;
    o.pc = kFinish + 12;
    o.reg = kT0;
    o.value = 0x1000 + pass;  // the reference's $t0 counts from 1
    EXPECT_EQ(e.feed(o), cosim::DiffEngine::Verdict::Match) << "pass " << pass << ": " << e.report_text();
    EXPECT_EQ(sbst_cosim_write(c, o.pc, o.reg, o.value), SBST_COSIM_MATCH) << "pass " << pass << ": "
                                                                           << sbst_cosim_report(c);
  }
  EXPECT_EQ(e.finish(), cosim::DiffEngine::Verdict::Match) << e.report_text();
  EXPECT_EQ(sbst_cosim_finish(c), SBST_COSIM_MATCH) << sbst_cosim_report(c);
  sbst_cosim_close(c);
}

}  // namespace
}  // namespace end_loops_test
}  // namespace sbst
