// The MIPS-I integer instructions as the architecture defines them: each row
// runs a few words from reset with preset registers and RAM and checks the
// registers, HI/LO and RAM afterwards. Expected values are worked out by hand
// from the instruction definitions.
#include <gtest/gtest.h>

#include <cctype>

#include "tests/support/mini.hpp"

namespace semantics_test {
namespace {

using namespace sbst;
using namespace sbst::testutil;
using namespace sbst::isa;

// Both numbers lie above 31, so they cannot collide with a real register. They have a meaning only
// in a row's want list, where the test body turns them into reads of HI and LO; the preset list
// goes to mini() as it stands and gets no such translation.
constexpr unsigned kHiReg = 100, kLoReg = 101;  // pseudo register numbers for the table
// A word-aligned kseg0 address. Adding 0x20000000 gives 0xA0000100, the kseg1 view of the same
// physical word, which one lw row relies on. The alignment matters to the lwl/lwr and swl/swr
// rows: offsets 1 to 4 from here cross into the next word.
constexpr std::uint32_t kRamWord = 0x80000100;      // a RAM word the memory rows use

// One case of the table. The rows fill the fields by position, so a new field belongs at the end
// with a default, or every row has to change.
struct SemanticsRow {
  const char* name;
  // Word 0 sits at kBase, the reset address, so word n is at kBase + 4n: the jump rows reach word
  // 3 as kBase + 12 and expect a link of kBase + 8, the word after the delay slot.
  std::vector<std::uint32_t> words;
  // Register number and value before the first word runs. A row that merges into or counts up a
  // register depends on its start value, as lwl does with v0 = 0xAABBCCDD.
  std::vector<std::pair<unsigned, std::uint32_t>> regs;
  // Address and word, written after the machine is built and before it runs.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> ram_in;
  // Register number, or kHiReg/kLoReg, and the value after the run. Registers not listed are not
  // checked, so a row that claims something was skipped has to list that register with its
  // untouched value.
  std::vector<std::pair<unsigned, std::uint32_t>> want;
  // Empty by default, so only rows that store need to give it.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> ram_want = {};
};

// The hardware adds the offset to the address of the delay slot, hence the extra 1: from word 0 to
// word 3 the offset is 3 - 0 - 1 = 2. The subtraction is done in int so that a backward target
// comes out negative: from word 4 to word 0 it is -5, which wraps in the unsigned result and is
// restored by the caller's cast to int32_t.
std::uint32_t b_at(unsigned word_index, unsigned target_index) {
  // offset of a branch at word_index to target_index, in words from the delay slot
  return static_cast<std::uint32_t>(static_cast<int>(target_index) - static_cast<int>(word_index) - 1);
}

// Each row has to hold in both pipelines the test runs, so a word that reads an earlier word's
// result is kept apart from it by spacers. Spacers count as words: in the counted loop the bne is
// word 4 and its offset -5 leads back to word 0, so adding or removing one means changing the
// offset. The delay slot there runs on the last, untaken pass too, which is why v0 ends at 3 for
// t0 = 3.
std::vector<SemanticsRow> semantics_rows() {
  // Filler between a write and its reader. Without forwarding, the lwl of the unaligned load could
  // merge into a v0 that the lwr had not yet written back.
  const std::uint32_t sp = kSpacer;
  // Some results traced. Unaligned load: RAM holds bytes 11 22 33 44 55 from the low address up;
  // lwr at offset 1 puts 22 33 44 into the low three bytes, giving 0x00443322, and lwl at offset 4
  // puts 55 on top, giving 0x55443322. Partial stores: sb turns 0x11223344 into 0x1122B244, then
  // sh replaces the upper half, giving 0xA1B2B244. rfe: the low six status bits 001100 have bits
  // 5..2 copied down to 3..0, giving 000011, while BEV stays set, hence 0x00400003.
  return {
      // ---- register arithmetic: wrap, no trap
      {"addu wraps", {r_type(Op::ADDU, v0, t0, t1)}, {{t0, 0x9674EA60}, {t1, 0xAB475792}}, {}, {{v0, 0x41BC41F2}}},
      {"addu of an overflow does not trap", {r_type(Op::ADDU, v0, t0, t1)}, {{t0, 0x7FFFFFFF}, {t1, 1}}, {},
       {{v0, 0x80000000}}},
      {"add without overflow", {r_type(Op::ADD, v0, t0, t1)}, {{t0, 0xFFFFFFFF}, {t1, 2}}, {}, {{v0, 1}}},
      {"subu", {r_type(Op::SUBU, v0, t0, t1)}, {{t0, 5}, {t1, 7}}, {}, {{v0, 0xFFFFFFFE}}},
      {"sub without overflow", {r_type(Op::SUB, v0, t0, t1)}, {{t0, 0x80000000}, {t1, 0x80000000}}, {}, {{v0, 0}}},
      {"and", {r_type(Op::AND, v0, t0, t1)}, {{t0, 0xF0F0FF00}, {t1, 0x0FF0F0F0}}, {}, {{v0, 0x00F0F000}}},
      {"or", {r_type(Op::OR, v0, t0, t1)}, {{t0, 0x50E41484}, {t1, 0xAD35EA94}}, {}, {{v0, 0xFDF5FE94}}},
      {"xor", {r_type(Op::XOR, v0, t0, t1)}, {{t0, 0xF0F0FF00}, {t1, 0x0FF0F0F0}}, {}, {{v0, 0xFF000FF0}}},
      {"nor", {r_type(Op::NOR, v0, t0, t1)}, {{t0, 0xF0F0FF00}, {t1, 0x0FF0F0F0}}, {}, {{v0, 0x000F000F}}},
      {"slt is signed", {r_type(Op::SLT, v0, t0, t1)}, {{t0, 0x47974516}, {t1, 0xB8FD4D1C}}, {}, {{v0, 0}}},
      {"slt negative below positive", {r_type(Op::SLT, v0, t0, t1)}, {{t0, 0xF0633384}, {t1, 0x38E4CA32}}, {},
       {{v0, 1}}},
      {"sltu is unsigned", {r_type(Op::SLTU, v0, t0, t1)}, {{t0, 0x47974516}, {t1, 0xB8FD4D1C}}, {}, {{v0, 1}}},
      // ---- shifts
      {"sll by 1", {shift(Op::SLL, v0, t0, 1)}, {{t0, 0x47994E5E}}, {}, {{v0, 0x8F329CBC}}},
      {"sll by 0 copies (0x00081000 is no nop)", {0x00081000}, {{t0, 0xB6F7D1CC}}, {}, {{v0, 0xB6F7D1CC}}},
      {"sll by 31 keeps bit 0", {shift(Op::SLL, v0, t0, 31)}, {{t0, 0x00000003}}, {}, {{v0, 0x80000000}}},
      {"srl is logical", {shift(Op::SRL, v0, t0, 4)}, {{t0, 0x80000010}}, {}, {{v0, 0x08000001}}},
      {"sra copies the sign", {shift(Op::SRA, v0, t0, 4)}, {{t0, 0x80000010}}, {}, {{v0, 0xF8000001}}},
      {"sllv uses the low five bits", {r_type(Op::SLLV, v0, t0, t1)}, {{t0, 33}, {t1, 0x40000001}}, {},
       {{v0, 0x80000002}}},
      {"srlv", {r_type(Op::SRLV, v0, t0, t1)}, {{t0, 36}, {t1, 0x80000000}}, {}, {{v0, 0x08000000}}},
      {"srav", {r_type(Op::SRAV, v0, t0, t1)}, {{t0, 4}, {t1, 0x80000000}}, {}, {{v0, 0xF8000000}}},
      // ---- immediates
      {"addiu sign-extends and borrows", {i_type(Op::ADDIU, v0, t0, 0xA9EF)}, {{t0, 0xDB650604}}, {},
       {{v0, 0xDB64AFF3}}},
      {"addiu carries into the upper half", {i_type(Op::ADDIU, v0, t0, 0x6912)}, {{t0, 0xC330D268}}, {},
       {{v0, 0xC3313B7A}}},
      {"addi without overflow", {i_type(Op::ADDI, v0, t0, 0xFFFF)}, {{t0, 0}}, {}, {{v0, 0xFFFFFFFF}}},
      {"slti sign-extends", {i_type(Op::SLTI, v0, t0, 0x8011)}, {{t0, 0}}, {}, {{v0, 0}}},
      {"slti below a positive immediate", {i_type(Op::SLTI, v0, t0, 0x0988)}, {{t0, 0xD9D129B5}}, {}, {{v0, 1}}},
      {"sltiu sign-extends, compares unsigned", {i_type(Op::SLTIU, v0, t0, 0xF469)}, {{t0, 0xC254E3D8}}, {},
       {{v0, 1}}},
      {"sltiu nothing is below 0", {i_type(Op::SLTIU, v0, t0, 0)}, {{t0, 0x5A887B40}}, {}, {{v0, 0}}},
      {"andi zero-extends", {i_type(Op::ANDI, v0, t0, 0x8001)}, {{t0, 0xFFFFFFFF}}, {}, {{v0, 0x00008001}}},
      {"ori zero-extends", {i_type(Op::ORI, v0, t0, 0x8000)}, {{t0, 0x12340000}}, {}, {{v0, 0x12348000}}},
      {"xori zero-extends", {i_type(Op::XORI, v0, t0, 0xFFFF)}, {{t0, 0xFFFF1234}}, {}, {{v0, 0xFFFFEDCB}}},
      {"lui", {i_type(Op::LUI, v0, 0, 0x8060)}, {{v0, 0x1234}}, {}, {{v0, 0x80600000}}},
      {"a write to $zero is lost", {r_type(Op::ADDU, zero, t0, t1)}, {{t0, 1}, {t1, 2}}, {}, {{zero, 0}}},
      // ---- HI and LO
      {"mult is signed", {r_type(Op::MULT, 0, t0, t1)}, {{t0, 0xFFFFFFFE}, {t1, 3}}, {},
       {{kHiReg, 0xFFFFFFFF}, {kLoReg, 0xFFFFFFFA}}},
      {"multu is unsigned", {r_type(Op::MULTU, 0, t0, t1)}, {{t0, 0xFFFFFFFF}, {t1, 2}}, {},
       {{kHiReg, 1}, {kLoReg, 0xFFFFFFFE}}},
      {"div rounds toward zero", {r_type(Op::DIV, 0, t0, t1)}, {{t0, static_cast<std::uint32_t>(-7)}, {t1, 2}}, {},
       {{kLoReg, static_cast<std::uint32_t>(-3)}, {kHiReg, static_cast<std::uint32_t>(-1)}}},
      {"divu", {r_type(Op::DIVU, 0, t0, t1)}, {{t0, 0xFFFFFFFF}, {t1, 16}}, {},
       {{kLoReg, 0x0FFFFFFF}, {kHiReg, 15}}},
      {"mthi, mtlo, mfhi, mflo",
       {r_type(Op::MTHI, 0, t0, 0), r_type(Op::MTLO, 0, t1, 0), sp, sp, r_type(Op::MFHI, v0, 0, 0),
        r_type(Op::MFLO, v1, 0, 0)},
       {{t0, 0x11111111}, {t1, 0x22222222}}, {}, {{v0, 0x11111111}, {v1, 0x22222222}}},
      // ---- loads and stores, little-endian
      {"lw", {mem(Op::LW, v0, 0, t0)}, {{t0, kRamWord}}, {{kRamWord, 0x11223344}}, {{v0, 0x11223344}}},
      {"lw through kseg1 sees the same RAM", {mem(Op::LW, v0, 0, t0)}, {{t0, kRamWord + 0x20000000}},
       {{kRamWord, 0x5566AA77}}, {{v0, 0x5566AA77}}},
      {"lw reads the boot ROM (its own word)", {mem(Op::LW, v0, 0, t0)}, {{t0, kBase}}, {},
       {{v0, mem(Op::LW, v0, 0, t0)}}},
      {"lb byte 0 is the low byte, sign-extended", {mem(Op::LB, v0, 0, t0), mem(Op::LB, v1, 3, t0)}, {{t0, kRamWord}},
       {{kRamWord, 0x11223384}}, {{v0, 0xFFFFFF84}, {v1, 0x00000011}}},
      {"lbu zero-extends", {mem(Op::LBU, v0, 0, t0)}, {{t0, kRamWord}}, {{kRamWord, 0x112233F4}}, {{v0, 0x000000F4}}},
      {"lh and lhu", {mem(Op::LH, v0, 2, t0), mem(Op::LHU, v1, 2, t0)}, {{t0, kRamWord}}, {{kRamWord, 0x8001FFFF}},
       {{v0, 0xFFFF8001}, {v1, 0x00008001}}},
      {"sw", {mem(Op::SW, t1, 4, t0)}, {{t0, kRamWord}, {t1, 0xCAFEF00D}}, {}, {}, {{kRamWord + 4, 0xCAFEF00D}}},
      {"sb and sh touch their bytes only", {mem(Op::SB, t1, 1, t0), mem(Op::SH, t1, 2, t0)},
       {{t0, kRamWord}, {t1, 0x0000A1B2}}, {{kRamWord, 0x11223344}}, {}, {{kRamWord, 0xA1B2B244}}},
      {"lwr then lwl: an unaligned word", {mem(Op::LWR, v0, 1, t0), sp, sp, sp, mem(Op::LWL, v0, 4, t0)}, {{t0, kRamWord}, {v0, 0}},
       {{kRamWord, 0x44332211}, {kRamWord + 4, 0x88776655}}, {{v0, 0x55443322}}},
      {"lwl keeps the low bytes it does not load", {mem(Op::LWL, v0, 0, t0)}, {{t0, kRamWord}, {v0, 0xAABBCCDD}},
       {{kRamWord, 0x44332211}}, {{v0, 0x11BBCCDD}}},
      {"swr then swl: an unaligned store", {mem(Op::SWR, t1, 1, t0), mem(Op::SWL, t1, 4, t0)},
       {{t0, kRamWord}, {t1, 0xDDCCBBAA}}, {{kRamWord, 0x44332211}, {kRamWord + 4, 0x88776655}}, {},
       {{kRamWord, 0xCCBBAA11}, {kRamWord + 4, 0x887766DD}}},
      // ---- control transfers, each with its delay slot
      {"beq taken: delay slot runs, the fall-through does not",
       {branch(Op::BEQ, t0, t1, static_cast<std::int32_t>(b_at(0, 3))), i_type(Op::ADDIU, v0, 0, 1),
        i_type(Op::ADDIU, v1, 0, 1), i_type(Op::ADDIU, a0, 0, 1)},
       {{t0, 5}, {t1, 5}}, {}, {{v0, 1}, {v1, 0}, {a0, 1}}},
      {"bne not taken on equal registers",
       {branch(Op::BNE, t0, t1, 2), i_type(Op::ADDIU, v0, 0, 1), i_type(Op::ADDIU, v1, 0, 1),
        i_type(Op::ADDIU, a0, 0, 1)},
       {{t0, 5}, {t1, 5}}, {}, {{v0, 1}, {v1, 1}, {a0, 1}}},
      {"bne backwards: a counted loop", {i_type(Op::ADDIU, t0, t0, 0xFFFF), sp, sp, sp, branch(Op::BNE, t0, 0, -5),
                                          i_type(Op::ADDIU, v0, v0, 1)},
       {{t0, 3}}, {}, {{t0, 0}, {v0, 3}}},
      {"blez on 0 and bgtz on 1 are taken", {branch(Op::BLEZ, t0, 0, 2), 0, i_type(Op::ADDIU, v0, 0, 1),
                                             branch(Op::BGTZ, t1, 0, 2), 0, i_type(Op::ADDIU, v1, 0, 1)},
       {{t0, 0}, {t1, 1}}, {}, {{v0, 0}, {v1, 0}}},
      {"bltz on 0 and bgez on -1 fall through", {branch(Op::BLTZ, t0, 0, 2), 0, i_type(Op::ADDIU, v0, 0, 1),
                                                 encode(Op::BGEZ, {.rs = t1, .imm = 2}), 0,
                                                 i_type(Op::ADDIU, v1, 0, 1)},
       {{t0, 0}, {t1, 0xFFFFFFFF}}, {}, {{v0, 1}, {v1, 1}}},
      {"bltzal links even when not taken", {encode(Op::BLTZAL, {.rs = t0, .imm = 1}), 0, 0},
       {{t0, 1}}, {}, {{ra, kBase + 8}}},
      {"bgezal links and branches", {encode(Op::BGEZAL, {.rs = t0, .imm = 2}), 0, i_type(Op::ADDIU, v0, 0, 1), 0},
       {{t0, 0}}, {}, {{ra, kBase + 8}, {v0, 0}}},
      {"j keeps the region bits", {jump(Op::J, kBase + 12), i_type(Op::ADDIU, v0, 0, 1), i_type(Op::ADDIU, v1, 0, 1),
                                   i_type(Op::ADDIU, a0, 0, 1)},
       {}, {}, {{v0, 1}, {v1, 0}, {a0, 1}}},
      {"jal links the word after its delay slot",
       {jump(Op::JAL, kBase + 12), 0, i_type(Op::ADDIU, v1, 0, 1), 0}, {}, {}, {{ra, kBase + 8}, {v1, 0}}},
      {"jr goes through the register after its delay slot",
       {isa::jr(t0), i_type(Op::ADDIU, v0, 0, 1), i_type(Op::ADDIU, v1, 0, 1), i_type(Op::ADDIU, a0, 0, 1)},
       {{t0, kBase + 12}}, {}, {{v0, 1}, {v1, 0}, {a0, 1}}},
      {"jalr links into rd", {encode(Op::JALR, {.rs = t0, .rd = a1}), 0, i_type(Op::ADDIU, v1, 0, 1), 0},
       {{t0, kBase + 12}}, {}, {{a1, kBase + 8}, {v1, 0}}},
      // ---- coprocessor 0
      {"status has BEV set at reset", {encode(Op::MFC0, {.rt = v0, .rd = 12})}, {}, {}, {{v0, 0x00400000}}},
      {"rfe pops the KU/IE stack",
       {encode(Op::MTC0, {.rt = t0, .rd = 12}), sp, encode(Op::RFE, {}), sp, encode(Op::MFC0, {.rt = v0, .rd = 12})},
       {{t0, 0x0040000C}}, {}, {{v0, 0x00400003}}},
  };
}

// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// SemanticsRow. Without it a failure would print the parameter as raw bytes.
void PrintTo(const SemanticsRow& r, std::ostream* os) { *os << r.name; }

class Semantics : public ::testing::TestWithParam<SemanticsRow> {};

// One test per row. The row runs once in each pipeline against the same expected values, since a
// pipeline may change the timing but not the result.
TEST_P(Semantics, GivesTheArchitecturalResult) {
  const SemanticsRow& row = GetParam();
  for (const sbst::run::Pipeline p : {sbst::run::Pipeline::NoForwarding, sbst::run::Pipeline::Ideal}) {
    sbst::run::RunOptions o;
    o.pipeline = p;
    // A new machine for each pipeline: registers and RAM changed by the first run must not reach
    // the second.
    auto m = mini(row.words, row.regs, o);
    for (const auto& [a, v] : row.ram_in) m->set_ram_word(a, v);
    const auto& r = m->run();
    // This also proves that nothing trapped: an exception ends the run with End::Exception, so the
    // addu overflow row would stop here. A failure leaves the whole test, so the remaining
    // pipeline is then not run.
    ASSERT_EQ(r.end, sbst::run::End::Finished) << row.name;
    for (const auto& [reg, want] : row.want) {
      const std::uint32_t got = reg == kHiReg ? m->core().hi() : reg == kLoReg ? m->core().lo() : m->core().reg(reg);
      // EXPECT rather than ASSERT, so that one run shows each wrong register of the row. HI and LO
      // appear in the message as 100 and 101.
      EXPECT_EQ(got, want) << row.name << ": register " << reg << " in " << sbst::run::pipeline_name(p);
    }
    for (const auto& [a, want] : row.ram_want) EXPECT_EQ(m->ram_word(a), want) << row.name;
  }
}

// The third argument builds the test names, in which googletest accepts only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(MipsI, Semantics, ::testing::ValuesIn(semantics_rows()),
                         [](const ::testing::TestParamInfo<SemanticsRow>& i) {
                           std::string n;
                           // The cast is needed because isalnum is undefined for a negative char.
                           for (const char* c = i.param.name; *c; ++c) n += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                           // The index keeps names apart that become equal once punctuation is
                           // replaced: "addu wraps", the first row, becomes addu_wraps_0.
                           // Inserting a row therefore renames the tests after it, which matters
                           // to saved test filters.
                           return n + "_" + std::to_string(i.index);
                         });

// Every word the table does not implement is a Reserved Instruction; every
// row of the table is implemented.
TEST(Decoding, EveryTableRowRunsAndOtherWordsAreReserved) {
  for (const auto& info : ops()) {
    // A harmless encoding of each instruction: registers $zero, offset 0, no trap.
    const std::uint32_t w = info.match;
    // These two raise an exception by definition, so they have no encoding that runs through.
    if (info.op == Op::SYSCALL || info.op == Op::BREAK) continue;
    // The zero words are nops (sll $zero, $zero, 0). They give a branch or jump a harmless delay
    // slot, and a branch with offset 0 lands on that same slot.
    auto m = mini({w, 0, 0, 0});
    const auto& r = m->run();
    // Loads and stores of address 0 meet nothing (a bus error), transfers may
    // go where nothing is fetched; none may be refused as reserved.
    if (r.exception) {
      // Only the exception code is judged. How the run ended is left open, because a load from
      // address 0 may end in an exception and an addu does not.
      EXPECT_NE(r.exception->code, sbst::run::exc::kRI) << info.name;
    }
  }
  // Three of these have a primary opcode outside the table (0x3F, 0x13 and 0x1F in the top six
  // bits). 0x0000003F has opcode 0 and fails on its funct field 0x3F instead, so both levels of
  // decoding are covered.
  for (std::uint32_t w : {0xFC000000u, 0x4C000000u, 0x0000003Fu, 0x7C000000u}) {
    auto m = mini({w});
    const auto& r = m->run();
    // Has to be an ASSERT: the next check dereferences r.exception, which is empty when no
    // exception was taken.
    ASSERT_EQ(r.end, sbst::run::End::Exception) << std::hex << w;
    EXPECT_EQ(r.exception->code, sbst::run::exc::kRI) << std::hex << w;
  }
}

}  // namespace
}  // namespace semantics_test
