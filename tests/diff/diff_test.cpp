// The diff engine: the reference core's own log agrees to the end and through
// the spin loop; logs of faulty cores diverge at the first commit whose
// effect differs, placed at the case that sbst run names and diagnosed from
// the pattern; edited logs give each diagnosis; the CLI's exit codes.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "diff/engine.hpp"
#include "support/commits.hpp"
#include "util/file.hpp"

namespace sbst {
namespace {

using cosim::Diagnosis;
using cosim::DiffEngine;
using testutil::program;

cosim::Observed parse(const std::string& line, std::uint64_t n) {
  cosim::LogRecord r;
  EXPECT_TRUE(cosim::parse_log_line(line, n, false, r)) << line;
  return cosim::observed(r);
}

// Feeds the lines; the commit number of the first mismatch (0 if none) and
// the verdict of finish() when the log is used up.
struct Fed {
  std::uint64_t mismatch_at = 0;
  bool finished_ok = false;
};

Fed feed(DiffEngine& e, const std::vector<std::string>& lines) {
  Fed f;
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (e.feed(parse(lines[i], i + 1)) == DiffEngine::Verdict::Mismatch) {
      f.mismatch_at = i + 1;
      return f;
    }
  f.finished_ok = e.finish() == DiffEngine::Verdict::Match;
  return f;
}

const std::vector<std::string>& good_log() {
  static const auto v = testutil::log_lines(testutil::good_run());
  return v;
}

TEST(Diff, TheReferenceCoresOwnLogAgreesToTheEnd) {
  DiffEngine e(program(), {});
  const Fed f = feed(e, good_log());
  EXPECT_EQ(f.mismatch_at, 0u) << e.report_text();
  EXPECT_TRUE(f.finished_ok) << e.report_text();
  EXPECT_EQ(e.agreed(), good_log().size());
  EXPECT_NE(e.ending().find("reached test_finish (0xBFC00100) after 96,789 instructions"), std::string::npos)
      << e.ending();
}

TEST(Diff, FollowsTheSpinLoopAtTestFinishAsLongAsTheLogGoesOn) {
  auto lines = good_log();
  // A real core's $t0 climbs from done_reg's address on; the reference's read
  // three slots after the write may see another value, and nothing uses it.
  for (std::uint32_t k = 1; k <= 500; ++k) {
    char b[32];
    std::snprintf(b, sizeof b, "bfc00100 8 %08x", 0xFFFFFFF0u + k);
    lines.push_back(b);
  }
  DiffEngine e(program(), {});
  const Fed f = feed(e, lines);
  EXPECT_EQ(f.mismatch_at, 0u) << e.report_text();
  EXPECT_TRUE(f.finished_ok);
  EXPECT_NE(e.ending().find("follows the spin loop for 500 more commits"), std::string::npos) << e.ending();

  // Another register, or another PC, in the loop is a divergence.
  auto bad = good_log();
  bad.push_back("bfc00100 8 fffffff1");
  bad.push_back("bfc00100 9 fffffff2");
  DiffEngine e2(program(), {});
  EXPECT_EQ(feed(e2, bad).mismatch_at, bad.size());
  EXPECT_EQ(e2.divergence()->place.role, cosim::Role::SpinFinish);
}

TEST(Diff, ALogThatEndsEarlyIsReportedWithWhatTheReferenceDidNext) {
  auto lines = good_log();
  lines.resize(20000);
  DiffEngine e(program(), {});
  const Fed f = feed(e, lines);
  EXPECT_EQ(f.mismatch_at, 0u);
  EXPECT_FALSE(f.finished_ok);
  const cosim::Divergence* d = e.divergence();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->kind, Diagnosis::LogEndedEarly);
  EXPECT_FALSE(d->rtl.has_value());
  ASSERT_TRUE(d->ref.has_value());
  const cosim::Observed next = parse(good_log()[20000], 0);
  EXPECT_EQ(d->ref->pc, next.pc);
  EXPECT_EQ(d->ref->value, next.value);
  EXPECT_EQ(d->ref_commit, 20001u);
  EXPECT_FALSE(d->ref_next.empty());
  EXPECT_NE(e.report_text().find("log-ended-early"), std::string::npos);
}

// ---------------------------------------------------------------- faulty cores

struct FaultRow {
  const char* name;
  const char* fault;
  Diagnosis diagnosis;
};

void PrintTo(const FaultRow& r, std::ostream* os) { *os << r.fault; }

class DiffOfFaultyCore : public ::testing::TestWithParam<FaultRow> {};

TEST_P(DiffOfFaultyCore, DivergesWhereTheEffectFirstShowsWithTheRightDiagnosis) {
  const FaultRow& row = GetParam();
  run::Fault fault;
  try {
    fault = run::parse_fault(row.fault, program());
  } catch (const run::FaultError& e) {
    FAIL() << "the fault " << row.fault << " does not parse: " << e.what();
  }
  run::RunOptions o = testutil::options({}, run::Pipeline::NoForwarding, testutil::kShortLimit);
  o.faults.push_back(fault);
  const auto faulty = testutil::log_lines(testutil::retired(program(), o));

  // The expected place: the first line where the two logs part.
  const auto& good = good_log();
  std::size_t i = 0;
  while (i < good.size() && i < faulty.size() && good[i] == faulty[i]) ++i;
  ASSERT_LT(i, good.size()) << "the fault leaves the log as it is";
  ASSERT_LT(i, faulty.size()) << "the faulty log ends early";
  const cosim::Observed want = parse(good[i], 0);

  DiffEngine e(program(), {});
  const Fed f = feed(e, faulty);
  ASSERT_EQ(f.mismatch_at, i + 1) << e.report_text();
  const cosim::Divergence& d = *e.divergence();
  ASSERT_TRUE(d.ref.has_value());
  EXPECT_EQ(d.ref->pc, want.pc);
  EXPECT_EQ(d.rtl_commit, i + 1);
  EXPECT_EQ(d.ref_commit, i + 1);
  EXPECT_EQ(d.place.kase, program().records->case_at(want.pc));
  EXPECT_EQ(d.kind, row.diagnosis) << e.report_text();
  EXPECT_FALSE(d.diagnosis.empty());

  // The case sbst run names as failing first, or an earlier place.
  const auto run = testutil::run_image(o);
  const run::ProgressLine* failed = nullptr;
  for (const auto& l : run.report.progress)
    if (!l.passed && l.test) {
      failed = &l;
      break;
    }
  // A core whose fault the image cannot see passes on the board; the
  // diff still finds where it differs. One whose run ends with no verdict
  // (an exception before any test failed) differs before that end.
  if (!failed) {
    if (run.report.exit_status == 2) {
      EXPECT_LE(d.ref->ordinal, run.result.instructions) << e.report_text();
      return;
    }
    EXPECT_EQ(run.report.exit_status, 0);
    return;
  }
  if (d.place.kase && d.place.test == failed->test && failed->why) {
    EXPECT_EQ(d.place.kase->index, failed->why->case_index) << e.report_text();
  } else {
    EXPECT_LT(d.ref->ordinal, failed->at) << "the divergence comes after the failure sbst run reports";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, DiffOfFaultyCore,
    ::testing::Values(FaultRow{"slt_unsigned", "slt-unsigned", Diagnosis::WrongValueIut},
                      FaultRow{"bne_never_taken", "bne-never-taken", Diagnosis::WrongPc},
                      FaultRow{"bne_never_taken_in_test_5", "bne-never-taken@iut:n5_bne", Diagnosis::WrongPc},
                      FaultRow{"delay_slot_squashed_after_taken", "no-delay-slot-taken", Diagnosis::DelaySlotSkipped},
                      FaultRow{"five_slots_between_writer_and_reader", "pipeline:late-writeback", Diagnosis::StaleRead},
                      FaultRow{"jal_does_not_link", "jal-no-link", Diagnosis::MissingWrite},
                      // The word one bit below the first loaded word is 0, and so is $v0 before
                      // the load: the load's wrong value is $v0's previous contents, and the
                      // diagnosis says a load may have read another word.
                      FaultRow{"loads_ignore_address_bit_2", "mem-addr-bit:2:ignored:load", Diagnosis::PreviousContents},
                      FaultRow{"ram_ignores_address_bit_2", "addr-bit2-ignored", Diagnosis::WrongValueIut},
                      FaultRow{"beq_not_taken_on_equal", "beq-equal-not-taken", Diagnosis::WrongPc},
                      FaultRow{"addiu_zero_extends_under_test", "imm-zero-extend@iut", Diagnosis::WrongValueIut},
                      FaultRow{"delay_slot_squashed_when_not_taken", "no-delay-slot-not-taken",
                               Diagnosis::DelaySlotSkipped},
                      FaultRow{"j_not_taken", "j-not-taken", Diagnosis::WrongPc},
                      FaultRow{"jal_link_off", "jal-link-off", Diagnosis::WrongValue}),
    [](const auto& i) { return std::string(i.param.name); });

// ---------------------------------------------------------------- edited logs

// Index of the first log line whose PC is addr.
std::size_t line_at(std::uint32_t addr) {
  const auto& g = good_log();
  for (std::size_t i = 0; i < g.size(); ++i)
    if (parse(g[i], 0).pc == addr) return i;
  ADD_FAILURE() << "no line at " << std::hex << addr;
  return 0;
}

struct EditRow {
  const char* name;
  Diagnosis diagnosis;
  // Edits the log; returns the 1-based commit where the divergence must show.
  std::size_t (*edit)(std::vector<std::string>& log);
};

std::uint32_t iut_of(int test, int index, std::size_t k = 0) {
  return program().records->find_case(test, index)->iut.at(k);
}

std::string with(const cosim::Observed& o, unsigned reg, std::uint32_t value) {
  char b[40];
  std::snprintf(b, sizeof b, "%08x %u %08x", o.pc, reg, value);
  return b;
}

const EditRow kEdits[] = {
    {"line_dropped", Diagnosis::MissingWrite,
     [](std::vector<std::string>& log) {
       const std::size_t i = line_at(iut_of(2, 5));  // addu of test 2, case 5
       log.erase(log.begin() + static_cast<std::ptrdiff_t>(i));
       return i + 1;
     }},
    {"line_twice", Diagnosis::ExtraWrite,
     [](std::vector<std::string>& log) {
       const std::size_t i = line_at(iut_of(7, 3));
       log.insert(log.begin() + static_cast<std::ptrdiff_t>(i), log[i]);
       return i + 2;
     }},
    {"other_register", Diagnosis::WrongRegister,
     [](std::vector<std::string>& log) {
       const std::size_t i = line_at(iut_of(3, 9));
       const auto o = parse(log[i], 0);
       log[i] = with(o, isa::a3, o.value);
       return i + 1;
     }},
    {"destination_unchanged", Diagnosis::PreviousContents,
     [](std::vector<std::string>& log) {
       // The addu of test 2 case 7 writes $v0, which case 6's addu wrote last.
       const std::size_t i = line_at(iut_of(2, 7));
       const std::size_t before = line_at(iut_of(2, 6));
       log[i] = with(parse(log[i], 0), isa::v0, parse(log[before], 0).value);
       return i + 1;
     }},
    {"operand_read_too_soon", Diagnosis::StaleRead,
     [](std::vector<std::string>& log) {
       // The addiu of li_spaced reads the lui's result four slots later; a core
       // that needs more slots sees the register's previous contents.
       const image::CaseRecord* c = program().records->find_case(7, 12);
       const std::size_t i = line_at(c->begin + 16);  // addiu $t0, $t0, lo
       const auto addiu = parse(log[i], 0);
       const auto earlier = parse(log[line_at(c->begin - 84 + 16)], 0);  // case 11's A in $t0
       const std::uint32_t w = program().word_at(c->begin + 16).value();
       log[i] = with(addiu, isa::t0, earlier.value + isa::imm16_sext(w));
       return i + 1;
     }},
    {"store_elsewhere", Diagnosis::WrongStore,
     [](std::vector<std::string>& log) {
       const std::size_t i = line_at(iut_of(12, 4));  // sw under test
       auto o = parse(log[i], 0);
       char b[48];
       std::snprintf(b, sizeof b, "%08x M %08x %08x", o.pc, o.addr ^ 4u, o.value);
       log[i] = b;
       return i + 1;
     }},
    {"store_for_a_write", Diagnosis::WrongKind,
     [](std::vector<std::string>& log) {
       const std::size_t i = line_at(iut_of(8, 2));
       const auto o = parse(log[i], 0);
       char b[48];
       std::snprintf(b, sizeof b, "%08x M 80000000 %08x", o.pc, o.value);
       log[i] = b;
       return i + 1;
     }},
    {"wrong_value_under_test", Diagnosis::WrongValueIut,
     [](std::vector<std::string>& log) {
       const std::size_t i = line_at(iut_of(9, 30));
       const auto o = parse(log[i], 0);
       log[i] = with(o, o.reg, o.value ^ 0x10000u);
       return i + 1;
     }},
    // x and z as a 4-state simulator's %h prints them: the commit diverges
    // where it stands, whatever the rest of the line says.
    {"unknown_value", Diagnosis::UnknownValue,
     [](std::vector<std::string>& log) {
       const std::size_t i = line_at(iut_of(9, 30));
       const auto o = parse(log[i], 0);
       char b[40];
       std::snprintf(b, sizeof b, "%08x %u xxxxxxxx", o.pc, o.reg);
       log[i] = b;
       return i + 1;
     }},
    {"unknown_digits", Diagnosis::UnknownValue,
     [](std::vector<std::string>& log) {
       const std::size_t i = line_at(iut_of(3, 9));
       const auto o = parse(log[i], 0);
       std::string v = with(o, o.reg, o.value);
       v[v.size() - 3] = 'x';
       v[v.size() - 2] = 'Z';
       log[i] = v;
       return i + 1;
     }},
    {"unknown_pc", Diagnosis::UnknownValue,
     [](std::vector<std::string>& log) {
       const std::size_t i = line_at(iut_of(7, 3));
       const auto o = parse(log[i], 0);
       char b[40];
       std::snprintf(b, sizeof b, "xxxxxxxx %u %08x", o.reg, o.value);
       log[i] = b;
       return i + 1;
     }},
    {"unknown_register", Diagnosis::UnknownValue,
     [](std::vector<std::string>& log) {
       const std::size_t i = line_at(iut_of(2, 5));
       const auto o = parse(log[i], 0);
       char b[40];
       std::snprintf(b, sizeof b, "%08x x %08x", o.pc, o.value);
       log[i] = b;
       return i + 1;
     }},
    {"unknown_store_address", Diagnosis::UnknownValue,
     [](std::vector<std::string>& log) {
       const std::size_t i = line_at(iut_of(12, 4));  // sw under test
       auto o = parse(log[i], 0);
       char b[48];
       std::snprintf(b, sizeof b, "%08x M xxxxxxxx %08x", o.pc, o.value);
       log[i] = b;
       return i + 1;
     }},
};

void PrintTo(const EditRow& r, std::ostream* os) { *os << r.name; }

class DiffOfEditedLog : public ::testing::TestWithParam<EditRow> {};

TEST_P(DiffOfEditedLog, GivesTheDiagnosisOfItsPattern) {
  auto log = good_log();
  const std::size_t at = GetParam().edit(log);
  DiffEngine e(program(), {});
  const Fed f = feed(e, log);
  ASSERT_EQ(f.mismatch_at, at) << e.report_text();
  EXPECT_EQ(e.divergence()->kind, GetParam().diagnosis) << e.report_text();
  EXPECT_EQ(e.divergence()->context.size(), 8u);
}

// An unknown PC has no place in the image: the report shows it as logged and
// places the reference's commit alone.
TEST(Diff, AnUnknownPcIsShownAsLoggedAndNotPlaced) {
  auto log = good_log();
  const std::size_t i = line_at(iut_of(7, 3));
  const auto o = parse(log[i], 0);
  char b[40];
  std::snprintf(b, sizeof b, "xxxxxxxx %u %08x", o.reg, o.value);
  log[i] = b;
  DiffEngine e(program(), {});
  ASSERT_EQ(feed(e, log).mismatch_at, i + 1);
  const std::string text = e.report_text();
  EXPECT_FALSE(e.divergence()->rtl_place.has_value()) << text;
  EXPECT_NE(text.find("  RTL        xxxxxxxx  "), std::string::npos) << text;
  EXPECT_NE(text.find("unknown-value: the RTL wrote an unknown value: its PC held x or z"), std::string::npos) << text;
}

INSTANTIATE_TEST_SUITE_P(Edits, DiffOfEditedLog, ::testing::ValuesIn(kEdits),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(Diff, AnRtlThatTakesAnExceptionIsSaidToHaveTakenOne) {
  auto log = good_log();
  const std::size_t i = line_at(iut_of(2, 3));
  log.resize(i);
  log.push_back("bfc00380 8 00000001");
  DiffEngine e(program(), {});
  ASSERT_EQ(feed(e, log).mismatch_at, i + 1);
  EXPECT_EQ(e.divergence()->kind, Diagnosis::WrongPc);
  EXPECT_NE(e.divergence()->diagnosis.find("took an exception"), std::string::npos) << e.divergence()->diagnosis;
}

// ---------------------------------------------------------------- the CLI

class DiffCli : public ::testing::Test {
 protected:
  testutil::TempDir dir;
  std::string write(const std::string& name, const std::string& text) {
    const std::string p = dir.file(name);
    util::write_file_atomic(p, text);
    return p;
  }
};

TEST_F(DiffCli, ExitStatusFollowsTheResult) {
  const std::string good = write("good.log", testutil::joined(good_log()));
  auto r = testutil::run(testutil::sbst() + " diff " + good);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("no divergence"), std::string::npos);

  // The same log with a cycle column in front.
  std::string cyc;
  std::uint64_t n = 100;
  for (const auto& l : good_log()) cyc += std::to_string(n += 7) + " " + l + "\n";
  r = testutil::run(testutil::sbst() + " diff --cycle-column " + write("cyc.log", cyc));
  EXPECT_EQ(r.status, 0) << r.err;

  auto bad = good_log();
  bad[5000] = bad[5001];
  r = testutil::run(testutil::sbst() + " diff --json --context 2 " + write("bad.log", testutil::joined(bad)));
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.out.find("\"rtl_commit\": 5001"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\"context\": [{"), std::string::npos) << r.out;

  r = testutil::run(testutil::sbst() + " diff " + dir.file("nothing.log"));
  EXPECT_EQ(r.status, 65);
  EXPECT_NE(r.err.find("nothing.log"), std::string::npos) << r.err;
  r = testutil::run(testutil::sbst() + " diff");
  EXPECT_EQ(r.status, 64);
}

// An unknown value is a divergence at its commit, in the text report and
// in --json, with the value shown as logged.
TEST_F(DiffCli, AnUnknownValueIsADivergenceAtItsCommit) {
  auto log = good_log();
  const std::size_t i = line_at(iut_of(9, 30));
  const auto o = parse(log[i], 0);
  char b[40];
  std::snprintf(b, sizeof b, "%08x %u 12xz00f0", o.pc, o.reg);
  log[i] = b;
  const std::string path = write("x.log", testutil::joined(log));
  auto r = testutil::run(testutil::sbst() + " diff " + path);
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.out.find("diagnosis  unknown-value: the RTL wrote an unknown value: its value (0x12xx00F0: 2 of 8"),
            std::string::npos) << r.out;
  EXPECT_NE(r.out.find("RTL value  0x12xx00F0 as logged"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("  RTL        " + log[i].substr(0, 8) + "  "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(" = 12xx00f0\n"), std::string::npos) << r.out;
  r = testutil::run(testutil::sbst() + " diff --json " + path);
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.out.find("\"diagnosis\": \"unknown-value\""), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\"rtl_commit\": " + std::to_string(i + 1) + ","), std::string::npos) << r.out;
  // The value's digits read as 0, and the RTL's commit says which columns
  // held x and what the log wrote.
  EXPECT_NE(r.out.find("\"value\": \"0x120000F0\", \"unknown\": [\"value\"], \"value_as_logged\": \"0x12xx00F0\"}"),
            std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("\"unknown\": ["), r.out.rfind("\"unknown\": [")) << "only the RTL's commit held x: " << r.out;
}

