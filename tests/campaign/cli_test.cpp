// sbst faults from the command line: the JSON document, the HTML page as a
// real browser reads it, and bad input with its one-line messages.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "elf/elf.hpp"
#include "image/include/image.hpp"
#include "rom/rom.hpp"
#include "tests/support/json.hpp"
#include "util/file.hpp"
#include "tests/support/process.hpp"
#include "tests/support/tools.hpp"

namespace {

using namespace sbst::testutil;

// Runs the sbst binary's faults command as a child process and checks its exit status, standard
// output and standard error. The arguments pass through a shell, so patterns with a star are
// quoted. The JSON test recomputes the totals from the list of faults, and the HTML test compares
// the rendered page with the JSON of the same invocation, so both describe one campaign. The
// remaining tests cover refused input, an image that carries no case records, and the plain
// listing.
Result sbst(const std::string& args) { return sbst::testutil::run(std::string(SBST_BINARY) + " " + args); }

// Counts newline characters, so a last line without one is not counted. Expecting 1 therefore also
// demands that the message ends its line.
int lines(const std::string& s) {
  int n = 0;
  for (char c : s) n += c == '\n';
  return n;
}

// The single quotes belong to the string: they keep the shell from expanding the star.
const char* kFilter = "'mem-*'";

TEST(FaultsCli, JsonHasEveryFaultTheSummaryAndTheMatrix) {
  const Result r = sbst(std::string("faults --json --jobs 4 --filter ") + kFilter);
  ASSERT_EQ(r.status, 0) << r.err;
  const Json j = parse_json(r.out);
  const auto& faults = j["faults"].a;
  // An empty list would let the loop below pass without checking anything, and the rate further
  // down divides by this size.
  ASSERT_FALSE(faults.empty());
  std::size_t caught = 0, escaped = 0;
  std::map<std::string, std::size_t> by_family;
  for (const Json& f : faults) {
    EXPECT_EQ(f["name"].s.rfind("mem-", 0), 0u);
    EXPECT_EQ(f["name"].s.rfind(f["family"].s + ":", 0), 0u);
    const std::string& o = f["outcome"].s;
    // Every outcome other than "escaped" is tallied as caught; the summary check after the loop
    // shows that only failed, exception and limit make up that tally.
    if (o == "escaped") {
      ++escaped;
      EXPECT_EQ(f["triage"].t, Json::T::Str) << f["name"].s;
      EXPECT_FALSE(f["reason"].s.empty());
    } else {
      ++caught;
      EXPECT_EQ(f["triage"].t, Json::T::Null) << f["name"].s;
    }
    // Only a failed run is required to name the test that caught it; for exception and limit the
    // field is left unchecked.
    if (o == "failed") {
      EXPECT_EQ(f["first_test"].t, Json::T::Num) << f["name"].s;
    }
    EXPECT_EQ(f["firings"].t, Json::T::Num);
    ++by_family[f["family"].s];
  }
  const Json& s = j["summary"];
  EXPECT_EQ(s["run"].n, faults.size());
  EXPECT_EQ(s["failed"].n + s["exception"].n + s["limit"].n, caught);
  EXPECT_EQ(s["escaped"].n, escaped);
  // The margin leaves room for a rounded figure: 2/3 written as 0.6667 is off by about 0.00003.
  EXPECT_NEAR(s["detection_rate"].n, double(caught) / double(faults.size()), 1e-4);
  for (const Json& row : j["matrix"].a) {
    // The columns divide a family's faults between them, so together they must give the row's
    // total. A fault counted in two columns, or in none, would change the sum.
    double sum = row["no_test"].n + row["exception"].n + row["limit"].n + row["escaped"].n + row["never_fired"].n;
    for (const Json& v : row["first_caught_by"].a) sum += v.n;
    EXPECT_EQ(sum, row["faults"].n) << row["family"].s;
    EXPECT_EQ(row["faults"].n, by_family[row["family"].s]) << row["family"].s;
  }
  EXPECT_EQ(j["tests"].a.size(), 20u);
}

// Every element that opens with `open` (`<g class="cell`, say): its
// attributes by name.
std::vector<std::map<std::string, std::string>> tags(const std::string& page, const std::string& open) {
  std::vector<std::map<std::string, std::string>> out;
  for (std::size_t at = page.find(open); at != std::string::npos; at = page.find(open, at + 1)) {
    const std::size_t end = page.find('>', at);
    if (end == std::string::npos) break;
    std::map<std::string, std::string> attrs;
    std::size_t i = page.find(' ', at);
    while (i < end) {
      const std::size_t eq = page.find("=\"", i);
      if (eq == std::string::npos || eq > end) break;
      const std::size_t close = page.find('"', eq + 2);
      attrs[page.substr(i + 1, eq - i - 1)] = page.substr(eq + 2, close - eq - 2);
      i = close + 1;
    }
    out.push_back(std::move(attrs));
  }
  return out;
}

// Headless Chromium as the README runs it: looked up on PATH, a fresh profile,
// nothing fetched; --no-sandbox only where the sandbox cannot work (as root).
std::string chromium_command(const std::string& chromium, const TempDir& dir) {
  std::string cmd = chromium +
                    " --headless --disable-gpu --no-first-run --disable-background-networking"
                    " --disable-component-update --disable-sync --user-data-dir=" + dir.file("profile");
  if (::geteuid() == 0) cmd += " --no-sandbox";
  return cmd;
}

// The page as headless Chromium renders it: every heat-map cell and every
// escape row says what the JSON says; the cells are coloured by what they
// mean, a legend names the meanings, each cell names its faults, the escapes
// come in the order to read them, and the page fits a 1,000 px window.
TEST(FaultsCli, TheHtmlPageInABrowserShowsTheJson) {
  const auto chromium = sbst::tools::find("chromium");
  if (!chromium) GTEST_SKIP() << sbst::tools::needs("chromium");
  TempDir dir;
  const std::string page = dir.file("faults.html");
  const Result r = sbst(std::string("faults --json --jobs 4 --filter ") + kFilter + " --html " + page);
  ASSERT_EQ(r.status, 0) << r.err;
  const Json j = parse_json(r.out);
  const std::string html = slurp(page);
  EXPECT_EQ(html.find("http://"), html.find("http://www.w3.org/2000/svg")) << "no link out but the SVG namespace";
  EXPECT_EQ(html.find("https://"), std::string::npos);
  const Result dom = sbst::testutil::run(chromium_command(*chromium, dir) + " --dump-dom file://" + page + " 2>/dev/null");
  ASSERT_EQ(dom.status, 0);
  ASSERT_NE(dom.out.find("</svg>"), std::string::npos) << "the browser rendered no page";

  // The legend: one item per meaning, in this order, each with its swatch.
  std::vector<std::string> legend;
  for (auto& li : tags(dom.out, "<li class=")) legend.push_back(li["class"]);
  EXPECT_EQ(legend, (std::vector<std::string>{"caught", "no-verdict", "escaped", "never", "scale"}));
  EXPECT_NE(dom.out.find("<ul id=\"legend\">"), std::string::npos);

  std::map<std::pair<std::string, std::string>, double> cells;
  std::map<std::string, std::string> want_class = {{"none", "caught"}, {"exc", "no-verdict"}, {"lim", "no-verdict"},
                                                   {"esc", "escaped"}, {"never", "never"}};
  for (int t = 1; t <= 20; ++t) want_class[std::to_string(t)] = "caught";
  for (auto& c : tags(dom.out, "<g class=\"cell")) {
    const std::string fam = c["data-family"], col = c["data-column"], n = c["data-count"];
    ASSERT_FALSE(fam.empty() || col.empty()) << "a cell without its family or column";
    ASSERT_TRUE(!n.empty() && n.find_first_not_of("0123456789") == std::string::npos) << "count " << n;
    cells[{fam, col}] = std::stod(n);
    EXPECT_EQ(c["class"], "cell " + (n == "0" ? std::string("zero") : want_class[col])) << fam << " " << col;
  }
  std::size_t want_cells = 0;
  for (const Json& row : j["matrix"].a) {
    const std::string& fam = row["family"].s;
    for (std::size_t t = 0; t < row["first_caught_by"].a.size(); ++t) {
      const double got = cells[{fam, std::to_string(t + 1)}];
      EXPECT_EQ(got, row["first_caught_by"].a[t].n) << fam << " test " << t + 1;
      ++want_cells;
    }
    for (const char* k : {"no_test", "exception", "limit", "escaped", "never_fired"}) {
      const std::string col = std::string(k) == "no_test"       ? "none"
                              : std::string(k) == "exception"   ? "exc"
                              : std::string(k) == "limit"       ? "lim"
                              : std::string(k) == "escaped"     ? "esc"
                                                                : "never";
      const double got = cells[{fam, col}];
      EXPECT_EQ(got, row[k].n) << fam << " " << col;
      ++want_cells;
    }
  }
  EXPECT_EQ(cells.size(), want_cells);

  // A cell's tooltip names its faults: every escaped fault of the JSON is in
  // its family's esc or never cell.
  for (const Json& f : j["faults"].a) {
    if (f["outcome"].s != "escaped") continue;
    const std::string cell = "<g class=\"cell " + std::string(f["triage"].s == "never-fired" ? "never" : "escaped") +
                             "\" data-family=\"" + f["family"].s + "\"";
    const std::size_t at = dom.out.find(cell);
    ASSERT_NE(at, std::string::npos) << f["name"].s;
    const std::size_t title = dom.out.find("<title>", at), end = dom.out.find("</title>", at);
    EXPECT_NE((dom.out.substr(title, end - title) + "\n").find("\n" + f["name"].s + "\n"), std::string::npos)
        << f["name"].s;
  }

  // The escapes: compared first, then masked, then never fired, in
  // catalogue order within each; the sort indicator on "why".
  std::vector<std::pair<std::string, std::string>> rows, want_rows;
  for (auto& e : tags(dom.out, "<tr class=\"escape")) rows.push_back({e["data-name"], e["data-triage"]});
  for (const char* triage : {"compared", "masked", "never-fired"})
    for (const Json& f : j["faults"].a)
      if (f["outcome"].s == "escaped" && f["triage"].s == triage) want_rows.push_back({f["name"].s, f["triage"].s});
  EXPECT_EQ(rows, want_rows);
  EXPECT_FALSE(want_rows.empty());
  EXPECT_NE(dom.out.find("aria-sort=\"ascending\">why</th>"), std::string::npos);

  // Laid out in a 1,000 px window, nothing is wider than the window: a
  // frame of that width measures the page (file pages may read each other
  // only with the flag below).
  std::ofstream(dir.file("frame.html"))
      << "<!DOCTYPE html><html><body style=\"margin:0\"><iframe id=\"f\" src=\"faults.html\" width=\"1000\" "
         "height=\"700\" style=\"border:0\" onload=\"var d=this.contentDocument.documentElement;document.body."
         "setAttribute('data-width',d.scrollWidth);document.body.setAttribute('data-sorted',this.contentDocument."
         "querySelector('th[aria-sort]').textContent)\"></iframe></body></html>\n";
  const Result framed = sbst::testutil::run(chromium_command(*chromium, dir) +
                                            " --allow-file-access-from-files --window-size=1100,800 --dump-dom file://" +
                                            dir.file("frame.html") + " 2>/dev/null");
  ASSERT_EQ(framed.status, 0);
  const auto body = tags(framed.out, "<body");
  ASSERT_EQ(body.size(), 1u) << framed.out.substr(0, 400);
  auto attrs = body.front();
  ASSERT_FALSE(attrs["data-width"].empty()) << "the frame was not measured: " << framed.out.substr(0, 400);
  EXPECT_LE(std::stoi(attrs["data-width"]), 1000);
  EXPECT_EQ(attrs["data-sorted"], "why");
}

TEST(FaultsCli, BadInputGetsOneLineAndItsExitStatus) {
  struct Row {
    const char* args;
    // The values follow sysexits.h: 64 for a usage error, 65 for bad input data, and 73 further
    // down for output that cannot be created.
    int status;
    const char* says;
  };
  TempDir dir;
  const std::string junk = dir.file("junk.elf");
  { std::ofstream(junk) << "not an ELF file"; }
  // For --jobs, 0 and 2000 are numbers out of range and "many" is no number at all; all three must
  // be answered with the option's name.
  for (const Row r : {Row{"faults --filter 'nothing-like-this:*'", 64, "matches no fault"},
                      Row{"faults --jobs 0", 64, "--jobs"}, Row{"faults --jobs many", 64, "--jobs"},
                      Row{"faults --jobs 2000", 64, "--jobs"}, Row{"faults --no-such-option", 64, "no-such-option"},
                      Row{"faults /no/such/file.elf", 65, "/no/such/file.elf"}}) {
    const Result x = sbst(r.args);
    EXPECT_EQ(x.status, r.status) << r.args << ": " << x.err;
    EXPECT_EQ(lines(x.err), 1) << r.args << ": " << x.err;
    EXPECT_NE(x.err.find(r.says), std::string::npos) << r.args << ": " << x.err;
    EXPECT_TRUE(x.out.empty()) << r.args;
  }
  // Kept out of the table because its path is known only at run time and the rows hold plain
  // literals.
  const Result j = sbst("faults " + junk);
  EXPECT_EQ(j.status, 65) << j.err;
  EXPECT_EQ(lines(j.err), 1) << j.err;
  // An --html that cannot be written: 73, and no page.
  const Result w = sbst("faults --filter 'as:slt:*' --html " + dir.file("no/such/dir/x.html"));
  EXPECT_EQ(w.status, 73) << w.err;
  EXPECT_EQ(lines(w.err), 1) << w.err;
}

// An image without our case records (another seed's, without the records
// section, read as seed 1's): the campaign runs and names tests by number
// from the progress words.
TEST(FaultsCli, AnImageThatIsNotOursIsReportedByTestNumber) {
  TempDir dir;
  const std::string elf = dir.file("other.elf");
  sbst::elf::Executable exe = sbst::rom::elf_executable(sbst::image::build_image(7));
  exe.info.clear();
  sbst::util::write_file_atomic(elf, sbst::elf::write(exe));
  const Result r = sbst("faults " + elf + " --json --filter 'as:slt:sltu'");
  ASSERT_EQ(r.status, 0) << r.err;
  // Missing records do not fail the campaign: the status stays 0 and the notice is a single line
  // on standard error, which leaves the JSON on standard output parseable.
  EXPECT_EQ(lines(r.err), 1) << r.err;
  EXPECT_NE(r.err.find("no case records"), std::string::npos) << r.err;
  const Json j = parse_json(r.out);
  EXPECT_FALSE(j["image"]["records"].b);
  // The filter has no wildcard, so it selects one fault and element 0 is that fault.
  const Json& f = j["faults"][0];
  EXPECT_EQ(f["outcome"].s, "failed");
  EXPECT_EQ(f["first_test"].n, 8);
  EXPECT_EQ(f["first_case"].t, Json::T::Null);
  // The same file with its own seed has its records again, and names the case.
  const Json k = parse_json(sbst("faults " + elf + " --seed 7 --json --filter 'as:slt:sltu'").out);
  EXPECT_TRUE(k["image"]["records"].b);
  EXPECT_EQ(k["faults"][0]["first_case"].t, Json::T::Num);
}

// The text matrix marks an empty cell the same way in every column: a dot.
TEST(FaultsCli, TheTextMatrixMarksZeroOneWay) {
  const Result r = sbst("faults --jobs 4 --filter 'mem-*'");
  ASSERT_EQ(r.status, 0) << r.err;
  std::istringstream in(r.out);
  std::size_t rows = 0, dots_in_test_columns = 0, dots_in_outcome_columns = 0;
  bool matrix = false;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("  family ", 0) == 0) {
      matrix = true;
      continue;
    }
    if (!matrix) continue;
    if (line.empty()) break;
    std::istringstream cells(line);
    std::string family, faults, cell;
    cells >> family >> faults;
    for (int col = 0; cells >> cell; ++col) {
      EXPECT_NE(cell, "0") << line;
      EXPECT_TRUE(cell == "." || cell.find_first_not_of("0123456789") == std::string::npos) << line;
      if (cell == ".") ++(col < 20 ? dots_in_test_columns : dots_in_outcome_columns);
    }
    ++rows;
  }
  EXPECT_EQ(rows, 3u);  // mem-addr-bit, mem-store, mem-load
  EXPECT_GT(dots_in_test_columns, 0u);
  EXPECT_GT(dots_in_outcome_columns, 0u);
}

