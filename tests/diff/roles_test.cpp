// The word-role map: across every case of the image, the words the records
// mark under test and the checks get those roles; the constant loads carry
// the vector field they load; the frame's words are named; and sbst explain
// says all that for an address and reads progress words.
#include <gtest/gtest.h>

#include "diff/address.hpp"
#include "diff/progress_words.hpp"
#include "diff/roles.hpp"
#include "support/commits.hpp"

namespace sbst {
namespace {

using cosim::Role;
using testutil::program;

// Walks each case from begin up to, but not including, end, one 4-byte MIPS instruction at a time,
// and holds the role the map gives against the case's own iut and checks lists. ASSERT is used
// inside the loops so that the first bad word ends the test instead of printing a failure for
// every word after it.
TEST(Roles, EveryWordOfEveryCaseHasTheRoleItsRecordsGiveIt) {
  // The map and img have to come from the same program(), because the loop compares record
  // addresses, not contents.
  const cosim::ImageMap map(program());
  const image::Image& img = *program().records;
  std::size_t li = 0, tag = 0;
  for (const auto& c : img.cases) {
    for (std::uint32_t a = c.begin; a < c.end; a += 4) {
      const cosim::Place p = map.at(a);
      // This is pointer identity: the map must hand back the very CaseRecord stored in the image's
      // records. A map that returned an equal copy would fail here, and so would p.check below.
      ASSERT_EQ(p.kase, &c) << std::hex << a;
      ASSERT_EQ(p.test, c.test);
      ASSERT_NE(p.role, Role::Unknown) << std::hex << a;
      const bool iut = std::find(c.iut.begin(), c.iut.end(), a) != c.iut.end();
      // Stays null for a word that no check names. The scan does not stop at a hit, so if two
      // checks shared an address the last one would be the one expected.
      const image::Check* check = nullptr;
      for (const auto& ch : c.checks)
        if (ch.at == a) check = &ch;
      // Checks are tried before the iut list, so a word found in both is expected to carry the
      // check's role.
      if (check) {
        ASSERT_EQ(p.role, check->kind == image::Check::Kind::FailureJump ? Role::FailureJump : Role::Comparison)
            << c.test << "/" << c.index;
        ASSERT_EQ(p.check, check);
      } else if (iut) {
        ASSERT_EQ(p.role, Role::Iut) << c.test << "/" << c.index << " " << std::hex << a;
      } else {
        // For the remaining words only Iut is ruled out here, besides Unknown above. Exact roles
        // such as Spacer, DelaySlot and CaseWord are pinned word by word in the CaseWord rows.
        ASSERT_NE(p.role, Role::Iut);
      }
      // li counts both kinds of constant load and tag only the TagLoad ones, so tag is a subset of
      // li.
      if (p.role == Role::LiSpaced || p.role == Role::TagLoad) {
        ASSERT_GE(p.li_word, 1);
        ASSERT_LE(p.li_word, 5);
        ++li;
        tag += p.role == Role::TagLoad;
      }
    }
  }
  // These totals keep the range checks on li_word from passing just because no word reached them.
  // With 100 cases, for instance, more than 500 load words would be needed.
  EXPECT_GT(li, img.cases.size() * 5) << "most cases load their vector with li_spaced";
  EXPECT_GT(tag, 0u);
}

struct WordRow {
  int test, index;
  int word;  // 1-based in the case
  Role role;
  // Null means the row checks the role alone. The reg of such a row is then never compared, and
  // its 0 is only filler.
  const char* field;  // for LiSpaced / TagLoad
  unsigned reg;
};

class CaseWord : public ::testing::TestWithParam<WordRow> {};

TEST_P(CaseWord, HasItsRole) {
  const WordRow& w = GetParam();
  const image::CaseRecord* c = program().records->find_case(w.test, w.index);
  ASSERT_NE(c, nullptr);
  // Word 1 is the case's first word, so word 16 lies at begin + 4 * 15, or begin + 60. The map is
  // a temporary that is gone after this statement, so the Place must not depend on anything the
  // map itself owns.
  const cosim::Place p = cosim::ImageMap(program()).at(c->begin + 4u * static_cast<std::uint32_t>(w.word - 1));
  EXPECT_EQ(p.role, w.role) << p.text;
  if (w.field) {
    EXPECT_EQ(p.field, w.field) << p.text;
    EXPECT_EQ(p.reg, w.reg) << p.text;
  }
}

// case_addu: li_spaced A, B, E into $t0, $t1, $v1; addu; three spacers; bne; nop.
// case_beq: tags into $t4/$t5, then ... the tag-A block loads tag A into $v0.
INSTANTIATE_TEST_SUITE_P(
    Templates, CaseWord,
    ::testing::Values(WordRow{2, 1, 1, Role::LiSpaced, "A", isa::t0}, WordRow{2, 1, 3, Role::LiSpaced, "A", isa::t0},
                      WordRow{2, 1, 10, Role::LiSpaced, "B", isa::t1}, WordRow{2, 1, 11, Role::LiSpaced, "E", isa::v1},
                      WordRow{2, 1, 16, Role::Iut, nullptr, 0}, WordRow{2, 1, 17, Role::Spacer, nullptr, 0},
                      WordRow{2, 1, 20, Role::Comparison, nullptr, 0}, WordRow{2, 1, 21, Role::DelaySlot, nullptr, 0},
                      WordRow{4, 1, 1, Role::LiSpaced, "tag A", isa::t4}, WordRow{4, 1, 15, Role::TagLoad, "tag A", isa::v0},
                      WordRow{4, 1, 13, Role::CaseWord, nullptr, 0}));

TEST(Roles, TheFrameAndTheStartUnitAreNamed) {
  const cosim::ImageMap map(program());
  const image::PlacedUnit* u = program().records->unit_for_test(8);
  ASSERT_NE(u, nullptr);
  EXPECT_EQ(map.at(u->begin).role, Role::Prologue);
  EXPECT_EQ(map.at(u->inst_error).role, Role::InstError);
  // Offsets from inst_error are in bytes: +16 is the fifth word from it, and the -24 below is six
  // words before it.
  EXPECT_NE(map.at(u->inst_error + 16).text.find("the store to progress_reg"), std::string::npos);
  EXPECT_EQ(map.at(u->inst_error - 24).role, Role::PassEpilogue);
  EXPECT_EQ(map.at(0xBFC00100).role, Role::SpinFinish);
  // 0x9FC00104 and 0xBFC00104 differ only in segment and share the physical address 0x1FC00104, so
  // the map has to treat both alike.
  EXPECT_EQ(map.at(0x9FC00104).role, Role::SpinFinish) << "the kseg0 alias";
  EXPECT_EQ(map.at(0xBFC00384).role, Role::SpinException);
  const cosim::Place loc = map.at(program().records->symbol("locate") + 8);
  EXPECT_EQ(loc.role, Role::Start);
  // The label gives the distance from the symbol in bytes and in hex, so the third word reads
  // +0x8.
  EXPECT_EQ(loc.label, "locate+0x8");
}

TEST(Explain, AnAddressGivesItsCaseVectorExpectedValueAndGuards) {
  const image::CaseRecord* c = program().records->find_case(8, 1);
  // at(0) throws on an empty iut list, which fails the test rather than reading past the end.
  const std::string s = cosim::explain_address(program(), c->iut.at(0));
  EXPECT_NE(s.find("unit        n8_slt (test 8, slt)"), std::string::npos) << s;
  EXPECT_NE(s.find("case        1 of 301 (case_slt)"), std::string::npos) << s;
  EXPECT_NE(s.find("role        instruction under test (slt $v0, $t0, $t1)"), std::string::npos) << s;
  // The expected text comes from vector_text itself, so this checks that explain prints that text
  // for this case, not that the operand values in it are right.
  EXPECT_NE(s.find("vector      " + cosim::ImageMap::vector_text(*c)), std::string::npos) << s;
  EXPECT_NE(s.find("guarded by  comparison at"), std::string::npos) << s;
  EXPECT_NE(s.find("$v0 (the result) against $v1"), std::string::npos) << s;
}

// The words are given in the order they were written. The top byte is the test number and the low
// bits are the pass count: 0x05000002 is test 5 with 2 passes, so 3 failed. With 0x07000007 before
// it, 0x08000007 shows the count staying at 7, which pins the failure on test 8.
struct ProgressRow {
  std::vector<std::uint32_t> words;
  const char* says;
};

class ExplainProgress : public ::testing::TestWithParam<ProgressRow> {};

TEST_P(ExplainProgress, SaysWhatTheWordsMean) {
  const std::string s = cosim::explain_progress(program(), GetParam().words, {});
  // Only a substring is looked for, so several rows can feed the same words and each check another
  // part of one report.
  EXPECT_NE(s.find(GetParam().says), std::string::npos) << s;
}

// A single word's count is the passes so far: one below the test number says
// that some test up to it failed, not which.
INSTANTIATE_TEST_SUITE_P(
    Words, ExplainProgress,
    ::testing::Values(ProgressRow{{0x08000007}, "test 8 (slt): 7 of tests 1-8 passed: 1 of them failed, and this word alone cannot say which"},
                      ProgressRow{{0x14000013}, "19 of tests 1-20 passed: 1 of them failed"},
                      ProgressRow{{0x07000007, 0x08000007}, "0x08000007  test 8 (slt) FAILED: the pass count stayed at 7"},
                      ProgressRow{{0x07000007, 0x08000007}, "sbst build --tests 8"},
                      ProgressRow{{0x07000007, 0x08000007}, "trigger on the fetch of"},
                      ProgressRow{{0x05000002}, "3 of them failed"},
                      ProgressRow{{0x03000000}, "every one of them failed"},
                      ProgressRow{{0x14000014}, "All tests passed"},
                      ProgressRow{{0x0C00000C}, "12 of tests 1-12 passed: every test so far passed"},
                      ProgressRow{{0x00000000}, "no test has finished yet"},
                      ProgressRow{{0x00010000}, "not a word this image writes: bits 31..24 hold test 0"},
                      ProgressRow{{0x08000009}, "more passes than tests"},
                      ProgressRow{{0x06000005, 0x05000005}, "does not follow the word before it"}));

TEST(Explain, EveryValueIsExplainedAndOnlyABadNumberIsAUsageError) {
  // The range alone decides, not whether the image could write such a word: the top byte here
  // would be test 18.
  EXPECT_EQ(cosim::classify(program(), 0x12345678), cosim::Subject::Progress);
  EXPECT_EQ(cosim::classify(program(), 0xBFC00100), cosim::Subject::Address);
  // A value inside the text still has to be word-aligned to count as Address, and this one is 2
  // bytes past a word.
  EXPECT_EQ(cosim::classify(program(), 0xBFC00102), cosim::Subject::OtherAddress);
  EXPECT_EQ(cosim::classify(program(), 0x80000000), cosim::Subject::OtherAddress);
  EXPECT_EQ(cosim::classify(program(), 0x7FFFFFFF), cosim::Subject::Progress);
  struct Row {
    const char* args;
    int status;
    const char* says;  // on stdout for 0, on stderr otherwise
  };
  // The args go unquoted into a command line, so a space separates arguments and an empty string
  // passes none. Numbers are hex with or without 0x, so 0B00000A is test 11's word and not a
  // binary literal, and 123456789 has nine hex digits, one too many for 32 bits. The rows starting
  // with two newlines check that a second address gets its own paragraph after a blank line.
  const Row rows[] = {
      {"0x15000001", 0, "the image has 20 tests"},
      {"0B00000A", 0, "progress word 0x0B00000A: test 11 (sll)"},
      {"0x07000007 08000007", 0, "failing    test 8 (slt)"},
      {"bfc00100", 0, "0xBFC00100"},
      {"0xBFC4E4F8 0xBFC4E4FC", 0, "\n\n0xBFC4E4FC  slt $v0, $t0, $t1"},
      // From 0x80000000 up a value is an address, of the image's text or not.
      {"0xBFC00102", 0, "byte 2 of the word at 0xBFC00100: an instruction fetch from it is an address error (AdEL); "
                        "the word:\n0xBFC00100  addiu $t0, $t0, 1"},
      {"0x9FC4E4FB", 0, "byte 3 of the word at 0xBFC4E4F8"},
      {"0xBFC70000", 0, "the boot ROM (kseg1, physical 0x1FC70000) past the image's text"},
      {"0x80000008", 0, "RAM (kseg0, physical 0x00000008), in the image's data segment, 0x80000000-0x8000000F"},
      {"0xA0018EE0", 0, "RAM (kseg1, physical 0x00018EE0), in the bytes the cases of "},
      {"0xA0100000", 0, "RAM (kseg1, physical 0x00100000), which neither the image's data nor its cases use"},
      {"0xFFFFF010", 0, "the board register progress_reg"},
      {"0xFFFFF0F0", 0, "the board's page, at no register of it"},
      {"0xC0000000", 0, "kseg2 or kseg3"},
      {"0xBFC00102 0xFFFFF010", 0, "\n\naddress 0xFFFFF010: no word of the image's text"},
      {"0x7F000000", 0, "progress word 0x7F000000: not a word this image writes"},
      {"0xZZ", 64, "sbst explain: '0xZZ' is not a hex number"},
      {"123456789", 64, "does not fit in 32 bits"},
      {"", 64, "expects an ADDRESS or PROGRESS_WORDs"},
      {"a.elf b.elf", 64, "at most one IMAGE, got 'a.elf' and 'b.elf'"},
      {"0x08000007 boot.elf --tests 8", 64, "--tests chooses the built-in image, and an IMAGE is given (boot.elf)"},
  };
  for (const Row& row : rows) {
    const auto r = testutil::run(testutil::sbst() + " explain " + row.args);
    EXPECT_EQ(r.status, row.status) << row.args << ": " << r.err;
    // The row's expected status picks the stream, so an answer printed on stderr, or an error on
    // stdout, fails even when its wording is right.
    EXPECT_NE((row.status ? r.err : r.out).find(row.says), std::string::npos) << row.args << ": " << r.out << r.err;
    if (row.status) {
      // One newline in all means a usage error is a single line, with no help text after it.
      EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
      EXPECT_EQ(r.err.find("option '"), std::string::npos) << r.err;
    }
  }
}

// On a small built-in image only its tests can fail, and the run it suggests is one that runs.
TEST(Explain, ASmallImagesWordNamesItsTestAndSuggestsCommandsThatRun) {
  // The same word that cannot name the failing test on the full image is enough here, since the
  // image was built with --tests 8.
  const auto r = testutil::run(testutil::sbst() + " explain 0x08000007 --tests 8");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("failing    test 8 (slt)"), std::string::npos) << r.out;
  const std::string want = "sbst build --tests 8 -o small/  then  sbst run small/boot.elf";
  ASSERT_NE(r.out.find(want), std::string::npos) << r.out;
  // The advice must build first and then run the file, never pass --tests to sbst run.
  EXPECT_EQ(r.out.find("sbst run --tests"), std::string::npos) << r.out;
  testutil::TempDir dir;
  // This repeats the suggested commands by hand, with -q added, so a change to the wording in want
  // needs the same change here. The && chain makes status 0 mean that cd, build and run all
  // succeeded. Because of the cd, small/ lands in the temporary directory, and the path sbst()
  // gives must also work from there.
  const auto built = testutil::run("cd " + dir.path().string() + " && " + testutil::sbst() + " build -q --tests 8 -o small/ && " +
                                   testutil::sbst() + " run small/boot.elf");
  EXPECT_EQ(built.status, 0) << built.out << built.err;
}

}  // namespace
}  // namespace sbst
