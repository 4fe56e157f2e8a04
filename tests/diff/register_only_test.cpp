// Logs of register writes alone, as most testbenches write them: for every
// fault the diff tests use, the log with its store lines removed diverges
// where the full log does, or, for a fault that shows first in a store, at
// the first load that reads the word back, with the reference's store to it
// named. The rule that decides, and the rule forced either way.
#include <gtest/gtest.h>

#include "diff/engine.hpp"
#include "support/commits.hpp"
#include "util/file.hpp"

namespace sbst {
// Named: the test sources of a folder may be built as one unit.
namespace register_only_test {

using cosim::Diagnosis;
using cosim::DiffEngine;
using testutil::program;
using util::hex32;

cosim::Observed observed(const std::string& line, std::uint64_t n) {
  cosim::LogRecord r;
  EXPECT_TRUE(cosim::parse_log_line(line, n, false, r)) << line;
  return cosim::observed(r);
}

std::vector<std::string> without_stores(const std::vector<std::string>& log) {
  std::vector<std::string> v;
  for (const auto& l : log)
    if (l.find(" M ") == std::string::npos) v.push_back(l);
  return v;
}

// The engine over a log: the 1-based commit of the first mismatch (0 when the
// log agreed to its end or ended early; see finish).
struct Result {
  std::unique_ptr<DiffEngine> engine;
  std::uint64_t at = 0;
  bool finished_ok = false;
};

Result diff(const std::vector<std::string>& log, cosim::StoreRule rule = cosim::StoreRule::Auto) {
  Result r;
  cosim::DiffOptions o;
  o.stores = rule;
  r.engine = std::make_unique<DiffEngine>(program(), o);
  for (std::size_t i = 0; i < log.size(); ++i)
    if (r.engine->feed(observed(log[i], i + 1)) == DiffEngine::Verdict::Mismatch) {
      r.at = i + 1;
      return r;
    }
  r.finished_ok = r.engine->finish() == DiffEngine::Verdict::Match;
  return r;
}

const std::vector<std::string>& good_log() {
  static const auto v = testutil::log_lines(testutil::good_run());
  return v;
}

const cosim::Retired* good_instruction(std::uint64_t ordinal) {
  const auto& run = testutil::good_run();
  return ordinal >= 1 && ordinal <= run.size() ? &run[ordinal - 1] : nullptr;
}

// The last store the fault-free reference made to the word before that instruction.
const cosim::Retired* store_before(std::uint64_t ordinal, std::uint32_t addr) {
  const auto& run = testutil::good_run();
  for (std::uint64_t i = ordinal - 1; i-- > 0;)
    if (run[i].mem == core::Commit::Mem::Store && (run[i].addr & 0x1FFFFFFCu) == (addr & 0x1FFFFFFCu)) return &run[i];
  return nullptr;
}

class RegisterOnlyLog : public ::testing::TestWithParam<const char*> {};

TEST_P(RegisterOnlyLog, DivergesWhereTheFullLogDoesOrAtTheLoadThatReadsTheStoreBack) {
  run::RunOptions o = testutil::options({}, run::Pipeline::NoForwarding, testutil::kShortLimit);
  o.faults.push_back(testutil::fault(GetParam()));
  const auto full = testutil::log_lines(testutil::retired(program(), o));
  const auto regs = without_stores(full);

  const Result with = diff(full);
  const Result alone = diff(regs);
  const std::string report = alone.engine->report_text();
  if (!with.engine->divergence()) {
    // A fault whose lost store nothing reads back: neither log shows it.
    EXPECT_TRUE(with.finished_ok && alone.finished_ok) << report;
    return;
  }
  ASSERT_NE(alone.engine->divergence(), nullptr) << report;
  EXPECT_TRUE(with.engine->stores_compared());
  // Decided at the reference's first store; a divergence before it leaves
  // nothing to decide, and the report says what was compared up to there.
  if (alone.engine->stores_decided()) {
    EXPECT_FALSE(alone.engine->stores_compared());
    EXPECT_EQ(report.rfind("compared on register writes alone: the log has no store line", 0), 0u) << report;
    EXPECT_NE(alone.engine->report_json().find("\"stores\": \"not-compared\""), std::string::npos);
  } else {
    EXPECT_NE(alone.engine->report_json().find("\"stores\": \"undecided\""), std::string::npos);
    EXPECT_EQ(report.rfind("compared on register writes so far: the divergence comes before the first store (the "
                           "reference's: 0xBFC0041C store 0x00000002 to 0xFFFFF008, instruction 39)\ndivergence at ",
                           0),
              0u)
        << report;
    EXPECT_FALSE(with.engine->divergence()->ref && with.engine->divergence()->ref->store);
  }

  // Where the register writes of the two runs first part.
  const auto good = without_stores(good_log());
  std::size_t i = 0;
  while (i < good.size() && i < regs.size() && good[i] == regs[i]) ++i;
  const cosim::Divergence& d1 = *with.engine->divergence();
  const cosim::Divergence& d2 = *alone.engine->divergence();
  if (i == regs.size()) {
    // The faulty log's register writes stop early (the run ended elsewhere).
    EXPECT_EQ(d2.kind, Diagnosis::LogEndedEarly) << report;
    return;
  }
  ASSERT_LT(i, good.size());
  ASSERT_EQ(alone.at, i + 1) << report;
  ASSERT_TRUE(d2.ref.has_value());
  EXPECT_EQ(d2.ref->pc, observed(good[i], 0).pc) << report;
  ASSERT_TRUE(d1.ref.has_value());

  const bool shows_first_in_a_store = d1.ref->store || d1.ref->ordinal < d2.ref->ordinal;
  if (!shows_first_in_a_store) {
    EXPECT_EQ(d2.ref->ordinal, d1.ref->ordinal) << report;
    EXPECT_EQ(d2.place.kase, d1.place.kase);
    const cosim::Retired* ins = good_instruction(d2.ref->ordinal);
    ASSERT_NE(ins, nullptr);
    if (ins->mem == core::Commit::Mem::Load && d2.kind == Diagnosis::FromMemory) return;
    EXPECT_EQ(d2.kind, d1.kind) << report;
    return;
  }
  // A fault that shows first in a store: the load that reads the word back,
  // and the reference's store to it by unit, case and PC.
  EXPECT_LT(d1.ref->ordinal, d2.ref->ordinal);
  const cosim::Retired* load = good_instruction(d2.ref->ordinal);
  ASSERT_NE(load, nullptr);
  ASSERT_EQ(load->mem, core::Commit::Mem::Load) << report;
  const cosim::Retired* st = store_before(load->ordinal, load->addr);
  ASSERT_NE(st, nullptr) << "the load reads a word the reference never stored: " << report;
  EXPECT_EQ(d2.kind, Diagnosis::FromMemory) << report;
  EXPECT_NE(d2.diagnosis.find("The log has no store lines"), std::string::npos) << d2.diagnosis;
  const cosim::ImageMap map(program());
  EXPECT_NE(d2.diagnosis.find("at " + hex32(st->pc) + " (" + map.where(st->pc) + ")"), std::string::npos)
      << d2.diagnosis;
}

// Every fault of the diff tests, and those that show first in a store.
INSTANTIATE_TEST_SUITE_P(Faults, RegisterOnlyLog,
                         ::testing::Values("slt-unsigned", "bne-never-taken", "bne-never-taken@iut:n5_bne",
                                           "no-delay-slot-taken", "pipeline:late-writeback", "jal-no-link",
                                           "mem-addr-bit:2:ignored:load", "addr-bit2-ignored", "beq-equal-not-taken",
                                           "beq-unequal-taken", "imm-zero-extend@iut", "no-delay-slot-not-taken",
                                           "j-not-taken", "jal-link-off", "store-lost", "sw-low-half",
                                           "delay-slot-store-lost"),
                         [](const auto& i) {
                           std::string s = i.param;
                           for (char& c : s)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return s;
                         });

TEST(RegisterOnlyLog, ACorrectCoresLogAgreesToTheEndAndSaysStoresWereNotCompared) {
  const Result r = diff(without_stores(good_log()));
  EXPECT_EQ(r.at, 0u) << r.engine->report_text();
  EXPECT_TRUE(r.finished_ok);
  const std::string text = r.engine->report_text();
  EXPECT_EQ(text.rfind("compared on register writes alone", 0), 0u) << text;
  EXPECT_NE(text.find("\nno divergence: "), std::string::npos) << text;
  EXPECT_NE(text.find("reached test_finish (0xBFC00100) after 96,789 instructions"), std::string::npos) << text;
}

TEST(RegisterOnlyLog, TheRuleCanBeForcedEitherWay) {
  // A full log compared on register writes alone: its store lines are skipped.
  Result r = diff(good_log(), cosim::StoreRule::No);
  EXPECT_TRUE(r.finished_ok) << r.engine->report_text();
  EXPECT_NE(r.engine->report_text().find("(--stores no)"), std::string::npos);
  // A log without stores when stores are required: the first store is missing.
  r = diff(without_stores(good_log()), cosim::StoreRule::Yes);
  ASSERT_NE(r.engine->divergence(), nullptr);
  ASSERT_TRUE(r.engine->divergence()->ref.has_value());
  EXPECT_TRUE(r.engine->divergence()->ref->store);
  EXPECT_EQ(r.engine->divergence()->kind, Diagnosis::MissingWrite) << r.engine->report_text();
  EXPECT_NE(r.engine->divergence()->diagnosis.find("The log holds no store line at all"), std::string::npos)
      << r.engine->divergence()->diagnosis;
  // A full log missing one store line is a divergence there, not a log of
  // register writes alone.
  auto log = good_log();
  std::size_t second = 0, seen = 0;
  for (std::size_t i = 0; i < log.size() && !second; ++i)
    if (log[i].find(" M ") != std::string::npos && ++seen == 2) second = i;
  log.erase(log.begin() + static_cast<std::ptrdiff_t>(second));
  r = diff(log);
  EXPECT_EQ(r.at, second + 1) << r.engine->report_text();
  EXPECT_TRUE(r.engine->stores_compared());
}

}  // namespace register_only_test
}  // namespace sbst
