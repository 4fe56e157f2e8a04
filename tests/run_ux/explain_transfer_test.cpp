// A failed branch or jump case is explained in words: which transfer under
// test (with its address) went wrong and how: taken on operands that should
// not take it, not taken, landed elsewhere, or linked wrong. What each
// explanation must name is worked out here from the image's case records:
// the case's transfers, their targets, its tags and operands.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "image/include/board.hpp"
#include "isa/isa.hpp"
#include "run/failure.hpp"
#include "support/image_run.hpp"
#include "util/file.hpp"

namespace {

using namespace sbst;
using testutil::built_image;
using testutil::run_image;
using util::hex32;

struct Transfer {
  std::uint32_t pc = 0, word = 0, target = 0;
  std::string text() const { return isa::disassemble(word, pc) + " at " + hex32(pc); }
};

// The case's transfers under test, in address order, with their targets.
std::vector<Transfer> transfers(const image::CaseRecord& c) {
  std::vector<Transfer> v;
  for (std::uint32_t a : c.iut) {
    const std::uint32_t w = built_image().word_at(a);
    if (!isa::is_control_transfer(w)) continue;
    const isa::Op op = isa::decode(w);
    const bool jump = op == isa::Op::J || op == isa::Op::JAL;
    v.push_back({a, w, jump ? isa::jump_target(a, w) : isa::branch_target(a, w)});
  }
  return v;
}

std::uint32_t field(const image::CaseRecord& c, const std::string& name) {
  for (const auto& f : c.vector)
    if (f.name == name) return f.value;
  ADD_FAILURE() << c.tmpl << " case " << c.index << " has no field " << name;
  return 0;
}

// The first case of a test whose operands are equal (or unequal).
int first_case(int test, bool equal) {
  for (const auto* c : built_image().cases_of(test))
    if ((field(*c, "A") == field(*c, "B")) == equal) return c->index;
  return 0;
}

const run::Explanation& explanation_of(const run::Report& rep, int test) {
  for (const auto& l : rep.progress)
    if (l.test == test && !l.passed && l.why) return *l.why;
  static const run::Explanation none;
  ADD_FAILURE() << "test " << test << " did not fail";
  return none;
}

// Which transfer of the case the explanation must be about.
enum class Which { Backward, Forward };

struct BranchRow {
  const char* fault;
  int test;
  bool equal_operands;  // the kind of case the fault first shows in
  bool taken;           // what the faulty core did with the backward branch
};

void PrintTo(const BranchRow& r, std::ostream* os) { *os << r.fault; }

class BranchCase : public ::testing::TestWithParam<BranchRow> {};

TEST_P(BranchCase, NamesTheBranchItsOperandsAndWhatItDid) {
  const BranchRow& row = GetParam();
  const auto out = run_image({row.fault});
  const run::Explanation& e = explanation_of(out.report, row.test);
  ASSERT_EQ(e.case_index, first_case(row.test, row.equal_operands));
  const image::CaseRecord& c = *built_image().find_case(row.test, e.case_index);
  const auto ts = transfers(c);
  ASSERT_EQ(ts.size(), 2u);
  // The backward branch is the first the case runs; its target loads tag A into $v0.
  const Transfer& back = ts[0].target < ts[0].pc ? ts[0] : ts[1];
  EXPECT_EQ(e.check, "first comparison");
  EXPECT_EQ(e.iut_pc, back.pc);
  const std::uint32_t tag = field(c, "tag A");
  EXPECT_EQ(e.got, row.taken ? tag : 0u);
  EXPECT_EQ(e.expected, row.taken ? 0u : tag);
  const std::string did = std::string(row.taken ? "was taken" : "was not taken") + " on " +
                          (row.equal_operands ? "equal" : "unequal") + " operands";
  EXPECT_EQ(e.what_happened.rfind(back.text() + " " + did, 0), 0u) << e.what_happened;
  EXPECT_NE(e.what_happened.find(hex32(field(c, "A"))), std::string::npos) << e.what_happened;
  EXPECT_NE(e.what_happened.find(hex32(field(c, "B"))), std::string::npos) << e.what_happened;
  EXPECT_NE(e.what_happened.find(hex32(tag)), std::string::npos) << e.what_happened;
  EXPECT_NE(e.text.find(e.what_happened), std::string::npos) << e.text;
}

INSTANTIATE_TEST_SUITE_P(Faults, BranchCase,
                         ::testing::Values(BranchRow{"beq-unequal-taken@iut:n4_beq", 4, false, true},
                                           BranchRow{"beq-equal-not-taken@iut:n4_beq", 4, true, false},
                                           BranchRow{"bne-never-taken@iut:n5_bne", 5, false, false},
                                           BranchRow{"bne-always-taken@iut:n5_bne", 5, true, true}));

TEST(JumpCase, AJNotTakenFellThroughBeforeItsTarget) {
  const auto out = run_image({"j-not-taken"});
  const run::Explanation& e = explanation_of(out.report, 13);
  const image::CaseRecord& c = *built_image().find_case(13, e.case_index);
  const auto ts = transfers(c);
  ASSERT_EQ(ts.size(), 2u);
  const Transfer& back = ts[0].target < ts[0].pc ? ts[0] : ts[1];
  EXPECT_EQ(e.case_index, 1);
  EXPECT_EQ(e.iut_pc, back.pc);
  EXPECT_EQ(e.got, 0u);
  EXPECT_EQ(e.expected, field(c, "tag A"));
  EXPECT_EQ(e.what_happened.rfind(back.text() + " was not taken: it fell through", 0), 0u) << e.what_happened;
  EXPECT_NE(e.what_happened.find(hex32(back.target)), std::string::npos) << e.what_happened;
}

// A jal that does not jump: the exit jal, the last the case runs, leaves tag B unloaded.
TEST(JumpCase, AJalThatDoesNotJumpIsTheExitJalFallingThrough) {
  const auto out = run_image({"jal-no-jump"});
  const run::Explanation& e = explanation_of(out.report, 14);
  const image::CaseRecord& c = *built_image().find_case(14, e.case_index);
  const auto ts = transfers(c);
  ASSERT_EQ(ts.size(), 3u);
  // entry jal first; of the other two, one goes back (to the entry's link), the other is the exit
  const Transfer& exit = ts[1].target < ts[1].pc ? ts[2] : ts[1];
  EXPECT_EQ(e.check, "second comparison");
  EXPECT_EQ(e.iut_pc, exit.pc);
  EXPECT_EQ(e.expected, field(c, "tag B"));
  EXPECT_EQ(e.what_happened.rfind(exit.text() + " was not taken: it fell through", 0), 0u) << e.what_happened;
}

// A jal that writes no link: both links the case copies out are the
// procedure's own return address, and the explanation says which link each
// jal should have written (the address after its delay slot).
TEST(JumpCase, AJalWithoutItsLinkSaysWhatEachJalLinked) {
  const auto out = run_image({"jal-no-link"});
  const run::Explanation& e = explanation_of(out.report, 14);
  const image::CaseRecord& c = *built_image().find_case(14, e.case_index);
  const auto ts = transfers(c);
  ASSERT_EQ(ts.size(), 3u);
  const Transfer& back = ts[1].target < ts[1].pc ? ts[1] : ts[2];
  const Transfer& exit = &back == &ts[1] ? ts[2] : ts[1];
  EXPECT_EQ(e.check, "link-distance check");
  EXPECT_EQ(e.iut_pc, back.pc);
  const std::string held = hex32(e.expected);  // what the backward jal's link copy held
  EXPECT_NE(e.what_happened.find(back.text() + " linked " + held + ", not " + hex32(back.pc + 8)), std::string::npos)
      << e.what_happened;
  EXPECT_NE(e.what_happened.find(exit.text() + " linked " + held + ", not " + hex32(exit.pc + 8)), std::string::npos)
      << e.what_happened;
}

// The delay-slot cases reach a failure jump on a wrong decision: a branch
// case names both branches, which should and which should not have been
// taken; a jump case its jump, which fell through.
TEST(DelaySlotCase, AFailureJumpNamesTheTransfersAndWhatEachShouldHaveDone) {
  const auto bne = run_image({"bne-never-taken"});
  const run::Explanation& e = explanation_of(bne.report, 17);
  EXPECT_TRUE(e.failure_jump);
  const image::CaseRecord& c = *built_image().find_case(17, e.case_index);
  std::uint32_t failure = 0;
  for (const auto& k : c.checks)
    if (k.kind == image::Check::Kind::FailureJump) failure = k.at;
  ASSERT_NE(failure, 0u);
  const auto ts = transfers(c);
  ASSERT_EQ(ts.size(), 2u);
  for (const Transfer& t : ts) {
    const std::string said = t.target == failure ? t.text() + ", whose target is the failure jump, was taken"
                                                 : t.text() + " was not taken and fell through to the failure jump";
    EXPECT_NE(e.what_happened.find(said), std::string::npos) << e.what_happened;
  }

  const auto j = run_image({"j-not-taken@iut:n18_j_ds"});
  const run::Explanation& f = explanation_of(j.report, 18);
  const image::CaseRecord& jc = *built_image().find_case(18, f.case_index);
  const auto jt = transfers(jc);
  ASSERT_EQ(jt.size(), 1u);
  EXPECT_EQ(f.iut_pc, jt[0].pc);
  EXPECT_EQ(f.what_happened.rfind(jt[0].text() + " was not taken: it fell through to the failure jump", 0), 0u)
      << f.what_happened;
}

// A value in $v0 that is neither 0 nor the tag: the branch landed elsewhere.
// No fault of the catalogue does that, so the branch into inst_error is
// handed to the explanation as a core would report it.
TEST(BranchCaseValues, AValueThatIsNeitherZeroNorTheTagIsALandingElsewhere) {
  const auto& img = built_image();
  const auto& program = testutil::program();
  for (bool equal : {false, true}) {
    const image::CaseRecord& c = *img.find_case(4, first_case(4, equal));
    const image::Check* first = nullptr;
    for (const auto& k : c.checks)
      if (k.what == "first comparison") first = &k;
    ASSERT_NE(first, nullptr);
    const auto ts = transfers(c);
    const Transfer& back = ts[0].target < ts[0].pc ? ts[0] : ts[1];
    const std::uint32_t tag = field(c, "tag A"), want = equal ? tag : 0u, odd = tag ^ 0x00010000u;
    core::BranchRecord br;
    br.valid = true;
    br.pc = first->at;
    br.a = odd;  // $v0 as the check's bne read it
    br.b = want;
    br.at = 1000;
    run::BoardAccess store{1001, first->at + 64, image::board::kProgress, (4u << 24) | 3u, true};
    run::ProgressLine before;
    before.test = 3;
    before.passes = 3;
    before.at = 10;
    const run::ProgressLine l = run::describe_progress(program, store, br, &before);
    ASSERT_TRUE(l.why);
    EXPECT_EQ(l.why->got, odd);
    EXPECT_EQ(l.why->iut_pc, back.pc);
    const std::string& w = l.why->what_happened;
    if (equal)
      EXPECT_EQ(w.rfind(back.text() + " did not land at its target " + hex32(back.target), 0), 0u) << w;
    else
      EXPECT_NE(w.find("neither 0 nor the tag " + hex32(tag)), std::string::npos) << w;
    EXPECT_NE(w.find(hex32(odd)), std::string::npos) << w;
  }
}

}  // namespace
