/*
 * Decodes the 32-bit progress words read off a board and explains them in text. A word holds a
 * test number in its top byte and a pass count below it, so failures show as a count that falls
 * behind the test number. explain_progress describes the words through step_text, then takes the
 * failing list and the next steps from read_progress. Both apply the same rule for which word may
 * follow which, so a change to the rule has to be made in each.
 */
#include "diff/progress_words.hpp"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "image/include/frame.hpp"
#include "util/file.hpp"

namespace sbst::cosim {

namespace {

using util::hex32;

// A number decoded from a bad word may lie outside the image's tests or the mnemonic table; it
// gives "?" without a table lookup.
std::string test_mnemonic(const run::Program& program, int test) {
  // The full suite's table names the boot image's twenty tests too.
  if (test >= 1 && test <= program.test_count && test <= image::kSuiteTestCount) return std::string(image::mnemonic(test));
  return "?";
}

// A decoded word that later ones are compared with. The defaults equal the word 0, test 0 with no
// passes, so the next test expected is test 1.
struct Word {
  int test = 0;
  std::uint32_t count = 0;
};

// A test adds at most one pass, so the count cannot exceed the test number: with 20 tests
// 0x03000002 is accepted (test 3, 2 passes), while 0x02000003 and 0x15000000 (test 21) are not.
// Zero needs its own clause because test 0 fails the range check.
bool well_formed(std::uint32_t w, int tests) {
  const std::uint32_t test = w >> 24, count = w & 0xFFFFFFu;
  return w == 0 || (test >= 1 && test <= static_cast<std::uint32_t>(tests) && count <= test);
}

std::string word_text(std::uint32_t w) {
  char b[16];
  std::snprintf(b, sizeof b, "0x%08X", w);
  return b;
}

std::string tests_text(int first, int last) {
  return first == last ? "test " + std::to_string(first) : "tests " + std::to_string(first) + "-" + std::to_string(last);
}

std::string title(const run::Program& program, int test) {
  return "test " + std::to_string(test) + " (" + test_mnemonic(program, test) + ")";
}

// What the word says of the tests since the one before it (prev null: since the start).
std::string step_text(const run::Program& program, std::uint32_t w, const Word* prev, const std::vector<int>& tests) {
  const int t = static_cast<int>(w >> 24);
  const std::uint32_t c = w & 0xFFFFFFu;
  if (w == 0) return "written by locate at the start; no test has finished yet";
  if (!well_formed(w, program.test_count)) {
    std::string s = "not a word this image writes: bits 31..24 hold test " + std::to_string(t) + " and bits 23..0 a count of " +
                    std::to_string(c);
    if (t == 0) s += " (test 0 is locate's word, whose count is 0)";
    else if (t > program.test_count) s += " (the image has " + std::to_string(program.test_count) + " tests)";
    else s += " (more passes than tests)";
    return s + ". A working core never writes it: the core built the word wrongly (the image makes it with li_spaced "
               "and addiu; a register read too soon after its write, a write that lands late or a wrong ALU result "
               "gives such words). sbst diff on a commit log shows the first wrong commit";
  }
  // With no earlier word the step runs from test 1 with 0 passes. After test 3 with 3 passes,
  // 0x05000004 covers tests 4-5: a span of 2, 1 pass and so 1 failure.
  const int from = prev ? prev->test + 1 : 1;
  const std::uint32_t before = prev ? prev->count : 0;
  // A repeat of the same test is refused too, as t must be at least from. c < before is asked
  // ahead of the subtraction because the counts are unsigned and would wrap. Passing this keeps
  // fails from wrapping below; without prev, well_formed's count <= test does that.
  if (prev && (t < from || c < before || c - before > static_cast<std::uint32_t>(t - prev->test)))
    return title(program, t) + " with " + std::to_string(c) + " passes does not follow the word before it (test " +
           std::to_string(prev->test) + ", " + std::to_string(prev->count) +
           " passes): the words are out of order, or one was misread";
  const std::uint32_t span = static_cast<std::uint32_t>(t - from + 1), passes = c - before, fails = span - passes;
  if (span == 1)
    return title(program, t) + (fails ? " FAILED: the pass count stayed at " + std::to_string(c)
                                      : " passed: the pass count went to " + std::to_string(c)) +
           (from == 1 && !fails ? ": every test so far passed" : "");
  std::string s = title(program, t) + ": " + std::to_string(passes) + " of " + tests_text(from, t) + " passed";
  if (!fails) return s + (from == 1 ? ": every test so far passed" : ": every one of them passed");
  if (passes == 0) return s + ": every one of them failed";
  // Only tests with cases can fail. With tests {3, 8} the lone word 0x08000006 shows 2 failures
  // for 2 candidates, so both are named; 0x08000007 shows one, and it could be either. An empty
  // list makes every test in the span a candidate.
  std::string holding;
  std::uint32_t candidates = 0;
  for (int k = from; k <= t; ++k)
    if (tests.empty() || std::find(tests.begin(), tests.end(), k) != tests.end()) {
      ++candidates;
      holding += (holding.empty() ? "" : ", ") + title(program, k);
    }
  if (fails >= candidates)
    return s + ": " + holding + (candidates > 1 ? " FAILED, the only ones" : " FAILED, the only one") +
           " of them with cases in this small image (the others pass at once)";
  return s + ": " + std::to_string(fails) + " of them failed, and " + (prev ? "these words" : "this word alone") +
         " cannot say which";
}

}  // namespace

// Gives step_text's verdict as data. A word that breaks the rule goes into malformed by index and
// leaves prev alone, so the next is judged against the last good one: in 0x01000001, 0xFF000000,
// 0x02000002 index 1 is malformed and test 2 still counts as passed.
ProgressReading read_progress(const std::vector<std::uint32_t>& words, const std::vector<int>& tests, int tests_in_image) {
  auto can_fail = [&](int t) { return tests.empty() || std::find(tests.begin(), tests.end(), t) != tests.end(); };
  ProgressReading r;
  std::optional<Word> prev;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::uint32_t w = words[i];
    if (w == 0) {
      // A zero word is accepted anywhere, and the words after it are read from test 1 again.
      prev = Word{};
      continue;
    }
    const int t = static_cast<int>(w >> 24);
    const std::uint32_t c = w & 0xFFFFFFu;
    if (!well_formed(w, tests_in_image)) {
      r.malformed.push_back(i);
      continue;
    }
    const int from = prev ? prev->test + 1 : 1;
    const std::uint32_t before = prev ? prev->count : 0;
    if (prev && (t < from || c < before || c - before > static_cast<std::uint32_t>(t - prev->test))) {
      r.malformed.push_back(i);
      continue;
    }
    const std::uint32_t span = static_cast<std::uint32_t>(t - from + 1), fails = span - (c - before);
    std::uint32_t candidates = 0;
    for (int k = from; k <= t; ++k) candidates += can_fail(k);
    // Every test that can fail did: they are named.
    if (fails && fails >= candidates) {
      for (int k = from; k <= t; ++k)
        if (can_fail(k)) r.failed.push_back(k);
    } else if (fails) {
      // Fewer failures than candidates cannot be placed, so the range is kept: with no list,
      // 0x08000006 alone gives tests 1-8 with 2 failures.
      r.unknown.push_back({from, t, fails});
    }
    prev = Word{t, c};
  }
  return r;
}

