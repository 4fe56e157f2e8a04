// The diagnoses are an ordered table of rules, and a new diagnosis is one
// row: a test-only rule (a value whose bytes came in the other order) put in
// front of the standard table names the divergences of its pattern, leaves
// every other one to the standard rows, and changes nothing in the report but
// the diagnosis.
#include <gtest/gtest.h>

#include <stdexcept>

#include "diff/diagnosis_rules.hpp"
#include "diff/engine.hpp"
#include "support/commits.hpp"
#include "util/file.hpp"

namespace sbst {
namespace diagnosis_rules_test {
namespace {

using cosim::DiagnosisRule;
using cosim::DiffEngine;
using cosim::Mismatch;
using testutil::program;

std::uint32_t swapped(std::uint32_t v) {
  return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}

// The row: a register write at the right PC to the right register whose value
// is the reference's with its bytes reversed (a bus wired the other way).
const DiagnosisRule kBytesSwapped{
    {cosim::Diagnosis::WrongValue, "bytes-swapped"},
    [](const Mismatch& m) {
      return m.rtl && m.ref && !m.rtl->unknown && !m.rtl->store && !m.ref->store && m.rtl->pc == m.ref->pc &&
             m.rtl->reg == m.ref->reg && m.rtl->value != m.ref->value && m.rtl->value == swapped(m.ref->value);
    },
    [](const Mismatch& m) -> cosim::Explained {
      return "the value's bytes came in the other order: " + util::hex32(m.rtl->value) + " for " +
             util::hex32(m.ref->value) + ". The data path between the register file and its source is wired byte by "
             "byte the other way round";
    }};

const std::vector<DiagnosisRule>& with_row() {
  static const std::vector<DiagnosisRule> rules = [] {
    const auto standard = cosim::standard_diagnosis_rules();
    std::vector<DiagnosisRule> r{kBytesSwapped};
    r.insert(r.end(), standard.begin(), standard.end());
    return r;
  }();
  return rules;
}

const std::vector<std::string>& good_log() {
  static const auto v = testutil::log_lines(testutil::good_run());
  return v;
}

cosim::Observed parse(const std::string& line, std::uint64_t n) {
  cosim::LogRecord r;
  EXPECT_TRUE(cosim::parse_log_line(line, n, false, r)) << line;
  return cosim::observed(r);
}

// The engine's report on the log: its text, its JSON and the divergence's name.
struct Reported {
  std::string text, json, name;
};

Reported diff(const std::vector<std::string>& log, const std::vector<DiagnosisRule>* rules) {
  cosim::DiffOptions o;
  o.rules = rules;
  DiffEngine e(program(), o);
  for (std::size_t i = 0; i < log.size(); ++i)
    if (e.feed(parse(log[i], i + 1)) == DiffEngine::Verdict::Mismatch) break;
  if (!e.divergence()) e.finish();
  EXPECT_NE(e.divergence(), nullptr) << e.report_text();
  if (!e.divergence()) return {};
  return {e.report_text(), e.report_json(), std::string(e.divergence()->name)};
}

// The log with the value of the instruction under test of test 2's case 5
// (an addu) changed.
std::vector<std::string> edited(std::uint32_t (*change)(std::uint32_t)) {
  auto log = good_log();
  const std::uint32_t iut = program().records->find_case(2, 5)->iut.at(0);
  for (auto& line : log) {
    const cosim::Observed o = parse(line, 0);
    if (o.pc != iut) continue;
    char b[40];
    std::snprintf(b, sizeof b, "%08x %u %08x", o.pc, o.reg, change(o.value));
    line = b;
    return log;
  }
  ADD_FAILURE() << "no commit of the instruction under test";
  return log;
}

struct Row {
  const char* name;
  std::uint32_t (*change)(std::uint32_t);
  const char* with_row;   // the diagnosis with the test-only row in front
  const char* standard;   // and with the standard table alone
};

const Row kRows[] = {
    {"bytes_reversed", swapped, "bytes-swapped", "wrong-value-under-test"},
    {"one_bit_flipped", [](std::uint32_t v) { return v ^ 0x10u; }, "wrong-value-under-test", "wrong-value-under-test"},
};

void PrintTo(const Row& r, std::ostream* os) { *os << r.name; }

class ADiagnosisRow : public ::testing::TestWithParam<Row> {};

TEST_P(ADiagnosisRow, NamesTheDivergencesOfItsPatternAndNoOthers) {
  const auto log = edited(GetParam().change);
  const Reported added = diff(log, &with_row());
  const Reported standard = diff(log, nullptr);
  EXPECT_EQ(added.name, GetParam().with_row) << added.text;
  EXPECT_EQ(standard.name, GetParam().standard) << standard.text;
  // Only the diagnosis differs: the place, the commits, the context are the same.
  const auto above = [](const std::string& t) { return t.substr(0, t.find("\ndiagnosis  ")); };
  EXPECT_EQ(above(added.text), above(standard.text));
  EXPECT_NE(added.text.find("\ndiagnosis  " + std::string(GetParam().with_row) + ": "), std::string::npos) << added.text;
  EXPECT_NE(added.json.find("\"diagnosis\": \"" + std::string(GetParam().with_row) + "\""), std::string::npos)
      << added.json;
}

INSTANTIATE_TEST_SUITE_P(Rows, ADiagnosisRow, ::testing::ValuesIn(kRows),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(DiagnosisRules, EachStandardRowCarriesTheNameOfItsKind) {
  const auto rules = cosim::standard_diagnosis_rules();
  ASSERT_FALSE(rules.empty());
  for (const DiagnosisRule& r : rules) EXPECT_EQ(r.kind.name, cosim::diagnosis_name(r.kind.id)) << r.kind.name;
}

// A table whose rows leave a divergence unnamed is a mistake of the table,
// said as such rather than reported as a diagnosis.
TEST(DiagnosisRules, ADivergenceNoRowMatchesIsAnError) {
  const std::vector<DiagnosisRule> only{kBytesSwapped};
  cosim::DiffOptions o;
  o.rules = &only;
  DiffEngine e(program(), o);
  auto log = edited([](std::uint32_t v) { return v ^ 0x10u; });
  EXPECT_THROW(
      {
        for (std::size_t i = 0; i < log.size(); ++i)
          if (e.feed(parse(log[i], i + 1)) == DiffEngine::Verdict::Mismatch) break;
      },
      std::logic_error);
}

}  // namespace
}  // namespace diagnosis_rules_test
}  // namespace sbst