TEST(FaultsCli, ListNamesTheFilteredFaults) {
  const Result r = sbst("faults --list --filter 'ds-squash:*'");
  EXPECT_EQ(r.status, 0);
  // A header, the five members and, each under its member, the two named faults that are aliases of them.
  EXPECT_EQ(lines(r.out), 8);
  EXPECT_NE(r.out.find("ds-squash:jr"), std::string::npos);
  const auto member = r.out.find("\nds-squash:taken ");
  const auto alias = r.out.find("\nno-delay-slot-taken ");
  ASSERT_NE(member, std::string::npos) << r.out;
  ASSERT_NE(alias, std::string::npos) << r.out;
  EXPECT_EQ(r.out.find('\n', member + 1), alias) << r.out;
  EXPECT_NE(r.out.find(" alias, core ", alias), std::string::npos) << r.out;
}

TEST(FaultsCli, ListIsTheListRunPrints) {
  // One list for both commands: sbst run --list-faults adds only the note on scopes after it.
  const Result list = sbst("faults --list");
  const Result run = sbst("run --list-faults");
  ASSERT_EQ(list.status, 0);
  ASSERT_EQ(run.status, 0);
  EXPECT_TRUE(run.out.starts_with(list.out + "\n"));
  EXPECT_NE(list.out.find("\nslt-unsigned "), std::string::npos);
  EXPECT_NE(list.out.find("\nresult-bit:addu:5:1 "), std::string::npos);
}

}  // namespace
