// The reference RTL core beyond the default image: one program that runs
// every MIPS-I instruction the image leaves out (sub-word and partial loads
// and stores, HI/LO, CP0) and takes every exception the core raises, each
// resumed by a handler at the vector. The good core runs it in lock-step
// under both simulators with no divergence and takes the exceptions with the
// EPC, Cause.BD and BadVAddr the architecture gives. Each RTL bug of the new
// parts stops lock-step and sbst diff at the instruction it breaks, with the
// same diagnosis. The divider's latency and the core without HI/LO are
// checked on the bench.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "lockstep/dpi.h"
#include "lockstep/sbst_cosim.h"
#include "support/json.hpp"
#include "support/tools.hpp"
#include "tests/hdl/hdl_fixture.hpp"

namespace sbst {
// Named: the test sources of a folder may be built as one unit.
namespace hdl_mips1_test {

using hdltest::SimOptions;
using hdltest::SimRun;

// Every writer is followed by three instructions before its first reader
// (S, LI), as the core without forwarding needs; mfhi and mflo come 33
// instructions after their div. The labels name the instructions the rows
// below expect a bug to show at.
constexpr const char* kProgram = R"(  .set noreorder
  .set noat
  .macro S insn:vararg
  \insn
  nop
  nop
  nop
  .endm
  .macro LI r, v
  S lui \r, (\v >> 16) & 0xffff
  S ori \r, \r, \v & 0xffff
  .endm
  .macro LA r, v
  S lui \r, %hi(\v)
  S addiu \r, \r, %lo(\v)
  .endm
  .text
  .globl _start
_start:
  j main
  nop
  .org 0x100
finish:
  beq $zero, $zero, finish
  nop
  # The handler reads CP0 and resumes at $s6 with rfe in the jump's slot.
  .org 0x380
vector:
  nop
  nop
  nop
handler_epc:
  mfc0 $k0, $14
  mfc0 $k1, $13
  mfc0 $t9, $8
  mfc0 $t8, $12
  nop
  nop
  jr $s6
  rfe
  .org 0x400
main:
  LI $t0, 0x89ABCDEF
  LI $t1, 0x12345678
  S subu $t2, $t0, $t1
  S and $t2, $t0, $t1
  S xor $t2, $t0, $t1
  S nor $t2, $t0, $t1
  S sltu $t2, $t1, $t0
  S srl $t2, $t0, 7
  S sra $t2, $t0, 7
  S sllv $t2, $t0, $t1
  S srlv $t2, $t0, $t1
  S srav $t2, $t0, $t1
  S andi $t2, $t0, 0xffff
  S ori $t2, $t0, 0x8001
  S xori $t2, $t0, 0xffff
  S add $t2, $t0, $t1
  S addi $t2, $t0, -5
  S sub $t2, $t0, $t2
  LI $a0, 0x80000100
  S sw $t0, 0($a0)
  S sw $t1, 4($a0)
lb_case:
  S lb $s0, 0($a0)
  S lb $s0, 1($a0)
  S lb $s0, 2($a0)
  S lb $s0, 3($a0)
  S lbu $s0, 0($a0)
  S lbu $s0, 3($a0)
lh_case:
  S lh $s1, 0($a0)
  S lh $s1, 2($a0)
  S lhu $s1, 2($a0)
  S lhu $s1, 0($a0)
  S sb $t1, 8($a0)
  S sb $t1, 9($a0)
  S sb $t0, 10($a0)
  S sb $t0, 11($a0)
  S lw $s2, 8($a0)
sh_case:
  S sh $t1, 12($a0)
  S sh $t0, 14($a0)
  S lw $s2, 12($a0)
  LI $t3, 0x55667788
  S lwl $t3, 0($a0)
  S lwl $t3, 1($a0)
  S lwl $t3, 2($a0)
  S lwl $t3, 3($a0)
lwr_case:
  S lwr $t3, 4($a0)
  S lwr $t3, 5($a0)
  S lwr $t3, 6($a0)
  S lwr $t3, 7($a0)
  S swl $t1, 16($a0)
  S swl $t1, 21($a0)
  S swl $t1, 26($a0)
  S swl $t1, 31($a0)
  S swr $t0, 32($a0)
  S swr $t0, 37($a0)
  S swr $t0, 42($a0)
  S swr $t0, 47($a0)
  S lw $s3, 16($a0)
  S lw $s3, 20($a0)
  S lw $s3, 24($a0)
  S lw $s3, 28($a0)
  S lw $s3, 32($a0)
  S lw $s3, 36($a0)
  S lw $s3, 40($a0)
  S lw $s3, 44($a0)
  S mult $t0, $t1
mfhi_case:
  S mfhi $s4
  S mflo $s4
  S multu $t0, $t1
  S mfhi $s4
  S mflo $s4
  S div $zero, $t0, $t1
  .rept 32
  nop
  .endr
  S mfhi $s5
div_case:
  S mflo $s5
  S divu $zero, $t0, $t1
  .rept 32
  nop
  .endr
  S mfhi $s5
  S mflo $s5
  LI $t4, 0xFFFFFFF9
  LI $t5, 2
  S div $zero, $t4, $t5
  .rept 32
  nop
  .endr
  S mfhi $s5
  S mflo $s5
  S mthi $t1
  S mtlo $t0
  S mfhi $s5
  S mflo $s5
  # The exceptions, each resumed at the label after it.
  LA $s6, r1
sys_case:
  syscall
r1:
  LA $s6, r2
brk_case:
  break
r2:
  LA $s6, r3
ri_case:
  .word 0xfc000000
r3:
  LA $s6, r4
  LI $t4, 0x7fffffff
add_case:
  add $t2, $t4, $t4
r4:
  LA $s6, r5
addi_case:
  addi $t2, $t4, 1
r5:
  LA $s6, r6
  LI $t5, 0x80000000
  S sub $t2, $t5, $t5
sub_case:
  sub $t2, $t5, $t4
r6:
  LA $s6, r7
lw_case:
  lw $t2, 1($a0)
r7:
  LA $s6, r8
lhu_case:
  lhu $t2, 1($a0)
r8:
  LA $s6, r9
sw_case:
  sw $t2, 2($a0)
r9:
  LA $s6, r10
sh_ade_case:
  sh $t2, 3($a0)
r10:
  LA $s6, r11
  LA $t6, fetch_target
  jr $t6
  nop
r11:
  LA $s6, r12
bd_branch:
  beq $zero, $zero, r12
bd_case:
  syscall
  nop
r12:
  S mfc0 $t2, $12
  LI $t3, 0x0040000c
  S mtc0 $t3, $12
  S mfc0 $t7, $12
  S rfe
rfe_case:
  S mfc0 $a1, $12
  S mtc0 $t3, $14
  S mfc0 $a2, $14
  S mtc0 $t3, $13
  S mfc0 $a3, $13
  S mfc0 $v1, $15
  j finish
  nop
  .set fetch_target, r10 + 2
)";

// The program, assembled once: its ROM file, its text as an ELF for the
// checker and sbst diff, and its labels.
struct Program {
  testutil::TempDir dir;
  std::string rom, elf, why;
  std::map<std::string, std::uint32_t> at;
  bool ok = false;
};

void assemble_into(Program& q) {
  const std::vector<std::uint32_t> words = hdltest::assemble(q.dir, kProgram, &q.why);
  if (words.empty()) return;
  q.rom = q.dir.file("p.hex");
  q.elf = q.dir.file("text.elf");
  hdltest::write_hex(q.rom, words);
  const testutil::Result cp =
      testutil::run(tools::path("mipsel-linux-gnu-objcopy") + " -j .text " + q.dir.file("p.elf") + " " + q.elf);
  const testutil::Result nm = testutil::run(tools::path("mipsel-linux-gnu-nm") + " " + q.dir.file("p.elf"));
  if (cp.status != 0 || nm.status != 0) {
    q.why = cp.err + nm.err;
    return;
  }
  std::istringstream in(nm.out);
  std::string addr, kind, name;
  while (in >> addr >> kind >> name) q.at[name] = hdltest::hex(addr);
  q.ok = true;
}

const Program& program() {
  static Program p;
  static bool made = false;
  if (!made) {
    made = true;
    assemble_into(p);
  }
  return p;
}

std::uint32_t at(const std::string& label) {
  const auto& m = program().at;
  const auto i = m.find(label);
  if (i == m.end()) throw std::runtime_error("no label " + label);
  return i->second;
}

#define SBST_REQUIRE_PROGRAM()                             \
  do {                                                     \
    SBST_REQUIRE_BINUTILS();                               \
    SBST_REQUIRE_TOOL("mipsel-linux-gnu-nm");              \
    ASSERT_TRUE(program().ok) << program().why;            \
  } while (0)

#define SBST_REQUIRE_LOCKSTEP(sim)                                                                   \
  do {                                                                                               \
    if ((sim) == std::string("verilator") && !std::filesystem::exists(hdltest::cosim_library()))     \
      GTEST_SKIP() << hdltest::cosim_library().string() << " not built (target sbst_cosim_lib)";     \
    if ((sim) == std::string("icarus") && !std::filesystem::exists(hdltest::cosim_vpi()))            \
      GTEST_SKIP() << hdltest::cosim_vpi().string() << " not built (target sbst_cosim_vpi)";         \
  } while (0)

SimRun run_program(const std::string& sim, std::vector<std::string> defines, bool lockstep,
                   const std::string& bus = "direct") {
  SimOptions o;
  o.sim = sim;
  o.bus = bus;
  defines.insert(defines.begin(), "SBST_TB_EXC_HANDLER");
  o.defines = std::move(defines);
  o.max_cycles = 20'000;
  if (lockstep) o.lockstep = program().elf;
  return hdltest::simulate(program().rom, o);
}

// Every exception the bench printed, in order.
struct Taken {
  unsigned code = 0;
  std::uint32_t pc = 0, epc = 0, badvaddr = 0;
  bool bd = false;
  bool operator==(const Taken&) const = default;
};
void PrintTo(const Taken& t, std::ostream* os) {
  char b[96];
  std::snprintf(b, sizeof b, "{code %u pc %08x epc %08x bd %d badvaddr %08x}", t.code, t.pc, t.epc, t.bd, t.badvaddr);
  *os << b;
}

std::vector<Taken> exceptions(const SimRun& r) {
  std::vector<Taken> v;
  std::istringstream in(r.out);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("sbst_tb: exception code ", 0) != 0) continue;
    std::istringstream w(line.substr(24));
    Taken t;
    std::string k, pc, epc, bd, bad;
    w >> t.code >> k >> pc >> k >> epc >> k >> bd >> k >> bad;
    t.pc = hdltest::hex(pc);
    t.epc = hdltest::hex(epc);
    t.bd = bd == "1";
    t.badvaddr = hdltest::hex(bad);
    v.push_back(t);
  }
  return v;
}

