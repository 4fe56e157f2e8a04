// The start unit: the reset entry, the fixed entries at 0x100 and 0x380, the
// guard blocks, locate, inst_test, test_end and wait_1s. Its layout is fixed;
// every block is padded to its offset and a block that would overrun the next
// one is a build error.
#include "image/include/procedure.hpp"

namespace sbst::image {

using isa::Op;
using namespace isa;

namespace {

// Fixed offsets from 0xBFC00000.
constexpr std::uint32_t kReset = 0x000;
constexpr std::uint32_t kGuard1 = 0x008;
constexpr std::uint32_t kGuard2 = 0x0EC;   // ends directly before test_finish
constexpr std::uint32_t kFinish = 0x100;
constexpr std::uint32_t kGuard3 = 0x10C;
constexpr std::uint32_t kException = 0x380;
constexpr std::uint32_t kLocate = 0x38C;
static_assert(kGuard2 + 5 * 4 == kFinish);
static_assert(kLocate == kException + 3 * 4);

// From inst_test on the blocks follow one another, and inst_test holds four
// words (jal, nop, jal wait_1s, nop) per test of the table.
struct Layout {
  std::uint32_t inst_test, test_end, wait, end;
};
// With the full suite's handler, locate clears its resume word in nine more.
constexpr std::uint32_t kLocateWords = 40, kArmClearWords = 9;
constexpr Layout layout_for(std::size_t tests, bool handler = false) {
  Layout l{};
  l.inst_test = kLocate + (kLocateWords + (handler ? kArmClearWords : 0)) * 4;
  l.test_end = l.inst_test + static_cast<std::uint32_t>(tests) * 4 * 4;
  l.wait = l.test_end + 72 * 4;
  l.end = l.wait + 30 * 4;
  return l;
}
// The boot image's twenty tests give the fixed layout of the start unit.
static_assert(layout_for(kTests.size()).inst_test == 0x42C);
static_assert(layout_for(kTests.size()).test_end == 0x56C);
static_assert(layout_for(kTests.size()).wait == 0x68C);
static_assert(layout_for(kTests.size()).end == 0x704);

// Zero words up to a fixed offset; a block that ran past it is a layout error.
void pad_to(Unit& u, std::uint32_t offset) {
  if (u.here() * 4 > offset)
    throw BuildError("start: block overruns offset " + std::to_string(offset) + " (at " +
                     std::to_string(u.here() * 4) + ")");
  while (u.here() * 4 < offset) u.nop();
}

void expect_at(const Unit& u, std::uint32_t offset, const char* what) {
  if (u.here() * 4 != offset)
    throw BuildError(std::string("start: ") + what + " ends at offset " + std::to_string(u.here() * 4) +
                     ", not " + std::to_string(offset));
}

// Never executed on a working core; reached anyway, it clobbers $t0-$t4 and
// reads the word at 0x80000000, and execution runs on into the zero words.
void guard_block(Unit& u) {
  u.emit(0x3C088000);  // lui $t0, 0x8000
  u.emit(0x25290001);  // addiu $t1, $t1, 1
  u.emit(0x01005025);  // or $t2, $t0, $zero
  u.emit(0x01AE5821);  // addu $t3, $t5, $t6
  u.emit(0x8D0C0000);  // lw $t4, 0($t0)
}

// addiu $t0, $t0, 1; b <self>; nop. Nothing reads $t0 here, so the three-slot
// distance of the read from its own last write does not matter.
void spin_loop(Unit& u, const char* name) {
  Label self = u.bind_new(name);
  u.emit(i_type(Op::ADDIU, t0, t0, 1));
  u.b(self);
}

// The full suite's exception handler (the protocol: image/include/board.hpp).
// It uses $k0, $k1 and $at only, and reads each of them four slots or more
// after writing it; what the case did before the exception it never reads.
void exception_handler(Unit& u) {
  u.global("exception_handler", /*function=*/true);
  Label spin = u.label("exception_spin");
  Label resume = u.label("exception_handler.resume");
  Label fail = u.label("exception_handler.fail");
  const auto mfc0 = [&](unsigned rt, unsigned rd) { u.emit(encode(Op::MFC0, Fields{.rt = rt, .rd = rd})); };
  const unsigned base = arm::kBase, got = arm::kGot, want = arm::kWant;
  const auto at_arm = [](std::uint32_t off) { return static_cast<std::int32_t>(off); };
  u.li_spaced(base, arm::kBlock);
  u.li_spaced(want, arm::kCauseMask);
  mfc0(got, 13);  // Cause
  u.spacer(3);
  u.emit(r_type(Op::AND, got, got, want));  // BD and ExcCode: the interrupt bits are not the case's
  u.emit(mem(Op::LW, want, at_arm(arm::kResume), base));
  u.spacer(3);
  u.beq(want, zero, spin);  // no case expects an exception
  u.emit(mem(Op::LW, want, at_arm(arm::kCause), base));
  u.spacer(3);
  u.bne(got, want, fail);
  mfc0(got, 14);  // EPC
  u.emit(mem(Op::LW, want, at_arm(arm::kEpc), base));
  u.spacer(3);
  u.bne(got, want, fail);
  mfc0(got, 8);  // BadVAddr
  u.emit(mem(Op::LW, want, at_arm(arm::kCheckBadVAddr), base));
  u.spacer(3);
  u.beq(want, zero, resume);
  u.emit(mem(Op::LW, want, at_arm(arm::kBadVAddr), base));
  u.spacer(3);
  u.bne(got, want, fail);
  // Both exits disarm first, so that an exception nobody expects spins.
  const std::uint32_t rfe = encode(Op::RFE, Fields{});
  u.bind(resume);
  u.local_symbol("exception_handler.resume");
  u.emit(mem(Op::LW, got, at_arm(arm::kResume), base));
  u.emit(mem(Op::SW, zero, at_arm(arm::kResume), base));
  u.spacer(2);
  u.jr(got, slot(rfe));
  u.bind(fail);
  u.local_symbol("exception_handler.fail");
  u.emit(mem(Op::LW, got, at_arm(arm::kFail), base));
  u.emit(mem(Op::SW, zero, at_arm(arm::kResume), base));
  u.spacer(2);
  u.jr(got, slot(rfe));
  u.set_symbol_size("exception_handler", u.here());
  // An exception no case armed ends here, as the boot image's entry loop does.
  u.bind(spin);
  u.global("exception_spin");
  u.emit(i_type(Op::ADDIU, t0, t0, 1));
  u.b(spin);
  u.touches_ram(arm::kBlock, arm::kBlock + arm::kWords * 4 - 1);
}

}  // namespace

Unit make_start_unit(TestTable tests, bool handler) {
  const Layout at = layout_for(tests.size(), handler);
  Unit u("start");
  Label locate = u.label("locate");
  Label finish = u.label("test_finish");

  // Reset entry.
  pad_to(u, kReset);
  u.global("_start");
  u.global("start");
  u.j(locate);

  pad_to(u, kGuard1);
  guard_block(u);
  pad_to(u, kGuard2);
  guard_block(u);

  // test_finish: the endless loop at the end of the run.
  expect_at(u, kFinish, "the second guard block");
  u.global("test_finish");
  u.bind(finish);
  u.emit(i_type(Op::ADDIU, t0, t0, 1));
  u.b(finish);
  guard_block(u);

  // Exception entry: the same loop at its own address, forever.
  pad_to(u, kException);
  if (handler) {
    // Three words, as the loop it replaces: locate's place stays.
    u.local_symbol("exception_entry");
    u.j(std::string("exception_handler"));
    u.nop();
  } else {
    spin_loop(u, "exception_entry");
  }

  // locate: board registers to the running state, pass counter to 0.
  expect_at(u, kLocate, "the exception entry");
  u.global("locate");
  u.bind(locate);
  u.li_spaced(a0, board::kIndicatorB);
  u.li_spaced(a1, board::kIndicatorA);
  u.li_spaced(a2, board::kIndicatorMask);
  u.li_spaced(role::kProgressAddr, board::kProgress);
  u.li_spaced(t1, 2);
  u.li_spaced(t2, 1);
  u.li_spaced(t3, 0x0000FFFF);
  u.emit(i_type(Op::LUI, role::kPassCount, 0, 0));
  // No spacers: each store reads registers written four or more slots before.
  u.emit(mem(Op::SW, t1, 0, a0));
  u.emit(mem(Op::SW, t2, 0, a1));
  u.emit(mem(Op::SW, t3, 0, a2));
  u.emit(mem(Op::SW, role::kPassCount, 0, role::kProgressAddr));
  if (handler) {
    // RAM holds anything at reset: no case expects an exception yet.
    u.li_spaced(arm::kBase, arm::kBlock);
    u.spacer(3);
    u.emit(mem(Op::SW, zero, static_cast<std::int32_t>(arm::kResume), arm::kBase));
  }

  // inst_test: twenty calls, each followed by the pause.
  expect_at(u, at.inst_test, "locate");
  u.global("inst_test");
  for (const TestDescriptor& t : tests) {
    u.jal(t.procedure_name());
    u.jal(std::string("wait_1s"));
  }

  // test_end: the verdict.
  expect_at(u, at.test_end, "inst_test");
  u.global("test_end");
  Label pass = u.label("test_end.pass");
  Label common = u.label("test_end.done");
  u.li_spaced(role::kTestId, static_cast<std::uint32_t>(tests.size()));
  u.spacer(3);
  u.beq(role::kTestId, role::kPassCount, pass);
  // Failed: mask 0, both indicators 2.
  u.li_spaced(a0, board::kIndicatorMask);
  u.li_spaced(a1, board::kIndicatorB);
  u.li_spaced(a2, board::kIndicatorA);
  u.li_spaced(t1, 2);
  u.spacer(2);
  u.emit(mem(Op::SW, zero, 0, a0));
  u.emit(mem(Op::SW, t1, 0, a1));
  u.emit(mem(Op::SW, t1, 0, a2));
  u.b(common);
  // Passed: both indicators 1; the mask keeps the 0x0000FFFF of locate.
  u.bind(pass);
  u.li_spaced(t1, 1);
  u.li_spaced(a0, board::kIndicatorB);
  u.li_spaced(a1, board::kIndicatorA);
  u.spacer(2);
  u.emit(mem(Op::SW, t1, 0, a0));
  u.emit(mem(Op::SW, t1, 0, a1));
  // Both paths: the done marker, then the final loop.
  u.bind(common);
  u.li_spaced(t1, 0xFF);
  u.li_spaced(t0, board::kDone);
  u.spacer(3);
  u.emit(mem(Op::SW, t1, 0, t0));
  u.j(finish);

  // wait_1s: one read of skip_delay_reg, then 1 or 0x200001 passes of a
  // six-slot loop.
  expect_at(u, at.wait, "test_end");
  u.global("wait_1s", /*function=*/true);
  Label count = u.label("wait_1s.count");
  Label loop = u.label("wait_1s.loop");
  u.li_spaced(t1, board::kSkipDelay);
  u.emit(i_type(Op::LUI, t0, 0, 0));
  u.spacer(2);
  u.emit(mem(Op::LW, t2, 0, t1));
  u.spacer(3);
  u.bne(t2, zero, count);
  u.emit(i_type(Op::LUI, t0, 0, 0x0020));  // only when the register read zero
  u.bind(count);
  u.spacer(3);
  u.emit(i_type(Op::ADDIU, t0, t0, 1));
  u.spacer(3);
  u.bind(loop);
  u.emit(i_type(Op::ADDIU, t0, t0, 0xFFFF));  // -1
  u.spacer(3);
  u.bne(t0, zero, loop);
  u.jr(ra);
  u.set_symbol_size("wait_1s", u.here());
  expect_at(u, at.end, "wait_1s");
  if (handler) exception_handler(u);
  return u;
}

}  // namespace sbst::image
