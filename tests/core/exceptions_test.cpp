// Exceptions: each row makes one instruction raise one, and checks where the
// run ends (the first fetch of 0xBFC00380), Cause.ExcCode, EPC, BadVAddr,
// the branch-delay bit, and that the faulting instruction had no effect.
#include <gtest/gtest.h>

#include <optional>

#include "tests/support/mini.hpp"

namespace exceptions_test {
namespace {

using namespace sbst;
using namespace sbst::testutil;
using namespace sbst::isa;
namespace exc = sbst::run::exc;

struct Row {
  const char* name;
  std::vector<std::uint32_t> words;
  std::vector<std::pair<unsigned, std::uint32_t>> regs;
  unsigned code;
  unsigned at;                      // word index of the instruction that raised it
  bool bd = false;                  // in a delay slot: EPC is the branch, one word before
  std::optional<std::uint32_t> badvaddr = std::nullopt;
  std::uint32_t fetched = 0;        // a failed fetch: the address
};

std::vector<Row> rows() {
  const std::uint32_t sp = kSpacer;
  return {
      {"add overflows", {sp, r_type(Op::ADD, v0, t0, t1)}, {{t0, 0x7FFFFFFF}, {t1, 1}}, exc::kOv, 1},
      {"add of two negatives overflows", {r_type(Op::ADD, v0, t0, t1)}, {{t0, 0x80000000}, {t1, 0xFFFFFFFF}},
       exc::kOv, 0},
      {"addi overflows", {i_type(Op::ADDI, v0, t0, 1)}, {{t0, 0x7FFFFFFF}}, exc::kOv, 0},
      {"sub overflows", {r_type(Op::SUB, v0, t0, t1)}, {{t0, 0x80000000}, {t1, 1}}, exc::kOv, 0},
      {"misaligned lw", {mem(Op::LW, v0, 2, t0)}, {{t0, 0x80000100}}, exc::kAdEL, 0, false, 0x80000102},
      {"misaligned lh", {mem(Op::LH, v0, 1, t0)}, {{t0, 0x80000100}}, exc::kAdEL, 0, false, 0x80000101},
      {"misaligned sw", {sp, sp, mem(Op::SW, t1, 0, t0)}, {{t0, 0x80000101}}, exc::kAdES, 2, false, 0x80000101},
      {"misaligned sh", {mem(Op::SH, t1, 3, t0)}, {{t0, 0x80000100}}, exc::kAdES, 0, false, 0x80000103},
      {"lw from kuseg reaches nothing", {mem(Op::LW, v0, 0, t0)}, {{t0, 0x00001000}}, exc::kDBE, 0},
      {"lw past the end of RAM", {mem(Op::LW, v0, 0, t0)}, {{t0, 0x80100000}}, exc::kDBE, 0},
      {"sw into the boot ROM", {mem(Op::SW, t1, 0, t0)}, {{t0, 0xBFC00000}}, exc::kDBE, 0},
      {"a byte load from a board register", {mem(Op::LB, v0, 0, t0)}, {{t0, 0xFFFFFFF4}}, exc::kDBE, 0},
      {"a word load from a board address that is no register", {mem(Op::LW, v0, 0, t0)}, {{t0, 0xFFFFF00C}},
       exc::kDBE, 0},
      {"reserved word", {sp, 0xFC000000}, {}, exc::kRI, 1},
      {"syscall", {encode(Op::SYSCALL, {})}, {}, exc::kSys, 0},
      {"break", {encode(Op::BREAK, {})}, {}, exc::kBp, 0},
      {"a load in a delay slot", {branch(Op::BEQ, 0, 0, 5), mem(Op::LW, v0, 2, t0)}, {{t0, 0x80000100}}, exc::kAdEL, 1,
       true, 0x80000102},
      {"an overflow in the delay slot of a jump", {jump(Op::J, kBase + 0x40), r_type(Op::ADD, v0, t0, t0)},
       {{t0, 0x40000000}}, exc::kOv, 1, true},
      {"a transfer in a delay slot is refused", {jump(Op::J, kBase + 0x40), jump(Op::J, kBase + 0x80)}, {}, exc::kRI,
       1, true},
  };
}

void PrintTo(const Row& r, std::ostream* os) { *os << r.name; }

class Exceptions : public ::testing::TestWithParam<Row> {};

TEST_P(Exceptions, EndAtTheVectorWithCauseAndEpc) {
  const Row& row = GetParam();
  auto m = mini(row.words, row.regs);
  const std::uint32_t v0_before = 0x5A5A5A5A;
  m->core().set_reg(v0, v0_before);
  const auto& r = m->run();
  ASSERT_EQ(r.end, sbst::run::End::Exception) << row.name;
  EXPECT_EQ(r.pc, 0xBFC00380u) << row.name;
  ASSERT_TRUE(r.exception) << row.name;
  const auto& e = *r.exception;
  const std::uint32_t pc = kBase + 4 * row.at;
  EXPECT_EQ(e.code, row.code) << row.name;
  EXPECT_EQ(e.pc, pc) << row.name;
  EXPECT_EQ(e.word, row.words[row.at]) << row.name;
  EXPECT_EQ(e.bd, row.bd) << row.name;
  EXPECT_EQ(e.epc, row.bd ? pc - 4 : pc) << row.name;
  EXPECT_EQ(m->core().cp0(sbst::run::cp0::kEpc), e.epc) << row.name;
  const std::uint32_t cause = m->core().cp0(sbst::run::cp0::kCause);
  EXPECT_EQ((cause >> 2) & 31, row.code) << row.name;
  EXPECT_EQ(cause >> 31, row.bd ? 1u : 0u) << row.name;
  if (row.badvaddr) {
    EXPECT_EQ(m->core().cp0(sbst::run::cp0::kBadVAddr), *row.badvaddr) << row.name;
  }
  // The boot vectors stay selected; the instructions before the faulting one completed.
  EXPECT_TRUE(m->core().cp0(sbst::run::cp0::kStatus) & sbst::run::cp0::kStatusBev) << row.name;
  EXPECT_EQ(r.instructions, row.at) << row.name;
  EXPECT_EQ(m->core().reg(v0), v0_before) << row.name << ": the faulting instruction wrote its destination";
}

INSTANTIATE_TEST_SUITE_P(Core, Exceptions, ::testing::ValuesIn(rows()),
                         [](const ::testing::TestParamInfo<Row>& i) { return "row" + std::to_string(i.index); });

// Fetches: a jump to an odd address is an address error on the fetch of the
// target, to nothing a bus error; EPC is the target, not the jump.
TEST(FetchExceptions, NameTheTargetThatCouldNotBeFetched) {
  struct Case {
    std::uint32_t target;
    unsigned code;
  };
  for (const Case c : {Case{kBase + 2, exc::kAdEL}, Case{0x80100000, exc::kIBE}, Case{0xFFFFF000, exc::kIBE},
                       Case{0x00400000, exc::kIBE}}) {
    auto m = mini({isa::jr(t0), 0}, {{t0, c.target}});
    const auto& r = m->run();
    ASSERT_EQ(r.end, sbst::run::End::Exception) << std::hex << c.target;
    EXPECT_EQ(r.exception->code, c.code) << std::hex << c.target;
    EXPECT_TRUE(r.exception->fetch);
    EXPECT_EQ(r.exception->epc, c.target);
    EXPECT_FALSE(r.exception->bd);
    EXPECT_EQ(r.instructions, 2u) << "the jr and its delay slot ran";
    if (c.code == exc::kAdEL) {
      EXPECT_EQ(m->core().cp0(sbst::run::cp0::kBadVAddr), c.target);
    }
  }
}

// Running off the end of the ROM is a bus error on the next fetch; the ROM is
// also seen through kseg0.
TEST(FetchExceptions, RomThroughKseg0AndItsEnd) {
  auto m = mini({isa::jr(t0), 0, i_type(Op::ADDIU, v0, 0, 7), 0}, {{t0, 0x9FC00008}});
  const auto& r = m->run();
  ASSERT_EQ(r.end, sbst::run::End::Exception);
  EXPECT_EQ(m->core().reg(v0), 7u) << "the word at 0x9FC00008 is the ROM's third word";
  EXPECT_EQ(r.exception->code, exc::kIBE);
  EXPECT_EQ(r.exception->epc, 0x9FC00010u);
}

// Status: the exception pushes KUc/IEc onto the stack of three pairs.
TEST(ExceptionEntry, PushesTheKernelUserInterruptStack) {
  auto m = mini({encode(Op::MTC0, {.rt = t0, .rd = 12}), kSpacer, encode(Op::SYSCALL, {})}, {{t0, 0x00400003}});
  m->run();
  EXPECT_EQ(m->core().cp0(sbst::run::cp0::kStatus), 0x0040000Cu);
}

}  // namespace
}  // namespace exceptions_test
