// The shared frame, li_spaced, the start unit's fixed layout and the placement
// of the units, checked word by word against the layout the image must have.
#include <gtest/gtest.h>

#include "image/include/frame.hpp"
#include "image/include/procedure.hpp"
#include "image/include/image.hpp"
#include "image/include/tests.hpp"
#include "isa/isa.hpp"

namespace frame_test {
namespace {

using namespace sbst;
using namespace sbst::image;

// The image is built once, on the first call of img(), and the tests on this fixture share it as a
// const object. A test that needs another seed or units of its own builds a separate image.
class BuiltImage : public ::testing::Test {
 protected:
  static const Image& img() {
    static const Image i = build_image();
    return i;
  }
  // offset counts bytes from the start of the text, so 0x38C in the tests below is an address
  // distance and not a word index.
  static std::uint32_t at(std::uint32_t offset) { return img().word_at(kTextBase + offset); }
};

// hi and lo are the 16-bit immediates of the lui and the addiu, kept in 32-bit fields so that they
// can be or-ed into an instruction word.
struct LiRow {
  std::uint32_t value, hi, lo;
};

TEST(LiSpaced, FiveWordsForEveryValue) {
  // hi is one above the top half whenever bit 15 is set, because addiu
  // sign-extends lo.
  const LiRow rows[] = {
      {2, 0x0000, 0x0002},          {0xFFFFF008, 0x0000, 0xF008}, {0x0000FFFF, 0x0001, 0xFFFF},
      {0x80000000, 0x8000, 0x0000}, {0x66968A90, 0x6697, 0x8A90}, {0, 0x0000, 0x0000},
      {0xFFFFFFFF, 0x0000, 0xFFFF}, {0x00010000, 0x0001, 0x0000}, {0xFC34D5D0, 0xFC35, 0xD5D0},
  };
  // Take 0x66968A90: lo is 0x8A90, which addiu adds as 0xFFFF8A90, so hi has to be 0x6697 for
  // 0x66970000 + 0xFFFF8A90 to give the value. For 0xFFFFFFFF the carry wraps hi round to 0.
  for (const auto& r : rows) {
    Unit u("t");
    u.li_spaced(isa::t3, r.value);
    // The sequence is lui $t3, three spacers, addiu $t3,$t3. The spacer 0x21 is addu
    // $zero,$zero,$zero, which changes nothing but differs from the all-zero nop. Small values and
    // zero get the full five words too, so code size never depends on the operand.
    const std::vector<std::uint32_t> want = {0x3C0B0000 | r.hi, 0x21, 0x21, 0x21, 0x256B0000 | r.lo};
    EXPECT_EQ(u.words(), want) << std::hex << r.value;
    // The two halves really rebuild the value.
    EXPECT_EQ((r.hi << 16) + static_cast<std::uint32_t>(static_cast<std::int16_t>(r.lo)), r.value);
  }
}

TEST_F(BuiltImage, StartUnitFixedWords) {
  // The first word jumps over the guard blocks, test_finish and the exception entry, and the zero
  // word after it fills the jump's delay slot.
  EXPECT_EQ(isa::decode(at(0x000)), isa::Op::J);
  EXPECT_EQ(isa::jump_target(kTextBase, at(0x000)), kTextBase + 0x38C) << "reset jumps to locate";
  EXPECT_EQ(at(0x004), 0u);
  // test_finish and the exception entry: addiu $t0,$t0,1; b self; nop.
  for (std::uint32_t off : {0x100u, 0x380u}) {
    // The addiu is the loop head and the branch follows it. The offset -2 counts from the delay
    // slot at off + 8, so the target is off + 8 - 8 = off, and $t0 keeps counting up for as long
    // as the loop runs.
    EXPECT_EQ(at(off), 0x25080001u);
    EXPECT_EQ(at(off + 4), 0x1000FFFEu) << "branch back to its own loop head";
    EXPECT_EQ(at(off + 8), 0u);
  }
  // These offsets depend on each other: locate is 40 words long, so 0x38C + 160 = 0x42C is where
  // inst_test starts, and wait_1s with its 30 words ends at 0x704. Adding a word to one routine
  // moves all that follow it.
  EXPECT_EQ(img().symbol("test_finish"), kTextBase + 0x100);
  EXPECT_EQ(img().symbol("locate"), kTextBase + 0x38C);
  EXPECT_EQ(img().symbol("inst_test"), kTextBase + 0x42C);
  EXPECT_EQ(img().symbol("test_end"), kTextBase + 0x56C);
  EXPECT_EQ(img().symbol("wait_1s"), kTextBase + 0x68C);
  EXPECT_EQ(img().find_symbol("wait_1s")->size, 30u * 4);
}

TEST_F(BuiltImage, GuardBlocksAreIdenticalAndZeroRegionsAreZero) {
  // In order: lui $t0,0x8000; addiu $t1,$t1,1; or $t2,$t0,$zero; addu $t3,$t5,$t6; lw $t4,0($t0).
  // The second and third copies stand directly before and directly after the three words of
  // test_finish.
  const std::uint32_t guard[5] = {0x3C088000, 0x25290001, 0x01005025, 0x01AE5821, 0x8D0C0000};
  for (std::uint32_t off : {0x008u, 0x0ECu, 0x10Cu})
    for (int k = 0; k < 5; ++k) EXPECT_EQ(at(off + 4 * k), guard[k]) << std::hex << off;
  // The bounds meet the guard blocks exactly: a guard is 20 bytes, so the one at 0x008 ends at
  // 0x01C and the one at 0x10C ends at 0x120. The last range runs from the end of wait_1s to the
  // first test unit at 0x710.
  for (std::uint32_t off = 0x01C; off < 0x0EC; off += 4) EXPECT_EQ(at(off), 0u) << std::hex << off;
  for (std::uint32_t off = 0x120; off < 0x380; off += 4) EXPECT_EQ(at(off), 0u) << std::hex << off;
  for (std::uint32_t off = 0x704; off < 0x710; off += 4) EXPECT_EQ(at(off), 0u) << std::hex << off;
}

TEST_F(BuiltImage, LocateLoadsTheBoardAddressesThenStoresWithoutSpacers) {
  using namespace isa;
  const std::uint32_t b = 0x38C;
  struct { unsigned reg; std::uint32_t v; } loads[] = {
      {a0, 0xFFFFF008}, {a1, 0xFFFFF004}, {a2, 0xFFFFF000}, {s1, 0xFFFFF010}, {t1, 2}, {t2, 1}, {t3, 0xFFFF}};
  // Each load is one li_spaced of 20 bytes. Only its lui and its addiu are compared here, at the
  // first and the fifth word.
  for (int k = 0; k < 7; ++k) {
    const std::uint32_t o = b + 20 * k;
    EXPECT_EQ(at(o), i_type(Op::LUI, loads[k].reg, 0, li_hi(loads[k].v)));
    EXPECT_EQ(at(o + 16), i_type(Op::ADDIU, loads[k].reg, loads[k].reg, li_lo(loads[k].v)));
  }
  // $s3 is the count of passed tests and starts at 0. Its place matters: the stores need no
  // spacers because three instructions already lie between each late write and its use, from the
  // addiu of $t3 at b + 136 to the store at b + 152, and from this lui at b + 140 to the store at
  // b + 156.
  EXPECT_EQ(at(b + 140), i_type(Op::LUI, s3, 0, 0));
  EXPECT_EQ(at(b + 144), mem(Op::SW, t1, 0, a0));
  EXPECT_EQ(at(b + 148), mem(Op::SW, t2, 0, a1));
  EXPECT_EQ(at(b + 152), mem(Op::SW, t3, 0, a2));
  EXPECT_EQ(at(b + 156), mem(Op::SW, s3, 0, s1));
}

TEST_F(BuiltImage, InstTestCallsTheTwentyProceduresInNumericOrder) {
  for (int n = 1; n <= kTestCount; ++n) {
    // Each call takes four words: jal to the procedure, nop, jal to wait_1s, nop. The twentieth
    // starts at 0x42C + 304 = 0x55C and ends at 0x56C, so control runs straight on into test_end.
    const std::uint32_t o = 0x42C + 16 * (n - 1);
    EXPECT_EQ(isa::decode(at(o)), isa::Op::JAL);
    EXPECT_EQ(isa::jump_target(kTextBase + o, at(o)), img().symbol(procedure_name(n))) << n;
    EXPECT_EQ(at(o + 4), 0u);
    EXPECT_EQ(isa::jump_target(kTextBase + o + 8, at(o + 8)), img().symbol("wait_1s"));
    EXPECT_EQ(at(o + 12), 0u);
  }
}

TEST_F(BuiltImage, WaitLoopCountsFromTheSkipRegister) {
  using namespace isa;
  const std::uint32_t w = 0x68C;
  EXPECT_EQ(at(w), i_type(Op::LUI, t1, 0, 0));
  // The immediate 0xFFF4 is sign-extended to -12, so $t1 becomes 0xFFFFFFF4, the address that the
  // lw reads.
  EXPECT_EQ(at(w + 16), i_type(Op::ADDIU, t1, t1, 0xFFF4));
  EXPECT_EQ(at(w + 32), mem(Op::LW, t2, 0, t1));
  // The offset 2 counts from the delay slot at w + 52 and lands on w + 60, one word past the lui.
  // When the register reads zero the lui runs, and with the addiu of 1 the count becomes
  // 0x00200001.
  EXPECT_EQ(at(w + 48), branch(Op::BNE, t2, zero, 2)) << "skips the lui of the long count";
  EXPECT_EQ(at(w + 56), i_type(Op::LUI, t0, 0, 0x20));
  EXPECT_EQ(at(w + 72), i_type(Op::ADDIU, t0, t0, 1));
  EXPECT_EQ(at(w + 88), i_type(Op::ADDIU, t0, t0, 0xFFFF));
  // Five words back from the delay slot at w + 108 is w + 88, the addiu that subtracts 1. One pass
  // is thus the six words from w + 88 to w + 108, and the loop ends when $t0 reaches 0.
  EXPECT_EQ(at(w + 104), branch(Op::BNE, t0, zero, -5)) << "six-slot loop";
  EXPECT_EQ(at(w + 112), 0x03E00008u);
  EXPECT_EQ(at(w + 116), 0u);
}

TEST_F(BuiltImage, TestEndPassesOnlyAtTwentyAndWritesDone) {
  using namespace isa;
  const std::uint32_t e = 0x56C;
  // Twenty is the number of test units, each of which adds 1 to $s3 in its epilogue. The limit has
  // to change together with kTestCount.
  EXPECT_EQ(at(e + 16), i_type(Op::ADDIU, s0, s0, 20));
  // The branch is word 8 and its delay slot word 9, so an offset of 28 leads to word 37.
  EXPECT_EQ(at(e + 32), branch(Op::BEQ, s0, s3, 28)) << "to the pass path, 37 words in";
  EXPECT_EQ(at(e + 4 * 32), mem(Op::SW, zero, 0, a0)) << "fail path clears the mask first";
  // The store is word 69 and the jump to test_finish word 70. With the jump's delay slot the
  // routine fills its 72 words, up to wait_1s at 0x68C.
  const std::uint32_t done_store = e + 4 * 69;
  EXPECT_EQ(at(done_store), mem(Op::SW, t1, 0, t0));
  EXPECT_EQ(isa::jump_target(kTextBase + done_store + 4, at(done_store + 4)), kTextBase + 0x100);
}

TEST_F(BuiltImage, EveryUnitHasTheFrame) {
  // The bne on $s2 skips five words after its delay slot, which leads to inst_error. When $s2 is
  // 0, $s3 gains 1 and control falls through three spacers into the same block, so inst_error runs
  // on both ways out.
  const std::vector<std::uint32_t> epilogue = {0x16400005, 0, 0x26730001, 0x21, 0x21, 0x21};
  // The block stores $s0 | $s3 through $s1 and returns. $s0 holds the test number in its top byte,
  // so test 7 passing after six earlier passes writes 0x07000007.
  const std::vector<std::uint32_t> error = {0x02134025, 0x21, 0x21, 0x21, 0xAE280000, 0x03E00008, 0};
  for (int n = 1; n <= kTestCount; ++n) {
    const PlacedUnit* u = img().unit_for_test(n);
    ASSERT_NE(u, nullptr);
    // The test number goes into the upper byte of the lui immediate. The next word sets $s2 to 0,
    // and the cases begin after these two words.
    EXPECT_EQ(img().word_at(u->begin), 0x3C100000u | (static_cast<std::uint32_t>(n) << 8)) << n;
    EXPECT_EQ(img().word_at(u->begin + 4), 0x24120000u);
    // The tail is 13 words long: six of epilogue (end - 52) and seven of inst_error (end - 28).
    EXPECT_EQ(u->inst_error, u->end - 28);
    for (int k = 0; k < 6; ++k) EXPECT_EQ(img().word_at(u->end - 52 + 4 * k), epilogue[k]) << n;
    for (int k = 0; k < 7; ++k) EXPECT_EQ(img().word_at(u->end - 28 + 4 * k), error[k]) << n;
    const Symbol* proc = img().find_symbol(procedure_name(n));
    ASSERT_NE(proc, nullptr);
    EXPECT_TRUE(proc->global && proc->function);
    EXPECT_EQ(proc->addr, u->begin);
    EXPECT_EQ(proc->size, u->end - u->begin) << "covers the unit to the last word of inst_error";
  }
}

TEST_F(BuiltImage, UnitsFollowThePlacementOrderOnSixteenByteBoundaries) {
  const std::vector<int> order = {7, 9, 11, 16, 17, 15, 20, 3, 12, 1, 6, 5, 19, 18, 4, 10, 13, 8, 2, 14};
  // Twenty test units and the start unit, which has to come first because reset enters at
  // kTextBase.
  ASSERT_EQ(img().units.size(), 21u);
  EXPECT_EQ(img().units[0].name, "start");
  EXPECT_EQ(img().units[1].begin, kTextBase + 0x710);
  for (std::size_t k = 0; k < order.size(); ++k) {
    const PlacedUnit& u = img().units[k + 1];
    EXPECT_EQ(u.test, order[k]);
    EXPECT_EQ(u.begin % 16, 0u);
    const PlacedUnit& prev = img().units[k];
    // Rounds up to a multiple of 16: an end at 0x704 gives 0x710, while an end already on a
    // boundary stays and leaves no gap.
    EXPECT_EQ(u.begin, (prev.end + 15) / 16 * 16) << "directly on the next boundary";
    for (std::uint32_t a = prev.end; a < u.begin; a += 4) EXPECT_EQ(img().word_at(a), 0u);
  }
  EXPECT_EQ(img().text_end() % 16, 0u);
}

TEST_F(BuiltImage, NoDelaySlotHoldsABranchAndNoWordUsesReservedRegisters) {
  const std::uint32_t reserved = (1u << isa::at) | (1u << isa::k0) | (1u << isa::k1) | (1u << isa::gp) |
                                 (1u << isa::sp) | (1u << isa::fp) | (1u << isa::s4);
  // The scan covers every word of the text, zero regions and padding included. An all-zero word is
  // a nop that names only $zero, so it never trips the mask.
  for (std::size_t i = 0; i < img().text.size(); ++i) {
    const std::uint32_t w = img().text[i];
    EXPECT_EQ((isa::reads_mask(w) | isa::writes_mask(w)) & reserved, 0u) << std::hex << 4 * i;
    // The bound on i + 1 keeps the last word of the text from reading past the end.
    if (isa::is_control_transfer(w) && i + 1 < img().text.size()) {
      EXPECT_FALSE(isa::is_control_transfer(img().text[i + 1])) << std::hex << 4 * i;
    }
  }
}

TEST(ImageBuild, SameSeedSameImageOtherSeedOtherVectors) {
  const Image a = build_image(5), b = build_image(5), c = build_image(6);
  EXPECT_EQ(a.text, b.text);
  EXPECT_EQ(a.text.size(), c.text.size()) << "layout does not depend on the seed";
  EXPECT_NE(a.text, c.text) << "the vector tables do";
}

// ---------------------------------------------------------------- fixups

Unit with_branch_over(std::uint32_t filler_words) {
  Unit u("far");
  Label l = u.label("target");
  // bne emits its delay slot as well, so the filler starts at word 2.
  u.bne(isa::t0, isa::t1, l);
  for (std::uint32_t k = 0; k < filler_words; ++k) u.nop();
  u.bind(l);
  // Gives the label a word of its own to point at.
  u.nop();
  return u;
}

TEST(Link, BranchOffsetsCountWordsFromTheDelaySlot) {
  // bne at 0, delay slot at 1, filler, target at 2 + n: offset n + 1.
  for (std::uint32_t n : {0u, 1u, 100u, 32766u}) {
    std::vector<Unit> units;
    units.push_back(with_branch_over(n));
    const Image img = link(std::move(units), 0);
    EXPECT_EQ(isa::simm16(img.text[0]), static_cast<std::int32_t>(n + 1)) << n;
    EXPECT_EQ(isa::branch_target(img.text_base, img.text[0]), img.text_base + 4 * (n + 2));
  }
}

TEST(Link, BackwardBranchAndLimit) {
  Unit u("back");
  Label top = u.bind_new("top");
  // The nops are words 0 to 32766 and the branch is word 32767. Its delay slot is word 32768,
  // which makes the distance back to word 0 exactly -32768.
  for (int k = 0; k < 32767; ++k) u.nop();
  u.beq(isa::zero, isa::zero, top);  // offset -32768: the farthest backward reach
  std::vector<Unit> units;
  units.push_back(std::move(u));
  const Image img = link(std::move(units), 0);
  EXPECT_EQ(isa::simm16(img.text[32767]), -32768);
}

TEST(Link, OutOfRangeBranchIsAnErrorNamingUnitAndLabel) {
  std::vector<Unit> units;
  units.push_back(with_branch_over(32767));  // offset 32768: one word too far
  try {
    link(std::move(units), 0);
    // Reached only if link returns normally, since a BuildError leaves the try block on the line
    // above.
    FAIL() << "no error";
  } catch (const BuildError& e) {
    const std::string m = e.what();
    EXPECT_NE(m.find("far"), std::string::npos) << m;
    EXPECT_NE(m.find("target"), std::string::npos) << m;
    EXPECT_NE(m.find("out of range"), std::string::npos) << m;
  }
}

TEST(Link, JumpsResolveAcrossUnitsAndStayInTheirRegion) {
  Unit a("a");
  // A string names a global symbol, which link looks up over all units, whereas a Label belongs to
  // the unit that made it.
  a.jal(std::string("callee"));
  Unit b("b");
  b.global("callee", true);
  b.nop();
  std::vector<Unit> units;
  units.push_back(std::move(a));
  units.push_back(std::move(b));
  const Image img = link(std::move(units), 0);
  EXPECT_EQ(isa::jump_target(img.text_base, img.text[0]), img.symbol("callee"));
  // The first unit is the jal and its delay slot, 8 bytes, and the padding takes the second to 16.
  EXPECT_EQ(img.symbol("callee"), img.text_base + 16) << "second unit on the next 16-byte boundary";

  // A jump whose target lies in another 256 MiB region cannot be encoded.
  Unit c("c");
  c.j(std::string("elsewhere"));
  std::vector<Unit> far;
  far.push_back(std::move(c));
  Unit d("d");
  d.global("elsewhere");
  d.nop();
  far.push_back(std::move(d));
  // Base just below a region boundary puts the target beyond it.
  EXPECT_THROW(link(std::move(far), 0, 0x8FFFFFF8u), BuildError);

  Unit e("e");
  e.jal(std::string("nowhere"));
  std::vector<Unit> missing;
  missing.push_back(std::move(e));
  EXPECT_THROW(link(std::move(missing), 0), BuildError);
}

TEST(UnitBuilder, RulesATemplateCannotBreakByAccident) {
  Unit u("rules");
  Label l = u.label("somewhere");
  // A branch in a delay slot.
  EXPECT_THROW(u.beq(isa::t0, isa::t1, l, slot(isa::jr(isa::ra))), BuildError);
  // An unbound label.
  Unit v("unbound");
  // Building this is legal, because a forward branch always names its label before the bind. Only
  // link can tell that the bind never came.
  v.b(v.label("never"));
  std::vector<Unit> units;
  units.push_back(std::move(v));
  EXPECT_THROW(link(std::move(units), 0), BuildError);
  // Comparisons and instructions under test belong to a case.
  Unit w("cases");
  // No begin_case came before, so there is no record that could take the check or the instruction
  // under test.
  EXPECT_THROW(w.check_bne(isa::v0, isa::v1, "comparison"), BuildError);
  EXPECT_THROW(w.iut(0), BuildError);
}

TEST(UnitBuilder, CaseRecordsBecomeAddressesWhenLinked) {
  // begin_test_unit emits the two opening words, which is why the case starts 8 bytes in.
  Unit u = begin_test_unit(8);
  u.begin_case("case_x", {{"A", 5, isa::t0}});
  u.li_spaced(isa::t0, 5);
  u.iut(isa::r_type(isa::Op::SLT, isa::v0, isa::t0, isa::t1));
  u.spacer(3);
  u.check_bne(isa::v0, isa::v1, "comparison");
  u.end_case();
  end_test_unit(u);
  std::vector<Unit> units;
  units.push_back(std::move(u));
  const Image img = link(std::move(units), 0);
  ASSERT_EQ(img.cases.size(), 1u);
  const CaseRecord& c = img.cases[0];
  EXPECT_EQ(c.test, 8);
  EXPECT_EQ(c.index, 1);
  EXPECT_EQ(c.begin, img.text_base + 8);
  // Eleven words: five for li_spaced, the slt as word 5, three spacers, then the bne as word 9
  // with its delay slot. That puts the slt at byte 20 and the check at byte 36 of the case.
  EXPECT_EQ(c.end, img.text_base + 8 + 4 * 11);
  ASSERT_EQ(c.iut.size(), 1u);
  EXPECT_EQ(c.iut[0], img.text_base + 8 + 20);
  ASSERT_EQ(c.checks.size(), 1u);
  EXPECT_EQ(c.checks[0].at, img.text_base + 8 + 36);
  EXPECT_EQ(isa::branch_target(c.checks[0].at, img.word_at(c.checks[0].at)), img.units[0].inst_error);
  // A case covers begin up to but not including end, and the lookup returns the record held in the
  // image itself, not a copy.
  EXPECT_EQ(img.case_at(c.begin + 12), &c);
  EXPECT_EQ(img.case_at(c.end), nullptr);
}

}  // namespace
}  // namespace frame_test
