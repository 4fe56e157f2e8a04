// sbst diff on the logs of the reference RTL core's bugs, as a testbench
// that logs register writes alone would write them: for every SBST_BUG_* of
// hdl/core/sbst_core.v, the log without its store lines diverges where the
// full log does, or, when the first wrong commit is a store, at the first
// load that reads the word back, naming the reference's store. The bugs
// whose diagnosis names the culprit are checked for it: the beq taken on
// unequal operands, the RAM address bit that was dropped. The runs are
// Verilator's: a build of seconds, shared with the other tests of the same
// core, and a run of a fraction of one.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "isa/isa.hpp"
#include "support/image_run.hpp"
#include "support/json.hpp"
#include "tests/hdl/hdl_fixture.hpp"

namespace sbst {
// Named: the test sources of a folder may be built as one unit.
namespace hdl_diff_logs_test {

using hdltest::SimOptions;
using hdltest::SimRun;

// Every bug the core's header lists, up to those the default image cannot see.
std::vector<std::string> bug_defines() {
  std::ifstream in(hdltest::repo_root() / "hdl" / "core" / "sbst_core.v");
  const std::regex row(R"(^//\s+(SBST_BUG_[A-Z0-9_]+)\s)");
  std::vector<std::string> v;
  for (std::string line; std::getline(in, line);) {
    if (line.find("only the full suite runs") != std::string::npos) break;
    std::smatch m;
    if (std::regex_search(line, m, row)) v.push_back(m[1]);
  }
  return v;
}

struct Said {
  int status = -1;
  std::string out, err;
  std::string diagnosis, text;
  std::uint64_t ref_instruction = 0;
  std::uint32_t ref_pc = 0;
  bool ref_store = false;
  std::string stores;  // log.stores
};

Said diff(const std::string& log) {
  const auto r = testutil::run(std::string(SBST_BINARY) + " diff --json " + log + " " + hdltest::boot_elf());
  Said s;
  s.status = r.status;
  s.out = r.out;
  s.err = r.err;
  if (r.out.empty()) return s;
  const testutil::Json j = testutil::parse_json(r.out);
  s.stores = j["log"]["stores"].s;
  const testutil::Json& d = j["divergence"];
  s.diagnosis = d["diagnosis"].s;
  if (s.diagnosis.empty()) return s;
  s.text = d["text"].s;
  s.ref_instruction = static_cast<std::uint64_t>(d["ref"]["instruction"].n);
  s.ref_pc = hdltest::hex(d["ref"]["pc"].s.substr(2));
  s.ref_store = d["ref"]["store"].b;
  return s;
}

std::string hex32(std::uint32_t v) {
  char b[16];
  std::snprintf(b, sizeof b, "0x%08X", v);
  return b;
}

class HdlBugLogs : public ::testing::TestWithParam<std::string> {};

TEST_P(HdlBugLogs, WithoutStoreLinesDivergeWhereTheFullLogDoesOrAtTheLoadThatReadsTheStoreBack) {
  SBST_REQUIRE_SIM("verilator");
  const SimRun rtl = hdltest::simulate(hdltest::boot_hex(), SimOptions{"verilator", {GetParam()}, 1, 400'000});
  // sim.sh exits with the board's verdict: a bug core fails (1) or ends without one (2).
  ASSERT_TRUE(rtl.status == 1 || rtl.status == 2) << rtl.status << rtl.out << rtl.err;
  // The same log with its store lines taken out, as a register-only testbench writes it.
  const std::string regs = rtl.log_path + ".regs";
  {
    std::ifstream in(rtl.log_path);
    std::ofstream out(regs);
    for (std::string line; std::getline(in, line);)
      if (line.find(" M ") == std::string::npos) out << line << "\n";
  }
  const Said full = diff(rtl.log_path), alone = diff(regs);
  ASSERT_EQ(full.status, 1) << full.out << full.err;
  ASSERT_EQ(alone.status, 1) << alone.out << alone.err;
  // Decided at the reference's first store; a divergence before it leaves nothing to decide.
  if (full.stores != "undecided") {
    EXPECT_EQ(full.stores, "compared");
    EXPECT_EQ(alone.stores, "not-compared");
  }
  if (!full.ref_store) {
    EXPECT_EQ(alone.ref_instruction, full.ref_instruction) << alone.text;
    EXPECT_EQ(alone.ref_pc, full.ref_pc);
    if (alone.diagnosis != "wrong-value-from-memory") {
      EXPECT_EQ(alone.diagnosis, full.diagnosis) << alone.text;
    }
    return;
  }
  // The first wrong commit is a store: the register writes show it at the
  // load that reads the word back, with the reference's store to it named.
  EXPECT_GT(alone.ref_instruction, full.ref_instruction);
  EXPECT_EQ(alone.diagnosis, "wrong-value-from-memory") << alone.text;
  EXPECT_NE(alone.text.find("the reference's store to that word was"), std::string::npos) << alone.text;
  EXPECT_NE(alone.text.find("case"), std::string::npos) << alone.text;
}

INSTANTIATE_TEST_SUITE_P(Defines, HdlBugLogs, ::testing::ValuesIn(bug_defines()),
                         [](const auto& i) { return i.param.substr(9); });

TEST(HdlBugLogs, TheCoresHeaderListsTheBugsTheDiagnosesAreCheckedOn) {
  const auto v = bug_defines();
  const std::set<std::string> all(v.begin(), v.end());
  EXPECT_TRUE(all.contains("SBST_BUG_BEQ_ALWAYS_TAKEN"));
  EXPECT_TRUE(all.contains("SBST_BUG_RAM_ADDR_BIT2"));
  EXPECT_GE(all.size(), 8u);
}

// A beq taken whatever its operands: the diagnosis names that beq, its
// operands and its direction, not the jump the reference took after it.
TEST(HdlBugDiagnosis, BeqAlwaysTakenNamesTheBeqTakenOnUnequalOperands) {
  SBST_REQUIRE_SIM("verilator");
  const SimRun rtl = hdltest::simulate(hdltest::boot_hex(), SimOptions{"verilator", {"SBST_BUG_BEQ_ALWAYS_TAKEN"}, 1, 400'000});
  ASSERT_EQ(rtl.status, 1) << rtl.err;  // test 4 fails, the run goes on to its verdict
  const image::CaseRecord* c = testutil::program().records->find_case(4, 1);
  ASSERT_NE(c, nullptr);
  // The case runs its backward beq first (the entry jumps to it); on unequal
  // operands the reference falls through it, the bug takes it.
  std::uint32_t beq = 0;
  for (std::uint32_t a : c->iut) {
    const std::uint32_t w = testutil::program().word_at(a).value_or(0);
    if (!beq && isa::decode(w) == isa::Op::BEQ && isa::branch_target(a, w) < a) beq = a;
  }
  ASSERT_NE(beq, 0u) << "test 4 case 1 holds no beq under test";
  const Said s = diff(rtl.log_path);
  EXPECT_EQ(s.diagnosis, "pc-went-elsewhere") << s.out;
  EXPECT_NE(s.text.find("The branch that explains it is beq $t0, $t1"), std::string::npos) << s.text;
  EXPECT_NE(s.text.find(" at " + hex32(beq) + " ("), std::string::npos) << s.text;
  EXPECT_NE(s.text.find("taken on the RTL, not taken by the reference"), std::string::npos) << s.text;
  EXPECT_NE(s.text.find("$t0 = 0x"), std::string::npos) << s.text;
}

// RAM that ignores address bit 2: the first store to an address with bit 2
// set lands on the word below; the base register agrees, and the diagnosis
// names the bit.
TEST(HdlBugDiagnosis, RamIgnoringAddressBit2NamesTheBit) {
  SBST_REQUIRE_SIM("verilator");
  const SimRun rtl = hdltest::simulate(hdltest::boot_hex(), SimOptions{"verilator", {"SBST_BUG_RAM_ADDR_BIT2"}, 1, 400'000});
  ASSERT_EQ(rtl.status, 1) << rtl.err;  // the memory tests fail, the run goes on to its verdict
  const Said s = diff(rtl.log_path);
  EXPECT_EQ(s.diagnosis, "wrong-store") << s.out;
  EXPECT_TRUE(s.ref_store);
  EXPECT_NE(s.text.find("the addresses differ in bit 2 (cleared on the RTL)"), std::string::npos) << s.text;
  EXPECT_NE(s.text.find("agrees with the reference"), std::string::npos) << s.text;
  EXPECT_NE(s.text.find("drops or flips this bit"), std::string::npos) << s.text;
  EXPECT_EQ(s.text.find("the base register or the offset went wrong"), std::string::npos) << s.text;
}

}  // namespace hdl_diff_logs_test
}  // namespace sbst