// What sbst diff --json says about a log of the program.
struct Said {
  int status = -1;
  std::string out, err, diagnosis;
  std::uint32_t rtl_pc = 0, ref_pc = 0, rtl_value = 0, ref_value = 0;
};
Said sbst_diff(const std::string& log) {
  const testutil::Result r = testutil::run(std::string(SBST_BINARY) + " diff --json " + log + " " + program().elf);
  Said s;
  s.status = r.status;
  s.out = r.out;
  s.err = r.err;
  if (r.out.empty()) return s;
  const testutil::Json j = testutil::parse_json(r.out);
  const testutil::Json& d = j["divergence"];
  s.diagnosis = d["diagnosis"].s;
  if (s.diagnosis.empty()) return s;
  s.rtl_pc = hdltest::hex(d["rtl"]["pc"].s.substr(2));
  s.ref_pc = hdltest::hex(d["ref"]["pc"].s.substr(2));
  if (!d["rtl"]["value"].s.empty()) s.rtl_value = hdltest::hex(d["rtl"]["value"].s.substr(2));
  if (!d["ref"]["value"].s.empty()) s.ref_value = hdltest::hex(d["ref"]["value"].s.substr(2));
  return s;
}

// ---------------------------------------------------------------- the good core

// The core on the kit's buses and behind each adapter (its stores taken
// at MEM through the store queue, with their lanes, for mem-stores).
struct Attach {
  const char* sim;
  const char* bus;
};
void PrintTo(const Attach& a, std::ostream* os) { *os << a.sim << " " << a.bus; }

