// The man page: made from the same option tables as every --help, so each
// option a command's help lists is in the page, with its value, and no other;
// and man renders it without a warning.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "cli_ux.hpp"
#include "support/tools.hpp"

namespace {

using namespace sbst::cli_ux;
using sbst::testutil::run;

// The page's text with roff's minus and backslash escapes read back.
std::string plain(std::string roff) {
  // Only these two escapes are undone; font escapes stay because the callers search for them.
  // "\fB\-\-seed\fR" becomes "\fB--seed\fR". A lone backslash at the end matches neither pair and
  // is copied as it is.
  std::string out;
  for (std::size_t i = 0; i < roff.size(); ++i) {
    if (roff.compare(i, 2, "\\-") == 0) {
      out += '-';
      ++i;
    } else if (roff.compare(i, 2, "\\e") == 0) {
      out += '\\';
      ++i;
    } else {
      out += roff[i];
    }
  }
  return out;
}

const std::string& man_source() {
  // Made on the first call and then shared, so sbst runs once for the page however many tests read
  // it.
  static const std::string page = run(kSbst + " help --man").out;
  return page;
}

// The options of each command's section: "-o", "--output", ...
std::map<std::string, std::set<std::string>> man_options() {
  std::map<std::string, std::set<std::string>> out;
  std::string section;
  bool tag = false;
  for (const std::string& l : lines_of(plain(man_source()))) {
    // The prefix is 10 characters and the closing quote one more: for .SS "sbst run", 14
    // characters long, this takes 3 from position 10, "run". A new .SH ends the section, so
    // options tagged outside a command are not counted.
    if (l.starts_with(".SS \"sbst ")) section = l.substr(10, l.size() - 11);
    else if (l.starts_with(".SH")) section.clear();
    if (tag && !section.empty()) {
      // The name starts 3 characters after the match, past "\fB", and ends before "\fR". One tag
      // line may hold several, as with "-o" and "--output"; stepping on by 3 keeps the search from
      // finding the same one again.
      for (std::size_t at = 0; (at = l.find("\\fB-", at)) != std::string::npos; at += 3)
        out[section].insert(l.substr(at + 3, l.find("\\fR", at) - at - 3));
    }
    // Set after the line has been read, so the flag tells the next line that it is the tag.
    tag = l == ".TP";
  }
  return out;
}

TEST(ManPage, HoldsEveryOptionOfEveryCommandAndNoOther) {
  const auto page = plain(man_source());
  const auto in_page = man_options();
  for (const std::string& c : lines_of(run(kSbst + " help --words commands").out)) {
    const std::string help = run(kSbst + " " + c + " --help").out;
    EXPECT_EQ(in_page.count(c), 1u) << c << " has no section";
    const auto listed = help_options(help);
    ASSERT_FALSE(listed.empty()) << c;
    // Equal sets check both directions: no listed option is absent from the section and no extra
    // one is there. The count guards at(), which would throw for a command without a section.
    EXPECT_EQ(in_page.count(c) ? in_page.at(c) : std::set<std::string>{}, listed) << c;
    // Each option with its value as --help shows it: "  -o, --output PATH".
    for (const std::string& l : lines_of(help)) {
      if (!l.starts_with("  -")) continue;
      // Two spaces end the option column. The search starts at 2 to pass the indent; if no
      // description follows, the rest of the line is taken.
      const std::string left = l.substr(2, l.find("  ", 2) - 2);
      std::string want;
      std::istringstream words(left);
      for (std::string w; words >> w;) {
        const bool comma = w.back() == ',';
        if (comma) w.pop_back();
        if (!want.empty()) want += " ";
        // The comma stays outside the bold: "-o, --output PATH" becomes "\fB-o\fR, \fB--output\fR
        // \fIPATH\fR".
        want += (w.starts_with("-") ? "\\fB" + w + "\\fR" : "\\fI" + w + "\\fR") + (comma ? "," : "");
      }
      EXPECT_NE(page.find(want), std::string::npos) << c << ": " << want;
    }
  }
}

TEST(ManPage, ListsEveryFaultAndFormat) {
  const auto page = plain(man_source());
  for (const std::string& f : lines_of(run(kSbst + " help --words faults").out))
    EXPECT_NE(page.find("\\fB" + f + "\\fR"), std::string::npos) << f;
  // The leading .TP and the following " (" tie the match to the format's own entry, so a bold
  // mention elsewhere does not count.
  for (const std::string& f : lines_of(run(kSbst + " help --words formats").out))
    EXPECT_NE(page.find(".TP\n\\fB" + f + "\\fR ("), std::string::npos) << f;
}

TEST(ManPage, TheBuildWritesThePageTheBinaryMakes) {
  EXPECT_EQ(sbst::testutil::slurp(kBuildDir + "/generated/sbst.1"), man_source());
  EXPECT_EQ(sbst::testutil::slurp(kBuildDir + "/generated/sbst.bash"), run(kSbst + " help --completion bash").out);
}

TEST(ManPage, RendersWithoutAWarning) {
  if (run("command -v groff").status != 0) GTEST_SKIP() << sbst::tools::needs("groff");
  sbst::testutil::TempDir d;
  const std::string page = d.file("sbst.1");
  {
    std::ofstream(page) << man_source();
  }
  auto r = run("groff -man -ww -z " + page);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  if (run("command -v man").status != 0) GTEST_SKIP() << sbst::tools::needs("man");
  r = run("MANWIDTH=80 man -l " + page);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  for (const char* part : {"SBST(1)", "SYNOPSIS", "sbst run [IMAGE]", "--fault NAME[=N][@SCOPE]", "EXIT STATUS",
                           "nothing is left half-written"})
    EXPECT_NE(r.out.find(part), std::string::npos) << part;
  // Text escaped twice shows its escapes: no backslash reaches the reader.
  for (std::size_t at = r.out.find('\\'); at != std::string::npos; at = r.out.find('\\', at + 1))
    ADD_FAILURE() << "a backslash on the rendered page: ..." << r.out.substr(at > 40 ? at - 40 : 0, 80) << "...";
}

}  // namespace
