// sbst run on a faulty core: for one failed case of each arithmetic and logic
// test the printed report says which test failed at which case, the
// instruction under test as written, the operand values of the vector and
// the expected value against what the core had; the JSON report carries the
// same, and an addu that traps is named with its case.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "image/include/frame.hpp"
#include "image/inst/alu.hpp"
#include "tests/run/alu_support.hpp"
#include "tests/support/process.hpp"

namespace alu_explain_cli_test {
namespace {

using namespace alu_cases;

struct Expected {
  int test = 0;
  std::string fault;  // as given to --fault
  Prediction p;       // the case, the values shown and what the core had
};

const Row& row_of(const char* fault, int test) {
  for (const Row& r : rows())
    if (std::string(r.fault) == fault && r.test == test) return r;
  throw std::logic_error("no row for the fault");
}

Expected from_row(const char* fault, int test, const char* arg) { return {test, arg, predict(row_of(fault, test), 1)}; }

// Zero-extended immediates in the addu unit alone: every li_spaced load whose
// low half has bit 15 set comes out 0x10000 too high, in the operands and in
// the expected value alike. The case fails where the two sides disagree; the
// report shows the vector's operands and the two registers it compared.
Expected addu_with_zero_extended_loads() {
  auto load = [](std::uint32_t v) { return (img::li_hi(v) << 16) + img::li_lo(v); };
  Expected x{2, "imm-zero-extend@unit:n2_addu", {}};
  const auto t = img::addu_table(1);
  for (std::size_t i = 0; i < t.size(); ++i) {
    const std::uint32_t got = load(t[i].a) + load(t[i].b), want = load(t[i].e);
    if (got != want) {
      x.p = {static_cast<int>(i + 1), {t[i].a, t[i].b, want}, {false, got}};
      break;
    }
  }
  return x;
}

std::vector<Expected> cases() {
  return {
      from_row("lui-low-half", 1, "lui-low-half@iut"),
      addu_with_zero_extended_loads(),
      from_row("addiu-no-carry", 3, "addiu-no-carry@iut"),
      from_row("imm-zero-extend", 3, "imm-zero-extend@iut"),
      from_row("or-as-xor", 7, "or-as-xor"),
      from_row("slt-unsigned", 8, "slt-unsigned@iut"),
      from_row("imm-zero-extend", 9, "imm-zero-extend@iut"),
      from_row("sltiu-signed", 10, "sltiu-signed"),
      from_row("sll-rotate", 11, "sll-rotate@iut"),
      from_row("sll-zero-is-nop", 11, "sll-zero-is-nop"),
  };
}

std::vector<std::string> lines_of(const std::string& s) {
  std::vector<std::string> v;
  std::istringstream in(s);
  for (std::string l; std::getline(in, l);) v.push_back(l);
  return v;
}

std::string trimmed(const std::string& s) {
  const auto b = s.find_first_not_of(' ');
  return b == std::string::npos ? std::string() : s.substr(b);
}

sbst::testutil::Result sbst_run(const std::string& args) { return sbst::testutil::run(std::string(SBST_BINARY) + " run " + args); }

void PrintTo(const Expected& x, std::ostream* os) { *os << "test " << x.test << " with " << x.fault; }

class Printed : public ::testing::TestWithParam<Expected> {};

TEST_P(Printed, NamesTheTestTheCaseTheInstructionItsOperandsAndBothValues) {
  const Expected& x = GetParam();
  ASSERT_GT(x.p.index, 0);
  const auto r = sbst_run("--fault " + x.fault);
  EXPECT_EQ(r.status, 1) << r.err;
  const std::string want = explanation_text(x.test, x.p.index, x.p.vec, x.p.faulty.value);
  const auto lines = lines_of(r.out);
  bool found = false;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    if (trimmed(lines[i]).rfind("test " + std::to_string(x.test) + " (", 0) != 0) continue;
    found = true;
    EXPECT_EQ(trimmed(lines[i]), want);
    // Under the progress line of that test, which says it failed.
    char word[16];
    std::snprintf(word, sizeof word, "progress 0x%02X", x.test);
    EXPECT_EQ(lines[i - 1].rfind(word, 0), 0u) << lines[i - 1];
    EXPECT_NE(lines[i - 1].find("FAILED"), std::string::npos) << lines[i - 1];
  }
  EXPECT_TRUE(found) << "no explanation of test " << x.test << " in:\n" << r.out;
}

INSTANTIATE_TEST_SUITE_P(OneCasePerTest, Printed, ::testing::ValuesIn(cases()), [](const auto& i) {
  std::string s = "Test" + std::to_string(i.param.test) + "_" + i.param.fault;
  for (char& c : s)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return s;
});

// The progress entry of one test in the JSON report: from its word to the next.
std::string json_entry(const std::string& doc, int test) {
  char key[32];
  std::snprintf(key, sizeof key, "{\"word\": \"0x%02X", test);
  const auto b = doc.find(key);
  if (b == std::string::npos) return {};
  const auto e = doc.find("{\"word\": ", b + 1);
  return doc.substr(b, e == std::string::npos ? std::string::npos : e - b);
}

bool has(const std::string& s, const std::string& part) { return s.find(part) != std::string::npos; }

TEST(Json, CarriesTheFailedCaseWithItsTextAndValues) {
  const Row& row = row_of("slt-unsigned", 8);
  const Prediction p = predict(row, 1);
  const auto r = sbst_run("--fault slt-unsigned@iut --json");
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_TRUE(has(r.out, "\"verdict\": \"failed\"")) << r.out;
  EXPECT_TRUE(has(r.out, "\"passes\": 19"));
  const std::string e = json_entry(r.out, 8);
  ASSERT_FALSE(e.empty()) << r.out;
  EXPECT_TRUE(has(e, "\"passed\": false")) << e;
  EXPECT_TRUE(has(e, "\"text\": \"" + explanation_text(8, p.index, p.vec, p.faulty.value) + "\"")) << e;
  EXPECT_TRUE(has(e, "\"case\": " + std::to_string(p.index) + ",")) << e;
  EXPECT_TRUE(has(e, "\"template\": \"case_slt\"")) << e;
  EXPECT_TRUE(has(e, "\"check\": \"comparison\"")) << e;
  EXPECT_TRUE(has(e, "\"got\": \"" + hex(p.faulty.value) + "\"")) << e;
  EXPECT_TRUE(has(e, "\"expected\": \"" + hex(p.vec.e) + "\"")) << e;
  // The tests around it passed and carry no explanation.
  for (int t : {7, 9}) EXPECT_TRUE(has(json_entry(r.out, t), "\"explanation\": null")) << t;
}

TEST(Json, AnAdduThatTrapsIsAnOverflowInItsCaseWithNoVerdict) {
  const Prediction p = predict(row_of("addu-overflow-trap", 2), 1);
  ASSERT_TRUE(p.faulty.traps);
  const std::string where = "in test 2 (addu), case " + std::to_string(p.index) + " with $t0 = " + hex(p.vec.x) +
                            ", $t1 = " + hex(p.vec.y);
  const std::string at = hex(iut_address(1, 2, p.index));

  const auto text = sbst_run("--fault addu-overflow-trap");
  EXPECT_EQ(text.status, 2) << text.err;
  bool end_line = false;
  for (const auto& l : lines_of(text.out))
    if (l.rfind("end ", 0) == 0) {
      end_line = true;
      EXPECT_TRUE(has(l, "Overflow (ExcCode 12) at " + at + ": addu $v0, $t0, $t1, " + where)) << l;
    }
  EXPECT_TRUE(end_line) << text.out;

  const auto json = sbst_run("--fault addu-overflow-trap --json");
  EXPECT_EQ(json.status, 2) << json.err;
  EXPECT_TRUE(has(json.out, "\"verdict\": \"none\""));
  EXPECT_TRUE(has(json.out, "\"exception\": {\"code\": 12, \"name\": \"Overflow\", \"pc\": \"" + at + "\"")) << json.out;
  EXPECT_TRUE(has(json.out, where));
  // locate's word and test 1's: test 2 never reported.
  EXPECT_TRUE(has(json.out, "\"progress_count\": 2,"));
  EXPECT_TRUE(json_entry(json.out, 2).empty());
}

}  // namespace
}  // namespace alu_explain_cli_test