class Mips1Core : public ::testing::TestWithParam<Attach> {};

TEST_P(Mips1Core, RunsTheProgramInLockStepAndTakesEveryExceptionAsTheArchitectureSays) {
  const Attach& p = GetParam();
  SBST_REQUIRE_SIM(p.sim);
  SBST_REQUIRE_LOCKSTEP(p.sim);
  SBST_REQUIRE_PROGRAM();
  const SimRun rtl = run_program(p.sim, {}, true, p.bus);
  EXPECT_EQ(rtl.end, "finished") << rtl.out << rtl.err;
  EXPECT_EQ(rtl.lockstep_said, "agree") << rtl.out;
  EXPECT_EQ(rtl.lockstep_verdict, "agrees");
  // sbst diff follows the same log to its end.
  const Said d = sbst_diff(rtl.log_path);
  EXPECT_EQ(d.status, 0) << d.out << d.err;
  EXPECT_TRUE(d.diagnosis.empty()) << d.out;
  EXPECT_GT(rtl.log.size(), 150u);
  // Every store is logged with its lanes: sb on each, sh on both halves,
  // swl and swr at each offset, from the bytes the core drove.
  std::vector<std::string> lanes;
  for (const auto& l : rtl.log)
    if (l.find(" M 8") == 8) lanes.push_back(l.substr(l.size() - 1));
  EXPECT_EQ(lanes, (std::vector<std::string>{"f", "f", "1", "2", "4", "8", "3", "c", "1", "3", "7", "f", "f", "e", "c", "8"}));

  const std::uint32_t a0 = 0x80000100, target = at("r10") + 2;
  const std::vector<Taken> want = {
      {8, at("sys_case"), at("sys_case"), 0, false},
      {9, at("brk_case"), at("brk_case"), 0, false},
      {10, at("ri_case"), at("ri_case"), 0, false},
      {12, at("add_case"), at("add_case"), 0, false},
      {12, at("addi_case"), at("addi_case"), 0, false},
      {12, at("sub_case"), at("sub_case"), 0, false},
      {4, at("lw_case"), at("lw_case"), a0 + 1, false},
      {4, at("lhu_case"), at("lhu_case"), a0 + 1, false},
      {5, at("sw_case"), at("sw_case"), a0 + 2, false},
      {5, at("sh_ade_case"), at("sh_ade_case"), a0 + 3, false},
      {4, target, target, target, false},  // the fetch from a misaligned jr target
      {8, at("bd_case"), at("bd_branch"), target, true},  // in a delay slot: EPC the branch
  };
  EXPECT_EQ(exceptions(rtl), want) << rtl.out;
}

