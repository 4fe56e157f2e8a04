// The eight arithmetic and logic units as built and linked into the image:
// their sizes and symbols, the lui unit's set-up and reset words, the case
// records against the words they describe, the registers the cases touch, and
// the spacing rule along the straight-line path of every case.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "image/include/frame.hpp"
#include "image/include/procedure.hpp"
#include "image/include/image.hpp"
#include "image/include/tests.hpp"
#include "image/inst/alu.hpp"
#include "isa/isa.hpp"
#include "tests/image/hex.hpp"

namespace sbst::image {
namespace alu_units_test {
namespace {

using isa::Op;

using alutest::hex;

constexpr std::uint32_t bit(unsigned r) { return 1u << r; }

struct UnitCase {
  int test;
  UnitMaker make;
  std::uint32_t words;       // the whole unit, prologue to inst_error
  int cases;
  std::uint32_t case_words;
  const char* tmpl;
  Op op;                     // the instruction under test
  std::uint32_t may_write;   // registers a case may write
};

const std::vector<UnitCase>& unit_cases() {
  using namespace isa;
  static const std::vector<UnitCase> t = {
      {1, make_n1_lui, 1948, 192, 10, "case_lui", Op::LUI, bit(t0) | bit(t1) | bit(a0)},
      {2, make_n2_addu, 2 + 301 * 21 + 13, 301, 21, "case_addu", Op::ADDU, bit(t0) | bit(t1) | bit(v0) | bit(v1)},
      {3, make_n3_addiu, 2 + 301 * 16 + 13, 301, 16, "case_addiu", Op::ADDIU, bit(t0) | bit(v0) | bit(v1)},
      {7, make_n7_or, 2 + 301 * 21 + 13, 301, 21, "case_or", Op::OR, bit(t0) | bit(t1) | bit(v0) | bit(v1)},
      {8, make_n8_slt, 2 + 301 * 21 + 13, 301, 21, "case_slt", Op::SLT, bit(t0) | bit(t1) | bit(v0) | bit(v1)},
      {9, make_n9_slti, 2 + 301 * 16 + 13, 301, 16, "case_slti", Op::SLTI, bit(t0) | bit(v0) | bit(v1)},
      {10, make_n10_sltiu, 2 + 301 * 16 + 13, 301, 16, "case_sltiu", Op::SLTIU, bit(t0) | bit(v0) | bit(v1)},
      {11, make_n11_sll, 2 + 301 * 16 + 13, 301, 16, "case_sll", Op::SLL, bit(t0) | bit(v0) | bit(v1)},
  };
  return t;
}

const Image& image_for(std::uint64_t seed) {
  static const Image one = build_image(1);
  static const Image other = build_image(0x0123456789ABCDEFull);
  return seed == 1 ? one : other;
}

TEST(AluUnits, SizesAndCaseCount) {
  for (const UnitCase& uc : unit_cases()) {
    SCOPED_TRACE("test " + std::to_string(uc.test));
    const Unit u = uc.make(full_request(uc.test, 42));
    EXPECT_EQ(u.words().size(), uc.words);
    ASSERT_EQ(u.cases().size(), static_cast<std::size_t>(uc.cases));
    for (const CaseRecord& c : u.cases()) {
      EXPECT_EQ(c.end - c.begin, uc.case_words) << "case " << c.index;
      EXPECT_EQ(c.tmpl, uc.tmpl) << "case " << c.index;
      EXPECT_EQ(c.test, uc.test);
    }
  }
}

// The procedure symbol covers the unit to the end of inst_error; the cases
// stand back to back from the prologue (or the lui unit's set-up) to the
// pass epilogue.
TEST(AluUnits, LinkedPlacementAndSymbols) {
  for (std::uint64_t seed : {std::uint64_t{1}, std::uint64_t{0x0123456789ABCDEFull}}) {
    const Image& img = image_for(seed);
    for (const UnitCase& uc : unit_cases()) {
      SCOPED_TRACE("test " + std::to_string(uc.test) + " seed " + std::to_string(seed));
      const PlacedUnit* pu = img.unit_for_test(uc.test);
      ASSERT_NE(pu, nullptr);
      EXPECT_EQ(pu->end - pu->begin, uc.words * 4);
      EXPECT_EQ(pu->inst_error, pu->end - 7 * 4);
      EXPECT_EQ(pu->begin % 16, 0u);
      const Symbol* s = img.find_symbol(procedure_name(uc.test));
      ASSERT_NE(s, nullptr);
      EXPECT_EQ(s->addr, pu->begin);
      EXPECT_EQ(s->size, uc.words * 4);
      EXPECT_TRUE(s->global);
      EXPECT_TRUE(s->function);

      const auto cases = img.cases_of(uc.test);
      ASSERT_EQ(cases.size(), static_cast<std::size_t>(uc.cases));
      const std::uint32_t setup = uc.test == 1 ? 2 : 0;  // lui $t2 and the first reset
      EXPECT_EQ(cases.front()->begin, pu->begin + (2 + setup) * 4);
      EXPECT_EQ(cases.back()->end, pu->end - 13 * 4);
      for (std::size_t i = 1; i < cases.size() && uc.test != 1; ++i)
        EXPECT_EQ(cases[i]->begin, cases[i - 1]->end) << "case " << i + 1;
    }
  }
}

TEST(AluUnits, ImageLinksForSeveralSeeds) {
  for (std::uint64_t seed : {std::uint64_t{0}, std::uint64_t{3}, std::uint64_t{0xFFFFFFFFFFFFFFFFull}})
    EXPECT_NO_THROW(build_image(seed)) << "seed " << seed;
}

// lui $t2, 0x0001 once after the prologue; addiu $t1, $zero, 0 before each
// group of sixteen cases, and nowhere else.
TEST(AluUnits, LuiSetupAndGroupResets) {
  const Unit u = make_n1_lui(full_request(1, 1));
  const auto& w = u.words();
  EXPECT_EQ(hex(w[0]), "0x3C100100");
  EXPECT_EQ(hex(w[1]), "0x24120000");
  EXPECT_EQ(hex(w[2]), "0x3C0A0001");
  std::vector<std::size_t> resets, steps;
  for (std::size_t i = 0; i < w.size(); ++i) {
    if (w[i] == 0x24090000) resets.push_back(i);
    if (w[i] == 0x3C0A0001) steps.push_back(i);
  }
  EXPECT_EQ(steps, std::vector<std::size_t>{2});
  std::vector<std::size_t> want;
  for (std::size_t g = 0; g < 12; ++g) want.push_back(3 + g * 161);
  EXPECT_EQ(resets, want);
  // Each case's reference lui names its group base; the lui under test its V.
  const std::array<std::uint32_t, 12> bases = {0x0000, 0x1010, 0x2020, 0x3030, 0x4040, 0x5040,
                                               0x6050, 0x8060, 0xA070, 0xC080, 0xE090, 0xF0A0};
  for (std::size_t g = 0; g < 12; ++g)
    for (std::uint32_t k = 0; k < 16; ++k) {
      const std::size_t at = 4 + g * 161 + k * 10;
      EXPECT_EQ(hex(w[at]), hex(0x3C040000 | bases[g])) << "group " << g + 1 << " case " << k;
      EXPECT_EQ(hex(w[at + 1]), hex(0x3C080000 | (bases[g] + k))) << "group " << g + 1 << " case " << k;
    }
}

// Each case's record against its words: the register loads carry A, B and E
// as recorded, the word under test is the instruction with the recorded
// immediate or shift amount, and the compare reaches inst_error.
std::uint32_t loaded(const std::vector<std::uint32_t>& w, unsigned r) {
  for (std::size_t i = 0; i + 4 < w.size(); ++i)
    if (isa::decode(w[i]) == Op::LUI && isa::rt(w[i]) == r && isa::decode(w[i + 4]) == Op::ADDIU &&
        isa::rt(w[i + 4]) == r && isa::rs(w[i + 4]) == r)
      return (isa::imm16(w[i]) << 16) + isa::imm16_sext(w[i + 4]);
  ADD_FAILURE() << "no li_spaced of register " << r;
  return 0;
}

TEST(AluUnits, CaseRecordsDescribeTheirWords) {
  const Image& img = image_for(1);
  for (const UnitCase& uc : unit_cases()) {
    SCOPED_TRACE("test " + std::to_string(uc.test));
    const PlacedUnit* pu = img.unit_for_test(uc.test);
    ASSERT_NE(pu, nullptr);
    for (const CaseRecord* c : img.cases_of(uc.test)) {
      SCOPED_TRACE("case " + std::to_string(c->index));
      std::vector<std::uint32_t> w;
      for (std::uint32_t a = c->begin; a < c->end; a += 4) w.push_back(img.word_at(a));
      ASSERT_EQ(c->iut.size(), 1u);
      const std::uint32_t iut = img.word_at(c->iut[0]);
      ASSERT_EQ(isa::decode(iut), uc.op);
      ASSERT_EQ(c->checks.size(), 1u);
      const Check& k = c->checks[0];
      EXPECT_EQ(k.what, "comparison");
      EXPECT_EQ(k.at, c->end - 8);
      EXPECT_EQ(isa::decode(img.word_at(k.at)), Op::BNE);
      EXPECT_EQ(isa::branch_target(k.at, img.word_at(k.at)), pu->inst_error);
      EXPECT_EQ(img.word_at(k.at + 4), isa::kNop);
      EXPECT_EQ(isa::rs(img.word_at(k.at)), k.got);
      EXPECT_EQ(isa::rt(img.word_at(k.at)), k.want);

      const auto& f = c->vector;
      if (uc.test == 1) {
        ASSERT_EQ(f.size(), 3u);
        EXPECT_EQ(isa::imm16(iut), f[0].value);         // V
        EXPECT_EQ(isa::imm16(w[0]), f[1].value);        // B, the reference lui
        EXPECT_EQ(f[2].value, f[0].value << 16);        // expected
        EXPECT_EQ(isa::rt(iut), k.got);
        continue;
      }
      ASSERT_EQ(f.size(), 3u);
      EXPECT_EQ(f[0].name, "A");
      EXPECT_EQ(f[2].name, "E");
      EXPECT_EQ(loaded(w, static_cast<unsigned>(f[0].reg)), f[0].value);
      EXPECT_EQ(loaded(w, static_cast<unsigned>(f[2].reg)), f[2].value);
      EXPECT_EQ(static_cast<unsigned>(f[2].reg), k.want);
      if (uc.case_words == 21) {
        EXPECT_EQ(f[1].name, "B");
        EXPECT_EQ(loaded(w, static_cast<unsigned>(f[1].reg)), f[1].value);
        EXPECT_EQ(isa::rs(iut), static_cast<unsigned>(f[0].reg));
        EXPECT_EQ(isa::rt(iut), static_cast<unsigned>(f[1].reg));
        EXPECT_EQ(isa::rd(iut), k.got);
      } else if (uc.op == Op::SLL) {
        EXPECT_EQ(f[1].name, "sa");
        EXPECT_EQ(isa::sa(iut), f[1].value);
        EXPECT_EQ(isa::rt(iut), static_cast<unsigned>(f[0].reg));
        EXPECT_EQ(isa::rs(iut), 0u);
        EXPECT_EQ(isa::rd(iut), k.got);
      } else {
        EXPECT_EQ(f[1].name, "I");
        EXPECT_EQ(isa::imm16(iut), f[1].value);
        EXPECT_EQ(isa::rs(iut), static_cast<unsigned>(f[0].reg));
        EXPECT_EQ(isa::rt(iut), k.got);
      }
    }
  }
}

// A case writes only its own registers and never reads one it has not
// loaded (the lui cases also read the running offset and the step).
TEST(AluUnits, CasesTouchOnlyTheirRegisters) {
  using namespace isa;
  const Image& img = image_for(1);
  for (const UnitCase& uc : unit_cases()) {
    SCOPED_TRACE("test " + std::to_string(uc.test));
    const std::uint32_t may_read = uc.test == 1 ? uc.may_write | bit(t2) : uc.may_write;
    for (const CaseRecord* c : img.cases_of(uc.test))
      for (std::uint32_t a = c->begin; a < c->end; a += 4) {
        const std::uint32_t w = img.word_at(a);
        EXPECT_EQ(writes_mask(w) & ~uc.may_write, 0u) << "case " << c->index << " word " << hex(w);
        EXPECT_EQ(reads_mask(w) & ~may_read, 0u) << "case " << c->index << " word " << hex(w);
      }
  }
}

// Distance in slots from the last write of each register read, along a
// straight-line run of words; the first violation, or "" if none.
std::string spacing_violation(const std::vector<std::uint32_t>& w, std::uint32_t first_addr) {
  std::array<long, 32> last{};
  last.fill(-100);
  for (std::size_t i = 0; i < w.size(); ++i) {
    const std::uint32_t rd = isa::reads_mask(w[i]);
    for (unsigned r = 1; r < 32; ++r)
      if ((rd & bit(r)) && static_cast<long>(i) - last[r] < 4)
        return hex(first_addr + static_cast<std::uint32_t>(i) * 4) + " reads $" + std::string(isa::reg_name(r)) +
               " " + std::to_string(static_cast<long>(i) - last[r]) + " slots after its write";
    const std::uint32_t wr = isa::writes_mask(w[i]);
    for (unsigned r = 1; r < 32; ++r)
      if (wr & bit(r)) last[r] = static_cast<long>(i);
  }
  return "";
}

TEST(AluUnits, SpacingRuleWithinEveryCase) {
  const Image& img = image_for(1);
  for (const UnitCase& uc : unit_cases())
    for (const CaseRecord* c : img.cases_of(uc.test)) {
      std::vector<std::uint32_t> w;
      for (std::uint32_t a = c->begin; a < c->end; a += 4) w.push_back(img.word_at(a));
      EXPECT_EQ(spacing_violation(w, c->begin), "") << "test " << uc.test << " case " << c->index;
    }
}

// On a working core every compare falls through, so the executed path of a
// passing procedure is the unit's words in order, prologue to jr and its
// delay slot: across case boundaries and the lui unit's group resets too.
TEST(AluUnits, SpacingRuleAlongThePassingPath) {
  const Image& img = image_for(1);
  for (const UnitCase& uc : unit_cases()) {
    const PlacedUnit* pu = img.unit_for_test(uc.test);
    ASSERT_NE(pu, nullptr);
    std::vector<std::uint32_t> w;
    for (std::uint32_t a = pu->begin; a < pu->end; a += 4) w.push_back(img.word_at(a));
    EXPECT_EQ(spacing_violation(w, pu->begin), "") << "test " << uc.test;
  }
}

// The checker itself: it sees a read three slots after a write.
TEST(AluUnits, SpacingCheckerCatchesAShortGap) {
  using namespace isa;
  const std::vector<std::uint32_t> w = {i_type(Op::LUI, t0, 0, 1), kSpacer, kSpacer,
                                        r_type(Op::ADDU, v0, t0, zero)};
  EXPECT_NE(spacing_violation(w, 0), "");
  std::vector<std::uint32_t> ok = w;
  ok.insert(ok.begin() + 1, kSpacer);
  EXPECT_EQ(spacing_violation(ok, 0), "");
}

}  // namespace
}  // namespace alu_units_test
}  // namespace sbst::image
