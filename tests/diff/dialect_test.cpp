// The layouts testbenches write their logs in: the correct core's run,
// logged at writeback the way each kind of testbench logs it, is detected,
// named in the report and agrees to the run's end; a full trace handed to
// sbst diff is named as such.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>

#include "diff/diagnosis_rules.hpp"
#include "diff/engine.hpp"
#include "diff/log_reader.hpp"
#include "support/commits.hpp"
#include "util/file.hpp"

namespace sbst {
// Named: the test sources of a folder may be built as one unit.
namespace dialect_test {

using Line = std::string (*)(const cosim::Retired& c, std::uint64_t n);

struct Dialect {
  const char* name;
  const char* layout;   // the layout the report must name; "" for the plain one
  bool stores;          // the log has store lines
  Line line;            // the line for one retired instruction ("" for none)
};

std::string f(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string f(const char* fmt, ...) {
  char b[128];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(b, sizeof b, fmt, ap);
  va_end(ap);
  return b;
}

const Dialect kDialects[] = {
    {"pc_reg_value", "", false,
     [](const cosim::Retired& c, std::uint64_t) { return c.rd ? f("%08x %u %08x", c.pc, c.rd, c.value) : std::string(); }},
    {"leading_cycle", "cycle-pc-reg-value", false,
     [](const cosim::Retired& c, std::uint64_t n) {
       return c.rd ? f("%llu %08x %u %08x", static_cast<unsigned long long>(n * 3 + 7), c.pc, c.rd, c.value)
                   : std::string();
     }},
    {"time_with_colon", "time-pc-reg-value", false,
     [](const cosim::Retired& c, std::uint64_t n) {
       return c.rd ? f("%20llu: %08x %2u %08x", static_cast<unsigned long long>(n * 10 + 5), c.pc, c.rd, c.value)
                   : std::string();
     }},
    // Every instruction logged, with WE 0 for those that write nothing.
    {"write_enable_bit", "pc-we-reg-value", false,
     [](const cosim::Retired& c, std::uint64_t) { return f("%08x %d %u %08x", c.pc, c.rd ? 1 : 0, c.rd, c.value); }},
    {"write_enable_mask", "pc-we-reg-value", false,
     [](const cosim::Retired& c, std::uint64_t) { return f("%08x %x %2u %08x", c.pc, c.rd ? 0xFu : 0u, c.rd, c.value); }},
    // $display("%h %h %h", pc, rd, value): padded, and $zero for no write.
    {"display_h_lines_for_zero", "pc-xreg-value", false,
     [](const cosim::Retired& c, std::uint64_t) { return f("%08x %02x %08x", c.pc, c.rd, c.rd ? c.value : 0u); }},
    {"upper_case_hex", "", false,
     [](const cosim::Retired& c, std::uint64_t) { return c.rd ? f("0x%08X $%u 0x%08X", c.pc, c.rd, c.value) : std::string(); }},
    {"no_write_lines_marked", "", false,
     [](const cosim::Retired& c, std::uint64_t) { return c.rd ? f("%08x %u %08x", c.pc, c.rd, c.value) : f("%08x - -", c.pc); }},
    {"time_we_upper_h", "time-pc-we-xreg-value", false,
     [](const cosim::Retired& c, std::uint64_t n) {
       return f("%8llu: %08X %d %02X %08X", static_cast<unsigned long long>(n), c.pc, c.rd ? 1 : 0, c.rd, c.value);
     }},
    // A full log (stores included) in a dialect keeps its stores compared.
    {"cycle_with_stores", "cycle-pc-reg-value", true,
     [](const cosim::Retired& c, std::uint64_t n) {
       std::string s;
       if (c.mem == core::Commit::Mem::Store) s = f("%llu %08x M %08x %08x", static_cast<unsigned long long>(n), c.pc, c.addr, c.data);
       if (c.rd) s += (s.empty() ? "" : "\n") + f("%llu %08x %u %08x", static_cast<unsigned long long>(n), c.pc, c.rd, c.value);
       return s;
     }},
};

void PrintTo(const Dialect& d, std::ostream* os) { *os << d.name; }

class LogDialect : public ::testing::TestWithParam<Dialect> {};

TEST_P(LogDialect, TheCorrectCoresLogAgreesToTheRunsEndAndTheLayoutIsNamed) {
  const Dialect& d = GetParam();
  std::string text = "# a testbench's header line\n";
  std::uint64_t n = 0;
  for (const auto& c : testutil::good_run()) {
    const std::string l = d.line(c, ++n);
    if (!l.empty()) text += l + "\n";
  }
  testutil::TempDir dir;
  const std::string path = dir.file("rtl.log");
  util::write_file_atomic(path, text);
  const auto r = testutil::run(testutil::sbst() + " diff " + path);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("no divergence: "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("the run reached test_finish (0xBFC00100) after 96,789 instructions"), std::string::npos) << r.out;
  const std::string first = r.out.substr(0, r.out.find('\n'));
  if (*d.layout) {
    EXPECT_EQ(first.rfind("log " + std::string(d.layout) + " (detected", 0), 0u) << first;
  }
  const char* stores = d.stores ? "register writes and stores compared" : "compared on register writes alone";
  EXPECT_NE(first.find(stores), std::string::npos) << first;

  // The same layout given by name.
  if (*d.layout) {
    const auto g = testutil::run(testutil::sbst() + " diff --json --log-format " + d.layout + " " + path);
    EXPECT_EQ(g.status, 0) << g.err;
    EXPECT_NE(g.out.find("\"format\": \"" + std::string(d.layout) + "\", \"detected\": false"), std::string::npos)
        << g.out.substr(0, 300);
  }
}

INSTANTIATE_TEST_SUITE_P(Layouts, LogDialect, ::testing::ValuesIn(kDialects),
                         [](const auto& i) { return std::string(i.param.name); });

// A first line that names the columns is skipped as the header; a word-only
// line further on is no commit: skipped and shown, or under --strict an error.
TEST(LogDialect, AHeaderLineOfColumnNamesIsSkipped) {
  testutil::TempDir dir;
  std::string text = "time pc we rd wdata\n";
  std::uint64_t n = 0;
  for (const auto& c : testutil::good_run())
    text += f("%10llu: %08x %d %u %08x\n", static_cast<unsigned long long>(++n), c.pc, c.rd ? 1 : 0, c.rd, c.value);
  const std::string path = dir.file("rtl.log");
  util::write_file_atomic(path, text);
  auto r = testutil::run(testutil::sbst() + " diff " + path);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.out.rfind("log time-pc-we-reg-value (detected", 0), 0u) << r.out;
  EXPECT_EQ(r.out.find("skipped"), std::string::npos) << r.out;
  const std::size_t cut = text.find('\n', 200000);
  util::write_file_atomic(path, text.substr(0, cut) + "\nPC REG VALUE\n" + text.substr(cut + 1));
  r = testutil::run(testutil::sbst() + " diff " + path);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  const std::string line = std::to_string(std::count(text.begin(), text.begin() + static_cast<long>(cut), '\n') + 2);
  EXPECT_NE(r.out.find("skipped    1 line that no layout reads as a commit (--strict makes them errors):\n  line " +
                       line.substr(0, line.size() - 3) + "," + line.substr(line.size() - 3)),
            std::string::npos)
      << r.out;
  r = testutil::run(testutil::sbst() + " diff --strict --log-format time-pc-we-reg-value " + path);
  EXPECT_EQ(r.status, 65) << r.out;
  EXPECT_NE(r.err.find(":" + line + ":1: expected the time (decimal), got 'PC'"), std::string::npos) << r.err;
}

TEST(LogDialect, AFullTraceIsNamedWithTheCommandThatMakesAComparableLog) {
  testutil::TempDir dir;
  const std::string trace = dir.file("trace.txt");
  ASSERT_EQ(testutil::run(testutil::sbst() + " trace --to 200 -o " + trace).status, 0);
  const auto r = testutil::run(testutil::sbst() + " diff " + trace);
  EXPECT_EQ(r.status, 65);
  EXPECT_NE(r.err.find("trace.txt:1: this is a full sbst trace"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("sbst trace --writes-only"), std::string::npos) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  // An unknown layout is a usage error that lists the known ones.
  const auto u = testutil::run(testutil::sbst() + " diff --log-format pc-value " + trace);
  EXPECT_EQ(u.status, 64);
  EXPECT_NE(u.err.find("pc-we-reg-value"), std::string::npos) << u.err;
}

}  // namespace dialect_test
}  // namespace sbst

namespace sbst {
namespace dialect_docs_test {

// docs/debugging.md is the reference README points at: every diagnosis and
// every layout is in it, and every diagnosis is in README's table too.
TEST(DebuggingDoc, ListsEveryDiagnosisAndEveryLayout) {
  const std::filesystem::path root = std::filesystem::path(__FILE__).parent_path().parent_path().parent_path();
  const std::string doc = testutil::slurp((root / "docs" / "debugging.md").string());
  const std::string readme = testutil::slurp((root / "README.md").string());
  ASSERT_FALSE(doc.empty());
  for (int d = static_cast<int>(cosim::Diagnosis::WrongValueIut); d <= static_cast<int>(cosim::Diagnosis::AnotherImage); ++d) {
    const std::string name = "`" + std::string(cosim::diagnosis_name(static_cast<cosim::Diagnosis>(d))) + "`";
    EXPECT_NE(doc.find("| " + name + " |"), std::string::npos) << name << " is not in docs/debugging.md";
    EXPECT_NE(readme.find("| " + name + " |"), std::string::npos) << name << " is not in README's table";
  }
  // A row of the diagnosis table may name a diagnosis of its own.
  for (const cosim::DiagnosisRule& r : cosim::standard_diagnosis_rules()) {
    const std::string name = "`" + std::string(r.kind.name) + "`";
    EXPECT_NE(doc.find("| " + name + " |"), std::string::npos) << name << " is not in docs/debugging.md";
    EXPECT_NE(readme.find("| " + name + " |"), std::string::npos) << name << " is not in README's table";
  }
  for (const cosim::LogFormat& f : cosim::log_formats())
    EXPECT_NE(doc.find("`" + std::string(f.name) + "`"), std::string::npos) << f.name << " is not in docs/debugging.md";
}

}  // namespace dialect_docs_test
}  // namespace sbst
