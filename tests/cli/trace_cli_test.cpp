// sbst trace's outputs: the waveform alone unless a text trace is asked for
// too, --from/--to in both, and a range that selects nothing said so.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "support/process.hpp"

namespace trace_cli {

using sbst::testutil::run;
using sbst::testutil::slurp;
using sbst::testutil::TempDir;

const std::string kSbst = SBST_BINARY;

// The values the VCD's retired counter takes, in order.
std::vector<unsigned long> retired_values(const std::string& vcd) {
  // "$var wire 64 " ID " retired [63:0] $end", then "b101 ID" changes.
  std::smatch m;
  if (!std::regex_search(vcd, m, std::regex(R"(\$var wire 64 (\S+) retired )"))) return {};
  const std::string id = m[1];
  std::vector<unsigned long> v;
  std::istringstream in(vcd);
  for (std::string l; std::getline(in, l);)
    if (l.size() > id.size() + 2 && l[0] == 'b' && l.compare(l.size() - id.size() - 1, std::string::npos, " " + id) == 0)
      v.push_back(std::stoul(l.substr(1, l.size() - id.size() - 2), nullptr, 2));
  return v;
}

int lines(const std::string& s) { return static_cast<int>(std::count(s.begin(), s.end(), '\n')); }

TEST(TraceCli, AWaveformAloneIsAllThatIsWritten) {
  TempDir d;
  const auto r = run(kSbst + " trace --tests 1 --vcd " + d.file("w.vcd"));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "") << "the text trace went to the terminal";
  EXPECT_EQ(r.err, "");
  const auto all = retired_values(slurp(d.file("w.vcd")));
  ASSERT_GT(all.size(), 1000u);
  EXPECT_EQ(all.front(), 1u);
  // With -o the text trace is written too, line for line the same run.
  const auto both = run(kSbst + " trace --tests 1 --vcd " + d.file("b.vcd") + " -o " + d.file("b.txt"));
  ASSERT_EQ(both.status, 0) << both.err;
  EXPECT_EQ(both.out, "");
  EXPECT_EQ(static_cast<std::size_t>(lines(slurp(d.file("b.txt")))), all.size());
  EXPECT_EQ(slurp(d.file("b.vcd")), slurp(d.file("w.vcd")));
}

TEST(TraceCli, FromAndToApplyToTheWaveformAsToTheText) {
  TempDir d;
  struct Row {
    std::string range;
    unsigned long first, last;
  };
  for (const Row& r : {Row{"--from 100 --to 250", 100, 250}, Row{"--from 1 --to 1", 1, 1}, Row{"--to 40", 1, 40},
                       Row{"--from 1200", 1200, 0}}) {
    const auto x = run(kSbst + " trace --tests 1 " + r.range + " --vcd " + d.file("r.vcd") + " -o " + d.file("r.txt"));
    ASSERT_EQ(x.status, 0) << r.range << ": " << x.err;
    const auto v = retired_values(slurp(d.file("r.vcd")));
    ASSERT_FALSE(v.empty()) << r.range;
    EXPECT_EQ(v.front(), r.first) << r.range;
    if (r.last) {
      EXPECT_EQ(v.back(), r.last) << r.range;
    }
    // One value per clock, one clock per line of the text trace.
    EXPECT_EQ(v.size(), static_cast<std::size_t>(lines(slurp(d.file("r.txt"))))) << r.range;
    for (std::size_t i = 1; i < v.size(); ++i) ASSERT_EQ(v[i], v[i - 1] + 1) << r.range;
  }
}

TEST(TraceCli, ARangeThatSelectsNothingSaysSo) {
  TempDir d;
  const auto text = run(kSbst + " trace --from 200000");
  EXPECT_EQ(text.status, 0);
  EXPECT_EQ(text.out, "");
  EXPECT_EQ(text.err,
            "sbst trace: nothing traced: the run retired 96,789 instructions, none of them from 200,000 on\n");
  const auto wave = run(kSbst + " trace --from 200000 --vcd " + d.file("n.vcd"));
  EXPECT_EQ(wave.err, text.err);
  // A range of instructions with no register write or store, in the log form.
  const auto quiet = run(kSbst + " trace --writes-only --from 2 --to 2");
  EXPECT_EQ(quiet.out, "");
  EXPECT_EQ(quiet.err, "sbst trace: nothing traced: no register write or store among instructions 2..2\n");
}

}  // namespace trace_cli
