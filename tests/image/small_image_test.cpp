// Small images: the tests a selection lists hold their cases (or only cases
// N-M of one test), every other test is a frame-only unit that passes at
// once. Each runs on the reference core to the passed verdict with twenty
// progress words; the case records list exactly the kept cases, with the
// full image's numbers and vectors; the whole image is unchanged.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "image/include/image.hpp"
#include "isa/isa.hpp"
#include "run/faults.hpp"
#include "run/machine.hpp"
#include "run/program.hpp"

// The option parsing of sbst build --tests/--cases lives in the command's
// own sources; this binary compiles them in to test them directly.
#include "cli/options.cpp"
#include "cli/selection.cpp"

namespace small_image_test {
namespace {

using namespace sbst;
using namespace sbst::image;

const Image& full() {
  static const Image img = build_image(kDefaultSeed);
  return img;
}

struct Outcome {
  run::RunResult result;
  std::vector<std::uint32_t> progress;
};

Outcome run(const Image& img, std::vector<run::Fault> faults = {}) {
  const run::Program prog = run::Program::from_image(img);
  run::RunOptions o;
  o.max_instructions = 400'000;
  o.faults = std::move(faults);
  Outcome r;
  r.result = run::run_program(prog, o);
  for (const auto& a : r.result.accesses)
    if (a.store && a.addr == board::kProgress) r.progress.push_back(a.value);
  return r;
}

std::vector<std::uint32_t> passing_words() {
  std::vector<std::uint32_t> w = {0};
  for (std::uint32_t n = 1; n <= kTestCount; ++n) w.push_back(n << 24 | n);
  return w;
}

// The kept cases are the full image's cases first..last of the test: same
// numbers, templates, vectors and shape (checks and words under test at the
// same offsets from the case's first word).
void expect_records_are_the_full_images(const Image& small, int test, int first, int last) {
  const auto got = small.cases_of(test);
  const auto all = full().cases_of(test);
  last = std::min<int>(last, static_cast<int>(all.size()));
  ASSERT_EQ(got.size(), static_cast<std::size_t>(last - first + 1));
  for (std::size_t k = 0; k < got.size(); ++k) {
    const CaseRecord& g = *got[k];
    const CaseRecord& w = *all[static_cast<std::size_t>(first - 1) + k];
    EXPECT_EQ(g.index, w.index);
    EXPECT_EQ(g.tmpl, w.tmpl);
    ASSERT_EQ(g.vector.size(), w.vector.size());
    for (std::size_t f = 0; f < g.vector.size(); ++f) EXPECT_EQ(g.vector[f].value, w.vector[f].value) << w.vector[f].name;
    EXPECT_EQ(g.end - g.begin, w.end - w.begin);
    // Words equal but for the targets of branches to inst_error and of jumps,
    // which stand elsewhere in a small image.
    for (std::uint32_t a = g.begin; a < g.end; a += 4) {
      const std::uint32_t sw = small.word_at(a), fw = full().word_at(w.begin + (a - g.begin));
      if (isa::is_control_transfer(fw)) {
        EXPECT_EQ(isa::decode(sw), isa::decode(fw));
      } else {
        EXPECT_EQ(sw, fw) << "case " << g.index << " word " << (a - g.begin) / 4;
      }
    }
  }
  for (const CaseRecord& c : small.cases) EXPECT_EQ(c.test, test);
}

TEST(SmallImage, EachSingleTestPassesWithTwentyProgressWords) {
  for (int t = 1; t <= kTestCount; ++t) {
    SCOPED_TRACE("test " + std::to_string(t));
    const Image img = build_image(kDefaultSeed, Selection{{t}});
    expect_records_are_the_full_images(img, t, 1, INT_MAX);
    for (const ImageTest& it : img.tests) EXPECT_EQ(it.frame_only, it.number != t);
    for (const PlacedUnit& u : img.units) {
      if (u.test != 0 && u.test != t) {
        EXPECT_EQ(u.end - u.begin, 18u * 4) << u.name;  // prologue, three spacers, epilogue, inst_error
      }
    }
    EXPECT_EQ(img.unit_for_test(t)->ram, full().unit_for_test(t)->ram);

    const Outcome r = run(img);
    ASSERT_EQ(r.result.end, run::End::Finished);
    EXPECT_EQ(r.progress, passing_words());
    EXPECT_EQ(r.result.board.a, 1u);
    EXPECT_EQ(r.result.board.b, 1u);
    EXPECT_EQ(r.result.board.done, 0xFFu);
    EXPECT_EQ(r.result.hazard_count, 0u);
  }
}

TEST(SmallImage, TheSltImageRunsInUnderTenThousandInstructions) {
  const Outcome r = run(build_image(kDefaultSeed, Selection{{8}}));
  ASSERT_EQ(r.result.end, run::End::Finished);
  EXPECT_EQ(r.progress.size(), 21u);
  EXPECT_LT(r.result.instructions, 10'000u);
  // Reset, locate, inst_test's calls, twenty pauses and test_end as in the
  // full image; test 8's procedure as there (6,336); the nineteen frame-only
  // procedures 18 each.
  EXPECT_EQ(r.result.instructions, 2u + 40 + 80 + 20 * 29 + 45 + 6'336 + 19 * 18);
}

struct RangeRow {
  int test, first, last;
  const char* why;
};

TEST(SmallImage, CaseRangesKeepOnlyTheirCasesAndPass) {
  const RangeRow rows[] = {
      {1, 3, 5, "lui: starts inside a group, so the running offset starts at 2"},
      {1, 15, 18, "lui: crosses from group 1 into group 2"},
      {2, 199, 203, "addu: the random block into the second-zero block"},
      {4, 100, 102, "beq: unequal into equal operands"},
      {6, 30, 32, "lw: group 2 into group 3"},
      {11, 301, 301, "sll: the all-zero case alone"},
      {12, 47, 48, "sw: the last case stores 0"},
      {14, 200, 200, "jal: the last case"},
      {15, 5, 7, "the register-jump placeholder"},
      {16, 3, 3, "beq_ds: the store compares registers the set-up filled"},
      {16, 4, 5, "beq_ds: the load reads what the set-up's store wrote"},
      {17, 2, 10, "bne_ds: every case after the first"},
      {18, 3, 3, "j_ds: the store alone"},
      {18, 5, 5, "j_ds: the sum of the set-up's data and loaded word"},
      {19, 3, 4, "jal_ds: store and load"},
      {20, 10, 10, "the last filler case"},
  };
  for (const RangeRow& row : rows) {
    SCOPED_TRACE(std::string(row.why));
    const Image img = build_image(kDefaultSeed, Selection{{row.test}, row.first, row.last});
    expect_records_are_the_full_images(img, row.test, row.first, row.last);
    const Outcome r = run(img);
    ASSERT_EQ(r.result.end, run::End::Finished);
    EXPECT_EQ(r.progress, passing_words());
    EXPECT_EQ(r.result.board.a, 1u);
    EXPECT_EQ(r.result.hazard_count, 0u);
  }
}

// A faulty core fails the small image at the case where it fails the full one.
TEST(SmallImage, AFaultFailsTheSameCaseAsInTheFullImage) {
  const Image small = build_image(kDefaultSeed, Selection{{8}});
  auto first_failure = [](const Image& img) {
    const run::Program prog = run::Program::from_image(img);
    const Outcome r = run(img, {run::parse_fault("slt-unsigned@iut:n8_slt", prog)});
    EXPECT_EQ(r.progress.at(8), 0x08000007u);
    const auto& branch = r.result.progress_branches.at(8);  // [0] is locate's store
    const CaseRecord* c = img.case_at(branch.pc);
    return c ? c->index : -1;
  };
  const int in_full = first_failure(full());
  EXPECT_GT(in_full, 0);
  EXPECT_EQ(first_failure(small), in_full);
}

TEST(SmallImage, TheWholeImageIsUnchanged) {
  const Image listed_all = build_image(kDefaultSeed, Selection{{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}});
  EXPECT_EQ(build_image(kDefaultSeed, Selection::all()).text, full().text);
  EXPECT_EQ(listed_all.text, full().text);
  EXPECT_EQ(listed_all.cases.size(), full().cases.size());
}

TEST(SmallImage, SelectionsTheTableCannotHoldAreErrors) {
  const struct {
    Selection s;
    const char* message;
  } rows[] = {
      {Selection{{21}}, "no test 21"},
      {Selection{{0}}, "no test 0"},
      {Selection{{2, 8}, 3, 7}, "exactly one test"},
      {Selection{{}, 3, 7}, "exactly one test"},
      {Selection{{8}, 7, 3}, "is empty"},
      {Selection{{8}, 400, 500}, "n8_slt has no case in 400-500 (it has 301)"},
  };
  for (const auto& r : rows) {
    try {
      build_image(kDefaultSeed, r.s);
      ADD_FAILURE() << "no error for " << r.message;
    } catch (const BuildError& e) {
      EXPECT_NE(std::string(e.what()).find(r.message), std::string::npos) << e.what();
    }
  }
}

// ---------------------------------------------------------------- sbst build --tests LIST [--cases N-M]

TEST(SelectionOptions, ListsAndRanges) {
  using cli::parse_selection;
  const struct {
    const char* tests;
    const char* cases;
    std::vector<int> want_tests;
    int first, last;
  } rows[] = {
      {"8", nullptr, {8}, 1, INT_MAX},
      {"2,8", nullptr, {2, 8}, 1, INT_MAX},
      {"2-5", nullptr, {2, 3, 4, 5}, 1, INT_MAX},
      {"1,3-5,20", nullptr, {1, 3, 4, 5, 20}, 1, INT_MAX},
      {"8", "3-7", {8}, 3, 7},
      {"8", "301", {8}, 301, 301},
  };
  for (const auto& r : rows) {
    const Selection s = parse_selection(r.tests, r.cases ? std::optional<std::string_view>(r.cases) : std::nullopt);
    EXPECT_EQ(s.tests, r.want_tests) << r.tests;
    EXPECT_EQ(s.first_case, r.first) << r.tests;
    EXPECT_EQ(s.last_case, r.last) << r.tests;
  }
  EXPECT_TRUE(parse_selection(std::nullopt, std::nullopt).tests.empty());
}

TEST(SelectionOptions, MistakesAreUsageErrorsThatSayWhat) {
  const struct {
    const char* tests;
    const char* cases;
    const char* message;
  } rows[] = {
      {"", nullptr, "--tests needs a list"},
      {"21", nullptr, "'21' is not a test number from 1 to 20"},
      {"0", nullptr, "'0' is not a test number"},
      {"5-2", nullptr, "'5-2' is not"},
      {"2,,8", nullptr, "'' is not"},
      {"8,", nullptr, "'' is not"},
      {"x", nullptr, "'x' is not"},
      {"2,2", nullptr, "test 2 is listed twice"},
      {"2-4,3", nullptr, "test 3 is listed twice"},
      {nullptr, "3-7", "--cases goes with --tests naming one test"},
      {"2,8", "3-7", "--cases goes with --tests naming one test, not 2"},
      {"8", "7-3", "--cases: '7-3' is not"},
      {"8", "0-3", "--cases: '0-3' is not"},
      {"8", "3-", "--cases: '3-' is not"},
      {"8", "300-302", "test 8 (slt) has cases 1 to 301"},
      {"16", "11", "test 16 (beq_ds) has cases 1 to 10"},
  };
  for (const auto& r : rows) {
    try {
      cli::parse_selection(r.tests ? std::optional<std::string_view>(r.tests) : std::nullopt,
                           r.cases ? std::optional<std::string_view>(r.cases) : std::nullopt);
      ADD_FAILURE() << "no error for " << r.message;
    } catch (const cli::UsageError& e) {
      EXPECT_NE(std::string(e.what()).find(r.message), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace small_image_test
