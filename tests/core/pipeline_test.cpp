// The two pipeline models and the hazard monitor. In no-forwarding a read
// within three slots of the register's last write gets the value from before
// that write; in ideal it gets the latest. The monitor counts such reads in
// both models and names the writer and the reader.
#include <gtest/gtest.h>

#include <cstdio>

#include "image/include/frame.hpp"
#include "image/include/image.hpp"
#include "image/include/unit.hpp"
#include "run/report.hpp"
#include "tests/support/mini.hpp"
#include "tests/support/image_run.hpp"

namespace pipeline_test {
namespace {

using namespace sbst;
using namespace sbst::testutil;
using namespace sbst::isa;
using sbst::run::Pipeline;

sbst::run::RunOptions model(Pipeline p) {
  sbst::run::RunOptions o;
  o.pipeline = p;
  return o;
}

// addiu $t0, $zero, 7 with $t0 = 5 before it, then the read of $t0 d slots
// later, written out in different block shapes: the same distance must give
// the same answer whether the read is in the writer's block or behind a
// transfer.
struct Shape {
  const char* name;
  std::vector<std::uint32_t> words;
  unsigned distance;
  unsigned writer, reader;  // word indices
};

std::vector<Shape> shapes() {
  const std::uint32_t w = i_type(Op::ADDIU, t0, 0, 7), rd = r_type(Op::ADDU, v0, t0, 0), sp = kSpacer;
  return {
      {"next slot", {w, rd}, 1, 0, 1},
      {"two slots", {w, sp, rd}, 2, 0, 2},
      {"three slots", {w, sp, sp, rd}, 3, 0, 3},
      {"four slots", {w, sp, sp, sp, rd}, 4, 0, 4},
      {"behind a jump, three slots", {w, jump(Op::J, kBase + 12), 0, rd}, 3, 0, 3},
      {"behind a jump, four slots", {w, jump(Op::J, kBase + 12), 0, sp, rd}, 4, 0, 4},
      {"written in the delay slot, read at the target", {jump(Op::J, kBase + 8), w, rd}, 1, 1, 2},
      {"written in the delay slot, read two slots later", {jump(Op::J, kBase + 8), w, sp, rd}, 2, 1, 3},
      {"delay slot of a taken branch, read at the target", {sp, branch(Op::BEQ, 0, 0, 1), w, rd}, 1, 2, 3},
      {"behind a branch not taken, three slots", {w, branch(Op::BNE, 0, 0, 5), 0, rd}, 3, 0, 3},
  };
}

void PrintTo(const Shape& s, std::ostream* os) { *os << s.name; }

class Distance : public ::testing::TestWithParam<Shape> {};

TEST_P(Distance, NoForwardingSeesAWriteFromTheFourthSlotOn) {
  const Shape& s = GetParam();
  // Two spacers behind the read make its block long enough for the fast
  // path, so a read behind a transfer is settled by the entry check.
  std::vector<std::uint32_t> words = s.words;
  words.insert(words.end(), {kSpacer, kSpacer});
  for (const Pipeline p : {Pipeline::NoForwarding, Pipeline::Ideal}) {
    auto m = mini(words, {{t0, 5}}, model(p));
    const auto& r = m->run();
    ASSERT_EQ(r.end, sbst::run::End::Finished) << s.name;
    const bool stale = p == Pipeline::NoForwarding && s.distance < 4;
    EXPECT_EQ(m->core().reg(v0), stale ? 5u : 7u) << s.name << " in " << sbst::run::pipeline_name(p);
    // The monitor counts the close read in both models.
    ASSERT_EQ(r.hazard_count, s.distance < 4 ? 1u : 0u) << s.name;
    if (s.distance < 4) {
      const auto& h = r.hazards.front();
      EXPECT_EQ(h.writer_pc, kBase + 4 * s.writer) << s.name;
      EXPECT_EQ(h.reader_pc, kBase + 4 * s.reader) << s.name;
      EXPECT_EQ(h.reg, t0);
      EXPECT_EQ(h.distance, s.distance) << s.name;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Shapes, Distance, ::testing::ValuesIn(shapes()),
                         [](const ::testing::TestParamInfo<Shape>& i) { return "shape" + std::to_string(i.index); });

// Two writes inside the window: the read gets the value from before the
// earlier one; the monitor names the later one.
TEST(StaleValue, IsTheValueBeforeTheEarliestWriteInTheWindow) {
  auto m = mini({i_type(Op::ADDIU, t0, 0, 7), i_type(Op::ADDIU, t0, 0, 9), kSpacer, r_type(Op::ADDU, v0, t0, 0)},
                {{t0, 5}});
  const auto& r = m->run();
  EXPECT_EQ(m->core().reg(v0), 5u);
  EXPECT_EQ(m->core().reg(t0), 9u);
  ASSERT_EQ(r.hazard_count, 1u);
  EXPECT_EQ(r.hazards[0].writer_pc, kBase + 4);
  EXPECT_EQ(r.hazards[0].distance, 2u);
}

// An instruction that writes its register twice in its slot (s2-corrupted
// ORs bit 0 in after the write): a read within three slots still gets the
// value from before the instruction, not the one between its two writes.
TEST(StaleValue, TwoWritesInOneSlotKeepTheValueBeforeBoth) {
  const std::vector<std::uint32_t> words = {i_type(Op::ADDIU, s2, 0, 4), r_type(Op::ADDU, v0, s2, 0), kSpacer,
                                            kSpacer, kSpacer, r_type(Op::ADDU, v1, s2, 0)};
  sbst::run::RunOptions o;
  o.faults.push_back(sbst::run::parse_fault("s2-corrupted", sbst::run::Program::from_words(words)));
  auto m = mini(words, {{s2, 0x100}}, o);
  m->run();
  EXPECT_EQ(m->core().reg(v0), 0x100u) << "the value before the instruction";
  EXPECT_EQ(m->core().reg(v1), 5u) << "both writes, four slots later";
}

// A loop whose delay slot writes what the next pass reads at once:
//   L: addiu $t2, $t2, 1 ; bne $t3, $zero, L ; addiu $t3, $t3, -1 (delay slot)
// with $t3 = 2, $t2 = 0. Worked out slot by slot: in ideal the bne sees 2, 1,
// 0 and the loop runs 3 passes (9 instructions), each pass after the first
// reading three registers within the window; without forwarding the bne sees
// 2, 2, 1, 1, 0 and the $t2 increments lose one pass in two: 5 passes (15
// instructions), 12 close reads, $t2 = 3 at the end.
TEST(StaleValue, ALoopThatReadsItsOwnDelaySlotTooSoon) {
  const std::vector<std::uint32_t> loop = {i_type(Op::ADDIU, t2, t2, 1), branch(Op::BNE, t3, 0, -2),
                                           i_type(Op::ADDIU, t3, t3, 0xFFFF)};
  struct Want {
    Pipeline p;
    std::uint64_t instructions, hazards;
    std::uint32_t t2;
  };
  for (const Want w : {Want{Pipeline::Ideal, 9, 6, 3}, Want{Pipeline::NoForwarding, 15, 12, 3}}) {
    auto m = mini(loop, {{t3, 2}}, model(w.p));
    const auto& r = m->run();
    ASSERT_EQ(r.end, sbst::run::End::Finished);
    EXPECT_EQ(r.instructions, w.instructions) << sbst::run::pipeline_name(w.p);
    EXPECT_EQ(r.hazard_count, w.hazards) << sbst::run::pipeline_name(w.p);
    EXPECT_EQ(m->core().reg(t2), w.t2) << sbst::run::pipeline_name(w.p);
    EXPECT_EQ(m->core().reg(t3), 0xFFFFFFFFu) << sbst::run::pipeline_name(w.p);
  }
}

// The same loop entered twice, inside an outer loop of two passes, each
// time by a branch whose last slots write nothing it reads: on its second
// entry its block is a kept one, entered on the fast path, and then follows
// itself, where its own writes meet its entry check. The fast path must end
// where the exact path ends, and t2 counts three passes per entry in both
// models.
TEST(StaleValue, ALoopEnteredAgainMeetsItsOwnWritesOnTheFastPath) {
  const std::vector<std::uint32_t> words = {
      i_type(Op::ADDIU, t4, 0, 2),                                  // 0: two outer passes
      kSpacer, kSpacer, kSpacer,
      i_type(Op::ADDIU, t3, 0, 2),                                  // 4: outer: the inner count
      kSpacer, kSpacer, kSpacer,
      branch(Op::BEQ, 0, 0, 1), 0,                                  // 8: to the inner loop
      i_type(Op::ADDIU, t2, t2, 1), branch(Op::BNE, t3, 0, -2),     // 10: the inner loop
      i_type(Op::ADDIU, t3, t3, 0xFFFF),
      kSpacer, kSpacer, kSpacer,
      i_type(Op::ADDIU, t4, t4, 0xFFFF),                            // 16
      kSpacer, kSpacer, kSpacer,
      branch(Op::BNE, t4, 0, -17),                                  // 20: back to 4
      0};
  for (const Pipeline p : {Pipeline::Ideal, Pipeline::NoForwarding}) {
    SCOPED_TRACE(sbst::run::pipeline_name(p));
    sbst::run::RunOptions exact = model(p);
    exact.exact_only = true;
    auto f = mini(words, {}, model(p));
    auto e = mini(words, {}, exact);
    const auto& rf = f->run();
    const auto& re = e->run();
    ASSERT_EQ(rf.end, sbst::run::End::Finished);
    ASSERT_EQ(re.end, sbst::run::End::Finished);
    EXPECT_EQ(f->core().reg(t2), 6u);
    EXPECT_EQ(e->core().reg(t2), 6u);
    for (const unsigned r : {t2, t3, t4}) EXPECT_EQ(f->core().reg(r), e->core().reg(r)) << "$" << r;
    EXPECT_EQ(rf.instructions, re.instructions);
    EXPECT_EQ(rf.hazard_count, re.hazard_count);
  }
}

// A small image of its own, linked like the boot image: a check reads its
// result one slot too soon. Without forwarding it compares the old value and
// reports failure; in ideal it passes. The monitor names both PCs.
struct Demo {
  sbst::image::Image img;
  std::uint32_t writer = 0, reader = 0;
};

Demo stale_demo() {
  namespace im = sbst::image;
  im::Unit u("start");
  const im::Label fail = u.label("fail"), finish = u.label("test_finish");
  u.li_spaced(s1, im::board::kProgress);
  u.li_spaced(v1, 7);  // the expected value
  const std::uint32_t writer = u.here();
  u.emit(i_type(Op::ADDIU, v0, 0, 7));
  u.spacer(2);  // one short of the three the spacing rule asks for
  const std::uint32_t reader = u.here();
  u.bne(v0, v1, fail);
  u.li_spaced(t1, 0x01000001);  // passed
  u.spacer(3);
  u.emit(mem(Op::SW, t1, 0, s1));
  u.j(finish);
  u.bind(fail);
  u.li_spaced(t1, 0x01000000);  // failed
  u.spacer(3);
  u.emit(mem(Op::SW, t1, 0, s1));
  u.bind(finish);
  u.global("test_finish");
  u.emit(i_type(Op::ADDIU, t0, t0, 1));
  u.b(finish);
  std::vector<im::Unit> units;
  units.push_back(std::move(u));
  Demo d{im::link(std::move(units), 1), 0, 0};
  d.writer = d.img.text_base + 4 * writer;
  d.reader = d.img.text_base + 4 * reader;
  return d;
}

TEST(StaleReadDemo, FailsWithoutForwardingPassesInIdealAndTheMonitorNamesThePair) {
  const Demo d = stale_demo();
  const sbst::run::Program prog = sbst::run::Program::from_image(d.img);
  struct Want {
    Pipeline p;
    std::uint32_t progress;
  };
  for (const Want w : {Want{Pipeline::NoForwarding, 0x01000000}, Want{Pipeline::Ideal, 0x01000001}}) {
    const auto r = sbst::run::run_program(prog, model(w.p));
    ASSERT_EQ(r.end, sbst::run::End::Finished) << sbst::run::pipeline_name(w.p);
    EXPECT_EQ(r.board.progress, w.progress) << sbst::run::pipeline_name(w.p);
    ASSERT_EQ(r.hazard_count, 1u) << sbst::run::pipeline_name(w.p);
    EXPECT_EQ(r.hazards[0].writer_pc, d.writer);
    EXPECT_EQ(r.hazards[0].reader_pc, d.reader);
    EXPECT_EQ(r.hazards[0].reg, v0);
    EXPECT_EQ(r.hazards[0].distance, 3u);
  }
  // The report says so in words.
  const auto opts = model(Pipeline::NoForwarding);
  const auto rep = sbst::run::make_report(prog, opts, sbst::run::run_program(prog, opts));
  const std::string text = sbst::run::summary_text(rep);
  char pair[96];
  std::snprintf(pair, sizeof pair, "$v0 written at 0x%08X, read at 0x%08X 3 slots later", d.writer, d.reader);
  EXPECT_NE(text.find(pair), std::string::npos) << text;
}

// The fast path (blocks checked once on entry) and the exact path (every read
// checked) must agree on everything a run shows, for the image and for faulty
// cores whose blocks take different paths.
TEST(FastPath, AgreesWithTheExactPathOnTheWholeImage) {
  const auto& prog = program();
  for (const Pipeline p : {Pipeline::NoForwarding, Pipeline::Ideal}) {
    for (const char* fault : {"", "beq-unequal-taken", "no-delay-slot-taken", "jal-link-off", "addr-bit3-ignored"}) {
      sbst::run::RunOptions fast = model(p), exact = model(p);
      fast.max_instructions = exact.max_instructions = 2'000'000;  // a fault may loop for ever
      if (*fault) {
        fast.faults.push_back(sbst::run::parse_fault(fault, prog));
        exact.faults.push_back(sbst::run::parse_fault(fault, prog));
      }
      exact.exact_only = true;
      const auto a = sbst::run::run_program(prog, fast), b = sbst::run::run_program(prog, exact);
      EXPECT_EQ(a.end, b.end) << fault;
      EXPECT_EQ(a.instructions, b.instructions) << fault;
      EXPECT_EQ(a.hazard_count, b.hazard_count) << fault;
      ASSERT_EQ(a.accesses.size(), b.accesses.size()) << fault;
      for (std::size_t i = 0; i < a.accesses.size(); ++i) {
        EXPECT_EQ(a.accesses[i].at, b.accesses[i].at) << fault << " access " << i;
        EXPECT_EQ(a.accesses[i].value, b.accesses[i].value) << fault << " access " << i;
      }
    }
  }
}

// The instruction limit stops after exactly that many instructions, wherever
// it falls (inside a block, on a delay slot, in the pause loop), and what
// happened up to then is what a full run shows up to then.
TEST(Limit, StopsAfterExactlyThatManyInstructions) {
  const auto& prog = program();
  sbst::run::RunOptions full;
  full.skip_delay = 0;
  full.skip_changes = {{3, 1}};  // two long pauses, then none
  const auto all = sbst::run::run_program(prog, full);
  ASSERT_EQ(all.end, sbst::run::End::Finished);
  for (const std::uint64_t n : {std::uint64_t{1}, std::uint64_t{2}, std::uint64_t{41}, std::uint64_t{42},
                                std::uint64_t{1991}, std::uint64_t{5'000'000}, std::uint64_t{12'600'001},
                                all.instructions - 1}) {
    sbst::run::RunOptions o = full;
    o.max_instructions = n;
    const auto r = sbst::run::run_program(prog, o);
    EXPECT_EQ(r.end, sbst::run::End::Limit) << n;
    EXPECT_EQ(r.instructions, n);
    std::size_t k = 0;
    while (k < all.accesses.size() && all.accesses[k].at <= n) ++k;
    EXPECT_EQ(r.accesses.size(), k) << n;
  }
}

}  // namespace
}  // namespace pipeline_test
