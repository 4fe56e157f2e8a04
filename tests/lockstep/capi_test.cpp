// The lock-step C API: the reference's own commits agree one by one, a
// faulty core's first difference is a mismatch with the report sbst diff
// prints, bad arguments are errors, and the header is plain C.
#include <gtest/gtest.h>

#include "lockstep/sbst_cosim.h"
#include "support/commits.hpp"
#include "util/file.hpp"
#include "support/tools.hpp"

namespace sbst {
namespace {

struct Handle {
  sbst_cosim* c;
  explicit Handle(const char* image = nullptr) {
    char err[256] = "";
    c = sbst_cosim_open(image, 1, 1, err, sizeof err);
    EXPECT_NE(c, nullptr) << err;
  }
  ~Handle() { sbst_cosim_close(c); }
};

int feed(sbst_cosim* c, const cosim::Retired& r) {
  int v = SBST_COSIM_MATCH;
  if (r.mem == core::Commit::Mem::Store) v |= sbst_cosim_store(c, r.pc, r.addr, r.data);
  if (r.rd) v |= sbst_cosim_write(c, r.pc, r.rd, r.value);
  return v;
}

TEST(CosimApi, TheReferencesOwnCommitsAgreeAndItsNextIsVisible) {
  Handle h;
  std::uint64_t n = 0;
  for (const auto& r : testutil::good_run()) {
    if (!cosim::is_logged(r)) continue;
    std::uint32_t pc = 0, value = 0, addr = 0;
    unsigned rd = 99;
    int store = -1;
    ASSERT_EQ(sbst_cosim_expected(h.c, &pc, &rd, &value, &store, &addr), 1);
    ASSERT_EQ(pc, r.pc);
    ASSERT_EQ(store, r.mem == core::Commit::Mem::Store ? 1 : 0);
    ASSERT_EQ(feed(h.c, r), SBST_COSIM_MATCH) << sbst_cosim_report(h.c);
    n += (r.rd ? 1 : 0) + (r.mem == core::Commit::Mem::Store ? 1 : 0);
  }
  EXPECT_EQ(sbst_cosim_write(h.c, 0xBFC00000, 0, 5), SBST_COSIM_MATCH) << "$zero is ignored";
  EXPECT_EQ(sbst_cosim_finish(h.c), SBST_COSIM_MATCH);
  EXPECT_EQ(sbst_cosim_agreed(h.c), n);
}

TEST(CosimApi, AFaultyCoreMismatchesWithTheReportSbstDiffPrints) {
  run::RunOptions o = testutil::options({"slt-unsigned"});
  const auto faulty = testutil::retired(testutil::program(), o);
  Handle h;
  std::uint64_t at = 0, commits = 0;
  for (const auto& r : faulty) {
    if (!cosim::is_logged(r)) continue;
    ++commits;
    if (feed(h.c, r) == SBST_COSIM_MISMATCH) {
      at = commits;
      break;
    }
  }
  ASSERT_GT(at, 0u);
  EXPECT_EQ(sbst_cosim_write(h.c, 0xBFC00000, 1, 1), SBST_COSIM_MISMATCH) << "stays at the first divergence";
  const std::string report = sbst_cosim_report(h.c);

  testutil::TempDir dir;
  util::write_file_atomic(dir.file("f.log"), testutil::joined(testutil::log_lines(faulty)));
  const auto cli = testutil::run(testutil::sbst() + " diff " + dir.file("f.log"));
  ASSERT_EQ(cli.status, 1);
  // The same text: the API numbers its commits as a log without comments numbers its lines.
  EXPECT_EQ(report, cli.out);
  EXPECT_NE(report.find("n8_slt case "), std::string::npos) << report;
}

// A bench that reports register writes alone is compared on them, as a log
// of register writes alone is; its report speaks of the testbench, never of
// a log line or an option the checker does not have. One that goes wrong
// before the first store (a late write-back, in locate) is told so, in the
// words sbst diff has for the log of those commits.
TEST(CosimApi, ABenchThatReportsNoStoresIsComparedOnRegisterWritesAlone) {
  {
    Handle h;
    run::RunOptions o = testutil::options({"pipeline:late-writeback"});
    std::string log;
    int v = SBST_COSIM_MATCH;
    for (const auto& r : testutil::retired(testutil::program(), o)) {
      if (!cosim::is_logged(r) || !r.rd) continue;
      char b[64];
      std::snprintf(b, sizeof b, "%08x %u %08x\n", r.pc, r.rd, r.value);
      log += b;
      if ((v = sbst_cosim_write(h.c, r.pc, r.rd, r.value)) != SBST_COSIM_MATCH) break;
    }
    ASSERT_EQ(v, SBST_COSIM_MISMATCH);
    const std::string report = sbst_cosim_report(h.c);
    EXPECT_EQ(report.rfind("compared on register writes so far: the divergence comes before the first store (the "
                           "reference's: 0xBFC0041C store 0x00000002 to 0xFFFFF008, instruction 39)\ndivergence at RTL commit ",
                           0),
              0u)
        << report;
    testutil::TempDir dir;
    std::ofstream(dir.file("early.log")) << log;
    const testutil::Result cli = testutil::run(std::string(SBST_BINARY) + " diff " + dir.file("early.log"));
    EXPECT_EQ(cli.status, 1) << cli.err;
    EXPECT_EQ(report, cli.out);
  }
  for (const bool faulty : {false, true}) {
    run::RunOptions o = faulty ? testutil::options({"slt-unsigned"}) : testutil::options();
    Handle h;
    int v = SBST_COSIM_MATCH;
    for (const auto& r : testutil::retired(testutil::program(), o)) {
      if (!cosim::is_logged(r) || !r.rd) continue;
      if ((v = sbst_cosim_write(h.c, r.pc, r.rd, r.value)) != SBST_COSIM_MATCH) break;
    }
    if (v == SBST_COSIM_MATCH) v = sbst_cosim_finish(h.c);
    EXPECT_EQ(v, faulty ? SBST_COSIM_MISMATCH : SBST_COSIM_MATCH) << sbst_cosim_report(h.c);
    const std::string report = sbst_cosim_report(h.c);
    EXPECT_EQ(report.rfind("compared on register writes alone: the testbench reported no store by the reference's "
                           "first store (", 0), 0u) << report;
    for (const char* never : {" log", "--stores"}) EXPECT_EQ(report.find(never), std::string::npos) << never << "\n" << report;
    if (faulty) {
      EXPECT_NE(report.find("divergence at RTL commit "), std::string::npos) << report;
      EXPECT_NE(report.find(" (the testbench's commit "), std::string::npos) << report;
    }
  }
}

TEST(CosimApi, ThePauseLoopIsCheckedCommitByCommitAndAWrongPassIsReportedAsSbstDiffDoes) {
  // The run with pauses into the pause loop after test 1, 0x200001 passes
  // of one write each.
  run::RunOptions o = testutil::options({}, run::Pipeline::NoForwarding, 240'000);
  o.skip_delay = 0;
  auto paused = testutil::retired(testutil::program(), o);
  constexpr std::uint32_t kPause = 0xBFC006E4;
  char err[256] = "";
  {
    sbst_cosim* c = sbst_cosim_open(nullptr, 1, 0, err, sizeof err);
    ASSERT_NE(c, nullptr) << err;
    std::uint64_t n = 0, in_pause = 0;
    for (const auto& r : paused) {
      if (!cosim::is_logged(r)) continue;
      std::uint32_t pc = 0, value = 0;
      unsigned rd = 0;
      ASSERT_EQ(sbst_cosim_expected(c, &pc, &rd, &value, nullptr, nullptr), 1);
      ASSERT_EQ(pc, r.pc) << "commit " << n + 1;
      if (r.rd) {
        ASSERT_EQ(rd, r.rd) << "commit " << n + 1;
        ASSERT_EQ(value, r.value) << "commit " << n + 1;
      }
      ASSERT_EQ(feed(c, r), SBST_COSIM_MATCH) << sbst_cosim_report(c);
      n += (r.rd ? 1 : 0) + (r.mem == core::Commit::Mem::Store ? 1 : 0);
      in_pause += r.pc == kPause;
    }
    EXPECT_GT(in_pause, 30'000u);
    EXPECT_EQ(sbst_cosim_agreed(c), n);
    sbst_cosim_close(c);
  }
  // One pass deep in the loop writes back its register's previous value.
  std::size_t bad = paused.size() - 6000;
  while (paused[bad].pc != kPause) ++bad;
  paused[bad].value += 1;
  sbst_cosim* c = sbst_cosim_open(nullptr, 1, 0, err, sizeof err);
  ASSERT_NE(c, nullptr) << err;
  for (std::size_t i = 0; i < paused.size(); ++i) {
    const int v = feed(c, paused[i]);
    if (i < bad) ASSERT_EQ(v, SBST_COSIM_MATCH) << "instruction " << i + 1;
    else ASSERT_EQ(v, SBST_COSIM_MISMATCH) << "instruction " << i + 1;
    if (v == SBST_COSIM_MISMATCH) break;
  }
  const std::string report = sbst_cosim_report(c);
  sbst_cosim_close(c);
  testutil::TempDir dir;
  util::write_file_atomic(dir.file("p.log"), testutil::joined(testutil::log_lines(paused)));
  const auto cli = testutil::run(testutil::sbst() + " diff --skip-delay 0 " + dir.file("p.log"));
  ASSERT_EQ(cli.status, 1);
  EXPECT_EQ(report, cli.out);
  EXPECT_NE(report.find("diagnosis  previous-contents"), std::string::npos) << report;
}

TEST(CosimApi, BadArgumentsAndMissingImages) {
  char err[256] = "";
  EXPECT_EQ(sbst_cosim_open("/nonexistent/boot.elf", 1, 1, err, sizeof err), nullptr);
  EXPECT_NE(std::string(err).find("/nonexistent/boot.elf"), std::string::npos) << err;
  EXPECT_EQ(sbst_cosim_write(nullptr, 0, 1, 0), SBST_COSIM_ERROR);
  EXPECT_EQ(sbst_cosim_finish(nullptr), SBST_COSIM_ERROR);
  Handle h;
  EXPECT_EQ(sbst_cosim_write(h.c, 0xBFC0038C, 32, 0), SBST_COSIM_ERROR);
  EXPECT_EQ(sbst_cosim_agreed(h.c), 0u);
  // An early end is a mismatch: the run goes on.
  EXPECT_EQ(sbst_cosim_write(h.c, 0xBFC0038C, 4, 0), SBST_COSIM_MATCH);
  EXPECT_EQ(sbst_cosim_finish(h.c), SBST_COSIM_MISMATCH);
  EXPECT_NE(std::string(sbst_cosim_report(h.c)).find("log-ended-early"), std::string::npos);
}

TEST(CosimApi, TheHeaderIsPlainC) {
  std::string src = __FILE__;
  src = src.substr(0, src.rfind("/tests/"));
  const auto r = testutil::run("(command -v cc && printf '#include \"lockstep/sbst_cosim.h\"\\nint main(void) { return "
                               "sbst_cosim_finish(0) == SBST_COSIM_ERROR ? 0 : 1; }\\n' | cc -std=c99 -Wall -Wextra "
                               "-Werror -pedantic -fsyntax-only -I" + src + " -x c -)");
  if (r.out.empty()) GTEST_SKIP() << tools::needs("cc");
  EXPECT_EQ(r.status, 0) << r.err;
}

}  // namespace
}  // namespace sbst
