// What sbst run says around a run: a fault that the image does not notice is
// said to have escaped, and a mistyped fault, scope or unit name gets the
// closest known one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "json_paths.hpp"
#include "support/process.hpp"

namespace {

using sbst::testutil::Result;

// The arguments pass through a shell, so a fault name with control characters has to carry its own
// single quotes.
Result sbst(const std::string& args) { return sbst::testutil::run(std::string(SBST_BINARY) + " " + args); }

// Returns the first line that begins with head, without its newline, or an empty string if there
// is none. The search includes the newline before the line, so the very first line of out is never
// matched. In "a\nverdict x\n" the newline is at 1 and the result is the nine characters "verdict
// x".
std::string line_starting(const std::string& out, const std::string& head) {
  const std::size_t at = out.find("\n" + head);
  if (at == std::string::npos) return {};
  return out.substr(at + 1, out.find('\n', at + 1) - at - 1);
}

TEST(Escape, APassingRunUnderFaultsSaysTheyEscaped) {
  const Result one = sbst("run --fault jal-link-off");
  EXPECT_EQ(one.status, 0) << one.err;  // the image passed: the exit status says so
  EXPECT_EQ(line_starting(one.out, "verdict"), "verdict   PASSED: all 20 tests passed");
  // The command gave no scope; the message spells out the default one, core.
  EXPECT_EQ(line_starting(one.out, "escaped"),
            "escaped   the fault jal-link-off @ core escaped: the image passed on a core with it");

  // One fault has a parameter and the default scope, the other has a scope of its own. The note
  // must keep the =12, name both scopes and switch to the plural.
  const Result two = sbst("run --json --fault jal-link-off=12 --fault branch-target-early@iut");
  EXPECT_EQ(two.status, 0) << two.err;
  runux::JsonPaths doc(two.out);
  // Comparing with a one-element list also checks that the path occurs exactly once in the
  // document.
  EXPECT_EQ(doc.values("faults_escaped"), std::vector<std::string>{"true"});
  EXPECT_EQ(doc.values("escape_note"),
            std::vector<std::string>{"the faults jal-link-off=12 @ core and branch-target-early @ iut escaped: the "
                                     "image passed on a core with them"});
}

TEST(Escape, NothingEscapesFromAWorkingCoreOrAFailedRun) {
  // The first run passes with no fault, the second has a fault that the image catches. Their exit
  // statuses differ, so the loop checks only the escape fields.
  for (const char* args : {"run --json", "run --json --fault slt-unsigned@iut:n8_slt"}) {
    const Result r = sbst(args);
    runux::JsonPaths doc(r.out);
    EXPECT_EQ(doc.values("faults_escaped"), std::vector<std::string>{"false"}) << args;
    EXPECT_EQ(doc.values("escape_note"), std::vector<std::string>{""}) << args;
  }
  const Result text = sbst("run --fault slt-unsigned@iut:n8_slt");
  EXPECT_EQ(text.status, 1);
  EXPECT_EQ(line_starting(text.out, "escaped"), "");
}

TEST(DidYouMean, MistypedFaultScopeAndUnitNamesGetTheClosestName) {
  struct Row {
    const char* fault;
    const char* says;
  };
  // Each row has one slip: a missing letter, two swapped letters or a wrong one. n9_slt is one
  // edit away from both n9_slti and n8_slt, and n9_slti is the name expected. In the last row the
  // single quotes are for the shell, and the control bytes must come back as printable \x02 and
  // \x1B.
  const Row rows[] = {
      {"slt-unsigned@iut:n9_slt", "has no unit 'n9_slt' (did you mean 'n9_slti'?)"},
      {"slt-unsigned@unit:n8_sl", "has no unit 'n8_sl' (did you mean 'n8_slt'?)"},
      {"slt-unsinged", "unknown fault 'slt-unsinged' (did you mean 'slt-unsigned'?) (sbst run --list-faults lists the named faults and"},
      {"slt-unsigned@iun:n8_slt", "unknown scope 'iun:n8_slt' (did you mean 'iut'?)"},
      {"slt-unsigned@cor", "unknown scope 'cor' (did you mean 'core'?)"},
      // What was typed is quoted back, but cannot drive the terminal.
      {"'\x02sl\x1B[31mt'", "unknown fault '\\x02sl\\x1B[31mt'"},
  };
  for (const Row& r : rows) {
    const Result res = sbst(std::string("run --fault ") + r.fault);
    EXPECT_EQ(res.status, 64) << r.fault;
    EXPECT_NE(res.err.find(r.says), std::string::npos) << r.fault << ": " << res.err;
    // The name is refused before the run starts, so no part of a report may reach stdout.
    EXPECT_TRUE(res.out.empty()) << r.fault;
  }
}

TEST(ListFaults, TheJsonListHoldsTheSameFaultsAsTheText) {
  const Result text = sbst("run --list-faults");
  const Result json = sbst("run --list-faults --json");
  ASSERT_EQ(json.status, 0) << json.err;
  runux::JsonPaths doc(json.out);
  const auto names = doc.values("faults[].name");
  ASSERT_FALSE(names.empty());
  // The leading newline ties the name to the start of a line, so a mention inside a description
  // does not count.
  for (const auto& n : names) EXPECT_NE(text.out.find("\n" + n), std::string::npos) << n;
  // a fault with a parameter carries its default, the others null
  const auto params = doc.values("faults[].default_param");
  const auto has = doc.values("faults[].has_param");
  // The three lists are read by the same index, so entry i of each must describe the same fault.
  ASSERT_EQ(params.size(), names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(params[i] == "null", has[i] == "false") << names[i];
    // The text marks a parameter with a suffix: jal-link-off, which takes a value as in
    // jal-link-off=12, is listed as "jal-link-off[=N]".
    EXPECT_EQ(text.out.find("\n" + names[i] + "[=N]") != std::string::npos, has[i] == "true") << names[i];
  }
}

TEST(BuildJson, TheSummaryAsJsonHoldsWhatTheTextSays) {
  sbst::testutil::TempDir dir;
  // Both builds use the same seed and ROM size and differ only in their folder, so the counts in
  // the JSON can be looked up in the text.
  const Result text = sbst("build --seed 3 -o " + dir.file("a/") + " --rom-words 131072");
  const Result json = sbst("build --seed 3 -o " + dir.file("b/") + " --rom-words 131072 --json");
  ASSERT_EQ(json.status, 0) << json.err;
  runux::JsonPaths doc(json.out);
  EXPECT_EQ(doc.values("seed"), std::vector<std::string>{"3"});
  EXPECT_EQ(doc.values("rom.words"), std::vector<std::string>{"131072"});
  // 131072 is 2 to the power 17, so 17 address bits reach every word.
  EXPECT_EQ(doc.values("rom.address_width"), std::vector<std::string>{"17"});
  EXPECT_NE(text.out.find("rom: 131072 words (the text's " + doc.values("rom.text_words").at(0) + ", zero-padded)"),
            std::string::npos)
      << text.out;
  EXPECT_NE(text.out.find("cases: " + doc.values("cases").at(0) + " in 20 tests"), std::string::npos) << text.out;
  const auto units = doc.values("units[].name");
  // One more than the 20 tests, because not every unit is a numbered test.
  ASSERT_EQ(units.size(), 21u);
  // The space after the name stops a short name from matching inside a longer one, as n9_slt would
  // in n9_slti.
  for (const auto& u : units) EXPECT_NE(text.out.find("  " + u + " "), std::string::npos) << u;
  const auto files = doc.values("files[].name");
  const auto sizes = doc.values("files[].bytes");
  ASSERT_EQ(files.size(), sizes.size());
  // The sizes are checked against the files on disk. file_size throws if a file is absent, so a
  // listed file that was not written also fails the test.
  for (std::size_t i = 0; i < files.size(); ++i)
    EXPECT_EQ(std::to_string(std::filesystem::file_size(files[i])), sizes[i]) << files[i];
  // -q asks for no summary and --json asks for one, so the pair is refused as a usage error.
  const Result both = sbst("build -q --json -o " + dir.file("c.elf"));
  EXPECT_EQ(both.status, 64);
}

}  // namespace
