// Faults of the reference core. Each row of the first table runs a few words
// with one fault at core scope and checks the broken behaviour the fault
// describes; the same words on a working core must give the correct one, so
// every row tells the two apart. The later tests run the boot image with
// faults of the start-up sequence, the frame and the board.
#include <gtest/gtest.h>

#include <optional>

#include "run/report.hpp"
#include "tests/support/mini.hpp"
#include "tests/support/image_run.hpp"

namespace core_faults_test {
namespace {

using namespace sbst;
using namespace sbst::testutil;
using namespace sbst::isa;
namespace exc = sbst::run::exc;

constexpr std::uint32_t kRam = 0x80000100;

struct Outcome {
  std::vector<std::pair<unsigned, std::uint32_t>> regs;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> ram = {};
  std::optional<unsigned> exception = std::nullopt;
};

struct FaultRow {
  const char* fault;  // with @core where the default scope is narrower
  std::vector<std::uint32_t> words;
  std::vector<std::pair<unsigned, std::uint32_t>> regs;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> ram_in;
  Outcome faulty, correct;
};

std::vector<FaultRow> fault_rows() {
  const std::uint32_t nop = kNop;
  const auto one = [](unsigned r) { return i_type(Op::ADDIU, r, 0, 1); };
  // beq/bne at word 0 to word 3, an instruction in its delay slot, one word it skips when taken
  const auto over = [&](std::uint32_t br) { return std::vector<std::uint32_t>{br, one(v0), one(v1), one(a0)}; };
  return {
      {"reset-jump-not-taken", over(jump(Op::J, kBase + 12)), {}, {}, {{{v0, 1}, {v1, 1}, {a0, 1}}},
       {{{v0, 1}, {v1, 0}, {a0, 1}}}},
      {"s2-corrupted", {i_type(Op::ADDIU, s2, 0, 0)}, {{s2, 7}}, {}, {{{s2, 1}}}, {{{s2, 0}}}},
      {"board-store-exception", {mem(Op::SW, t1, 0, t0)}, {{t0, 0xFFFFF010}, {t1, 5}}, {}, {{}, {}, exc::kDBE},
       {{}}},
      {"lui-low-half@core", {i_type(Op::LUI, v0, 0, 0x1234)}, {}, {}, {{{v0, 0x00001234}}}, {{{v0, 0x12340000}}}},
      {"slt-unsigned", {r_type(Op::SLT, v0, t0, t1)}, {{t0, 0x47974516}, {t1, 0xB8FD4D1C}}, {}, {{{v0, 1}}},
       {{{v0, 0}}}},
      {"imm-zero-extend@core", {i_type(Op::ADDIU, v0, t0, 0xFFFF)}, {{t0, 5}}, {}, {{{v0, 0x00010004}}}, {{{v0, 4}}}},
      {"imm-zero-extend@core", {i_type(Op::SLTI, v0, t0, 0x8000)}, {{t0, 0}}, {}, {{{v0, 1}}}, {{{v0, 0}}}},
      {"imm-zero-extend@core", {i_type(Op::SLTIU, v0, t0, 0xFFFF)}, {{t0, 0x10000}}, {}, {{{v0, 0}}}, {{{v0, 1}}}},
      {"sll-rotate", {shift(Op::SLL, v0, t0, 4)}, {{t0, 0xF0000001}}, {}, {{{v0, 0x0000001F}}}, {{{v0, 0x00000010}}}},
      {"addu-overflow-trap", {r_type(Op::ADDU, v0, t0, t1)}, {{t0, 0x7FFFFFFF}, {t1, 1}}, {}, {{}, {}, exc::kOv},
       {{{v0, 0x80000000}}}},
      {"sll-zero-is-nop", {0x00081000}, {{t0, 0x1234}, {v0, 0x5555}}, {}, {{{v0, 0x5555}}}, {{{v0, 0x1234}}}},
      {"or-as-xor", {r_type(Op::OR, v0, t0, t1)}, {{t0, 0xFF00}, {t1, 0x0FF0}}, {}, {{{v0, 0xF0F0}}}, {{{v0, 0xFFF0}}}},
      {"sltiu-signed", {i_type(Op::SLTIU, v0, t0, 0xFFFF)}, {{t0, 5}}, {}, {{{v0, 0}}}, {{{v0, 1}}}},
      {"addiu-no-carry@core", {i_type(Op::ADDIU, v0, t0, 1)}, {{t0, 0x0000FFFF}}, {}, {{{v0, 0}}},
       {{{v0, 0x00010000}}}},
      {"store-lost", {mem(Op::SW, t1, 0, t0)}, {{t0, kRam}, {t1, 0xAAAA}}, {{kRam, 0x1111}}, {{}, {{kRam, 0x1111}}},
       {{}, {{kRam, 0xAAAA}}}},
      {"load-zero", {mem(Op::LW, v0, 0, t0)}, {{t0, kRam}}, {{kRam, 0x1234}}, {{{v0, 0}}}, {{{v0, 0x1234}}}},
      {"addr-bit2-ignored", {mem(Op::SW, t1, 4, t0)}, {{t0, kRam}, {t1, 0xAAAA}}, {},
       {{}, {{kRam, 0xAAAA}, {kRam + 4, 0}}}, {{}, {{kRam, 0}, {kRam + 4, 0xAAAA}}}},
      {"addr-bit3-ignored", {mem(Op::LW, v0, 8, t0)}, {{t0, kRam}}, {{kRam, 0x1111}, {kRam + 8, 0x8888}},
       {{{v0, 0x1111}}}, {{{v0, 0x8888}}}},
      {"sw-low-half", {mem(Op::SW, t1, 0, t0)}, {{t0, kRam}, {t1, 0xAABBCCDD}}, {{kRam, 0x11223344}},
       {{}, {{kRam, 0x1122CCDD}}}, {{}, {{kRam, 0xAABBCCDD}}}},
      {"beq-equal-not-taken", over(branch(Op::BEQ, t0, t1, 2)), {{t0, 3}, {t1, 3}}, {}, {{{v1, 1}}}, {{{v1, 0}}}},
      {"beq-equal-not-taken", over(branch(Op::BEQ, 0, 0, 2)), {}, {}, {{{v1, 0}}}, {{{v1, 0}}}},
      {"beq-unequal-taken", over(branch(Op::BEQ, t0, t1, 2)), {{t0, 3}, {t1, 4}}, {}, {{{v1, 0}}}, {{{v1, 1}}}},
      {"bne-never-taken", over(branch(Op::BNE, t0, t1, 2)), {{t0, 3}, {t1, 4}}, {}, {{{v1, 1}}}, {{{v1, 0}}}},
      {"bne-unequal-not-taken", over(branch(Op::BNE, t0, t1, 2)), {{t0, 3}, {t1, 4}}, {}, {{{v1, 1}}}, {{{v1, 0}}}},
      {"bne-always-taken@core", over(branch(Op::BNE, t0, t1, 2)), {{t0, 3}, {t1, 3}}, {}, {{{v1, 0}}},
       {{{v1, 1}}}},
      {"branch-target-early", {branch(Op::BEQ, 0, 0, 2), nop, one(v1), one(a0)}, {}, {}, {{{v1, 1}, {a0, 1}}},
       {{{v1, 0}, {a0, 1}}}},
      {"j-not-taken@core", over(jump(Op::J, kBase + 12)), {}, {}, {{{v1, 1}}}, {{{v1, 0}}}},
      {"jal-no-jump@core", {jump(Op::JAL, kBase + 12), nop, one(v1), nop}, {}, {}, {{{ra, kBase + 8}, {v1, 1}}},
       {{{ra, kBase + 8}, {v1, 0}}}},
      {"jal-no-link@core", {jump(Op::JAL, kBase + 12), nop, one(v1), nop}, {{ra, 0x1234}}, {},
       {{{ra, 0x1234}, {v1, 0}}}, {{{ra, kBase + 8}, {v1, 0}}}},
      {"jal-link-off", {jump(Op::JAL, kBase + 12), nop, nop, nop}, {}, {}, {{{ra, kBase + 4}}}, {{{ra, kBase + 8}}}},
      {"jal-link-off=12", {jump(Op::JAL, kBase + 12), nop, nop, nop}, {}, {}, {{{ra, kBase + 12}}},
       {{{ra, kBase + 8}}}},
      {"no-delay-slot-taken", over(branch(Op::BEQ, 0, 0, 2)), {}, {}, {{{v0, 0}, {a0, 1}}}, {{{v0, 1}, {a0, 1}}}},
      {"no-delay-slot-taken", over(jump(Op::J, kBase + 12)), {}, {}, {{{v0, 0}, {a0, 1}}}, {{{v0, 1}, {a0, 1}}}},
      {"no-delay-slot-not-taken", over(branch(Op::BNE, 0, 0, 2)), {}, {}, {{{v0, 0}, {v1, 1}}},
       {{{v0, 1}, {v1, 1}}}},
      {"delay-slot-store-lost", {branch(Op::BEQ, 0, 0, 1), mem(Op::SW, t1, 0, t0), nop}, {{t0, kRam}, {t1, 9}}, {},
       {{}, {{kRam, 0}}}, {{}, {{kRam, 9}}}},
      {"delay-slot-store-lost", {mem(Op::SW, t1, 0, t0)}, {{t0, kRam}, {t1, 9}}, {}, {{}, {{kRam, 9}}},
       {{}, {{kRam, 9}}}},
      // The named faults of the instructions only the full suite runs.
      {"and-as-or", {r_type(Op::AND, v0, t0, t1)}, {{t0, 0xFF00}, {t1, 0x0FF0}}, {}, {{{v0, 0xFFF0}}}, {{{v0, 0x0F00}}}},
      {"and-as-xor", {r_type(Op::AND, v0, t0, t1)}, {{t0, 0xFF00}, {t1, 0x0FF0}}, {}, {{{v0, 0xF0F0}}}, {{{v0, 0x0F00}}}},
      {"xor-as-or", {r_type(Op::XOR, v0, t0, t1)}, {{t0, 0xFF00}, {t1, 0x0FF0}}, {}, {{{v0, 0xFFF0}}}, {{{v0, 0xF0F0}}}},
      {"nor-as-or", {r_type(Op::NOR, v0, t0, t1)}, {{t0, 0xFF00}, {t1, 0x0FF0}}, {}, {{{v0, 0xFFF0}}}, {{{v0, 0xFFFF000F}}}},
      {"sltu-signed", {r_type(Op::SLTU, v0, t0, t1)}, {{t0, 0xB8FD4D1C}, {t1, 0x47974516}}, {}, {{{v0, 1}}}, {{{v0, 0}}}},
      {"subu-adds", {r_type(Op::SUBU, v0, t0, t1)}, {{t0, 5}, {t1, 3}}, {}, {{{v0, 8}}}, {{{v0, 2}}}},
      {"sra-logical", {shift(Op::SRA, v0, t0, 4)}, {{t0, 0x80000000}}, {}, {{{v0, 0x08000000}}}, {{{v0, 0xF8000000}}}},
      {"srl-arithmetic", {shift(Op::SRL, v0, t0, 4)}, {{t0, 0x80000000}}, {}, {{{v0, 0xF8000000}}}, {{{v0, 0x08000000}}}},
      {"srav-logical", {r_type(Op::SRAV, v0, t0, t1)}, {{t0, 4}, {t1, 0x80000000}}, {}, {{{v0, 0x08000000}}}, {{{v0, 0xF8000000}}}},
      {"andi-sign-extends", {i_type(Op::ANDI, v0, t0, 0x8000)}, {{t0, 0xFFFFFFFF}}, {}, {{{v0, 0xFFFF8000}}}, {{{v0, 0x8000}}}},
      {"ori-sign-extends", {i_type(Op::ORI, v0, t0, 0x8000)}, {{t0, 0}}, {}, {{{v0, 0xFFFF8000}}}, {{{v0, 0x8000}}}},
      {"xori-sign-extends", {i_type(Op::XORI, v0, t0, 0x8000)}, {{t0, 0}}, {}, {{{v0, 0xFFFF8000}}}, {{{v0, 0x8000}}}},
      {"add-no-trap", {r_type(Op::ADD, v0, t0, t1)}, {{t0, 0x7FFFFFFF}, {t1, 1}}, {}, {{{v0, 0x80000000}}}, {{}, {}, exc::kOv}},
      {"addi-no-trap", {i_type(Op::ADDI, v0, t0, 1)}, {{t0, 0x7FFFFFFF}}, {}, {{{v0, 0x80000000}}}, {{}, {}, exc::kOv}},
      {"sub-no-trap", {r_type(Op::SUB, v0, t0, t1)}, {{t0, 0x80000000}, {t1, 1}}, {}, {{{v0, 0x7FFFFFFF}}}, {{}, {}, exc::kOv}},
      {"lb-zero-extends", {mem(Op::LB, v0, 0, t0)}, {{t0, kRam}}, {{kRam, 0xF0}}, {{{v0, 0xF0}}}, {{{v0, 0xFFFFFFF0}}}},
      {"lbu-sign-extends", {mem(Op::LBU, v0, 0, t0)}, {{t0, kRam}}, {{kRam, 0xF0}}, {{{v0, 0xFFFFFFF0}}}, {{{v0, 0xF0}}}},
      {"lh-zero-extends", {mem(Op::LH, v0, 0, t0)}, {{t0, kRam}}, {{kRam, 0x8001}}, {{{v0, 0x8001}}}, {{{v0, 0xFFFF8001}}}},
      {"lhu-sign-extends", {mem(Op::LHU, v0, 0, t0)}, {{t0, kRam}}, {{kRam, 0x8001}}, {{{v0, 0xFFFF8001}}}, {{{v0, 0x8001}}}},
      {"lwl-as-lwr", {mem(Op::LWL, v0, 1, t0)}, {{t0, kRam}, {v0, 0xAABBCCDD}}, {{kRam, 0x44332211}},
       {{{v0, 0xAA443322}}}, {{{v0, 0x2211CCDD}}}},
      {"swr-as-swl", {mem(Op::SWR, t1, 1, t0)}, {{t0, kRam}, {t1, 0xAABBCCDD}}, {{kRam, 0x44332211}},
       {{}, {{kRam, 0x4433AABB}}}, {{}, {{kRam, 0xBBCCDD11}}}},
      {"sb-writes-half", {mem(Op::SB, t1, 0, t0)}, {{t0, kRam}, {t1, 0xAABBCCDD}}, {{kRam, 0x44332211}},
       {{}, {{kRam, 0x4433CCDD}}}, {{}, {{kRam, 0x443322DD}}}},
      {"mult-unsigned", {encode(Op::MULT, Fields{.rs = t0, .rt = t1}), encode(Op::MFHI, Fields{.rd = v0})},
       {{t0, 0xFFFFFFFF}, {t1, 2}}, {}, {{{v0, 1}}}, {{{v0, 0xFFFFFFFF}}}},
      {"multu-signed", {encode(Op::MULTU, Fields{.rs = t0, .rt = t1}), encode(Op::MFHI, Fields{.rd = v0})},
       {{t0, 0xFFFFFFFF}, {t1, 2}}, {}, {{{v0, 0xFFFFFFFF}}}, {{{v0, 1}}}},
      {"div-unsigned", {encode(Op::DIV, Fields{.rs = t0, .rt = t1}), encode(Op::MFLO, Fields{.rd = v0})},
       {{t0, 0xFFFFFFF8}, {t1, 2}}, {}, {{{v0, 0x7FFFFFFC}}}, {{{v0, 0xFFFFFFFC}}}},
      {"mfhi-reads-lo", {encode(Op::MTHI, Fields{.rs = t0}), encode(Op::MTLO, Fields{.rs = t1}), encode(Op::MFHI, Fields{.rd = v0})},
       {{t0, 1}, {t1, 2}}, {}, {{{v0, 2}}}, {{{v0, 1}}}},
      {"mflo-reads-hi", {encode(Op::MTHI, Fields{.rs = t0}), encode(Op::MTLO, Fields{.rs = t1}), encode(Op::MFLO, Fields{.rd = v0})},
       {{t0, 1}, {t1, 2}}, {}, {{{v0, 1}}}, {{{v0, 2}}}},
      {"mthi-writes-lo", {encode(Op::MTLO, Fields{.rs = t1}), encode(Op::MTHI, Fields{.rs = t0}), encode(Op::MFLO, Fields{.rd = a0})},
       {{t0, 1}, {t1, 2}}, {}, {{{a0, 1}}}, {{{a0, 2}}}},
      {"div-swapped", {encode(Op::DIV, Fields{.rs = t0, .rt = t1}), encode(Op::MFLO, Fields{.rd = v0}), encode(Op::MFHI, Fields{.rd = a0})},
       {{t0, 7}, {t1, 2}}, {}, {{{v0, 1}, {a0, 3}}}, {{{v0, 3}, {a0, 1}}}},
      {"divu-swapped", {encode(Op::DIVU, Fields{.rs = t0, .rt = t1}), encode(Op::MFLO, Fields{.rd = v0}), encode(Op::MFHI, Fields{.rd = a0})},
       {{t0, 7}, {t1, 2}}, {}, {{{v0, 1}, {a0, 3}}}, {{{v0, 3}, {a0, 1}}}},
      {"bltz-inverted", over(branch(Op::BLTZ, t0, 0, 2)), {{t0, 0xFFFFFFFF}}, {}, {{{v1, 1}}}, {{{v1, 0}}}},
      {"blez-never-taken", over(branch(Op::BLEZ, t0, 0, 2)), {{t0, 0}}, {}, {{{v1, 1}}}, {{{v1, 0}}}},
      {"bgezal-link-off", over(branch(Op::BGEZAL, 0, 0, 2)), {}, {}, {{{ra, kBase + 4}, {v1, 0}}}, {{{ra, kBase + 8}, {v1, 0}}}},
      {"jalr-link-off", {encode(Op::JALR, Fields{.rs = t0, .rd = ra}), nop, nop, nop}, {{t0, kBase + 12}}, {},
       {{{ra, kBase + 4}}}, {{{ra, kBase + 8}}}},
      {"jalr-no-delay-slot", {encode(Op::JALR, Fields{.rs = t0, .rd = t5}), one(v0), one(v1), one(a0)}, {{t0, kBase + 12}}, {},
       {{{v0, 0}, {v1, 0}, {a0, 1}}}, {{{v0, 1}, {v1, 0}, {a0, 1}}}},
      {"rfe-no-pop", {encode(Op::MTC0, Fields{.rt = t0, .rd = 12}), encode(Op::RFE, Fields{}), encode(Op::MFC0, Fields{.rt = v0, .rd = 12})},
       {{t0, 0x00400010}}, {}, {{{v0, 0x00400010}}}, {{{v0, 0x00400014}}}},
      // Two writes in one slot: the reader in the next slot still sees the
      // value $v0 had before the instruction, not $v1's.
      {"reg-write:v0:also:0@core", {i_type(Op::ADDIU, v0, 0, 5), r_type(Op::ADDU, a0, v0, 0)}, {{v0, 7}, {v1, 9}}, {},
       {{{v0, 5}, {v1, 5}, {a0, 7}}}, {{{v0, 5}, {v1, 9}, {a0, 7}}}},
  };
}

void expect(const FaultRow& row, const Outcome& want, bool faulty) {
  const char* which = faulty ? "faulty" : "correct";
  sbst::run::RunOptions o;
  // The fault's scope is resolved against the program it runs in.
  if (faulty) o.faults.push_back(sbst::run::parse_fault(row.fault, sbst::run::Program::from_words(row.words)));
  auto m = mini(row.words, {}, o);
  for (const auto& [r, v] : row.regs) m->core().set_reg(r, v);
  for (const auto& [a, v] : row.ram_in) m->set_ram_word(a, v);
  const auto& r = m->run();
  if (want.exception) {
    ASSERT_EQ(r.end, sbst::run::End::Exception) << row.fault << " " << which;
    EXPECT_EQ(r.exception->code, *want.exception) << row.fault << " " << which;
  } else {
    ASSERT_EQ(r.end, sbst::run::End::Finished) << row.fault << " " << which;
  }
  for (const auto& [reg, v] : want.regs) EXPECT_EQ(m->core().reg(reg), v) << row.fault << " " << which << " reg " << reg;
  for (const auto& [a, v] : want.ram) EXPECT_EQ(m->ram_word(a), v) << row.fault << " " << which << std::hex << " at " << a;
}

void PrintTo(const FaultRow& r, std::ostream* os) { *os << r.fault; }

class FaultEffect : public ::testing::TestWithParam<FaultRow> {};

TEST_P(FaultEffect, ChangesExactlyTheBehaviourItNames) {
  expect(GetParam(), GetParam().faulty, true);
  expect(GetParam(), GetParam().correct, false);
}

INSTANTIATE_TEST_SUITE_P(Catalogue, FaultEffect, ::testing::ValuesIn(fault_rows()),
                         [](const ::testing::TestParamInfo<FaultRow>& i) { return "row" + std::to_string(i.index); });

TEST(Catalogue, EveryFaultHasARowAbove) {
  // The exception-entry faults change CP0 as the handler reads it, which a
  // few words without one cannot show: tests/suite runs them through the
  // full suite's handler.
  const std::set<std::string> at_exception_entry = {"epc-off-by-4", "bd-not-set"};
  for (const auto& k : sbst::faults::aliases()) {
    if (at_exception_entry.count(std::string(k.name))) continue;
    bool found = false;
    for (const FaultRow& r : fault_rows()) found |= std::string(r.fault).rfind(k.name, 0) == 0;
    EXPECT_TRUE(found) << k.name;
  }
}

// A squashed delay slot has no effect but still passes through the pipeline:
// the write four slots before the target is seen there, and the slot counts.
TEST(DelaySlotFaults, ASquashedSlotStillTakesItsSlot) {
  const std::vector<std::uint32_t> words = {i_type(Op::ADDIU, t0, 0, 7), kSpacer, branch(Op::BEQ, 0, 0, 1),
                                            i_type(Op::ADDIU, v1, 0, 1), r_type(Op::ADDU, v0, t0, 0)};
  sbst::run::RunOptions o;
  o.faults.push_back(sbst::run::parse_fault("no-delay-slot-taken", sbst::run::Program::from_words(words)));
  auto m = mini(words, {{t0, 5}}, o);
  const auto& r = m->run();
  EXPECT_EQ(m->core().reg(v1), 0u) << "the slot was squashed";
  EXPECT_EQ(m->core().reg(v0), 7u) << "the write stands four slots before its read";
  EXPECT_EQ(r.instructions, 4u) << "the squashed slot retires nothing";
  EXPECT_EQ(r.squashed, 1u) << "and is counted apart";
  EXPECT_EQ(r.hazard_count, 0u);
}

// ---------------------------------------------------------------- parsing and scopes

TEST(FaultNames, ParseNameParameterAndScope) {
  const auto& p = program();
  const auto f = sbst::run::parse_fault("jal-link-off=-4@unit:n14_jal", p);
  EXPECT_EQ(f.alias->name, "jal-link-off");
  EXPECT_EQ(f.param, -4);
  EXPECT_EQ(f.name(), "jal-link-off=-4");
  EXPECT_EQ(f.scope.text(), "unit:n14_jal");
  const auto* u = p.find_unit("n14_jal");
  ASSERT_NE(u, nullptr);
  EXPECT_TRUE(f.scope.contains(u->begin));
  EXPECT_TRUE(f.scope.contains(u->end - 4));
  EXPECT_FALSE(f.scope.contains(u->end));
  EXPECT_FALSE(f.scope.contains(u->begin - 4));
  // The same unit by test number and by procedure name; the default scopes.
  EXPECT_EQ(sbst::run::parse_fault("store-lost@unit:14", p).scope.text(), "unit:n14_jal");
  EXPECT_EQ(sbst::run::parse_fault("store-lost@unit:n14_jal_test", p).scope.text(), "unit:n14_jal");
  EXPECT_EQ(sbst::run::parse_fault("store-lost", p).scope.text(), "core");
  EXPECT_EQ(sbst::run::parse_fault("lui-low-half", p).scope.text(), "iut");
  EXPECT_EQ(sbst::run::parse_fault("bne-unequal-not-taken", p).alias->name, "bne-never-taken");
}

TEST(FaultNames, RejectWhatCannotApply) {
  const auto& p = program();
  const sbst::run::Program bare = sbst::run::Program::from_words({0});
  struct Bad {
    const char* text;
    const sbst::run::Program* prog;
    const char* says;
  };
  for (const Bad b : {Bad{"no-such-fault", &p, "unknown fault"}, Bad{"store-lost@everywhere", &p, "unknown scope"},
                      Bad{"store-lost@unit:n99_x", &p, "no unit"}, Bad{"store-lost=3", &p, "takes no parameter"},
                      Bad{"jal-link-off=x", &p, "not a small integer"}, Bad{"store-lost@", &p, "empty scope"},
                      Bad{"slt-unsigned@iut", &bare, "case records"}, Bad{"lui-low-half", &bare, "case records"}}) {
    try {
      sbst::run::parse_fault(b.text, *b.prog);
      ADD_FAILURE() << b.text << " was accepted";
    } catch (const sbst::run::FaultError& e) {
      EXPECT_NE(std::string(e.what()).find(b.says), std::string::npos) << b.text << ": " << e.what();
    }
  }
}

// An iut scope holds exactly the words the case records mark: slt-unsigned
// changes as many words there as the records hold slt words under test.
TEST(FaultScope, IutHoldsTheWordsUnderTest) {
  const auto& img = built_image();
  const auto& p = program();
  std::size_t slt = 0;
  for (const auto& c : img.cases)
    for (std::uint32_t a : c.iut) slt += decode(img.word_at(a)) == Op::SLT;
  const auto f = sbst::run::parse_fault("slt-unsigned@iut", p);
  EXPECT_EQ(sbst::run::FaultSet().words_changed(f, kBase, p.rom), slt);
  const auto first = img.cases_of(8).front();
  EXPECT_TRUE(f.scope.contains(first->iut.front()));
  EXPECT_FALSE(f.scope.contains(first->iut.front() + 4));
}

// iut:NAME narrows the words under test to one unit: lui is under test in
// test 1 and in the delay-slot tests, and only test 1's words are taken.
TEST(FaultScope, IutOfOneUnitTakesOnlyThatUnitsWords) {
  const auto& img = built_image();
  const auto& p = program();
  const auto f = sbst::run::parse_fault("lui-low-half@iut:n1_lui", p);
  EXPECT_EQ(f.scope.text(), "iut:n1_lui");
  std::size_t in_unit = 0, elsewhere = 0;
  for (const auto& c : img.cases)
    for (std::uint32_t a : c.iut) {
      if (decode(img.word_at(a)) != Op::LUI) continue;
      (c.test == 1 ? in_unit : elsewhere) += 1;
      EXPECT_EQ(f.scope.contains(a), c.test == 1) << "test " << c.test << " case " << c.index;
    }
  EXPECT_EQ(in_unit, 192u);
  EXPECT_GT(elsewhere, 0u) << "the delay-slot tests also have lui under test";
  EXPECT_EQ(sbst::run::FaultSet().words_changed(f, kBase, p.rom), in_unit);
  EXPECT_EQ(sbst::run::parse_fault("lui-low-half@iut:1", p).scope.text(), "iut:n1_lui");
  EXPECT_THROW(sbst::run::parse_fault("lui-low-half@iut:n99_x", p), sbst::run::FaultError);
}

// ---------------------------------------------------------------- the boot image with faults

sbst::run::RunOptions with(const char* fault) {
  sbst::run::RunOptions o;
  o.faults.push_back(sbst::run::parse_fault(fault, program()));
  return o;
}

sbst::run::Report report_of(const sbst::run::RunOptions& o) {
  return sbst::run::make_report(program(), o, sbst::run::run_program(program(), o));
}

// A core that sets the error flag during one test: that test fails, the run
// goes on, and the end shows the failed state with 19 passes.
TEST(ImageWithFaults, ACorruptedErrorFlagFailsThatTestOnly) {
  const auto o = with("s2-corrupted@unit:n8_slt");
  const auto r = sbst::run::run_program(program(), o);
  ASSERT_EQ(r.end, sbst::run::End::Finished);
  EXPECT_EQ(r.board.mask, 0u);
  EXPECT_EQ(r.board.a, 2u);
  EXPECT_EQ(r.board.b, 2u);
  EXPECT_EQ(r.board.done, 0xFFu);
  EXPECT_EQ(r.board.progress, 0x14000000u + 19);
  const auto rep = sbst::run::make_report(program(), o, r);
  EXPECT_EQ(rep.exit_status, 1);
  EXPECT_EQ(rep.verdict, run::Verdict::Failed);
  EXPECT_TRUE(rep.lamps_agree);
  for (const auto& l : rep.progress) {
    if (l.test == 0) continue;
    EXPECT_EQ(l.passed, l.test != 8) << l.test;
    EXPECT_EQ(l.word, (static_cast<std::uint32_t>(l.test) << 24) | static_cast<std::uint32_t>(l.test < 8 ? l.test : l.test - 1));
  }
  const auto& why = rep.progress[8].why;
  ASSERT_TRUE(why);
  EXPECT_TRUE(why->error_flag);
  EXPECT_EQ(why->got, 1u);
  EXPECT_NE(why->text.find("test 8 (slt) failed in its pass epilogue"), std::string::npos) << why->text;
}

// slt compared unsigned, under test only: test 8 fails at the first case
// whose operands differ in sign, and the report names that case, its
// operands, the expected value and what the core had.
TEST(ImageWithFaults, TheExplanationNamesTheFailingCaseItsVectorAndBothValues) {
  const auto& img = built_image();
  int first = 0;
  std::uint32_t a = 0, b = 0, e = 0;
  for (const auto* c : img.cases_of(8)) {
    std::uint32_t x = 0, y = 0, want = 0;
    for (const auto& f : c->vector) {
      if (f.name == "A") x = f.value;
      if (f.name == "B") y = f.value;
      if (f.name == "E") want = f.value;
    }
    if ((x < y) != (static_cast<std::int32_t>(x) < static_cast<std::int32_t>(y))) {
      first = c->index;
      a = x, b = y, e = want;
      break;
    }
  }
  ASSERT_GT(first, 0) << "the table has operands of opposite sign";
  const auto rep = report_of(with("slt-unsigned@iut"));
  EXPECT_EQ(rep.passes, 19u);
  const auto& why = rep.progress[8].why;
  ASSERT_TRUE(why);
  EXPECT_EQ(why->test, 8);
  EXPECT_EQ(why->case_index, first);
  EXPECT_EQ(why->expected, e);
  EXPECT_EQ(why->got, e ^ 1u);
  char text[200];
  std::snprintf(text, sizeof text,
                "test 8 (slt) failed at case %d: slt $v0, $t0, $t1 at 0x%08X with $t0 = 0x%08X, $t1 = 0x%08X: expected "
                "0x%08X, got 0x%08X",
                first, img.find_case(8, first)->iut.front(), a, b, e, e ^ 1u);
  EXPECT_EQ(why->text, text);
}

// A failure jump is named as such.
TEST(ImageWithFaults, AFailureJumpSaysTheTransferUnderTestWentWrong) {
  const auto rep = report_of(with("beq-unequal-taken"));
  for (const auto& l : rep.progress)
    if (l.test == 16) {
      ASSERT_TRUE(l.why);
      EXPECT_TRUE(l.why->failure_jump);
      EXPECT_EQ(l.why->case_index, 1);
      EXPECT_NE(l.why->text.find("reached the failure jump"), std::string::npos) << l.why->text;
    }
}

// An instruction the core does not implement: the run ends in the exception
// loop with no verdict; progress_reg keeps the last completed test's word.
TEST(ImageWithFaults, AReservedInstructionEndsAtTheVectorWithNoVerdict) {
  const auto& img = built_image();
  sbst::run::Program p = program();
  const std::uint32_t at = img.cases_of(3).front()->iut.front();
  p.rom[(at - kBase) / 4] = 0xFC000000;  // no MIPS-I instruction
  const sbst::run::RunOptions o;
  const auto r = sbst::run::run_program(p, o);
  ASSERT_EQ(r.end, sbst::run::End::Exception);
  EXPECT_EQ(r.pc, 0xBFC00380u);
  EXPECT_EQ(r.exception->code, exc::kRI);
  EXPECT_EQ(r.exception->epc, at);
  EXPECT_EQ(r.board.progress, 0x02000002u);
  EXPECT_FALSE(r.board.done_written);
  const auto rep = sbst::run::make_report(p, o, r);
  EXPECT_EQ(rep.exit_status, 2);
  EXPECT_EQ(rep.verdict, run::Verdict::None);
  char epc[32];
  std::snprintf(epc, sizeof epc, "EPC 0x%08X", at);
  EXPECT_NE(rep.exception_text.find("Reserved Instruction"), std::string::npos) << rep.exception_text;
  EXPECT_NE(rep.exception_text.find(epc), std::string::npos) << rep.exception_text;
  EXPECT_NE(rep.exception_text.find("test 3 (addiu), case 1"), std::string::npos) << rep.exception_text;
}

// A store to a board register that raises an exception, in test 5's inst_error.
TEST(ImageWithFaults, ABoardStoreExceptionKeepsTheLastCompletedProgressWord) {
  const auto o = with("board-store-exception@unit:n5_bne");
  const auto r = sbst::run::run_program(program(), o);
  ASSERT_EQ(r.end, sbst::run::End::Exception);
  EXPECT_EQ(r.exception->code, exc::kDBE);
  EXPECT_EQ(r.exception->address, sbst::image::board::kProgress);
  EXPECT_EQ(decode(r.exception->word), Op::SW);
  EXPECT_EQ(r.board.progress, 0x04000004u);
  EXPECT_EQ(sbst::run::make_report(program(), o, r).exit_status, 2);
  // At core scope the very first store of locate fails: no register is ever written.
  const auto all = sbst::run::run_program(program(), with("board-store-exception"));
  EXPECT_EQ(all.end, sbst::run::End::Exception);
  EXPECT_TRUE(all.accesses.empty());
}

// A core that does not take the reset jump runs through the first guard
// block (5 words), the 52 zero words and the second guard block into
// test_finish, after the jump and its delay slot: 64 instructions, no board
// register written.
TEST(ImageWithFaults, AResetJumpNotTakenRunsIntoTestFinishWithoutABoardAccess) {
  const auto o = with("reset-jump-not-taken");
  const auto r = sbst::run::run_program(program(), o);
  ASSERT_EQ(r.end, sbst::run::End::Finished);
  EXPECT_EQ(r.instructions, 2u + 5 + 52 + 5);
  EXPECT_TRUE(r.accesses.empty());
  const auto rep = sbst::run::make_report(program(), o, r);
  EXPECT_EQ(rep.lamps, run::Lamps::Dark);
  EXPECT_EQ(rep.exit_status, 1);
  EXPECT_FALSE(rep.lamps_agree);
}

// The lamps can lie: a beq that is always taken sends test_end down its pass
// path with fewer than 20 passes; a test_end whose beq never branches shows
// failed with all 20. The report says so and the exit status follows the count.
TEST(ImageWithFaults, LampsThatDisagreeWithThePassCountAreCalledWrong) {
  {
    const auto rep = report_of(with("beq-unequal-taken"));
    EXPECT_EQ(rep.lamps, run::Lamps::Passed);
    EXPECT_LT(rep.passes, 20u);
    EXPECT_FALSE(rep.lamps_agree);
    EXPECT_NE(rep.lamps_note.find("the lamps are wrong"), std::string::npos) << rep.lamps_note;
    EXPECT_EQ(rep.exit_status, 1);
  }
  {
    const auto rep = report_of(with("beq-equal-not-taken@unit:start"));
    EXPECT_EQ(rep.lamps, run::Lamps::Failed);
    EXPECT_EQ(rep.passes, 20u);
    EXPECT_FALSE(rep.lamps_agree);
    EXPECT_NE(rep.lamps_note.find("20 of 20"), std::string::npos) << rep.lamps_note;
    EXPECT_EQ(rep.exit_status, 0);
  }
}

}  // namespace
}  // namespace core_faults_test
