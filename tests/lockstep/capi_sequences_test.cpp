// The lock-step C API's promises, one row per sequence of calls: once a call
// has said MISMATCH every call says it (a write to $zero too), a commit after
// finish() said MATCH is an error, expected() says 0 once the reference has
// reached its end, so that a testbench feeding what it expects stops; and a
// plain C testbench links the archive as the README says.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "lockstep/sbst_cosim.h"
#include "support/commits.hpp"
#include "support/tools.hpp"

namespace sbst {
namespace {

enum class CallOp {
  Good,      // the commit expected() names
  WrongValue,  // the commit expected() names, its value off by one bit
  WrongStore,  // a store nobody expects
  Zero,      // a write to $zero
  BadReg,    // a register number out of range
  Finish,
  Expected,  // expected(): its return value
  ToEnd,     // feed what expected() names until it says 0: the number of MISMATCH/ERROR answers
};

struct CallStep {
  CallOp op;
  int want;
};

struct CallSequence {
  const char* name;
  std::vector<CallStep> steps;
  const char* report;  // part of the report at the end
};

constexpr int M = SBST_COSIM_MATCH, X = SBST_COSIM_MISMATCH, E = SBST_COSIM_ERROR;  // as the rows read

int call(sbst_cosim* c, CallOp op) {
  std::uint32_t pc = 0xBFC00000, value = 0, addr = 0;
  unsigned rd = 0;
  int store = 0;
  const int have = sbst_cosim_expected(c, &pc, &rd, &value, &store, &addr);
  auto feed = [&](std::uint32_t v) {
    if (have != 1) return 100;  // nothing to feed: the row is wrong
    return store ? sbst_cosim_store(c, pc, addr, v) : sbst_cosim_write(c, pc, rd, v);
  };
  switch (op) {
    case CallOp::Good: return feed(value);
    case CallOp::WrongValue: return feed(value ^ 1);
    case CallOp::WrongStore: return sbst_cosim_store(c, 0xBFC00000, 0x80000000, 0x12345678);
    case CallOp::Zero: return sbst_cosim_write(c, pc, 0, 0xDEADBEEF);
    case CallOp::BadReg: return sbst_cosim_write(c, pc, 32, 1);
    case CallOp::Finish: return sbst_cosim_finish(c);
    case CallOp::Expected: return have;
    case CallOp::ToEnd: {
      // A bounded loop: the default image has 32,038 commits to test_finish.
      int bad = 0;
      for (int n = 0; n < 100'000; ++n) {
        if (sbst_cosim_expected(c, &pc, &rd, &value, &store, &addr) != 1) return bad;
        const int r = store ? sbst_cosim_store(c, pc, addr, value) : sbst_cosim_write(c, pc, rd, value);
        bad += r != M;
      }
      return -100;  // expected() never said the run had ended
    }
  }
  return 101;
}

TEST(CosimApiSequences, EveryCallAnswersAsTheHeaderPromises) {
  const std::vector<CallSequence> rows = {
      {"a mismatch stays a mismatch",
       {{CallOp::Good, M}, {CallOp::WrongValue, X}, {CallOp::Zero, X}, {CallOp::BadReg, X}, {CallOp::WrongStore, X},
        {CallOp::Expected, 0}, {CallOp::Finish, X}, {CallOp::Finish, X}, {CallOp::Zero, X}},
       "divergence at RTL commit"},
      {"a wrong store is a mismatch, and $zero after it too",
       {{CallOp::WrongStore, X}, {CallOp::Zero, X}, {CallOp::Expected, 0}},
       "divergence at RTL commit"},
      {"the whole run agrees and expected() ends at test_finish",
       {{CallOp::ToEnd, 0}, {CallOp::Expected, 0}, {CallOp::Zero, M}, {CallOp::Finish, M}},
       "no divergence"},
      {"a commit after finish() agreed is an error, and the report stays",
       {{CallOp::ToEnd, 0}, {CallOp::Finish, M}, {CallOp::WrongStore, E}, {CallOp::Zero, E}, {CallOp::Finish, M}, {CallOp::Expected, 0}},
       "no divergence"},
      {"a testbench that stops early mismatches, and stays so",
       {{CallOp::Good, M}, {CallOp::Finish, X}, {CallOp::Good, 100}, {CallOp::WrongStore, X}, {CallOp::Finish, X}},
       "log-ended-early"},
      {"an argument out of range is an error that changes nothing",
       {{CallOp::Good, M}, {CallOp::BadReg, E}, {CallOp::Zero, M}, {CallOp::Good, M}, {CallOp::Expected, 1}},
       "no divergence"},
  };
  for (const CallSequence& row : rows) {
    char err[256] = "";
    sbst_cosim* c = sbst_cosim_open(nullptr, 1, 1, err, sizeof err);
    ASSERT_NE(c, nullptr) << err;
    for (std::size_t i = 0; i < row.steps.size(); ++i)
      EXPECT_EQ(call(c, row.steps[i].op), row.steps[i].want) << row.name << ", step " << i + 1;
    const std::string report = sbst_cosim_report(c);
    EXPECT_NE(report.find(row.report), std::string::npos) << row.name << ": " << report;
    sbst_cosim_close(c);
  }
}

TEST(CosimApiSequences, ANullHandleIsAnErrorForEveryCall) {
  std::uint32_t pc;
  EXPECT_EQ(sbst_cosim_write(nullptr, 0, 1, 0), E);
  EXPECT_EQ(sbst_cosim_store(nullptr, 0, 0, 0), E);
  EXPECT_EQ(sbst_cosim_finish(nullptr), E);
  EXPECT_EQ(sbst_cosim_expected(nullptr, &pc, nullptr, nullptr, nullptr, nullptr), E);
  EXPECT_EQ(sbst_cosim_agreed(nullptr), 0u);
  EXPECT_STREQ(sbst_cosim_report(nullptr), "");
}

// README: a C testbench links the archive with the C++ run-time, -lstdc++ -lm.
TEST(CosimApiSequences, APlainCTestbenchLinksTheArchiveWithTheLibrariesTheReadmeNames) {
  const std::filesystem::path archive = std::filesystem::path(testutil::sbst()).parent_path() / "lib/libsbst_cosim.a";
  if (!std::filesystem::exists(archive)) GTEST_SKIP() << "no " << archive << " in this build";
  if (!tools::find("cc")) GTEST_SKIP() << tools::needs("cc");
  testutil::TempDir d;
  std::ofstream(d.file("tb.c")) << R"(#include <stdio.h>
#include "sbst_cosim.h"
int main(void) {
  char err[256];
  sbst_cosim* c = sbst_cosim_open(NULL, 1, 1, err, sizeof err);
  uint32_t pc, value, addr;
  unsigned rd;
  int store;
  long n = 0;
  if (!c) { fputs(err, stderr); return 2; }
  while (sbst_cosim_expected(c, &pc, &rd, &value, &store, &addr)) {
    if ((store ? sbst_cosim_store(c, pc, addr, value) : sbst_cosim_write(c, pc, rd, value)) != SBST_COSIM_MATCH) return 1;
    if (++n == 100000) return 3;  /* expected() never said the run had ended */
  }
  printf("%d %llu\n", sbst_cosim_finish(c), (unsigned long long)sbst_cosim_agreed(c));
  sbst_cosim_close(c);
  return 0;
}
)";
  const std::string include = std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "lockstep";
#if defined(__SANITIZE_ADDRESS__)
  // A sanitizer build's archive calls into the sanitizers' run-time as well.
  const std::string sanitizers = " -fsanitize=address,undefined";
#else
  const std::string sanitizers;
#endif
  const auto built = testutil::run("cc -std=c99 -Wall -Werror -I" + include + " -o " + d.file("tb") + " " +
                                   d.file("tb.c") + " " + archive.string() + " -lstdc++ -lm" + sanitizers);
  ASSERT_EQ(built.status, 0) << built.err.substr(0, 2000);
  const auto ran = testutil::run(d.file("tb"));
  EXPECT_EQ(ran.status, 0) << ran.err;
  EXPECT_EQ(ran.out, "0 32038\n");
}

}  // namespace
}  // namespace sbst