INSTANTIATE_TEST_SUITE_P(Buses, Mips1Core,
                         ::testing::Values(Attach{"icarus", "direct"}, Attach{"verilator", "direct"}, Attach{"icarus", "ack"},
                                           Attach{"icarus", "ready"}, Attach{"icarus", "mem-stores"}),
                         [](const auto& i) { return std::string(i.param.sim) + "_" + (i.param.bus[0] == 'm' ? "mem_stores" : i.param.bus); });

// A div's HI and LO are written at the end of its 32nd cycle after MEM: an
// mflo 32 instructions after it reads what LO held, one 33 after the quotient.
TEST(Mips1Core, TheDividerTakes33InstructionsWithNoInterlock) {
  SBST_REQUIRE_SIM("icarus");
  SBST_REQUIRE_BINUTILS();
  testutil::TempDir dir;
  std::string why;
  const std::vector<std::uint32_t> words = hdltest::assemble(
      dir,
      hdltest::program_frame("  addiu $t0, $zero, 100\n  addiu $t1, $zero, 7\n  mtlo $zero\n  nop\n  nop\n  nop\n"
                             "  div $zero, $t0, $t1\n  .rept 31\n  nop\n  .endr\n"
                             "  mflo $t2\n  mflo $t3\n  mfhi $t4\n"),
      &why);
  ASSERT_FALSE(words.empty()) << why;
  hdltest::write_hex(dir.file("p.hex"), words);
  const SimRun rtl = hdltest::simulate(dir.file("p.hex"), SimOptions{"icarus", {}, 1, 2'000});
  EXPECT_EQ(rtl.end, "finished") << rtl.out << rtl.err;
  std::vector<std::string> writes;
  for (const auto& l : rtl.log) writes.push_back(l.substr(9));
  EXPECT_EQ(writes, (std::vector<std::string>{"8 00000064", "9 00000007", "10 00000000", "11 0000000e", "12 00000002"}));
}

// The core without HI/LO: the default image passes it, and each HI/LO
// instruction is a Reserved Instruction (under Verilator, where the image's
// run is a fraction of a second).
TEST(Mips1Core, WithoutHiLoTheImagePassesAndMultIsReserved) {
  SBST_REQUIRE_SIM("verilator");
  SBST_REQUIRE_BINUTILS();
  const SimRun image = hdltest::simulate(hdltest::boot_hex(), SimOptions{"verilator", {"SBST_CORE_NO_HILO"}, 1, 400'000});
  EXPECT_EQ(image.status, 0) << image.out << image.err;
  EXPECT_EQ(image.verdict, "PASSED: 20 of 20 tests");
  for (const char* insn : {"mult $t0, $t1", "divu $zero, $t0, $t1", "mfhi $t2", "mflo $t2", "mthi $t0", "mtlo $t0"}) {
    SCOPED_TRACE(insn);
    testutil::TempDir dir;
    std::string why;
    const std::vector<std::uint32_t> words =
        hdltest::assemble(dir, hdltest::program_frame("  addiu $t0, $zero, 6\n  nop\n  nop\n  nop\n  " + std::string(insn) + "\n"), &why);
    ASSERT_FALSE(words.empty()) << why;
    hdltest::write_hex(dir.file("p.hex"), words);
    const SimRun rtl = hdltest::simulate(dir.file("p.hex"), SimOptions{"verilator", {"SBST_CORE_NO_HILO"}, 1, 2'000});
    EXPECT_EQ(rtl.end, "exception") << rtl.out;
    ASSERT_TRUE(rtl.exc_code.has_value()) << rtl.out;
    EXPECT_EQ(*rtl.exc_code, 10u);
    EXPECT_EQ(rtl.exc_pc, 0xBFC00410u);
  }
}

// ---------------------------------------------------------------- the bugs

struct Bug {
  const char* define;
  const char* sim;
  const char* ref_at;     // the label of the reference's instruction at the first wrong commit
  const char* rtl_at;     // the RTL's commit there ("" the same)
  const char* diagnosis;  // sbst diff's and the checker's
  // Where the values are addresses of the program: the labels of the
  // reference's and the RTL's ("" not checked).
  const char* ref_value = "";
  const char* rtl_value = "";
};
void PrintTo(const Bug& b, std::ostream* os) { *os << b.define << " (" << b.sim << ")"; }

class Mips1Bugs : public ::testing::TestWithParam<Bug> {};

// Lock-step stops the run at the first wrong commit with the report sbst
// diff gives on the log of the same run.
TEST_P(Mips1Bugs, StopLockStepAndSbstDiffAtTheInstructionTheyBreak) {
  const Bug& b = GetParam();
  SBST_REQUIRE_SIM(b.sim);
  SBST_REQUIRE_LOCKSTEP(b.sim);
  SBST_REQUIRE_PROGRAM();
  const SimRun rtl = run_program(b.sim, {b.define}, true);
  EXPECT_EQ(rtl.status, 1) << rtl.out << rtl.err;
  EXPECT_EQ(rtl.end, "mismatch") << rtl.out;
  ASSERT_EQ(rtl.lockstep_said, "mismatch") << rtl.out;
  const Said d = sbst_diff(rtl.log_path);
  EXPECT_EQ(d.status, 1) << d.out << d.err;
  EXPECT_EQ(d.diagnosis, b.diagnosis) << d.out;
  EXPECT_EQ(d.ref_pc, at(b.ref_at)) << d.out;
  EXPECT_EQ(d.rtl_pc, at(*b.rtl_at ? b.rtl_at : b.ref_at)) << d.out;
  if (*b.ref_value) {
    EXPECT_EQ(d.ref_value, at(b.ref_value)) << d.out;
    EXPECT_EQ(d.rtl_value, at(b.rtl_value)) << d.out;
  }
  EXPECT_NE(rtl.lockstep_report.find("diagnosis  " + std::string(b.diagnosis) + ":"), std::string::npos) << rtl.lockstep_report;
  // The checker's words after its first line are sbst diff's on the log.
  const testutil::Result text = testutil::run(std::string(SBST_BINARY) + " diff " + rtl.log_path + " " + program().elf);
  const std::size_t t = text.out.find("\n  RTL "), c = rtl.lockstep_report.find("\n  RTL ");
  ASSERT_NE(t, std::string::npos) << text.out;
  ASSERT_NE(c, std::string::npos) << rtl.lockstep_report;
  EXPECT_EQ(rtl.lockstep_report.substr(c, rtl.lockstep_report.find("context") - c), text.out.substr(t, text.out.find("context") - t));
}

INSTANTIATE_TEST_SUITE_P(
    Defines, Mips1Bugs,
    ::testing::Values(Bug{"SBST_BUG_LB_ZERO_EXTENDS", "icarus", "lb_case", "", "wrong-value"},
                      Bug{"SBST_BUG_LH_WRONG_HALF", "icarus", "lh_case", "", "wrong-value"},
                      Bug{"SBST_BUG_LWR_MIRRORED", "icarus", "lwr_case", "", "wrong-value"},
                      // The right bytes at the right address, through all four lanes.
                      Bug{"SBST_BUG_SH_BYTE_MASK", "icarus", "sh_case", "", "wrong-byte-lanes"},
                      // No trap: the RTL writes the difference where the reference is in the handler.
                      Bug{"SBST_BUG_SUB_NO_TRAP", "icarus", "handler_epc", "sub_case", "pc-went-elsewhere"},
                      Bug{"SBST_BUG_MFHI_READS_LO", "icarus", "mfhi_case", "", "wrong-value"},
                      Bug{"SBST_BUG_DIV_NEG_DIVIDEND", "icarus", "div_case", "", "wrong-value"},
                      Bug{"SBST_BUG_RFE_NO_POP", "icarus", "rfe_case", "", "wrong-value"},
                      // The handler's EPC for the syscall in the slot: the slot's address, not its branch's.
                      Bug{"SBST_BUG_EPC_IS_SLOT", "icarus", "handler_epc", "", "wrong-value", "bd_branch", "bd_case"},
                      Bug{"SBST_BUG_MFHI_READS_LO", "verilator", "mfhi_case", "", "wrong-value"},
                      Bug{"SBST_BUG_SH_BYTE_MASK", "verilator", "sh_case", "", "wrong-byte-lanes"}),
    [](const auto& i) { return std::string(i.param.define).substr(9) + "_" + i.param.sim; });

// ---------------------------------------------------------------- the full suite

// sbst build --suite full, once per process: the whole suite, and the
// selection without the HI/LO tests (58-63) for the core without them.
struct Suite {
  testutil::TempDir dir;
  std::string err;
  bool ok = false;
  std::string hex(const char* which) const { return dir.file(std::string(which) + "/boot.hex"); }
  std::string elf(const char* which) const { return dir.file(std::string(which) + "/boot.elf"); }
};
const Suite& suite() {
  static Suite s;
  static bool made = false;
  if (!made) {
    made = true;
    const testutil::Result full =
        testutil::run(std::string(SBST_BINARY) + " build --suite full -o " + s.dir.file("full/") + " --format hex,elf");
    const testutil::Result sel = testutil::run(std::string(SBST_BINARY) + " build --suite full --tests 1-57,64-73 -o " +
                                               s.dir.file("nohilo/") + " --format hex,elf");
    s.err = full.err + sel.err;
    s.ok = full.status == 0 && sel.status == 0;
  }
  return s;
}

#define SBST_REQUIRE_SUITE() ASSERT_TRUE(suite().ok) << suite().err

SimRun run_suite(const std::string& sim, std::vector<std::string> defines, bool lockstep, const char* which = "full") {
  SimOptions o;
  o.sim = sim;
  defines.insert(defines.begin(), "SBST_TB_EXC_HANDLER");
  o.defines = std::move(defines);
  o.max_cycles = 400'000;
  if (lockstep) o.lockstep = suite().elf(which);
  return hdltest::simulate(suite().hex(which), o);
}

struct DiffPlace {
  int status = -1;
  std::string out, diagnosis, unit, text, rtl_place;
  int test = 0, kase = 0;
  std::uint64_t rtl_commit = 0;
};
DiffPlace diff_suite(const std::string& log, const char* which = "full") {
  const testutil::Result r = testutil::run(std::string(SBST_BINARY) + " diff --json " + log + " " + suite().elf(which));
  DiffPlace p;
  p.status = r.status;
  p.out = r.out + r.err;
  if (r.out.empty()) return p;
  const testutil::Json j = testutil::parse_json(r.out);
  const testutil::Json& d = j["divergence"];
  p.diagnosis = d["diagnosis"].s;
  if (p.diagnosis.empty()) return p;
  p.unit = d["place"]["unit"].s;
  p.test = static_cast<int>(d["place"]["test"].n);
  p.kase = static_cast<int>(d["place"]["case"].n);
  p.text = d["text"].s;
  p.rtl_place = d["rtl_place"].s;
  p.rtl_commit = static_cast<std::uint64_t>(d["rtl_commit"].n);
  return p;
}

// "divergence at RTL commit 41,320 (...": the commit the checker stopped at.
std::uint64_t checker_commit(const std::string& report) {
  const std::string key = "divergence at RTL commit ";
  const std::size_t at = report.find(key);
  if (at == std::string::npos) return 0;
  std::uint64_t n = 0;
  for (std::size_t i = at + key.size(); i < report.size() && (std::isdigit(static_cast<unsigned char>(report[i])) || report[i] == ','); ++i)
    if (report[i] != ',') n = n * 10 + static_cast<std::uint64_t>(report[i] - '0');
  return n;
}

class Mips1Suite : public ::testing::TestWithParam<const char*> {};

// The full suite in lock-step: every commit checked as it retires, the
// board's verdict PASSED, the reference's instruction count, and sbst diff
// agreeing on the log.
TEST_P(Mips1Suite, PassesInLockStepAndSbstDiffAgrees) {
  SBST_REQUIRE_SIM(GetParam());
  SBST_REQUIRE_LOCKSTEP(GetParam());
  SBST_REQUIRE_SUITE();
  const SimRun rtl = run_suite(GetParam(), {}, true);
  EXPECT_EQ(rtl.status, 0) << rtl.verdict << rtl.err;
  EXPECT_EQ(rtl.verdict, "PASSED: 73 of 73 tests");
  EXPECT_EQ(rtl.end, "finished");
  EXPECT_EQ(rtl.lockstep_said, "agree") << rtl.lockstep_report;
  const testutil::Result ref = testutil::run(std::string(SBST_BINARY) + " run --json " + suite().elf("full"));
  ASSERT_FALSE(ref.out.empty()) << ref.err;
  EXPECT_EQ(rtl.instructions, static_cast<std::uint64_t>(testutil::parse_json(ref.out)["instructions"].n));
  const DiffPlace d = diff_suite(rtl.log_path);
  EXPECT_EQ(d.status, 0) << d.out;
  EXPECT_TRUE(d.diagnosis.empty()) << d.out;
}

INSTANTIATE_TEST_SUITE_P(Simulators, Mips1Suite, ::testing::Values("icarus", "verilator"));

// The core without HI/LO runs the suite's selection without the HI/LO tests.
TEST(Mips1Suite, TheCoreWithoutHiLoPassesTheSelectionWithoutItsTests) {
  SBST_REQUIRE_SIM("verilator");
  SBST_REQUIRE_SUITE();
  const SimRun rtl = run_suite("verilator", {"SBST_CORE_NO_HILO"}, false, "nohilo");
  EXPECT_EQ(rtl.status, 0) << rtl.verdict << rtl.err;
  EXPECT_EQ(rtl.verdict, "PASSED: 73 of 73 tests");
  const DiffPlace d = diff_suite(rtl.log_path, "nohilo");
  EXPECT_EQ(d.status, 0) << d.out;
}

// The suite's mult/div distance against the divider: 33 instructions from a
// div to its mfhi or mflo are enough, 32 are not (mult takes one cycle).
TEST(Mips1Suite, TheDividerNeedsAMuldivDistanceOf33) {
  SBST_REQUIRE_SIM("icarus");
  for (const auto& [distance, verdict] : {std::pair<int, std::string>{33, "PASSED: 73 of 73 tests"},
                                          {32, "FAILED: test 62 (div), test 63 (divu): 71 of 73 tests passed"}}) {
    SCOPED_TRACE(distance);
    testutil::TempDir dir;
    const testutil::Result b = testutil::run(std::string(SBST_BINARY) + " build --suite full --tests 60-63 --muldiv-distance " +
                                             std::to_string(distance) + " -o " + dir.file("img/") + " --format hex");
    ASSERT_EQ(b.status, 0) << b.err;
    SimOptions o;
    o.defines = {"SBST_TB_EXC_HANDLER"};
    o.max_cycles = 400'000;
    const SimRun rtl = hdltest::simulate(dir.file("img/boot.hex"), o);
    EXPECT_EQ(rtl.verdict, verdict) << rtl.err;
  }
}

// Each bug of the new parts on the full suite: the bench names the tests
// that fail, sbst diff on the log stops in the test and case that the bug
// breaks first, and lock-step stops at the same commit with the same
// diagnosis. Under Verilator: each bug is a build of its own, a few seconds,
// and the whole suite then runs in a fraction of one, where Icarus takes
// several seconds a run (the two checkers agreeing is HdlLockstepIcarus's).
struct SuiteBug {
  const char* define;
  const char* verdict;
  const char* diagnosis;
  int test, kase;       // sbst diff's place (0: outside the tests, in the handler)
  const char* words;    // in the diagnosis text, or in the RTL commit's place
};
void PrintTo(const SuiteBug& b, std::ostream* os) { *os << b.define; }

class Mips1SuiteBugs : public ::testing::TestWithParam<SuiteBug> {};

TEST_P(Mips1SuiteBugs, FailTheirTestAndStopSbstDiffAndLockStepAtItsCase) {
  const SuiteBug& b = GetParam();
  SBST_REQUIRE_SIM("verilator");
  SBST_REQUIRE_LOCKSTEP("verilator");
  SBST_REQUIRE_SUITE();
  const SimRun rtl = run_suite("verilator", {b.define}, false);
  EXPECT_EQ(rtl.status, 1) << rtl.verdict << rtl.err;
  EXPECT_EQ(rtl.verdict, b.verdict);
  const DiffPlace d = diff_suite(rtl.log_path);
  EXPECT_EQ(d.status, 1) << d.out;
  EXPECT_EQ(d.diagnosis, b.diagnosis) << d.out;
  EXPECT_EQ(d.test, b.test) << d.out;
  EXPECT_EQ(d.kase, b.kase) << d.out;
  EXPECT_NE((d.text + " | " + d.rtl_place).find(b.words), std::string::npos) << d.text << " | " << d.rtl_place;
  const SimRun ls = run_suite("verilator", {b.define}, true);
  EXPECT_EQ(ls.end, "mismatch") << ls.out;
  EXPECT_EQ(checker_commit(ls.lockstep_report), d.rtl_commit) << ls.lockstep_report;
  EXPECT_NE(ls.lockstep_report.find("diagnosis  " + std::string(b.diagnosis) + ":"), std::string::npos) << ls.lockstep_report;
}

INSTANTIATE_TEST_SUITE_P(
    Defines, Mips1SuiteBugs,
    ::testing::Values(
        SuiteBug{"SBST_BUG_LB_ZERO_EXTENDS", "FAILED: test 37 (lb): 72 of 73 tests passed", "wrong-value-under-test", 37, 5, "lb "},
        SuiteBug{"SBST_BUG_LH_WRONG_HALF", "FAILED: test 39 (lh), test 40 (lhu): 71 of 73 tests passed", "wrong-value-under-test", 39, 1, "lh "},
        SuiteBug{"SBST_BUG_LWR_MIRRORED", "FAILED: test 44 (lwr): 72 of 73 tests passed", "wrong-value-under-test", 44, 1, "lwr "},
        SuiteBug{"SBST_BUG_SH_BYTE_MASK", "FAILED: test 42 (sh): 72 of 73 tests passed", "wrong-byte-lanes", 42, 1, "sh "},
        // No trap: the RTL writes the difference where the reference enters the handler.
        SuiteBug{"SBST_BUG_SUB_NO_TRAP", "FAILED: test 69 (ov): 72 of 73 tests passed", "pc-went-elsewhere", 0, 0, "n69_ov case 8 (case_sub_ov)"},
        SuiteBug{"SBST_BUG_MFHI_READS_LO", "FAILED: test 58 (mthi), test 59 (mtlo), test 60 (mult), test 61 (multu), test 62 (div), test 63 (divu): "
                 "67 of 73 tests passed",
                 "wrong-value-under-test", 58, 1, "mfhi "},
        // -1 / 1 comes out 1, which the mflo's destination held before.
        SuiteBug{"SBST_BUG_DIV_NEG_DIVIDEND", "FAILED: test 62 (div): 72 of 73 tests passed", "previous-contents", 62, 1, "mflo "},
        SuiteBug{"SBST_BUG_RFE_NO_POP", "FAILED: test 65 (cp0), test 66 (syscall): 71 of 73 tests passed", "wrong-value-under-test", 65, 12, "c0_sr"},
        // The handler reads EPC for the case in a delay slot: the slot's address.
        SuiteBug{"SBST_BUG_EPC_IS_SLOT", "FAILED: test 73 (bd): 72 of 73 tests passed", "wrong-value", 0, 0, "mfc0 $k1, c0_epc"}),
    [](const auto& i) { return std::string(i.param.define).substr(9); });

// ---------------------------------------------------------------- byte lanes in sbst diff and the C API

// The good core's log of the program with its lanes column edited: each
// form sbst diff reads, and what it says.
TEST(Mips1Lanes, SbstDiffComparesTheLanesColumnInEachFormAndRefusesABadOne) {
  SBST_REQUIRE_SIM("icarus");
  SBST_REQUIRE_PROGRAM();
  const SimRun rtl = run_program("icarus", {}, false);
  ASSERT_EQ(rtl.end, "finished") << rtl.out;
  const std::uint32_t sh = at("sh_case");
  char sh_pc[16];
  std::snprintf(sh_pc, sizeof sh_pc, "%08x", sh);
  struct Case {
    const char* name;
    std::string (*edit)(const std::string& line, bool is_sh);  // a store line as the case writes it
    int status;
    const char* says;  // the diagnosis, or the error's words
  };
  const Case cases[] = {
      {"as logged", [](const std::string& l, bool) { return l; }, 0, ""},
      {"no lanes column", [](const std::string& l, bool) { return l.substr(0, l.size() - 2); }, 0, ""},
      {"binary lanes", [](const std::string& l, bool) {
         const unsigned v = static_cast<unsigned>(std::stoul(l.substr(l.size() - 1), nullptr, 16));
         std::string b;
         for (int k = 3; k >= 0; --k) b += (v >> k & 1u) ? '1' : '0';
         return l.substr(0, l.size() - 1) + b;
       }, 0, ""},
      {"the sh through all four lanes", [](const std::string& l, bool is) { return is ? l.substr(0, l.size() - 1) + "f" : l; }, 1,
       "wrong-byte-lanes"},
      {"the sh through the other half", [](const std::string& l, bool is) { return is ? l.substr(0, l.size() - 1) + "c" : l; }, 1,
       "wrong-byte-lanes"},
      {"lanes 0", [](const std::string& l, bool is) { return is ? l.substr(0, l.size() - 1) + "0" : l; }, 65,
       "expected the store's byte lanes"},
      {"a fifth column that is no mask", [](const std::string& l, bool is) { return is ? l.substr(0, l.size() - 1) + "0012" : l; }, 65,
       "expected the store's byte lanes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = rtl.log_path + ".edited";
    {
      std::ofstream out(path);
      std::ifstream in(rtl.log_path);
      for (std::string l; std::getline(in, l);)
        out << (l.find(" M ") == 8 ? c.edit(l, l.rfind(sh_pc, 0) == 0) : l) << "\n";
    }
    const Said d = sbst_diff(path);
    EXPECT_EQ(d.status, c.status) << d.out << d.err;
    if (c.status == 1) {
      EXPECT_EQ(d.diagnosis, c.says) << d.out;
      EXPECT_EQ(d.ref_pc, sh);
    } else if (c.status == 65) {
      EXPECT_NE(d.err.find(c.says), std::string::npos) << d.err;
    }
  }
}

// The C API and the DPI adapter: a store given with its lanes is compared
// on them; without (lanes 0, or sbst_cosim_store) it is not; a mask above
// four bits is an error that leaves the checker as it was.
TEST(Mips1Lanes, TheCheckerTakesAStoresLanesThroughTheCApiAndTheDpiAdapter) {
  for (const bool dpi : {false, true}) {
    SCOPED_TRACE(dpi ? "DPI" : "C");
    for (const unsigned lanes : {0u, 0xFu, 0x3u}) {
      SCOPED_TRACE(lanes);
      sbst_cosim* c = sbst_cosim_open(nullptr, 1, 1, nullptr, 0);
      ASSERT_NE(c, nullptr);
      uint32_t pc = 0, value = 0, addr = 0;
      unsigned rd = 0;
      int store = 0, r = SBST_COSIM_MATCH;
      // The reference's own commits up to its first store (a word), then the store.
      while (r == SBST_COSIM_MATCH && sbst_cosim_expected(c, &pc, &rd, &value, &store, &addr) == 1 && !store)
        r = sbst_cosim_write(c, pc, rd, value);
      ASSERT_EQ(r, SBST_COSIM_MATCH);
      ASSERT_EQ(store, 1);
      auto give = [&](unsigned m) {
        return dpi ? sbst_cosim_dpi_store_lanes(c, static_cast<int>(pc), static_cast<int>(addr), static_cast<int>(value),
                                                static_cast<int>(m))
                   : sbst_cosim_store_lanes(c, pc, addr, value, m);
      };
      EXPECT_EQ(give(16), SBST_COSIM_ERROR);
      EXPECT_EQ(give(lanes), lanes == 3 ? SBST_COSIM_MISMATCH : SBST_COSIM_MATCH);
      const std::string report = sbst_cosim_report(c);
      if (lanes == 3) {
        EXPECT_NE(report.find("diagnosis  wrong-byte-lanes: "), std::string::npos) << report;
        EXPECT_NE(report.find("writes lanes 1111 of the word at "), std::string::npos) << report;
        EXPECT_NE(report.find("the RTL wrote lanes 0011"), std::string::npos) << report;
      }
      sbst_cosim_close(c);
    }
  }
}

}  // namespace hdl_mips1_test
}  // namespace sbst
