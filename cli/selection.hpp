// The options that choose a small image: --tests LIST [--cases N-M].
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "cli/options.hpp"
#include "image/include/image.hpp"

namespace sbst::cli {

inline constexpr Option kTestsOption{"--tests", "", "LIST", takes::text,
                                     "a small image: only these tests hold their cases (\"8\", \"2,8\", \"2-5\", "
                                     "\"lb,sh,mult\": numbers, ranges or names); the others pass at once"};
inline constexpr Option kSuiteOption{"--suite", "", "seed|full", takes::one_of("seed full"),
                                     "the tests of the image: seed (default), the boot image's twenty; full, those "
                                     "followed by tests 21 on, one per instruction or exception they leave out"};
inline constexpr Option kCasesOption{"--cases", "", "N-M", takes::text, "with one test in --tests: only its cases N to M (or N)"};

// "8", "2,8", "2-5", "1,3-5,20", "lb,sh,mult": test numbers of the suite's
// table (1..20 for the seed) or their mnemonics, in the order given, each
// once. UsageError names the option and the part that is wrong.
std::vector<int> parse_test_list(std::string_view text, image::Suite suite = image::Suite::Seed);
// --suite as given (absent: seed); UsageError for another name.
image::Suite suite_from(const Parsed& p, Opt suite);
// "3-7" or "5": a case range, 1-based, first <= last.
std::pair<int, int> parse_case_range(std::string_view text);
// Both options as given (absent: nullopt) into a selection for the seed:
// --cases needs exactly one test, and a range that reaches past the test's
// last case is a usage error naming the count. No --tests: the whole image.
image::Selection parse_selection(std::optional<std::string_view> tests, std::optional<std::string_view> cases,
                                 std::uint64_t seed = image::kDefaultSeed, image::Suite suite = image::Suite::Seed);
// The same from parsed options: tests and cases are the command's handles
// on its copies of kTestsOption and kCasesOption.
image::Selection selection_from(const Parsed& p, Opt tests, Opt cases, std::uint64_t seed = image::kDefaultSeed,
                                image::Suite suite = image::Suite::Seed);

}  // namespace sbst::cli