// One word is read as standing alone, any other number of them as a sequence. An empty list gets
// only the heading, since it has no failures and no malformed words to go on with.
std::string explain_progress(const run::Program& program, const std::vector<std::uint32_t>& words,
                             const Advice& advice) {
  std::string s;
  if (words.size() == 1) {
    const std::uint32_t w = words.front();
    s = "progress word " + word_text(w) + ": " + step_text(program, w, nullptr, advice.tests) + ".\n";
    if (w == 0)
      return s + "If the board stays here, the core hangs or takes an exception in test 1 (" + test_mnemonic(program, 1) +
             ") or in the first pause: sbst diff on a commit log shows where.\n";
    const std::uint32_t t = w >> 24, c = w & 0xFFFFFFu;
    // Equal numbers are not enough: 0x05000005 in a 20-test image says only that the first five
    // passed.
    if (well_formed(w, program.test_count) && c == t && t == static_cast<std::uint32_t>(program.test_count)) s += "All tests passed.\n";
    if (well_formed(w, program.test_count) && c != 0 && c < t && read_progress(words, advice.tests, program.test_count).failed.empty())
      s += "A word's count is the passes so far, and a failing test writes the count of the word before it: the "
           "words in the order the board showed them name the failing tests (sbst explain 0x01000001 0x02000001 ...; "
           "with skip_delay_reg reading 0 the board pauses on each), and so does sbst diff on a commit log.\n";
  } else {
    s = "progress words, in the order the board showed them:\n";
    std::optional<Word> prev;
    for (std::uint32_t w : words) {
      const Word* p = prev ? &*prev : nullptr;
      s += "  " + word_text(w) + "  " + step_text(program, w, p, advice.tests) + "\n";
      const int t = static_cast<int>(w >> 24);
      const std::uint32_t c = w & 0xFFFFFFu;
      // The same rule as in step_text and read_progress. Only a word that follows becomes prev, so
      // a bad one does not spoil the reading of the next.
      const bool follows = well_formed(w, program.test_count) && (w == 0 || !p || (t > p->test && c >= p->count &&
                                                                 c - p->count <= static_cast<std::uint32_t>(t - p->test)));
      if (follows) prev = Word{w == 0 ? 0 : t, w == 0 ? 0 : c};
    }
  }
  const ProgressReading r = read_progress(words, advice.tests, program.test_count);
  if (words.size() > 1 || !r.failed.empty()) {
    std::string failing;
    for (int t : r.failed) failing += (failing.empty() ? "" : ", ") + title(program, t);
    for (const auto& u : r.unknown)
      failing += (failing.empty() ? "" : "; and ") + std::to_string(u.failures) + " of " + tests_text(u.first, u.last) +
                 " (the words do not say which)";
    if (!failing.empty()) s += "failing    " + failing + "\n";
    else if (r.malformed.empty()) s += "failing    none: every test the words cover passed\n";
  }
  if (r.failed.empty() && r.unknown.empty() && r.malformed.empty()) return s;

  // What to do next, for the first test the words show failing.
  const std::string img = advice.image.empty() ? "" : " " + advice.image;
  const std::string sel = advice.selection.empty() ? "" : " " + advice.selection;
  // Test 0 means no failure could be named, only unplaced failures or malformed words. The unit
  // lookup and the steps that need a test number are then left out.
  const int test = r.failed.empty() ? 0 : r.failed.front();
  const run::UnitRange* u = test ? program.unit_for_test(test) : nullptr;
  if (test) {
    const image::Image* records = program.records.get();
    const std::size_t cases = records ? records->cases_of(test).size() : 0;
    s += "The image does not record which case failed: test " + std::to_string(test);
    if (u)
      s += " (" + u->name + ", " + hex32(u->begin) + "-" + hex32(u->end - 4) +
           (cases ? ", " + std::to_string(cases) + " cases" : "") + ")";
    s += " stops at its first failing case and writes its word from inst_error.\n";
  }
  s += "To find the case:\n";
  // sbst run takes an image file, not a selection: a small built-in image is built first.
  if (!sel.empty())
    s += "  1. sbst build" + sel + " -o small/  then  sbst run small/boot.elf" +
         "  -- the reference core passes the image, so the fault is in the core under test\n";
  else
    s += "  1. sbst run" + img + "  -- the reference core passes the image, so the fault is in the core under test\n";
  s += "  2. log the core's writebacks, one line per register write (PC REG VALUE, hex; one $fdisplay at\n"
       "     writeback) and run  sbst diff rtl.log" + img + sel + "  -- it stops at the first commit that differs and\n"
       "     names the unit, the case, the word's role and a diagnosis\n";
  if (test && sel.empty())
    s += "  3. to shorten the log: sbst build --tests " + std::to_string(test) + " -o t" + std::to_string(test) +
         "/  builds an image with this test alone; run it and diff its log (sbst diff rtl.log t" + std::to_string(test) +
         "/boot.elf)\n";
  // u is set only for a named test, so with an empty selection step 3 has been written and this
  // one is 4. A zero inst_error leaves no address to trigger on.
  if (u && u->inst_error)
    s += std::string("  ") + (sel.empty() ? "4" : "3") + ". without a log: trigger on the fetch of " + hex32(u->inst_error) +
         " (" + u->name + "'s inst_error); the branch fetched two words before it is the failing check: sbst explain ADDRESS" +
         img + sel + " on its PC names the case\n";
  return s;
}

}  // namespace sbst::cosim
