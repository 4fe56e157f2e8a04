// Counted loops of one register operation closed by bne against a register
// the loop does not write: the fast path takes their passes in closed form.
// At every instruction limit inside and around such a loop, and for loops
// that end, wrap around 2^32 or never end, the fast path must stop where the
// exact path, which runs pass by pass, stops: same registers, same pc, same
// instruction count, same kind of stop.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/bus.hpp"
#include "core/core.hpp"
#include "isa/isa.hpp"

namespace counted_loop_test {
namespace {

using namespace sbst;
using isa::Op;

constexpr std::uint32_t kRom = 0xBFC00000;
constexpr std::uint32_t kBase = 0xBFC00400;
constexpr std::uint32_t kSpacer = 0x00000021;  // addu $zero, $zero, $zero
constexpr unsigned kCount = 8, kTarget = 9, kStep = 10;

enum class Form { Addiu, AdduCountFirst, AdduCountSecond, Subu };

struct Loop {
  const char* name;
  Form form;
  std::uint32_t start, step, target;
  bool target_first;  // bne target, count instead of bne count, target
};

// A program: set the three registers, then the loop, then the stop.
std::vector<std::uint32_t> program(const Loop& l) {
  std::vector<std::uint32_t> w;
  const auto li = [&](unsigned r, std::uint32_t v) {
    w.push_back(isa::i_type(Op::LUI, r, 0, v >> 16));
    for (int i = 0; i < 3; ++i) w.push_back(kSpacer);
    w.push_back(isa::i_type(Op::ORI, r, r, v & 0xFFFF));
    for (int i = 0; i < 3; ++i) w.push_back(kSpacer);
  };
  li(kCount, l.start);
  li(kTarget, l.target);
  li(kStep, l.step);
  const auto top = static_cast<std::uint32_t>(w.size());
  switch (l.form) {
    case Form::Addiu: w.push_back(isa::i_type(Op::ADDIU, kCount, kCount, l.step & 0xFFFF)); break;
    case Form::AdduCountFirst: w.push_back(isa::r_type(Op::ADDU, kCount, kCount, kStep)); break;
    case Form::AdduCountSecond: w.push_back(isa::r_type(Op::ADDU, kCount, kStep, kCount)); break;
    case Form::Subu: w.push_back(isa::r_type(Op::SUBU, kCount, kCount, kStep)); break;
  }
  for (int i = 0; i < 3; ++i) w.push_back(kSpacer);
  const auto back = static_cast<std::int32_t>(top) - static_cast<std::int32_t>(w.size()) - 1;
  w.push_back(l.target_first ? isa::branch(Op::BNE, kTarget, kCount, back) : isa::branch(Op::BNE, kCount, kTarget, back));
  w.push_back(0);
  w.push_back(0);  // the stop: the word after the delay slot
  return w;
}

struct End {
  core::Core::Stop stop;
  std::uint32_t pc;
  std::uint64_t instructions;
  std::uint32_t regs[32];
};

End run(const std::vector<std::uint32_t>& words, bool exact_only, std::uint64_t limit) {
  std::vector<std::uint32_t> rom(0x400 / 4, 0);
  rom.insert(rom.end(), words.begin(), words.end());
  core::Bus bus(rom, 1u << 16);
  core::Core::Config cfg;
  cfg.exact_only = exact_only;
  cfg.max_instructions = limit;
  core::Core c(bus, nullptr, cfg);
  c.add_stop(kRom + 4 * static_cast<std::uint32_t>(rom.size() - 1));
  c.reset();
  c.set_pc(kBase);
  End e{};
  e.stop = c.run();
  e.pc = c.pc();
  e.instructions = c.instructions();
  for (unsigned r = 0; r < 32; ++r) e.regs[r] = c.reg(r);
  return e;
}

// 3 * 8 words set the registers, then each pass is the operation, three
// spacers, the branch and its delay slot.
constexpr std::uint64_t kPrologue = 24, kPass = 6;

const Loop kLoops[] = {
    {"countdown_from_100", Form::Addiu, 100, 0xFFFFFFFF, 0, false},
    {"countup_by_3", Form::Addiu, 0, 3, 300, true},
    {"even_step_that_never_meets", Form::Addiu, 1, 4, 0, false},
    {"even_step_that_meets", Form::Addiu, 0x10, 8, 0x110, false},
    {"step_zero_never_ends", Form::Addiu, 5, 0, 7, false},
    {"wraps_past_zero", Form::Addiu, 0xFFFFFFF0, 0x7, 0x12, false},
    {"addu_by_register", Form::AdduCountFirst, 0x00010000, 0x00010000, 0x00400000, false},
    {"addu_register_first", Form::AdduCountSecond, 7, 0xFFFFFFFD, 1, true},
    {"subu_by_register", Form::Subu, 50, 5, 0, false},
    {"passes_past_the_first_limits", Form::Addiu, 0, 7, 7 * 30'000, false},
    {"subu_odd_step_wraps", Form::Subu, 3, 0x00012345, 0x5, false},
};

class CountedLoops : public ::testing::TestWithParam<Loop> {};

TEST_P(CountedLoops, FastPathStopsWhereTheExactPathStopsAtEveryLimit) {
  const Loop& l = GetParam();
  const auto words = program(l);
  std::vector<std::uint64_t> limits;
  for (std::uint64_t k = kPrologue - 2; k < kPrologue + 5 * kPass + 3; ++k) limits.push_back(k);
  // Around the natural end of the loops that end, and far past it.
  const End whole = run(words, true, 200'000);
  for (std::uint64_t d = 0; d < 2 * kPass + 2; ++d)
    if (whole.instructions > d) limits.push_back(whole.instructions - d);
  limits.push_back(whole.instructions + 1);
  limits.push_back(123'457);
  for (const std::uint64_t limit : limits) {
    SCOPED_TRACE("instruction limit " + std::to_string(limit));
    const End exact = run(words, true, limit);
    const End fast = run(words, false, limit);
    EXPECT_EQ(fast.stop, exact.stop);
    EXPECT_EQ(fast.pc, exact.pc);
    EXPECT_EQ(fast.instructions, exact.instructions);
    for (unsigned r = 0; r < 32; ++r) EXPECT_EQ(fast.regs[r], exact.regs[r]) << "$" << r;
    if (::testing::Test::HasFailure()) return;
  }
}

INSTANTIATE_TEST_SUITE_P(Loops, CountedLoops, ::testing::ValuesIn(kLoops),
                         [](const ::testing::TestParamInfo<Loop>& i) { return std::string(i.param.name); });

// Loops far longer than anyone would run pass by pass end at once and in
// the state the congruence gives: a step of 7 from 0 meets 1 after the
// inverse of 7 modulo 2^32 passes.
TEST(CountedLoopsClosedForm, ALoopOfBillionsOfPassesEndsInTheStateItsArithmeticGives) {
  const Loop l{"", Form::Addiu, 0, 7, 1, false};
  const std::uint64_t passes = 0xB6DB6DB7u;  // 7 * 0xB6DB6DB7 == 1 (mod 2^32)
  const End e = run(program(l), false, 1ull << 40);
  EXPECT_EQ(e.stop, core::Core::Stop::Address);
  EXPECT_EQ(e.instructions, kPrologue + passes * kPass);
  EXPECT_EQ(e.regs[kCount], 1u);
}

}  // namespace
}  // namespace counted_loop_test
