// The register operations as code outside the core asks for them: a word
// decoded, then its value from the operands it reads (computed_value), at
// the edges where a wrong extension, shift or comparison shows.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "core/ops.hpp"
#include "core/predecode.hpp"
#include "isa/isa.hpp"

namespace ops_test {
namespace {

using namespace sbst;
using isa::Op;

struct Row {
  const char* what;
  std::uint32_t word;
  std::uint32_t s, t;                  // the values of the registers rs and rt
  std::optional<std::uint32_t> value;  // what the word writes; nullopt: not from its operands alone
};

void PrintTo(const Row& r, std::ostream* os) { *os << r.what; }

constexpr unsigned kD = 2, kS = 8, kT = 9;

const Row kRows[] = {
    {"addu wraps", isa::r_type(Op::ADDU, kD, kS, kT), 0xFFFFFFFFu, 2, 1},
    {"add as if it did not overflow", isa::r_type(Op::ADD, kD, kS, kT), 0x7FFFFFFFu, 1, 0x80000000u},
    {"sub", isa::r_type(Op::SUB, kD, kS, kT), 1, 2, 0xFFFFFFFFu},
    {"nor", isa::r_type(Op::NOR, kD, kS, kT), 0x0F0F0000u, 0x000000F0u, 0xF0F0FF0Fu},
    {"slt compares signed", isa::r_type(Op::SLT, kD, kS, kT), 0xFFFFFFFFu, 0, 1},
    {"sltu compares unsigned", isa::r_type(Op::SLTU, kD, kS, kT), 0xFFFFFFFFu, 0, 0},
    {"sltu of equal values", isa::r_type(Op::SLTU, kD, kS, kT), 7, 7, 0},
    {"sll shifts rt by sa", isa::shift(Op::SLL, kD, kT, 4), 0xDEAD, 0xF0000001u, 0x00000010u},
    {"sra keeps the sign", isa::shift(Op::SRA, kD, kT, 4), 0, 0x80000000u, 0xF8000000u},
    {"srav takes five bits of rs", isa::r_type(Op::SRAV, kD, kS, kT), 33, 0x80000000u, 0xC0000000u},
    {"addiu sign-extends", isa::i_type(Op::ADDIU, kT, kS, 0xFFFF), 5, 0, 4},
    {"addi sign-extends", isa::i_type(Op::ADDI, kT, kS, 0x8000), 0, 0, 0xFFFF8000u},
    {"sltiu compares with the sign-extended immediate, unsigned", isa::i_type(Op::SLTIU, kT, kS, 0xFFFF), 5, 0, 1},
    {"slti compares signed", isa::i_type(Op::SLTI, kT, kS, 0x8000), 0, 0, 0},
    {"andi zero-extends", isa::i_type(Op::ANDI, kT, kS, 0xFFFF), 0xFFFFFFFFu, 0, 0x0000FFFFu},
    {"ori zero-extends", isa::i_type(Op::ORI, kT, kS, 0x8000), 0, 0, 0x00008000u},
    {"lui", isa::i_type(Op::LUI, kT, 0, 0x1234), 0xFFFF, 0, 0x12340000u},
    {"lw: from memory", isa::mem(Op::LW, kT, 4, kS), 0, 0, std::nullopt},
    {"mfhi: from HI", isa::encode(Op::MFHI, {.rd = kD}), 0, 0, std::nullopt},
    {"jal: a link", isa::jump(Op::JAL, 0xBFC00100), 0, 0, std::nullopt},
};

class ComputedValue : public ::testing::TestWithParam<Row> {};

TEST_P(ComputedValue, IsWhatTheWordWritesFromItsOperands) {
  const Row& r = GetParam();
  const core::Uop u = core::decode_insn(r.word, 0xBFC00000).uop;
  EXPECT_EQ(core::computed_value(u, r.s, r.t), r.value) << isa::disassemble(r.word, 0xBFC00000);
}

INSTANTIATE_TEST_SUITE_P(Words, ComputedValue, ::testing::ValuesIn(kRows));

}  // namespace
}  // namespace ops_test
