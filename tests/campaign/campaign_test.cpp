// The campaign's machinery on the default image: where faults are caught
// (predicted from the case records), escapes by design and their reasons,
// faults the image never exercises, the lamps that lie, reproducibility,
// and an image broken on purpose whose detection rate must drop.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "campaign/campaign.hpp"
#include "faults/catalogue.hpp"
#include "faults/glob.hpp"
#include "image/include/frame.hpp"
#include "tests/support/image_run.hpp"

namespace {

using namespace sbst;
using testutil::built_image;
using testutil::program;

campaign::Campaign run_names(const run::Program& p, std::vector<std::string> names, unsigned jobs = 4) {
  campaign::Options o;
  o.names = std::move(names);
  o.jobs = jobs;
  return campaign::run(p, o);
}

const campaign::FaultResult& result(const campaign::Campaign& c, const std::string& name) {
  for (const auto& f : c.faults)
    if (f.member.name == name) return f;
  throw std::logic_error("no result for " + name);
}

std::uint32_t field(const image::CaseRecord& c, const std::string& name) {
  for (const auto& f : c.vector)
    if (f.name == name) return f.value;
  throw std::logic_error("case has no field " + name);
}

// The first case of test 6 that a load path ignoring address bit 2 fails:
// each case stores its data at the target and its neighbours' words at
// target + 4 and target - 8, then loads the target; the RAM starts as zeros.
int predicted_lw_bit2_case() {
  std::map<std::uint32_t, std::uint32_t> ram;
  for (const image::CaseRecord* c : built_image().cases_of(6)) {
    const std::uint32_t base = field(*c, "base"), t = base + field(*c, "offset");
    ram[t] = field(*c, "data");
    ram[t + 4] = base + 4;
    ram[t - 8] = base - 8;
    if (ram[t & ~4u] != field(*c, "expected")) return c->index;
  }
  return 0;
}

// The first case of test 11 a shifter that ignores bit 4 of sa fails.
int predicted_sll_sa4_case() {
  for (const image::CaseRecord* c : built_image().cases_of(11)) {
    const std::uint32_t a = field(*c, "A"), sa = field(*c, "sa");
    if ((a << (sa & 15u)) != field(*c, "E")) return c->index;
  }
  return 0;
}

TEST(Campaign, CatchesTheFaultsOfBuggyRtlWhereTheRecordsSay) {
  const auto c = run_names(program(), {"mem-addr-bit:2:ignored:load", "field:sll:sa:4:0"});
  const auto& lw = result(c, "mem-addr-bit:2:ignored:load");
  EXPECT_EQ(lw.outcome, campaign::Outcome::Failed);
  EXPECT_EQ(lw.first_test, 6);
  EXPECT_EQ(lw.first_case, predicted_lw_bit2_case());
  const auto& sll = result(c, "field:sll:sa:4:0");
  EXPECT_EQ(sll.outcome, campaign::Outcome::Failed);
  EXPECT_EQ(sll.first_test, 11);
  EXPECT_EQ(sll.first_case, predicted_sll_sa4_case());
  // What such RTL cores show on the default image.
  EXPECT_EQ(std::make_pair(lw.first_test, lw.first_case), std::make_pair(6, 1));
  EXPECT_EQ(std::make_pair(sll.first_test, sll.first_case), std::make_pair(11, 4));
}

TEST(Campaign, ListsEscapesByDesignWithTheirReasons) {
  const auto c = run_names(program(), {"mem-store:lost-in-delay-slot", "link:jal:+4", "result-bit:sra:3:1",
                                       "pipeline:stale-zero", "mem-store:lost"});
  // The lost store in test 16's delay slot: case 4 loads what the reference copy stored.
  const auto& ds = result(c, "mem-store:lost-in-delay-slot");
  EXPECT_EQ(ds.outcome, campaign::Outcome::Escaped);
  EXPECT_EQ(ds.triage, campaign::Triage::Masked);
  ASSERT_TRUE(ds.first_firing);
  const image::CaseRecord* store_case = nullptr;
  for (const image::CaseRecord* k : built_image().cases_of(16))
    for (std::uint32_t a : k->iut)
      if (!store_case && isa::decode(built_image().word_at(a)) == isa::Op::SW) store_case = k;
  ASSERT_NE(store_case, nullptr);
  EXPECT_EQ(ds.first_firing->unit, "n16_beq_ds");
  EXPECT_EQ(ds.first_firing->case_index, store_case->index);
  EXPECT_NE(ds.reason.find("masked"), std::string::npos) << ds.reason;
  // A link of PC + 4: the jal test compares one link with another, both off by four.
  const auto& link = result(c, "link:jal:+4");
  EXPECT_EQ(link.outcome, campaign::Outcome::Escaped);
  EXPECT_EQ(link.triage, campaign::Triage::Compared);
  EXPECT_NE(link.reason.find("(n14_jal, case 1)"), std::string::npos) << link.reason;
  // sra is not in the image: never fired; neither is a stale read within three slots.
  for (const char* n : {"result-bit:sra:3:1", "pipeline:stale-zero"}) {
    const auto& f = result(c, n);
    EXPECT_EQ(f.outcome, campaign::Outcome::Escaped) << n;
    EXPECT_EQ(f.triage, campaign::Triage::NeverFired) << n;
    EXPECT_EQ(f.firings, 0u) << n;
  }
  EXPECT_EQ(result(c, "mem-store:lost").outcome, campaign::Outcome::Failed);
  EXPECT_EQ(c.summary.escaped, 4u);
  EXPECT_EQ(c.summary.never_fired, 2u);
  EXPECT_DOUBLE_EQ(c.summary.rate(), 1.0 / 5.0);
  EXPECT_DOUBLE_EQ(c.summary.rate_fired(), 1.0 / 3.0);
  const std::string t = campaign::text(c);
  EXPECT_NE(t.find("  link:jal:+4: fired"), std::string::npos) << t;
  EXPECT_NE(t.find("  result-bit:sra:3:1: never fired"), std::string::npos) << t;
}

TEST(Campaign, FlagsFaultsThatOnlyTheProgressWordsShow) {
  // beq taken on unequal registers sends test_end down its pass path.
  const auto c = run_names(program(), {"cond:beq:taken", "as:slt:sltu"});
  const auto& beq = result(c, "cond:beq:taken");
  EXPECT_EQ(beq.outcome, campaign::Outcome::Failed);
  EXPECT_TRUE(beq.lamps_passed);
  EXPECT_FALSE(result(c, "as:slt:sltu").lamps_passed);
  EXPECT_EQ(c.summary.lamps_passed, 1u);
  EXPECT_EQ(result(c, "as:slt:sltu").first_test, 8);
}

TEST(Campaign, TheSameReportWhateverTheJobs) {
  std::vector<std::string> names;
  const auto& all = faults::catalogue_names();
  for (std::size_t i = 0; i < all.size(); i += 53) names.push_back(all[i]);
  const auto one = run_names(program(), names, 1);
  const auto many = run_names(program(), names, 16);
  EXPECT_EQ(campaign::json(one), campaign::json(many));
  EXPECT_EQ(campaign::text(one), campaign::text(run_names(program(), names, 3)));
  EXPECT_EQ(campaign::html(one), campaign::html(many));
  // The same faults alone, each on a fresh board, give the same outcomes.
  for (std::size_t i = 0; i < names.size(); i += 15) {
    const auto alone = run_names(program(), {names[i]}, 1);
    EXPECT_EQ(alone.faults[0].outcome, one.faults[i].outcome) << names[i];
    EXPECT_EQ(alone.faults[0].firings, one.faults[i].firings) << names[i];
    EXPECT_EQ(alone.faults[0].reason, one.faults[i].reason) << names[i];
  }
}

// Test 8's comparisons aimed at themselves (bne $v1, $v1 is never taken):
// a fault that only test 8 caught now escapes, and nothing else changes.
TEST(Campaign, AnImageThatChecksNothingInTest8LetsItsFaultsEscape) {
  image::Image broken = built_image();
  std::size_t patched = 0;
  for (const image::CaseRecord* c : broken.cases_of(8))
    for (const auto& k : c->checks) {
      std::uint32_t& w = broken.text[(k.at - broken.text_base) / 4];
      ASSERT_EQ(isa::decode(w), isa::Op::BNE);
      w = (w & ~(0x1Fu << 21)) | (isa::rt(w) << 21);
      ++patched;
    }
  ASSERT_EQ(patched, built_image().cases_of(8).size());
  const run::Program bad = run::Program::from_image(std::move(broken));

  std::vector<std::string> names;
  for (const auto& n : faults::catalogue_names())
    if (faults::glob_match("result-bit:slt:*", n) || faults::glob_match("as:slt:*", n) ||
        faults::glob_match("operand:slt:*", n))
      names.push_back(n);
  const auto good_c = run_names(program(), names);
  const auto bad_c = run_names(bad, names);
  std::set<std::string> want, got;
  for (const auto& f : good_c.faults)
    if (f.outcome == campaign::Outcome::Escaped ||
        (f.outcome == campaign::Outcome::Failed && f.tests_failed == std::vector<int>{8}))
      want.insert(f.member.name);
  for (const auto& f : bad_c.faults)
    if (f.outcome == campaign::Outcome::Escaped) got.insert(f.member.name);
  EXPECT_EQ(got, want);
  EXPECT_GT(want.size(), good_c.summary.escaped) << "some faults only test 8 caught";
  EXPECT_LT(bad_c.summary.rate(), good_c.summary.rate());
  EXPECT_TRUE(got.count("as:slt:sltu"));
  // Their values now reach no comparison that could fail: masked.
  EXPECT_EQ(result(bad_c, "as:slt:sltu").triage, campaign::Triage::Masked);
}

TEST(Campaign, RefusesAFilterThatMatchesNothingAndAnUnknownName) {
  EXPECT_THROW(campaign::select("no-such-family:*"), campaign::CampaignError);
  EXPECT_EQ(campaign::select("ds-squash:*").size(), 5u);
  EXPECT_THROW(run_names(program(), {"result-bit:addu:40:1"}), campaign::CampaignError);
}

}  // namespace
