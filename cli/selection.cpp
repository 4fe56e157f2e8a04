/*
 * Turns the text of the test, case and suite options into a checked image::Selection. Text is
 * split at commas, each piece is read as a number, a range or a test's name, and the limits come
 * from the suite's table and the seed's case count. The two small parsers report bad text as
 * nullopt, and the functions above them turn that into a UsageError naming the option. Commands
 * enter through suite_from and selection_from; the suite must be known first, since it decides
 * which tests exist.
 */
#include "cli/selection.hpp"

#include <algorithm>
#include <string>

namespace sbst::cli {

namespace {

// A whole decimal number in [lo, hi], or nullopt.
std::optional<int> number(std::string_view s, int lo, int hi) {
  // Nine digits at most keeps the sum below within a 32-bit int: 999,999,999 fits, so no overflow
  // check is needed. Leading zeros count towards the nine.
  if (s.empty() || s.size() > 9) return std::nullopt;
  int n = 0;
  for (char c : s) {
    // Digits only: signs, blanks and 0x are refused, unlike in parse_u64.
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  if (n < lo || n > hi) return std::nullopt;
  return n;
}

// "N" or "N-M" with lo <= N <= M <= hi.
std::optional<std::pair<int, int>> span(std::string_view s, int lo, int hi) {
  const auto dash = s.find('-');
  if (dash == std::string_view::npos) {
    const auto n = number(s, lo, hi);
    if (!n) return std::nullopt;
    return std::pair{*n, *n};
  }
  // Splits at the first dash, so "2-5-7" fails on its second half "5-7", and "-5" or "5-" fails on
  // an empty half. "3-3" is accepted as a range of one.
  const auto a = number(s.substr(0, dash), lo, hi), b = number(s.substr(dash + 1), lo, hi);
  if (!a || !b || *a > *b) return std::nullopt;
  return std::pair{*a, *b};
}

}  // namespace

std::vector<int> parse_test_list(std::string_view text, image::Suite suite) {
  const image::TestTable table = image::suite_table(suite);
  // The table's size serves as the highest test number, which relies on tests being numbered from
  // 1 without gaps.
  const int n_tests = static_cast<int>(table.size());
  const std::string count = std::to_string(n_tests);
  if (text.empty()) throw UsageError("--tests needs a list of tests, as in 8, 2,8 or 2-5");
  std::vector<int> tests;
  std::size_t from = 0;
  for (;;) {
    const std::size_t comma = text.find(',', from);
    const std::string_view part = text.substr(from, comma == std::string_view::npos ? text.npos : comma - from);
    // An empty piece, as after the comma in "2,", matches neither a number nor a name and is
    // refused.
    auto r = span(part, 1, n_tests);
    for (const auto& t : table)
      if (!r && !part.empty() && t.mnemonic == part) r = std::pair{t.number, t.number};
    if (!r) {
      std::string why = "--tests: '" + std::string(part) + "' is not a test number from 1 to " + count +
                        ", a range N-M of them or a test's name";
      // The hint covers a single name or number only; a range such as 2-200 gets the plain
      // message.
      if (suite == image::Suite::Seed)
        for (const auto& t : image::kSuiteTests)
          if (t.mnemonic == part || (number(part, 1, 255) && *number(part, 1, 255) == t.number))
            why += " (test " + std::to_string(t.number) + ", " + std::string(t.mnemonic) + ", is in --suite full)";
      throw UsageError(why);
    }
    // Ranges are expanded in the order typed: "8,2-4" gives 8, 2, 3, 4. A repeat is an error even
    // through a range, so "2-5,4" stops at 4.
    for (int t = r->first; t <= r->second; ++t) {
      if (std::find(tests.begin(), tests.end(), t) != tests.end())
        throw UsageError("--tests: test " + std::to_string(t) + " is listed twice");
      tests.push_back(t);
    }
    if (comma == std::string_view::npos) break;
    from = comma + 1;
  }
  return tests;
}

std::pair<int, int> parse_case_range(std::string_view text) {
  // The upper limit only bounds the syntax; parse_selection compares the range with the test's
  // real number of cases.
  const auto r = span(text, 1, 99'999'999);
  if (!r) throw UsageError("--cases: '" + std::string(text) + "' is not a case number or a range N-M, N <= M, from 1");
  return *r;
}

image::Suite suite_from(const Parsed& p, Opt suite) {
  if (!p.has(suite)) return image::Suite::Seed;
  const std::string name = p.get(suite);
  if (const auto s = image::parse_suite(name)) return *s;
  throw UsageError("--suite: '" + name + "' is not seed or full");
}

image::Selection parse_selection(std::optional<std::string_view> tests, std::optional<std::string_view> cases,
                                 std::uint64_t seed, image::Suite suite) {
  image::Selection s;
  if (!tests) {
    if (cases) throw UsageError("--cases goes with --tests naming one test");
    return s;
  }
  s.tests = parse_test_list(*tests, suite);
  if (!cases) return s;
  if (s.tests.size() != 1) throw UsageError("--cases goes with --tests naming one test, not " + std::to_string(s.tests.size()));
  const auto [first, last] = parse_case_range(*cases);
  const int test = s.tests.front();
  const int have = image::case_count(test, seed);
  // Checking the last case is enough, as parse_case_range already ensures 1 <= first <= last.
  if (last > have)
    throw UsageError("--cases " + std::string(*cases) + ": test " + std::to_string(test) + " (" +
                     std::string(image::mnemonic(test)) + ") has cases 1 to " + std::to_string(have));
  s.first_case = first;
  s.last_case = last;
  return s;
}

image::Selection selection_from(const Parsed& p, Opt tests_option, Opt cases_option, std::uint64_t seed,
                                image::Suite suite) {
  // These strings own the text that the views passed below point to, so they must outlive the
  // call. An option that was not given stays nullopt, which differs from one given as empty text:
  // that is refused.
  std::optional<std::string> tests, cases;
  if (p.has(tests_option)) tests = p.get(tests_option);
  if (p.has(cases_option)) cases = p.get(cases_option);
  return parse_selection(tests ? std::optional<std::string_view>(*tests) : std::nullopt,
                         cases ? std::optional<std::string_view>(*cases) : std::nullopt, seed, suite);
}

}  // namespace sbst::cli