// Each column a log can hold x in is named in --json, and only that one.
TEST(Diff, TheJsonReportNamesTheColumnsThatHeldX) {
  struct Row {
    const char* name;
    int test, kase;
    std::string (*line)(const cosim::Observed& o);
    const char* unknown;  // how the RTL's commit ends
    const char* also;     // and what else it holds
  };
  const Row rows[] = {
      {"pc", 7, 3,
       [](const cosim::Observed& o) { return "xxxxxxxx " + std::to_string(o.reg) + " " + util::hex32(o.value).substr(2); },
       "\"unknown\": [\"pc\"]}", "\"pc\": \"0x00000000\""},
      {"register", 2, 5,
       [](const cosim::Observed& o) { return util::hex32(o.pc).substr(2) + " x " + util::hex32(o.value).substr(2); },
       "\"unknown\": [\"reg\"]}", "\"reg\": null, \"reg_name\": \"$x\", "},
      {"value", 3, 9,
       [](const cosim::Observed& o) { return util::hex32(o.pc).substr(2) + " " + std::to_string(o.reg) + " zzzzzzzz"; },
       "\"unknown\": [\"value\"], \"value_as_logged\": \"0xxxxxxxxx\"}", "\"value\": \"0x00000000\""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto log = good_log();
    const std::size_t i = line_at(iut_of(row.test, row.kase));
    log[i] = row.line(parse(log[i], 0));
    DiffEngine e(program(), {});
    ASSERT_EQ(feed(e, log).mismatch_at, i + 1);
    const std::string json = e.report_json();
    const std::size_t at = json.find("\"rtl\": {");
    ASSERT_NE(at, std::string::npos) << json;
    const std::string rtl = json.substr(at, json.find('}', at) + 1 - at);
    EXPECT_TRUE(rtl.ends_with(row.unknown)) << rtl;
    EXPECT_NE(rtl.find(row.also), std::string::npos) << rtl;
    EXPECT_EQ(json.find("\"unknown\": ["), json.rfind("\"unknown\": [")) << "only the RTL's commit held x: " << json;
  }
}

TEST_F(DiffCli, MalformedLogsNameTheFileLineAndColumn) {
  struct Row {
    std::string text;
    const char* says;
  };
  const std::string head = good_log()[0] + "\n" + good_log()[1] + "\n";
  const Row rows[] = {
      {head + "bfc003a0 5 0000000g\n", "bad.log:3:19: bad hex digit 'g' in the value"},
      {head + "bfc003a0 5\n", "bad.log:3:11: expected the value"},
      {head + "bfc003a0 32 0\n", "bad.log:3:10: expected a register (0-31"},
      {"", "bad.log: the log is empty"},
  };
  for (const Row& row : rows) {
    const auto r = testutil::run(testutil::sbst() + " diff " + write("bad.log", row.text));
    EXPECT_EQ(r.status, 65) << row.says;
    EXPECT_NE(r.err.find(row.says), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
}

// Two gigabytes through a pipe, never on disk: one line without an end, and
// one valid line repeated. Both end at once, in constant memory.
TEST_F(DiffCli, TwoGigabyteLogsThroughAPipeEndAtOnce) {
  auto r = testutil::run("(head -c 2147483648 /dev/zero | tr '\\0' 'a' | " + testutil::sbst() + " diff -)");
  EXPECT_EQ(r.status, 65) << r.err;
  EXPECT_NE(r.err.find("standard input:1:4097: line is longer than 4096 characters"), std::string::npos) << r.err;

  r = testutil::run("(yes '" + good_log()[0] + "' | head -c 2147483648 | " + testutil::sbst() + " diff -)");
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.out.find("extra-write"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace sbst

namespace sbst {
namespace diff_test_hostile {

// What a log may hold that a terminal must not see, and inputs that are no
// log at all: one line on stderr each, naming the file and the problem.
TEST(DiffCliInputs, BadBytesBomDirectoriesClosedInputAndIgnoredOptionsAreNamed) {
  testutil::TempDir dir;
  const auto& good = testutil::log_lines(testutil::good_run());
  auto file = [&](const std::string& name, const std::string& text) {
    const std::string p = dir.file(name);
    util::write_file_atomic(p, text);
    return p;
  };
  struct Row {
    std::string args;
    int status;
    std::string says;
  };
  const std::string elf = dir.file("boot.elf");
  ASSERT_EQ(testutil::run(testutil::sbst() + " build -q -o " + elf).status, 0);
  const std::string log = file("good.log", testutil::joined(good));
  const Row rows[] = {
      {file("esc.log", good[0] + "\nbfc00000 \x1b[31m\xff 1\n"), 65, "esc.log:2:10: expected a register (0-31 or a name such as $v0, x2 or r2), got '\\x1B[31m\\xFF'"},
      {file("bom.log", "\xEF\xBB\xBF" + good[0] + "\n"), 65, "bom.log:1:1: the log starts with a UTF-8 byte-order mark (bytes EF BB BF)"},
      {dir.path().string(), 65, ": cannot read: Is a directory"},
      {"- <&-", 65, "standard input: cannot read: Bad file descriptor"},
      {"--tests 8 " + log + " " + elf, 64, "--tests chooses the built-in image, and an IMAGE is given"},
      {"--cases 1-3 --tests 8 " + log + " " + elf, 64, "chooses the built-in image"},
      {"--stores maybe " + log, 64, "--stores takes yes, no or auto, got 'maybe'"},
      // The image where the log belongs, a binary, a cycle number beyond 64 bits
      // (a line that no layout reads is skipped unless --strict: these say why).
      {elf, 65, "boot.elf: an ELF file (a binary), not a commit log: the log comes first and the image after it"},
      {file("zero.bin", std::string(5000, '\0')), 65, "zero.bin:1:1: a NUL byte: this is not a text log"},
      {"--strict " + file("big.log", "99999999999999999999999 bfc0038c 4 00000000\n"), 65,
       "big.log:1:1: the cycle number '99999999999999999999999' is too large"},
      {"--strict " + file("big2.log", "1 " + good[0] + "\n18446744073709551616 " + good[1] + "\n"), 65,
       "big2.log:2:1: the cycle number '18446744073709551616' is too large"},
      {"--strict " + file("wide.log", "1bfc0038c0 4 00000000\n"), 65, "wide.log:1:1: the PC '1bfc0038c0' does not fit in 32 bits"},
      {file("big3.log", "99999999999999999999999 bfc0038c 4 00000000\n"), 65,
       "big3.log: no line of the first 1 reads as a commit in any layout"},
  };
  for (const Row& row : rows) {
    const auto r = testutil::run("(" + testutil::sbst() + " diff " + row.args + ")");
    EXPECT_EQ(r.status, row.status) << row.args << "\n" << r.err;
    EXPECT_NE(r.err.find(row.says), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    for (char c : r.err) EXPECT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7F)) << "a raw byte on stderr: " << r.err;
  }
}

// A log cut in the middle of its last line ends there: the run goes on, so
// the log ended early, and the report says the line has no end.
TEST(DiffCliInputs, ALogCutInItsLastLineEndedEarly) {
  testutil::TempDir dir;
  const auto& good = testutil::log_lines(testutil::good_run());
  std::string text;
  for (std::size_t i = 0; i < 9000; ++i) text += good[i] + "\n";
  text += good[9000].substr(0, 4);
  const std::string p = dir.file("cut.log");
  util::write_file_atomic(p, text);
  const auto r = testutil::run(testutil::sbst() + " diff " + p);
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.out.find("diagnosis  log-ended-early"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("the reference's commit 9,001"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("note       log line 9001 has no line end"), std::string::npos) << r.out;
  EXPECT_TRUE(r.err.empty()) << r.err;
  const auto j = testutil::run(testutil::sbst() + " diff --json " + p);
  EXPECT_EQ(j.status, 1);
  EXPECT_NE(j.out.find("\"cut_line\": 9001,"), std::string::npos) << j.out.substr(0, 400);
  EXPECT_NE(j.out.find("\"diagnosis\": \"log-ended-early\""), std::string::npos);
}

// A last line cut off that still reads (its value short of digits) and so
// differs: the report's first lines say it has no line end, and JSON names it.
TEST(DiffCliInputs, ACutLastLineThatReadsAndDiffersIsNoted) {
  testutil::TempDir dir;
  const auto& good = testutil::log_lines(testutil::good_run());
  std::string text;
  for (std::size_t i = 0; i < 3000; ++i) text += good[i] + "\n";
  std::string last = good[3000];
  for (char& c : last)
    if (c == ' ') c = '\t';
  text += last.substr(0, last.size() - 2);
  const std::string p = dir.file("cut.log");
  util::write_file_atomic(p, text);
  const auto r = testutil::run(testutil::sbst() + " diff " + p);
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(r.out.rfind("note       log line 3001 has no line end: the log may have been cut off in the middle of it\n", 0), 0u)
      << r.out.substr(0, 400);
  EXPECT_NE(r.out.find("divergence at RTL commit 3,001"), std::string::npos) << r.out.substr(0, 400);
  const auto j = testutil::run(testutil::sbst() + " diff --json " + p);
  EXPECT_NE(j.out.find("\"cut_line\": 3001,"), std::string::npos) << j.out.substr(0, 400);
}

}  // namespace diff_test_hostile
}  // namespace sbst

namespace sbst {
namespace diff_test_culprits {

// The reference core's faults that match the RTL kit's beq and RAM bugs: the
// diagnosis names the beq taken on unequal operands (not the jump after it),
// the j that fell through, and the address bit between the word loaded and
// the word stored.
TEST(DiffCulprits, TheReferenceCoresBeqAndRamFaultsNameTheBeqAndTheBit) {
  const run::Program& prog = testutil::program();
  auto diverge = [&](const char* fault) {
    run::RunOptions o = testutil::options({fault}, run::Pipeline::NoForwarding, testutil::kShortLimit);
    const auto log = testutil::log_lines(testutil::retired(prog, o));
    auto e = std::make_unique<cosim::DiffEngine>(prog, cosim::DiffOptions{});
    for (std::size_t i = 0; i < log.size(); ++i) {
      cosim::LogRecord r;
      if (!cosim::parse_log_line(log[i], i + 1, false, r)) continue;
      if (e->feed(r) == cosim::DiffEngine::Verdict::Mismatch) break;
    }
    return e;
  };
  const auto beq = diverge("beq-unequal-taken");
  ASSERT_NE(beq->divergence(), nullptr);
  const cosim::Divergence& d = *beq->divergence();
  EXPECT_EQ(d.kind, cosim::Diagnosis::WrongPc);
  const image::CaseRecord* c = prog.records->find_case(4, 1);
  std::uint32_t at = 0;
  for (std::uint32_t a : c->iut) {
    const std::uint32_t w = prog.word_at(a).value_or(0);
    if (!at && isa::decode(w) == isa::Op::BEQ && isa::branch_target(a, w) < a) at = a;
  }
  EXPECT_NE(d.diagnosis.find("The branch that explains it is " + isa::disassemble(prog.word_at(at).value(), at) + " at " +
                             util::hex32(at)),
            std::string::npos)
      << d.diagnosis;
  EXPECT_NE(d.diagnosis.find("taken on the RTL, not taken by the reference"), std::string::npos) << d.diagnosis;
  // The operands the case loads into $t0 and $t1.
  std::uint32_t va = 0, vb = 0;
  for (const auto& f : c->vector) {
    if (f.name == "A") va = f.value;
    if (f.name == "B") vb = f.value;
  }
  ASSERT_NE(va, vb);
  EXPECT_NE(d.diagnosis.find("$t0 = " + util::hex32(va) + ", $t1 = " + util::hex32(vb)), std::string::npos) << d.diagnosis;

  // A j that falls through: the RTL's next commit lies past the b after its
  // delay slot, and the j is named.
  const auto j = diverge("j-not-taken");
  ASSERT_NE(j->divergence(), nullptr);
  const image::CaseRecord* jc = prog.records->find_case(13, 1);
  std::uint32_t jat = 0;
  for (std::uint32_t x : jc->iut) {
    const std::uint32_t w = prog.word_at(x).value_or(0);
    if (!jat && isa::decode(w) == isa::Op::J && isa::jump_target(x, w) < x) jat = x;
  }
  EXPECT_NE(j->divergence()->diagnosis.find("The jump that explains it is j " ), std::string::npos)
      << j->divergence()->diagnosis;
  EXPECT_NE(j->divergence()->diagnosis.find(" at " + util::hex32(jat) + " ("), std::string::npos)
      << j->divergence()->diagnosis;
  EXPECT_NE(j->divergence()->diagnosis.find("the RTL fell through it"), std::string::npos) << j->divergence()->diagnosis;

  const auto ram = diverge("addr-bit2-ignored");
  ASSERT_NE(ram->divergence(), nullptr);
  const std::string& t = ram->divergence()->diagnosis;
  EXPECT_NE(t.find("the two addresses differ in bit 2 only"), std::string::npos) << t;
  EXPECT_NE(t.find("drops or flips bit 2"), std::string::npos) << t;
}

}  // namespace diff_test_culprits
}  // namespace sbst
