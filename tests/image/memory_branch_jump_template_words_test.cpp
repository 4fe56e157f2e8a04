// Each template's words for one vector. The expected words are the template
// tables written out as assembly and assembled with GNU as, so every branch
// offset below comes from that assembler's labels, not from our builder. The
// vectors are sample rows of the kind the tables draw.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "image/inst/branch_templates.hpp"
#include "image/inst/jump_templates.hpp"
#include "image/inst/memory_templates.hpp"
#include "isa/isa.hpp"
#include "tests/image/memory_branch_jump_probe.hpp"

namespace memory_branch_jump_template_words_test {
namespace {

using namespace sbst::image;
namespace isa = sbst::isa;
using memory_branch_jump::Probe;
using memory_branch_jump::probe;

const BranchVector kBeqRow{0x4030DAEE, 0x489FACA0, 0x55A95B10, 0x55A95B10, 0x4030DAEE, 0x489FACA0};
const BranchVector kBneRow{0x235FDE00, 0xDD597DDE, 0xBCAABD27, 0x82A77A9D, 0x235FDE00, 0xDD597DDE};
const MemoryVector kLwRow{0xC822C7E8, 0x800234C0, 0x66A8, 0xC822C7E8};
const MemoryVector kSwRow{0x61754443, 0x800277A0, 0x7B14, 0x61754443};
const TagPair kJRow{0xFC34D5D0, 0x47107652};   // tag A has bit 15 set
const TagPair kJalRow{0x8C3E1EFA, 0xEB2BD57C};  // tag B has bit 15 set

// Assembled from the template tables, with the branches to inst_error
// reaching a label one word after the case.
const std::vector<std::uint32_t> kBeqWords = {
    0x3C0C4031,  //  0 lui $t4, 0x4031
    0x00000021,  //  1 spacer
    0x00000021,  //  2 spacer
    0x00000021,  //  3 spacer
    0x258CDAEE,  //  4 addiu $t4, $t4, -9490
    0x3C0D48A0,  //  5 lui $t5, 0x48a0
    0x00000021,  //  6 spacer
    0x00000021,  //  7 spacer
    0x00000021,  //  8 spacer
    0x25ADACA0,  //  9 addiu $t5, $t5, -21344
    0x3C020000,  // 10 lui $v0, 0x0
    0x3C030000,  // 11 lui $v1, 0x0
    0x1000000B,  // 12 beq $zero, $zero, word 24
    0x00000000,  // 13 nop
    0x3C024031,  // 14 lui $v0, 0x4031
    0x00000021,  // 15 spacer
    0x00000021,  // 16 spacer
    0x00000021,  // 17 spacer
    0x2442DAEE,  // 18 addiu $v0, $v0, -9490
    0x11280016,  // 19 beq $t1, $t0, word 42
    0x00000000,  // 20 nop
    0x10000019,  // 21 beq $zero, $zero, word 47
    0x00000000,  // 22 nop
    0x00000000,  // 23 nop
    0x3C0855A9,  // 24 lui $t0, 0x55a9
    0x00000021,  // 25 spacer
    0x00000021,  // 26 spacer
    0x00000021,  // 27 spacer
    0x25085B10,  // 28 addiu $t0, $t0, 23312
    0x3C0955A9,  // 29 lui $t1, 0x55a9
    0x00000021,  // 30 spacer
    0x00000021,  // 31 spacer
    0x00000021,  // 32 spacer
    0x25295B10,  // 33 addiu $t1, $t1, 23312
    0x00000021,  // 34 spacer
    0x00000021,  // 35 spacer
    0x00000021,  // 36 spacer
    0x1109FFE8,  // 37 beq $t0, $t1, word 14
    0x00000000,  // 38 nop
    0x10000007,  // 39 beq $zero, $zero, word 47
    0x00000000,  // 40 nop
    0x00000000,  // 41 nop
    0x3C0348A0,  // 42 lui $v1, 0x48a0
    0x00000021,  // 43 spacer
    0x00000021,  // 44 spacer
    0x00000021,  // 45 spacer
    0x2463ACA0,  // 46 addiu $v1, $v1, -21344
    0x3C154031,  // 47 lui $s5, 0x4031
    0x00000021,  // 48 spacer
    0x00000021,  // 49 spacer
    0x00000021,  // 50 spacer
    0x26B5DAEE,  // 51 addiu $s5, $s5, -9490
    0x3C1648A0,  // 52 lui $s6, 0x48a0
    0x00000021,  // 53 spacer
    0x00000021,  // 54 spacer
    0x00000021,  // 55 spacer
    0x26D6ACA0,  // 56 addiu $s6, $s6, -21344
    0x14550006,  // 57 bne $v0, $s5, word 64
    0x00000000,  // 58 nop
    0x00000021,  // 59 spacer
    0x00000021,  // 60 spacer
    0x14760002,  // 61 bne $v1, $s6, word 64
    0x00000000,  // 62 nop
};

const std::vector<std::uint32_t> kBneWords = {
    0x3C0C2360,  //  0 lui $t4, 0x2360
    0x00000021,  //  1 spacer
    0x00000021,  //  2 spacer
    0x00000021,  //  3 spacer
    0x258CDE00,  //  4 addiu $t4, $t4, -8704
    0x3C0DDD59,  //  5 lui $t5, 0xdd59
    0x00000021,  //  6 spacer
    0x00000021,  //  7 spacer
    0x00000021,  //  8 spacer
    0x25AD7DDE,  //  9 addiu $t5, $t5, 32222
    0x3C020000,  // 10 lui $v0, 0x0
    0x3C030000,  // 11 lui $v1, 0x0
    0x1000000B,  // 12 beq $zero, $zero, word 24
    0x00000000,  // 13 nop
    0x3C022360,  // 14 lui $v0, 0x2360
    0x00000021,  // 15 spacer
    0x00000021,  // 16 spacer
    0x00000021,  // 17 spacer
    0x2442DE00,  // 18 addiu $v0, $v0, -8704
    0x15280016,  // 19 bne $t1, $t0, word 42
    0x00000000,  // 20 nop
    0x10000019,  // 21 beq $zero, $zero, word 47
    0x00000000,  // 22 nop
    0x00000000,  // 23 nop
    0x3C08BCAB,  // 24 lui $t0, 0xbcab
    0x00000021,  // 25 spacer
    0x00000021,  // 26 spacer
    0x00000021,  // 27 spacer
    0x2508BD27,  // 28 addiu $t0, $t0, -17113
    0x3C0982A7,  // 29 lui $t1, 0x82a7
    0x00000021,  // 30 spacer
    0x00000021,  // 31 spacer
    0x00000021,  // 32 spacer
    0x25297A9D,  // 33 addiu $t1, $t1, 31389
    0x00000021,  // 34 spacer
    0x00000021,  // 35 spacer
    0x00000021,  // 36 spacer
    0x1509FFE8,  // 37 bne $t0, $t1, word 14
    0x00000000,  // 38 nop
    0x10000007,  // 39 beq $zero, $zero, word 47
    0x00000000,  // 40 nop
    0x00000000,  // 41 nop
    0x3C03DD59,  // 42 lui $v1, 0xdd59
    0x00000021,  // 43 spacer
    0x00000021,  // 44 spacer
    0x00000021,  // 45 spacer
    0x24637DDE,  // 46 addiu $v1, $v1, 32222
    0x3C152360,  // 47 lui $s5, 0x2360
    0x00000021,  // 48 spacer
    0x00000021,  // 49 spacer
    0x00000021,  // 50 spacer
    0x26B5DE00,  // 51 addiu $s5, $s5, -8704
    0x3C16DD59,  // 52 lui $s6, 0xdd59
    0x00000021,  // 53 spacer
    0x00000021,  // 54 spacer
    0x00000021,  // 55 spacer
    0x26D67DDE,  // 56 addiu $s6, $s6, 32222
    0x14550006,  // 57 bne $v0, $s5, word 64
    0x00000000,  // 58 nop
    0x00000021,  // 59 spacer
    0x00000021,  // 60 spacer
    0x14760002,  // 61 bne $v1, $s6, word 64
    0x00000000,  // 62 nop
};

const std::vector<std::uint32_t> kLwWords = {
    0x3C09C823,  //  0 lui $t1, 0xc823
    0x00000021,  //  1 spacer
    0x00000021,  //  2 spacer
    0x00000021,  //  3 spacer
    0x2529C7E8,  //  4 addiu $t1, $t1, -14360
    0x3C088002,  //  5 lui $t0, 0x8002
    0x00000021,  //  6 spacer
    0x00000021,  //  7 spacer
    0x00000021,  //  8 spacer
    0x250834C0,  //  9 addiu $t0, $t0, 13504
    0x3C03C823,  // 10 lui $v1, 0xc823
    0x00000021,  // 11 spacer
    0x00000021,  // 12 spacer
    0x00000021,  // 13 spacer
    0x2463C7E8,  // 14 addiu $v1, $v1, -14360
    0xAD0966A8,  // 15 sw $t1, 26280($t0)
    0x25040004,  // 16 addiu $a0, $t0, 4
    0x2505FFF8,  // 17 addiu $a1, $t0, -8
    0x00000021,  // 18 spacer
    0x00000021,  // 19 spacer
    0xAC8466A8,  // 20 sw $a0, 26280($a0)
    0xACA566A8,  // 21 sw $a1, 26280($a1)
    0x8D0266A8,  // 22 lw $v0, 26280($t0)
    0x8C8766A8,  // 23 lw $a3, 26280($a0)
    0x8CA466A8,  // 24 lw $a0, 26280($a1)
    0x8CA666A8,  // 25 lw $a2, 26280($a1)
    0x14430002,  // 26 bne $v0, $v1, word 29
    0x00000000,  // 27 nop
};

const std::vector<std::uint32_t> kSwWords = {
    0x3C096175,  //  0 lui $t1, 0x6175
    0x00000021,  //  1 spacer
    0x00000021,  //  2 spacer
    0x00000021,  //  3 spacer
    0x25294443,  //  4 addiu $t1, $t1, 17475
    0x3C088002,  //  5 lui $t0, 0x8002
    0x00000021,  //  6 spacer
    0x00000021,  //  7 spacer
    0x00000021,  //  8 spacer
    0x250877A0,  //  9 addiu $t0, $t0, 30624
    0x3C036175,  // 10 lui $v1, 0x6175
    0x00000021,  // 11 spacer
    0x00000021,  // 12 spacer
    0x00000021,  // 13 spacer
    0x24634443,  // 14 addiu $v1, $v1, 17475
    0xAD097B14,  // 15 sw $t1, 31508($t0)
    0x25040004,  // 16 addiu $a0, $t0, 4
    0x2505FFFC,  // 17 addiu $a1, $t0, -4
    0x00000021,  // 18 spacer
    0x00000021,  // 19 spacer
    0xAC847B14,  // 20 sw $a0, 31508($a0)
    0xACA57B14,  // 21 sw $a1, 31508($a1)
    0x8D027B14,  // 22 lw $v0, 31508($t0)
    0x8CA67B14,  // 23 lw $a2, 31508($a1)
    0x8C867B14,  // 24 lw $a2, 31508($a0)
    0x8CA67B14,  // 25 lw $a2, 31508($a1)
    0x14430002,  // 26 bne $v0, $v1, word 29
    0x00000000,  // 27 nop
};

const std::vector<std::uint32_t> kJWords = {
    0x3C0CFC35,  //  0 lui $t4, 0xfc35
    0x00000021,  //  1 spacer
    0x00000021,  //  2 spacer
    0x00000021,  //  3 spacer
    0x258CD5D0,  //  4 addiu $t4, $t4, -10800
    0x3C0D4710,  //  5 lui $t5, 0x4710
    0x00000021,  //  6 spacer
    0x00000021,  //  7 spacer
    0x00000021,  //  8 spacer
    0x25AD7652,  //  9 addiu $t5, $t5, 30290
    0x3C020000,  // 10 lui $v0, 0x0
    0x3C030000,  // 11 lui $v1, 0x0
    0x1000000B,  // 12 beq $zero, $zero, word 24
    0x00000000,  // 13 nop
    0x3C02FC35,  // 14 lui $v0, 0xfc35
    0x00000021,  // 15 spacer
    0x00000021,  // 16 spacer
    0x00000021,  // 17 spacer
    0x2442D5D0,  // 18 addiu $v0, $v0, -10800
    0x0800001D,  // 19 j word 29
    0x00000000,  // 20 nop
    0x1000000C,  // 21 beq $zero, $zero, word 34
    0x00000000,  // 22 nop
    0x00000000,  // 23 nop
    0x0800000E,  // 24 j word 14
    0x00000000,  // 25 nop
    0x10000007,  // 26 beq $zero, $zero, word 34
    0x00000000,  // 27 nop
    0x00000000,  // 28 nop
    0x3C034710,  // 29 lui $v1, 0x4710
    0x00000021,  // 30 spacer
    0x00000021,  // 31 spacer
    0x00000021,  // 32 spacer
    0x24637652,  // 33 addiu $v1, $v1, 30290
    0x3C15FC35,  // 34 lui $s5, 0xfc35
    0x00000021,  // 35 spacer
    0x00000021,  // 36 spacer
    0x00000021,  // 37 spacer
    0x26B5D5D0,  // 38 addiu $s5, $s5, -10800
    0x3C164710,  // 39 lui $s6, 0x4710
    0x00000021,  // 40 spacer
    0x00000021,  // 41 spacer
    0x00000021,  // 42 spacer
    0x26D67652,  // 43 addiu $s6, $s6, 30290
    0x14550006,  // 44 bne $v0, $s5, word 51
    0x00000000,  // 45 nop
    0x00000021,  // 46 spacer
    0x00000021,  // 47 spacer
    0x14760002,  // 48 bne $v1, $s6, word 51
    0x00000000,  // 49 nop
};

const std::vector<std::uint32_t> kJalWords = {
    0x001FB821,  //  0 addu $s7, $zero, $ra
    0x3C0C8C3E,  //  1 lui $t4, 0x8c3e
    0x00000021,  //  2 spacer
    0x00000021,  //  3 spacer
    0x00000021,  //  4 spacer
    0x258C1EFA,  //  5 addiu $t4, $t4, 7930
    0x3C0DEB2C,  //  6 lui $t5, 0xeb2c
    0x00000021,  //  7 spacer
    0x00000021,  //  8 spacer
    0x00000021,  //  9 spacer
    0x25ADD57C,  // 10 addiu $t5, $t5, -10884
    0x3C020000,  // 11 lui $v0, 0x0
    0x3C030000,  // 12 lui $v1, 0x0
    0x0C00001C,  // 13 jal word 28
    0x00000000,  // 14 nop
    0x00000000,  // 15 nop
    0x00000000,  // 16 nop
    0x03E02821,  // 17 addu $a1, $ra, $zero
    0x3C028C3E,  // 18 lui $v0, 0x8c3e
    0x00000021,  // 19 spacer
    0x00000021,  // 20 spacer
    0x00000021,  // 21 spacer
    0x24421EFA,  // 22 addiu $v0, $v0, 7930
    0x0C000024,  // 23 jal word 36
    0x00000000,  // 24 nop
    0x10000012,  // 25 beq $zero, $zero, word 44
    0x00000000,  // 26 nop
    0x00000000,  // 27 nop
    0x00000000,  // 28 nop
    0x00000000,  // 29 nop
    0x03E02021,  // 30 addu $a0, $ra, $zero
    0x0C00000F,  // 31 jal word 15
    0x00000000,  // 32 nop
    0x1000000A,  // 33 beq $zero, $zero, word 44
    0x00000000,  // 34 nop
    0x00000000,  // 35 nop
    0x00000000,  // 36 nop
    0x00000000,  // 37 nop
    0x03E03021,  // 38 addu $a2, $ra, $zero
    0x3C03EB2C,  // 39 lui $v1, 0xeb2c
    0x00000021,  // 40 spacer
    0x00000021,  // 41 spacer
    0x00000021,  // 42 spacer
    0x2463D57C,  // 43 addiu $v1, $v1, -10884
    0x0017F821,  // 44 addu $ra, $zero, $s7
    0x3C0D8C3E,  // 45 lui $t5, 0x8c3e
    0x00000021,  // 46 spacer
    0x00000021,  // 47 spacer
    0x00000021,  // 48 spacer
    0x25AD1EFA,  // 49 addiu $t5, $t5, 7930
    0x3C0CEB2C,  // 50 lui $t4, 0xeb2c
    0x00000021,  // 51 spacer
    0x00000021,  // 52 spacer
    0x00000021,  // 53 spacer
    0x258CD57C,  // 54 addiu $t4, $t4, -10884
    0x144D0009,  // 55 bne $v0, $t5, word 65
    0x00000000,  // 56 nop
    0x24C60020,  // 57 addiu $a2, $a2, 32
    0x146C0006,  // 58 bne $v1, $t4, word 65
    0x00000000,  // 59 nop
    0x00000021,  // 60 spacer
    0x00000021,  // 61 spacer
    0x14C50002,  // 62 bne $a2, $a1, word 65
    0x00000000,  // 63 nop
};

struct WordsRow {
  const char* name;
  std::function<Probe()> make;
  const std::vector<std::uint32_t>* want;
};

void PrintTo(const WordsRow& r, std::ostream* os) { *os << r.name; }

std::string hex(std::uint32_t w) {
  char b[12];
  std::snprintf(b, sizeof b, "0x%08X", w);
  return b;
}

class TemplateWords : public ::testing::TestWithParam<WordsRow> {};

TEST_P(TemplateWords, MatchTheAssembledTemplate) {
  const Probe p = GetParam().make();
  const std::vector<std::uint32_t> got = p.words();
  const std::vector<std::uint32_t>& want = *GetParam().want;
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t k = 0; k < want.size(); ++k)
    EXPECT_EQ(hex(got[k]), hex(want[k])) << "word " << k << ": " << isa::disassemble(got[k], 4 * k);
}

INSTANTIATE_TEST_SUITE_P(
    Templates, TemplateWords,
    ::testing::Values(WordsRow{"beq", [] { return probe(4, [](Unit& u) { case_beq(u, kBeqRow); }); }, &kBeqWords},
                      WordsRow{"bne", [] { return probe(5, [](Unit& u) { case_bne(u, kBneRow); }); }, &kBneWords},
                      WordsRow{"lw", [] { return probe(6, [](Unit& u) { case_lw(u, kLwRow); }); }, &kLwWords},
                      WordsRow{"sw", [] { return probe(12, [](Unit& u) { case_sw(u, kSwRow); }); }, &kSwWords},
                      WordsRow{"j", [] { return probe(13, [](Unit& u) { case_j(u, kJRow); }); }, &kJWords},
                      WordsRow{"jal", [] { return probe(14, [](Unit& u) { case_jal(u, kJalRow); }); }, &kJalWords}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- case records

struct WantCheck {
  std::uint32_t at;  // word index in the case
  unsigned got, want;
  const char* what;
};

struct RecordRow {
  const char* name;
  std::function<Probe()> make;
  const char* tmpl;
  std::vector<VectorField> fields;
  std::vector<std::uint32_t> iut;  // word indices in the case
  std::vector<WantCheck> checks;
};

void PrintTo(const RecordRow& r, std::ostream* os) { *os << r.name; }

class CaseRecords : public ::testing::TestWithParam<RecordRow> {};

TEST_P(CaseRecords, NameTheVectorTheWordsUnderTestAndTheChecks) {
  const RecordRow& row = GetParam();
  const Probe p = row.make();
  const CaseRecord& c = p.rec;
  EXPECT_EQ(c.tmpl, row.tmpl);
  EXPECT_EQ(c.index, 1);
  EXPECT_EQ(c.begin, 0u);
  EXPECT_EQ(c.end, 4 * p.size);

  ASSERT_EQ(c.vector.size(), row.fields.size());
  for (std::size_t k = 0; k < row.fields.size(); ++k) {
    EXPECT_EQ(c.vector[k].name, row.fields[k].name);
    EXPECT_EQ(hex(c.vector[k].value), hex(row.fields[k].value)) << row.fields[k].name;
    EXPECT_EQ(c.vector[k].reg, row.fields[k].reg) << row.fields[k].name;
  }

  std::vector<std::uint32_t> iut;
  for (std::uint32_t a : c.iut) iut.push_back(a / 4);
  std::sort(iut.begin(), iut.end());
  EXPECT_EQ(iut, row.iut);

  ASSERT_EQ(c.checks.size(), row.checks.size());
  for (std::size_t k = 0; k < row.checks.size(); ++k) {
    const Check& ch = c.checks[k];
    EXPECT_EQ(ch.kind, Check::Kind::Compare);
    EXPECT_EQ(ch.at, 4 * row.checks[k].at) << row.checks[k].what;
    EXPECT_EQ(ch.got, row.checks[k].got) << row.checks[k].what;
    EXPECT_EQ(ch.want, row.checks[k].want) << row.checks[k].what;
    EXPECT_EQ(ch.what, row.checks[k].what);
    // The recorded word is the bne that compares these registers.
    const std::uint32_t w = p.img.text[row.checks[k].at];
    EXPECT_EQ(isa::decode(w), isa::Op::BNE);
    EXPECT_EQ(isa::rs(w), row.checks[k].got);
    EXPECT_EQ(isa::rt(w), row.checks[k].want);
  }
}

using namespace isa;
INSTANTIATE_TEST_SUITE_P(
    Templates, CaseRecords,
    ::testing::Values(
        RecordRow{"beq",
                  [] { return probe(4, [](Unit& u) { case_beq(u, kBeqRow); }); },
                  "case_beq",
                  {{"tag A", 0x4030DAEE, t4},
                   {"tag B", 0x489FACA0, t5},
                   {"A", 0x55A95B10, t0},
                   {"B", 0x55A95B10, t1},
                   {"expected $v0", 0x4030DAEE, s5},
                   {"expected $v1", 0x489FACA0, s6}},
                  {19, 37},
                  {{57, v0, s5, "first comparison"}, {61, v1, s6, "second comparison"}}},
        RecordRow{"bne",
                  [] { return probe(5, [](Unit& u) { case_bne(u, kBneRow); }); },
                  "case_bne",
                  {{"tag A", 0x235FDE00, t4},
                   {"tag B", 0xDD597DDE, t5},
                   {"A", 0xBCAABD27, t0},
                   {"B", 0x82A77A9D, t1},
                   {"expected $v0", 0x235FDE00, s5},
                   {"expected $v1", 0xDD597DDE, s6}},
                  {19, 37},
                  {{57, v0, s5, "first comparison"}, {61, v1, s6, "second comparison"}}},
        RecordRow{"lw",
                  [] { return probe(6, [](Unit& u) { case_lw(u, kLwRow); }); },
                  "case_lw",
                  {{"data", 0xC822C7E8, t1}, {"base", 0x800234C0, t0}, {"offset", 0x66A8, -1}, {"expected", 0xC822C7E8, v1}},
                  {22},  // the target load
                  {{26, v0, v1, "comparison"}}},
        RecordRow{"sw",
                  [] { return probe(12, [](Unit& u) { case_sw(u, kSwRow); }); },
                  "case_sw",
                  {{"data", 0x61754443, t1}, {"base", 0x800277A0, t0}, {"offset", 0x7B14, -1}, {"expected", 0x61754443, v1}},
                  {15},  // the target store
                  {{26, v0, v1, "comparison"}}},
        RecordRow{"j",
                  [] { return probe(13, [](Unit& u) { case_j(u, kJRow); }); },
                  "case_j",
                  {{"tag A", 0xFC34D5D0, t4}, {"tag B", 0x47107652, t5}},
                  {19, 24},
                  {{44, v0, s5, "first comparison"}, {48, v1, s6, "second comparison"}}},
        RecordRow{"jal",
                  [] { return probe(14, [](Unit& u) { case_jal(u, kJalRow); }); },
                  "case_jal",
                  {{"tag A", 0x8C3E1EFA, t4}, {"tag B", 0xEB2BD57C, t5}},
                  {13, 23, 31},
                  {{55, v0, t5, "first comparison"}, {58, v1, t4, "second comparison"}, {62, a2, a1, "link-distance check"}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MemoryTemplate, RefusesAnOffsetThatIsNotAWordOrDoesNotFitTheImmediate) {
  for (std::uint32_t off : {0x66A9u, 0x8000u, 0xFFFCu}) {
    Unit u("probe", 6);
    EXPECT_THROW(case_lw(u, MemoryVector{1, 0x80020000, off, 1}), BuildError) << hex(off);
  }
}

}  // namespace
}  // namespace memory_branch_jump_template_words_test
