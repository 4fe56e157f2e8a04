// A pipeline model is one row: a test-only model, a core that forwards
// every result but a load's, which the reads of the next two slots miss,
// runs small programs on the core and gives the values that model implies,
// on the fast path and the exact path alike. The standard table's names
// are what --pipeline takes; a model the core cannot keep is refused.
#include <gtest/gtest.h>

#include <stdexcept>

#include "run/machine.hpp"
#include "tests/support/mini.hpp"

namespace pipeline_model_test {
namespace {

using namespace sbst;
using namespace sbst::testutil;
using namespace sbst::isa;

// The row: forwarding, but a load's data only from the third slot after it.
constexpr core::PipelineModel kLoadDelayTwo{
    "load-delay-two", "a load's result is seen from the third slot after it on", {3, {1, 3, 1, 1, 1}}};

constexpr std::uint32_t kData = 0x80000100;  // the word the loads read
constexpr std::uint32_t kLoaded = 0x1234, kBefore = 5, kAlu = 7;

struct Row {
  const char* name;
  std::vector<std::uint32_t> words;
  std::uint32_t v0;         // what the read of $t0 into $v0 gets
  std::uint64_t hazards;    // reads within the window
};

std::vector<Row> rows() {
  const std::uint32_t lw = mem(Op::LW, t0, 0, a0), alu = i_type(Op::ADDIU, t0, 0, kAlu),
                      rd = r_type(Op::ADDU, v0, t0, 0), sp = kSpacer;
  return {
      {"a load read in the next slot", {lw, rd}, kBefore, 1},
      {"a load read two slots later", {lw, sp, rd}, kBefore, 1},
      {"a load read three slots later", {lw, sp, sp, rd}, kLoaded, 1},
      {"a load read four slots later", {lw, sp, sp, sp, rd}, kLoaded, 0},
      {"an operation read in the next slot", {alu, rd}, kAlu, 1},
      {"an operation over a load, read next", {lw, alu, rd}, kAlu, 1},
      {"a load over an operation, read next", {alu, lw, rd}, kAlu, 1},
      {"a load over an operation, read two slots later", {alu, lw, sp, rd}, kAlu, 1},
      {"a load over an operation, read three slots later", {alu, lw, sp, sp, rd}, kLoaded, 1},
      {"a load behind a jump, read three slots later", {lw, jump(Op::J, kBase + 12), 0, rd}, kLoaded, 1},
      {"a load in a delay slot, read two slots later", {jump(Op::J, kBase + 8), lw, sp, rd}, kBefore, 1},
      {"a load in a delay slot, read at the target", {jump(Op::J, kBase + 8), lw, rd}, kBefore, 1},
      {"a load in a delay slot, read three slots later", {jump(Op::J, kBase + 8), lw, sp, sp, rd}, kLoaded, 1},
  };
}

void PrintTo(const Row& r, std::ostream* os) { *os << r.name; }

class LoadDelayTwo : public ::testing::TestWithParam<Row> {};

TEST_P(LoadDelayTwo, ReadsWhatTheModelSays) {
  const Row& row = GetParam();
  // Two spacers behind the read make its block long enough for the fast path.
  std::vector<std::uint32_t> words = row.words;
  words.insert(words.end(), {kSpacer, kSpacer});
  for (const bool exact : {false, true}) {
    run::RunOptions o;
    o.pipeline = core::Pipeline(kLoadDelayTwo);
    o.exact_only = exact;
    auto m = mini(words, {{t0, kBefore}, {a0, kData}}, o);
    m->set_ram_word(kData, kLoaded);
    const auto& r = m->run();
    ASSERT_EQ(r.end, run::End::Finished) << row.name;
    EXPECT_EQ(m->core().reg(v0), row.v0) << row.name << (exact ? ", exact path" : "");
    EXPECT_EQ(r.hazard_count, row.hazards) << row.name << (exact ? ", exact path" : "");
    EXPECT_EQ(m->core().pipeline().name(), "load-delay-two");
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, LoadDelayTwo, ::testing::ValuesIn(rows()),
                         [](const ::testing::TestParamInfo<Row>& i) { return "row" + std::to_string(i.index); });

TEST(PipelineTable, NamesTheModelsThatParse) {
  ASSERT_EQ(run::pipeline_models().size(), 2u);
  EXPECT_EQ(run::pipeline_models()[0].name, "no-forwarding");
  EXPECT_EQ(run::pipeline_choices(), "no-forwarding or ideal");
  for (const auto& m : run::pipeline_models()) {
    const auto p = run::parse_pipeline(m.name);
    ASSERT_TRUE(p) << m.name;
    EXPECT_EQ(p->name(), m.name);
  }
  EXPECT_EQ(*run::parse_pipeline("ideal"), run::Pipeline::Ideal);
  EXPECT_FALSE(run::parse_pipeline("load-delay-two"));
  EXPECT_FALSE(run::parse_pipeline("Ideal"));
}

// A load under the table's own rows: no-forwarding misses every write within
// three slots, ideal sees every one.
TEST(PipelineTable, TheStandardRowsTreatALoadAsAnyWrite) {
  const std::uint32_t lw = mem(Op::LW, t0, 0, a0), rd = r_type(Op::ADDU, v0, t0, 0);
  struct Want {
    core::Pipeline p;
    std::uint32_t two_slots, four_slots;
  };
  for (const Want w : {Want{run::Pipeline::NoForwarding, kBefore, kLoaded}, Want{run::Pipeline::Ideal, kLoaded, kLoaded}}) {
    for (const unsigned gap : {2u, 4u}) {
      std::vector<std::uint32_t> words = {lw};
      words.insert(words.end(), gap - 1, kSpacer);
      words.insert(words.end(), {rd, kSpacer, kSpacer});
      run::RunOptions o;
      o.pipeline = w.p;
      auto m = mini(words, {{t0, kBefore}, {a0, kData}}, o);
      m->set_ram_word(kData, kLoaded);
      m->run();
      EXPECT_EQ(m->core().reg(v0), gap == 2 ? w.two_slots : w.four_slots) << w.p.name() << ", " << gap << " slots";
    }
  }
}

// Models the core cannot keep: a window past the three slots it carries
// between blocks, none at all, a writer seen beyond the window or never.
TEST(PipelineTable, AModelTheCoreCannotKeepIsRefused) {
  static constexpr core::PipelineModel kBad[] = {
      {"wide", "", {4, {5, 5, 5, 5, 5}}},
      {"none", "", {0, {1, 1, 1, 1, 1}}},
      {"too-late", "", {3, {1, 5, 1, 1, 1}}},
      {"never", "", {3, {1, 0, 1, 1, 1}}},
  };
  for (const auto& bad : kBad) {
    run::RunOptions o;
    o.pipeline = core::Pipeline(bad);
    EXPECT_THROW(mini({kSpacer}, {}, o), std::invalid_argument) << bad.name;
  }
}

}  // namespace
}  // namespace pipeline_model_test
