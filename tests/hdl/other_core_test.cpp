// The kit and sbst diff on a core that is not ours: tests/hdl/other_core/
// holds p5_cpu, a five-stage MIPS-I pipeline with a request/ack memory port
// (attached through sbst_ack_adapter, as README's "Which adapter" says), and
// a testbench that writes a writeback trace of register writes only, in the
// layouts other testbenches write. The good core passes the image with the
// board accesses sbst run makes, and its trace diffs clean in every layout;
// each single-bug variant's trace diffs to the first wrong commit, worked out
// here without sbst diff: from the reference core's trace with the matching
// fault of the catalogue, or from the reference trace itself, and with the
// diagnosis a designer would act on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/json.hpp"
#include "tests/hdl/hdl_fixture.hpp"

namespace sbst {
// Named: the test sources of a folder may be built as one unit.
namespace hdl_other_core_test {

namespace fs = std::filesystem;
using hdltest::SimRun;

std::string sources() {
  const fs::path core = hdltest::repo_root() / "tests" / "hdl" / "other_core";
  const fs::path kit = hdltest::repo_root() / "hdl";
  return (core / "p5_tb.v").string() + " " + (core / "p5_cpu.v").string() + " " + (kit / "sbst_memsys.v").string() +
         " " + (kit / "sbst_board.v").string() + " " + (kit / "sbst_ack_adapter.v").string() + " " +
         (kit / "sbst_store_queue.v").string();
}

// Builds the bench with one bug (or none) under Icarus and runs the default
// image on it; the trace goes into the temporary folder. With lockstep, the
// kit's checker runs in the bench (the build's VPI module).
SimRun run_p5(const testutil::TempDir& dir, const std::string& bug, const std::string& style,
              bool lockstep = false, bool regs_only = false, const std::string& rom = hdltest::boot_hex()) {
  const std::string vvp = dir.file("p5.vvp"), trace = dir.file("wb.trace");
  std::string define = bug.empty() ? "" : " -DP5_BUG_" + bug;
  std::string checker, load;
  if (lockstep) {
    define += regs_only ? " -DP5_LOCKSTEP -DP5_LOCKSTEP_REGS_ONLY" : " -DP5_LOCKSTEP";
    checker = " " + (hdltest::repo_root() / "hdl" / "sbst_lockstep.v").string();
    const std::string preload = hdltest::sanitizer_preload();
    load = (preload.empty() ? "" : "env LD_PRELOAD='" + preload + "' ") + "vvp -n -M " +
           hdltest::cosim_vpi().parent_path().string() + " -m sbst_cosim " + vvp + " +sbst_image=" + hdltest::boot_elf();
  } else {
    load = "vvp -n " + vvp;
  }
  const testutil::Result c = testutil::run("iverilog -g2001" + define + " -o " + vvp + " " + sources() + checker);
  if (c.status != 0) {
    SimRun failed;
    failed.status = c.status;
    failed.err = c.out + c.err;
    return failed;
  }
  return hdltest::parse_run(testutil::run("cd " + dir.path().string() + " && " + load + " +rom=" + rom +
                                          " +trace=" + trace + " +trace_style=" + style + " +max_cycles=400000"),
                            trace);
}

// What the bench printed at the end: "finish"/"vector" and the instructions retired before it.
struct End {
  std::string where;
  std::uint64_t retired = 0;
};
End end_of(const SimRun& r) {
  End e;
  std::istringstream in(r.out);
  for (std::string line; std::getline(in, line);) {
    std::istringstream w(line);
    std::string who, kind, pc_word, pc, ret_word;
    w >> who >> kind;
    if (who == "p5_tb:" && kind == "end") w >> e.where >> pc_word >> pc >> ret_word >> e.retired;
  }
  return e;
}

// ---------------------------------------------------------------- the reference side

// One retired instruction of sbst trace: ordinal, PC, its register write
// ("$t3=0000ffff" or "-") and its access ("load fffffff4=00000001" or "-").
struct Retired {
  std::uint64_t ordinal = 0;
  std::string pc, write, access;
};

std::vector<Retired> reference_trace(const std::string& fault) {
  const std::string f = fault.empty() ? "" : " --fault " + fault;
  const testutil::Result r =
      testutil::run(std::string(SBST_BINARY) + " trace " + hdltest::boot_elf() + " --to 150000" + f);
  EXPECT_EQ(r.status, 0) << r.err;
  std::vector<Retired> v;
  std::istringstream in(r.out);
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> col;
    std::istringstream cols(line);
    for (std::string c; std::getline(cols, c, '\t');) col.push_back(c);
    if (col.size() < 6 || col[0].empty() || !std::isdigit(static_cast<unsigned char>(col[0][0]))) continue;
    v.push_back(Retired{std::stoull(col[0]), col[1], col[4], col[5]});
  }
  return v;
}

std::vector<Retired> writes_of(const std::vector<Retired>& t) {
  std::vector<Retired> w;
  std::copy_if(t.begin(), t.end(), std::back_inserter(w), [](const Retired& r) { return r.write != "-"; });
  return w;
}

// Where a register-only log of a core first goes wrong: its commit number
// (register writes counted from 1), the reference's commit there and the
// one the core makes instead.
struct FirstWrong {
  bool any = false;
  std::uint64_t commit = 0;
  Retired ref;
  std::string rtl_pc, rtl_write;
};

// From the reference core with the matching fault: the first register
// write in which the two runs differ.
FirstWrong from_fault(const std::string& fault) {
  const auto good = writes_of(reference_trace("")), bad = writes_of(reference_trace(fault));
  FirstWrong f;
  for (std::size_t i = 0; i < good.size() && i < bad.size(); ++i) {
    if (good[i].pc == bad[i].pc && good[i].write == bad[i].write) continue;
    f = FirstWrong{true, i + 1, good[i], bad[i].pc, bad[i].write};
    return f;
  }
  return f;
}

// For a core whose lw returns the word the previous load read (0 before the
// first): the first load whose word differs from the previous load's.
FirstWrong first_stale_load() {
  const auto all = reference_trace("");
  std::string previous = "00000000";
  std::uint64_t commit = 0;
  for (const Retired& r : all) {
    if (r.write != "-") ++commit;
    if (r.access.rfind("load ", 0) != 0) continue;
    const std::string word = r.access.substr(r.access.find('=') + 1);
    if (word != previous) return FirstWrong{true, commit, r, r.pc, r.write.substr(0, r.write.find('=') + 1) + previous};
    previous = word;
  }
  return {};
}

// For a core that drops a store retiring right behind another: the RAM
// replayed from the reference trace without those stores, and the first
// load from RAM whose word differs.
FirstWrong first_load_of_a_dropped_store() {
  const auto all = reference_trace("");
  std::map<std::string, std::string> ram;  // address -> word, as the core holds them
  bool previous_store = false;
  std::uint64_t commit = 0;
  for (const Retired& r : all) {
    if (r.write != "-") ++commit;
    const bool store = r.access.rfind("store ", 0) == 0, load = r.access.rfind("load ", 0) == 0;
    if (store || load) {
      const std::size_t eq = r.access.find('=');
      const std::string addr = r.access.substr(r.access.find(' ') + 1, eq - r.access.find(' ') - 1);
      const std::string word = r.access.substr(eq + 1);
      const bool in_ram = addr[0] == '8' || addr[0] == '9';
      if (store && !previous_store) ram[addr] = word;
      if (load && in_ram) {
        const std::string held = ram.contains(addr) ? ram[addr] : "00000000";
        if (held != word) return FirstWrong{true, commit, r, r.pc, r.write.substr(0, r.write.find('=') + 1) + held};
      }
    }
    previous_store = store;
  }
  return {};
}

// ---------------------------------------------------------------- sbst diff

struct Said {
  int status = -1;
  std::string out, err, format, stores, diagnosis, text;
  std::uint64_t rtl_commit = 0, ref_instruction = 0;
  std::string ref_pc, rtl_pc, rtl_value;
};

Said diff(const std::string& log) {
  const testutil::Result r = testutil::run(std::string(SBST_BINARY) + " diff --json " + log + " " + hdltest::boot_elf());
  Said s;
  s.status = r.status;
  s.out = r.out;
  s.err = r.err;
  if (r.out.empty()) return s;
  const testutil::Json j = testutil::parse_json(r.out);
  s.format = j["log"]["format"].s;
  s.stores = j["log"]["stores"].s;
  const testutil::Json& d = j["divergence"];
  s.diagnosis = d["diagnosis"].s;
  s.text = d["text"].s;
  s.rtl_commit = static_cast<std::uint64_t>(d["rtl_commit"].n);
  s.ref_instruction = static_cast<std::uint64_t>(d["ref"]["instruction"].n);
  s.ref_pc = d["ref"]["pc"].s;
  s.rtl_pc = d["rtl"]["pc"].s;
  s.rtl_value = d["rtl"]["value"].s;
  return s;
}

std::string upper(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return s;
}

#define P5_REQUIRE_ICARUS()                                                   \
  do {                                                                        \
    if (!hdltest::have("iverilog")) GTEST_SKIP() << tools::needs("iverilog"); \
    if (!hdltest::have("vvp")) GTEST_SKIP() << tools::needs("vvp");           \
  } while (0)

// ---------------------------------------------------------------- the good core

TEST(OtherCore, PassesTheImageWithTheBoardAccessesOfTheReferenceCore) {
  P5_REQUIRE_ICARUS();
  testutil::TempDir dir;
  const SimRun rtl = run_p5(dir, "", "plain");
  ASSERT_EQ(rtl.status, 0) << rtl.err;
  const End e = end_of(rtl);
  EXPECT_EQ(e.where, "finish") << rtl.out;
  EXPECT_EQ(e.retired, 96'789u);

  const testutil::Result ref = testutil::run(std::string(SBST_BINARY) + " run --json " + hdltest::boot_elf());
  ASSERT_EQ(ref.status, 0) << ref.err;
  const testutil::Json board = testutil::parse_json(ref.out)["board"];
  ASSERT_EQ(board.a.size(), 47u);
  ASSERT_EQ(rtl.board.size(), board.a.size()) << rtl.out;
  for (std::size_t i = 0; i < rtl.board.size(); ++i) {
    SCOPED_TRACE("board access " + std::to_string(i + 1));
    EXPECT_EQ(rtl.board[i].store, board[i]["access"].s == "store");
    EXPECT_EQ(rtl.board[i].reg, board[i]["register"].s);
    EXPECT_EQ(rtl.board[i].value, hdltest::hex(board[i]["value"].s.substr(2)));
  }
  EXPECT_TRUE(rtl.refused.empty()) << rtl.out;
}

// The same core under Verilator: it builds the bench as Icarus does and
// writes the same trace.
TEST(OtherCore, VerilatorRunsTheSameCoreToTheSameTrace) {
  P5_REQUIRE_ICARUS();
  if (!hdltest::have("verilator")) GTEST_SKIP() << tools::needs("verilator");
  testutil::TempDir dir;
  const SimRun icarus = run_p5(dir, "", "plain");
  ASSERT_EQ(icarus.status, 0) << icarus.err;
  const testutil::Result b = testutil::run("cd " + dir.path().string() +
                                           " && verilator --binary -j 2 --top-module p5_tb " +
                                           sources() + " -Mdir " + dir.file("vl"));
  ASSERT_EQ(b.status, 0) << b.out << b.err;
  const std::string trace = dir.file("vl.trace");
  const testutil::Result r = testutil::run("cd " + dir.path().string() + " && " + dir.file("vl/Vp5_tb") + " +rom=" +
                                           hdltest::boot_hex() + " +trace=" + trace + " +trace_style=plain");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("p5_tb: end finish pc 0xbfc00100 retired 96789"), std::string::npos) << r.out;
  EXPECT_EQ(testutil::slurp(trace), testutil::slurp(icarus.log_path));
}

// Every variant is plain Verilog that Verilator's lint accepts as it is.
TEST(OtherCore, EveryVariantPassesVerilatorLint) {
  if (!hdltest::have("verilator")) GTEST_SKIP() << tools::needs("verilator");
  const std::string core = (hdltest::repo_root() / "tests" / "hdl" / "other_core" / "p5_cpu.v").string();
  std::ifstream in(core);
  std::vector<std::string> bugs{""};
  for (std::string line; std::getline(in, line);)
    if (line.rfind("//   P5_BUG_", 0) == 0) bugs.push_back(line.substr(12, line.find(' ', 12) - 12));
  ASSERT_GE(bugs.size(), 9u);
  for (const std::string& bug : bugs) {
    const testutil::Result r = testutil::run("verilator --lint-only -Wall -Wno-UNUSEDSIGNAL --top-module p5_cpu" +
                                             (bug.empty() ? std::string() : " -DP5_BUG_" + bug) + " " + core);
    EXPECT_EQ(r.status, 0) << bug << ": " << r.out << r.err;
  }
}

// The good core's trace in each layout the bench writes (and one rewritten
// in upper case, as a post-processing script leaves it): detected, named,
// compared on register writes alone, and agreeing to the end.
struct Dialect {
  const char* style;
  bool upper_case;
  const char* format;  // log.format
  const char* header = "";  // a first line naming the columns, as some benches write
};
void PrintTo(const Dialect& d, std::ostream* os) { *os << d.style << (d.upper_case ? " upper-case" : "") << (*d.header ? " with a header" : ""); }

class OtherCoreDialects : public ::testing::TestWithParam<Dialect> {};

TEST_P(OtherCoreDialects, TheGoodCoresTraceAgreesToTheEnd) {
  P5_REQUIRE_ICARUS();
  testutil::TempDir dir;
  const SimRun rtl = run_p5(dir, "", GetParam().style);
  ASSERT_EQ(rtl.status, 0) << rtl.err;
  ASSERT_GT(rtl.log.size(), 31'000u);
  std::string log = rtl.log_path;
  if (GetParam().upper_case || *GetParam().header) {
    log = dir.file("rewritten.trace");
    const std::string text = testutil::slurp(rtl.log_path);
    std::ofstream(log) << GetParam().header << (*GetParam().header ? "\n" : "") << (GetParam().upper_case ? upper(text) : text);
  }
  const Said s = diff(log);
  EXPECT_EQ(s.status, 0) << s.out << s.err;
  EXPECT_EQ(s.format, GetParam().format);
  EXPECT_EQ(s.stores, "not-compared");
  EXPECT_NE(s.out.find("the run reached test_finish (0xBFC00100) after 96,789 instructions"), std::string::npos) << s.out;
}

INSTANTIATE_TEST_SUITE_P(Layouts, OtherCoreDialects,
                         ::testing::Values(Dialect{"plain", false, "pc-reg-value"},
                                           Dialect{"cycle", false, "cycle-pc-reg-value"},
                                           Dialect{"time", false, "time-pc-reg-value"},
                                           Dialect{"we", false, "pc-we-reg-value"},
                                           Dialect{"xreg", false, "pc-xreg-value"},
                                           Dialect{"xreg", true, "pc-xreg-value"},
                                           Dialect{"time_we_xreg", false, "time-pc-we-xreg-value"},
                                           Dialect{"we", true, "pc-we-reg-value", "PC WE RD VALUE"},
                                           Dialect{"time", false, "time-pc-reg-value", "time pc rd wdata"},
                                           Dialect{"time_unit", false, "time-pc-reg-value"}),
                         [](const auto& i) {
                           return std::string(i.param.style) + (i.param.upper_case ? "_upper" : "") + (*i.param.header ? "_header" : "");
                         });

// ---------------------------------------------------------------- the bug variants

struct Bug {
  const char* name;       // P5_BUG_<name>
  const char* fault;      // the reference core's matching fault, or how the place is worked out from the trace
  const char* style;      // the trace layout its bench writes
  const char* diagnosis;  // "" when the image cannot see the bug
  std::vector<const char*> says;  // what the diagnosis must name
};

void PrintTo(const Bug& b, std::ostream* os) { *os << "P5_BUG_" << b.name; }

class OtherCoreBugs : public ::testing::TestWithParam<Bug> {};

TEST_P(OtherCoreBugs, DiffsToTheFirstWrongCommitWithTheDiagnosis) {
  P5_REQUIRE_ICARUS();
  const Bug& bug = GetParam();
  testutil::TempDir dir;
  const SimRun rtl = run_p5(dir, bug.name, bug.style);
  ASSERT_FALSE(rtl.log.empty()) << rtl.status << rtl.out << rtl.err;
  const std::string how = bug.fault;
  const FirstWrong want = how == "stale-load"         ? first_stale_load()
                          : how == "store-behind-store" ? first_load_of_a_dropped_store()
                                                        : from_fault(how);
  const Said s = diff(rtl.log_path);
  if (!*bug.diagnosis) {
    // The image cannot see this bug: the reference core with the fault
    // writes what the good one does, and the variant's trace agrees.
    ASSERT_FALSE(want.any) << "the fault changes a register write at commit " << want.commit;
    EXPECT_EQ(s.status, 0) << s.out << s.err;
    EXPECT_EQ(end_of(rtl).retired, 96'789u);
    return;
  }
  ASSERT_TRUE(want.any);
  ASSERT_EQ(s.status, 1) << s.out << s.err;
  EXPECT_EQ(s.rtl_commit, want.commit) << s.text;
  EXPECT_EQ(s.ref_instruction, want.ref.ordinal) << s.text;
  EXPECT_EQ(s.ref_pc, "0x" + upper(want.ref.pc));
  // The variant makes the commit the faulty reference core makes there.
  EXPECT_EQ(s.rtl_pc, "0x" + upper(want.rtl_pc));
  if (want.rtl_write.find('=') != std::string::npos && want.rtl_pc == want.ref.pc) {
    EXPECT_EQ(s.rtl_value, "0x" + upper(want.rtl_write.substr(want.rtl_write.find('=') + 1)));
  }
  EXPECT_EQ(s.diagnosis, bug.diagnosis) << s.text;
  for (const char* words : bug.says) EXPECT_NE(s.text.find(words), std::string::npos) << words << "\n" << s.text;
}

INSTANTIATE_TEST_SUITE_P(
    Variants, OtherCoreBugs,
    ::testing::Values(
        Bug{"SLT_UNSIGNED", "slt-unsigned@core", "plain", "wrong-value-under-test", {"slt $v0, $t0, $t1 with $t0 = 0x44B3CD00"}},
        Bug{"BEQ_ALWAYS", "beq-unequal-taken@core", "cycle", "pc-went-elsewhere",
            {"The branch that explains it is beq $t0, $t1", "taken on the RTL, not taken by the reference"}},
        Bug{"BNE_NEVER", "bne-never-taken@core", "time", "pc-went-elsewhere",
            {"bnez $t2", "not taken on the RTL, taken by the reference"}},
        Bug{"SLOT_SQUASH", "no-delay-slot-taken@core", "we", "delay-slot-not-executed", {"squashes the delay slot of a taken"}},
        Bug{"JAL_NO_LINK", "jal-no-link@core", "xreg", "missing-write", {"jal bfc17350 at 0xBFC0042C writes $ra"}},
        Bug{"ST_ADDR_BIT2", "mem-addr-bit:2:ignored:store@core", "time_we_xreg", "wrong-value-from-memory",
            {"the reference's store to that word was sw $t1, 1840($t0)"}},
        Bug{"SLL_ROTATE", "sll-rotate@core", "plain", "wrong-value-under-test", {"sll $v0, $t0, 0xa"}},
        Bug{"ADDIU_ZEXT", "imm-zext:addiu@core", "we", "wrong-value", {"not under test", "addiu $a0, $a0, -4088"}},
        Bug{"SLOT_STORE_LOST", "delay-slot-store-lost@core", "cycle", "", {}},
        // lw returns the previous load's word: the first load is wait_1s's of
        // skip_delay_reg, which gets 0 as from a board that reads 0, so the
        // report names both causes.
        Bug{"LOAD_STALE", "stale-load", "xreg", "skip-delay-reg",
            {"skip_delay_reg reads 0 on the RTL", "the fault lies in the load"}},
        // The branch lands one word early, on the word after its delay slot
        // here: the same commits as a branch not taken, and the report says
        // it may be either.
        Bug{"BRANCH_FROM_PC", "branch-target-early@core", "time", "pc-went-elsewhere",
            {"bnez $t2, bfc006c8 at 0xBFC006BC", "or it was taken to 0xBFC006C4, one word before its target"}},
        // The lost store shows at the load of a neighbouring word of a case,
        // which the image does not check (the run passes): the log shows it.
        Bug{"STORE_BEHIND_STORE", "store-behind-store", "cycle", "wrong-value-from-memory",
            {"the reference's store to that word was sw $a1, 1840($a1) at 0xBFC1921C"}},
        // Late writes to $t3 alone: the core with every write late first
        // goes wrong on a read of $t3, which the row checks too.
        Bug{"T3_LATE", "pipeline:late-writeback@core", "plain", "register-read-too-soon", {"it read $t3 too soon"}}),
    [](const auto& i) { return std::string(i.param.name); });

// An unknown result, as Icarus prints it in the bench's layouts (xxxxxxxx in
// %h): a divergence at the first sltiu, not a log refused.
class OtherCoreUnknown : public ::testing::TestWithParam<const char*> {};

TEST_P(OtherCoreUnknown, AnXResultIsAnUnknownValueAtItsCommit) {
  P5_REQUIRE_ICARUS();
  testutil::TempDir dir;
  const SimRun rtl = run_p5(dir, "SLTIU_X", GetParam());
  ASSERT_FALSE(rtl.log.empty()) << rtl.out << rtl.err;
  const Said s = diff(rtl.log_path);
  EXPECT_EQ(s.status, 1) << s.out << s.err;
  EXPECT_EQ(s.diagnosis, "unknown-value") << s.out << s.err;
  EXPECT_NE(s.text.find("its value (0xxxxxxxxx: 8 of 8 hex digits x or z)"), std::string::npos) << s.text;
  const testutil::Result text = testutil::run(std::string(SBST_BINARY) + " diff " + rtl.log_path + " " + hdltest::boot_elf());
  EXPECT_NE(text.out.find("(sltiu "), std::string::npos) << text.out;
  EXPECT_NE(text.out.find(" = xxxxxxxx\n"), std::string::npos) << text.out;
}

INSTANTIATE_TEST_SUITE_P(Layouts, OtherCoreUnknown, ::testing::Values("plain", "time", "xreg"));

// ---------------------------------------------------------------- exceptions

// What the core does not implement, and the accesses the memory refuses,
// end at the exception vector after the instructions the reference core
// retires before it, and sbst diff agrees to the end.
struct Trap {
  const char* name;
  double code;  // the reference core's ExcCode
  const char* body;
};
void PrintTo(const Trap& t, std::ostream* os) { *os << t.name; }

class OtherCoreTraps : public ::testing::TestWithParam<Trap> {};

TEST_P(OtherCoreTraps, EndAtTheVectorWhereTheReferenceCoreDoes) {
  P5_REQUIRE_ICARUS();
  SBST_REQUIRE_BINUTILS();
  testutil::TempDir dir;
  std::string why;
  const std::vector<std::uint32_t> words = hdltest::assemble(dir, hdltest::program_frame(GetParam().body), &why);
  ASSERT_FALSE(words.empty()) << why;
  // The program's ELF with its text alone (ld adds sections outside the board's memory).
  const std::string rom = dir.file("p.hex"), elf = dir.file("text.elf");
  hdltest::write_hex(rom, words);
  const testutil::Result cp =
      testutil::run(tools::path("mipsel-linux-gnu-objcopy") + " -j .text " + dir.file("p.elf") + " " + elf);
  ASSERT_EQ(cp.status, 0) << cp.err;
  const testutil::Result ref = testutil::run(std::string(SBST_BINARY) + " run --json " + elf);
  ASSERT_FALSE(ref.out.empty()) << ref.err;
  const testutil::Json r = testutil::parse_json(ref.out);
  ASSERT_EQ(r["end"]["reason"].s, "exception") << ref.out;
  EXPECT_EQ(r["exception"]["code"].n, GetParam().code);

  const SimRun rtl = run_p5(dir, "", "plain", false, false, rom);
  const End e = end_of(rtl);
  EXPECT_EQ(e.where, "vector") << rtl.out;
  EXPECT_EQ(e.retired, static_cast<std::uint64_t>(r["instructions"].n));
  EXPECT_NE(rtl.out.find("p5_tb: trap"), std::string::npos) << rtl.out;
  const testutil::Result d = testutil::run(std::string(SBST_BINARY) + " diff " + rtl.log_path + " " + elf);
  EXPECT_EQ(d.status, 0) << d.out << d.err;
  EXPECT_EQ(d.out.rfind("no divergence: ", 0), 0u) << d.out;
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, OtherCoreTraps,
    ::testing::Values(Trap{"reserved_instruction", 10, "  lui $t0, 0x1234\n  nop\n  nop\n  nop\n  addiu $t0, $t0, 1\n"
                                                    "  nop\n  nop\n  nop\n  .word 0xfc000000\n  nop\n"},
                      Trap{"data_bus_error", 7, "  lui $t1, 0x0040\n  nop\n  nop\n  nop\n  lw $t2, 0($t1)\n  nop\n"},
                      Trap{"fetch_bus_error", 6, "  lui $t1, 0x0040\n  nop\n  nop\n  nop\n  jr $t1\n  addiu $t2, $zero, 7\n"}),
    [](const auto& i) { return std::string(i.param.name); });

// ---------------------------------------------------------------- stores and lock-step

// The bench pairs the core's MEM-stage stores with their retire through the
// kit's store queue and logs them too; the kit's lock-step checker (Icarus,
// VPI) sees the same commits. On the good core and on every variant the
// checker stops where sbst diff on that log does, with the same report, and
// the log with its stores names what only the stores show.
struct Full {
  const char* name;       // P5_BUG_<name>, "" for the good core
  const char* diagnosis;  // of the log with stores, "" to check only that both tools agree
  std::vector<const char*> says;
  bool regs_only = false;  // the checker is given no stores (the log is the plain register-only one)
};
void PrintTo(const Full& f, std::ostream* os) { *os << (*f.name ? f.name : "good core") << (f.regs_only ? ", register writes alone" : ""); }

class OtherCoreLockstep : public ::testing::TestWithParam<Full> {};

TEST_P(OtherCoreLockstep, StopsWhereSbstDiffOnTheLogWithStoresDoes) {
  P5_REQUIRE_ICARUS();
  if (!fs::exists(hdltest::cosim_vpi()))
    GTEST_SKIP() << "needs " << hdltest::cosim_vpi().string() << " (built with Icarus's vpi_user.h, Debian package iverilog)";
  const Full& f = GetParam();
  testutil::TempDir dir;
  const SimRun rtl = run_p5(dir, f.name, f.regs_only ? "plain" : "stores", true, f.regs_only);
  ASSERT_FALSE(rtl.log.empty()) << rtl.out << rtl.err;
  const Said s = diff(rtl.log_path);
  if (!*f.name) {
    EXPECT_EQ(s.status, 0) << s.out;
    EXPECT_EQ(s.stores, f.regs_only ? "not-compared" : "compared");
    EXPECT_EQ(rtl.lockstep_said, "agree") << rtl.out;
    EXPECT_NE(rtl.out.find("p5_tb: lockstep agrees"), std::string::npos) << rtl.out;
    return;
  }
  ASSERT_EQ(s.status, 1) << s.out << s.err;
  ASSERT_EQ(rtl.lockstep_said, "mismatch") << rtl.out;
  // The checker's report is sbst diff's on the log (the diff's first line
  // names the log's layout, which the checker has none of).
  const testutil::Result text = testutil::run(std::string(SBST_BINARY) + " diff " + rtl.log_path + " " + hdltest::boot_elf());
  // (Given no stores, the checker's report starts with the line saying so.)
  ASSERT_NE(rtl.lockstep_report.find("divergence at RTL commit "), std::string::npos) << rtl.out;
  ASSERT_NE(text.out.find("divergence at"), std::string::npos) << text.out;
  const std::string report = text.out.substr(text.out.find("divergence at"));
  std::string checker = rtl.lockstep_report.substr(rtl.lockstep_report.find("divergence at"));
  if (f.regs_only) {
    // Given no stores, the checker speaks of the testbench where sbst diff
    // speaks of the log; the rest is word for word the same.
    EXPECT_EQ(rtl.lockstep_report.rfind("compared on register writes alone: the testbench reported no store", 0), 0u)
        << rtl.lockstep_report;
    for (const auto& [bench, log] : {std::pair<std::string, std::string>{"(the testbench's commit ", "(log line "},
                                     {". The testbench reported no stores,", ". The log has no store lines,"}}) {
      const std::size_t at = checker.find(bench);
      if (bench[0] == '(') {
        EXPECT_NE(at, std::string::npos) << checker;
      }
      if (at != std::string::npos) checker.replace(at, bench.size(), log);
    }
  }
  EXPECT_EQ(checker.substr(0, checker.find("context ")), report.substr(0, report.find("context ")));
  if (*f.diagnosis) {
    EXPECT_EQ(s.diagnosis, f.diagnosis) << s.text;
  }
  for (const char* words : f.says) EXPECT_NE(s.text.find(words), std::string::npos) << words << "\n" << s.text;
}

INSTANTIATE_TEST_SUITE_P(
    Variants, OtherCoreLockstep,
    ::testing::Values(Full{"", "", {}}, Full{"SLT_UNSIGNED", "wrong-value-under-test", {}},
                      Full{"BEQ_ALWAYS", "pc-went-elsewhere", {}}, Full{"BNE_NEVER", "pc-went-elsewhere", {}},
                      Full{"SLOT_SQUASH", "delay-slot-not-executed", {}}, Full{"JAL_NO_LINK", "missing-write", {}},
                      // With its stores the log shows the first store the bug moves, a board register's.
                      Full{"ST_ADDR_BIT2", "wrong-store", {"the addresses differ in bit 2 (cleared on the RTL)", "agrees with the reference"}},
                      Full{"SLL_ROTATE", "wrong-value-under-test", {}}, Full{"ADDIU_ZEXT", "wrong-value", {}},
                      // The image cannot see the store in a delay slot that is lost; a log with stores can.
                      Full{"SLOT_STORE_LOST", "missing-write", {"missing stores"}},
                      Full{"LOAD_STALE", "skip-delay-reg", {}}, Full{"BRANCH_FROM_PC", "pc-went-elsewhere", {}},
                      Full{"STORE_BEHIND_STORE", "missing-write", {"missing stores", "sw $t2, 0($a1) at 0xBFC00420"}},
                      Full{"T3_LATE", "register-read-too-soon", {}},
                      // An x result reaches the checker as the x it is, and the log as xxxxxxxx.
                      Full{"SLTIU_X", "unknown-value", {"its value (0xxxxxxxxx: 8 of 8 hex digits x or z)"}},
                      // Given the register writes alone, the checker follows sbst diff's rule for such logs.
                      Full{"", "", {}, true},
                      Full{"ST_ADDR_BIT2", "wrong-value-from-memory", {"the reference's store to that word was"}, true},
                      Full{"STORE_BEHIND_STORE", "wrong-value-from-memory", {"sw $a1, 1840($a1) at 0xBFC1921C"}, true}),
    [](const auto& i) { return std::string(*i.param.name ? i.param.name : "good") + (i.param.regs_only ? "_regs_only" : ""); });

}  // namespace hdl_other_core_test
}  // namespace sbst
