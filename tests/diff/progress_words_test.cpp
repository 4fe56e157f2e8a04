// sbst explain on the progress words that the named faults make the board
// show: the whole sequence names each test whose word left the pass count
// where it stood; the final word alone says what it can (all passed so far,
// all failed, or how many failed) and that it cannot say which.
#include <gtest/gtest.h>

#include "diff/progress_words.hpp"
#include "support/commits.hpp"
#include "faults/catalogue.hpp"
#include "util/file.hpp"

namespace sbst {
// Named: the test sources of a folder may be built as one unit.
namespace progress_words_test {

using testutil::program;

class NamedFaultWords : public ::testing::TestWithParam<std::string> {};

TEST_P(NamedFaultWords, TheSequenceNamesTheFailingTestsAndTheFinalWordSaysWhatItCan) {
  const auto run = testutil::run_image(testutil::options({GetParam()}, run::Pipeline::NoForwarding, testutil::kShortLimit));
  std::vector<std::uint32_t> words;
  for (const auto& l : run.report.progress) words.push_back(l.word);
  if (words.empty()) {
    // The run stops before locate's word: the board still shows progress_reg's reset value.
    const std::string s = cosim::explain_progress(program(), {0}, {});
    EXPECT_NE(s.find("no test has finished yet"), std::string::npos) << s;
    EXPECT_NE(s.find("sbst diff on a commit log shows where"), std::string::npos) << s;
    return;
  }

  // The tests whose word follows the one before it with the count unchanged.
  std::vector<int> failing;
  for (std::size_t i = 1; i < words.size(); ++i) {
    const std::uint32_t t = words[i] >> 24, c = words[i] & 0xFFFFFFu;
    const std::uint32_t pt = words[i - 1] >> 24, pc = words[i - 1] & 0xFFFFFFu;
    const bool formed = t >= 1 && t <= 20 && c <= t && pc <= pt && pt <= 20;
    if (formed && t == pt + 1 && c == pc) failing.push_back(static_cast<int>(t));
  }
  const cosim::ProgressReading r = cosim::read_progress(words);
  for (int t : failing) EXPECT_NE(std::find(r.failed.begin(), r.failed.end(), t), r.failed.end()) << "test " << t;
  for (int t : r.failed) EXPECT_NE(std::find(failing.begin(), failing.end(), t), failing.end()) << "test " << t;

  const std::string text = cosim::explain_progress(program(), words, {});
  if (words.size() > 1) {
    for (int t : failing)
      EXPECT_NE(text.find("test " + std::to_string(t) + " (" + std::string(image::mnemonic(t)) + ") FAILED"),
                std::string::npos)
          << text;
    if (failing.empty() && r.unknown.empty() && r.malformed.empty()) {
      EXPECT_NE(text.find("failing    none"), std::string::npos) << text;
    }
    if (!failing.empty()) {
      EXPECT_NE(text.find("failing    test " + std::to_string(failing.front()) + " ("), std::string::npos) << text;
    }
  }

  // The final word on its own.
  const std::uint32_t last = words.back(), t = last >> 24, c = last & 0xFFFFFFu;
  const std::string one = cosim::explain_progress(program(), {last}, {});
  if (last == 0) {
    EXPECT_NE(one.find("no test has finished yet"), std::string::npos) << one;
  } else if (t < 1 || t > 20 || c > t) {
    EXPECT_NE(one.find("not a word this image writes"), std::string::npos) << one;
  } else if (c == t) {
    EXPECT_NE(one.find("every test so far passed"), std::string::npos) << one;
  } else if (c == 0) {
    EXPECT_NE(one.find("every one of them failed"), std::string::npos) << one;
  } else {
    EXPECT_NE(one.find(std::to_string(t - c) + " of them failed, and this word alone cannot say which"), std::string::npos)
        << one;
    EXPECT_EQ(one.find("failing    "), std::string::npos) << one;
  }
}

std::vector<std::string> named_faults() {
  std::vector<std::string> v;
  for (const auto& a : faults::standard_aliases()) v.emplace_back(a.name);
  return v;
}

INSTANTIATE_TEST_SUITE_P(Catalogue, NamedFaultWords, ::testing::ValuesIn(named_faults()), [](const auto& i) {
  std::string s = i.param;
  for (char& ch : s)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return s;
});

}  // namespace progress_words_test
}  // namespace sbst

namespace sbst {
namespace explain_kinds_test {

// sbst explain never takes one kind of argument for another: an address
// outside a small image is still an address, a hex word that is also a
// file's name is refused, and addresses and words are not mixed.
TEST(ExplainArguments, KindsAreNeverGuessedAcrossEachOther) {
  testutil::TempDir dir;
  auto r = testutil::run(testutil::sbst() + " explain 0xBFC4E4F8 --tests 8");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.rfind("address 0xBFC4E4F8: no word of the image's text (0xBFC00000-0x", 0), 0u) << r.out;
  EXPECT_NE(r.out.find("past the image's text"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("progress word 0x"), std::string::npos) << r.out;
  r = testutil::run(testutil::sbst() + " explain 0xBFC4E4F8");
  EXPECT_NE(r.out.find("n8_slt"), std::string::npos) << r.out;
  util::write_file_atomic(dir.file("cafe"), "not an image");
  r = testutil::run("cd " + dir.path().string() + " && " + testutil::sbst() + " explain cafe 08000007");
  EXPECT_EQ(r.status, 64);
  EXPECT_NE(r.err.find("'cafe' is both a hex value and a file: write 0xcafe for the value or ./cafe for the IMAGE"),
            std::string::npos)
      << r.err;
  r = testutil::run("cd " + dir.path().string() + " && " + testutil::sbst() + " explain 0xcafe");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("progress word 0x0000CAFE"), std::string::npos) << r.out;
  r = testutil::run(testutil::sbst() + " explain 08000007 0xBFC00000");
  EXPECT_EQ(r.status, 64);
  EXPECT_NE(r.err.find("not both"), std::string::npos) << r.err;
}

}  // namespace explain_kinds_test
}  // namespace sbst
