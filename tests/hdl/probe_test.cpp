// Small programs, assembled here with the cross binutils, that pin down what
// the image assumes of its core and its bus:
//   - no forwarding: a reader one, two or three slots after its writer sees
//     the old value and the fourth sees the new one, for ALU results, loads
//     and jal links, read as ALU operands, store data and branch operands
//     (on the late-writeback core the fourth still sees the old value);
//   - the memory system answers unmapped addresses, stores into ROM and
//     refused board accesses with a bus error, and the core takes the
//     exception the reference core takes for the same program.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run/machine.hpp"
#include "run/program.hpp"
#include "tests/hdl/hdl_fixture.hpp"

namespace {

using namespace sbst;
using hdltest::SimOptions;
using hdltest::SimRun;

// ---------------------------------------------------------------- the no-forwarding probe

enum class Writer { Alu, Load, JalLink };
enum class Reader { Alu, StoreData, Branch };

// Builds the probe: for every writer, reader and distance 1..5, the old value
// is set (and left five slots alone, so that the late-writeback core sees it
// too), the writer makes the new one, distance-1
// spacers follow, then the reader. Alongside it the commit lines that a core
// whose writes are seen from `slots` slots on must log.
struct Probe {
  std::string body;
  std::vector<std::string> expected;
  unsigned word = 0x400 / 4;  // main's word index: the frame puts it at 0xBFC00400

  void emit(const std::string& insn) {
    body += "  " + insn + "\n";
    ++word;
  }
  void spacers(unsigned n) {
    for (unsigned i = 0; i < n; ++i) emit("addu $zero, $zero, $zero");
  }
  void reg_line(unsigned r, std::uint32_t v) {
    char b[40];
    std::snprintf(b, sizeof b, "%08x %u %08x", 0xBFC00000u + 4 * (word - 1), r, v);
    expected.push_back(b);
  }
  void store_line(std::uint32_t addr, std::uint32_t v) {
    char b[48];
    std::snprintf(b, sizeof b, "%08x M %08x %08x f", 0xBFC00000u + 4 * (word - 1), addr, v);  // a word: all four lanes
    expected.push_back(b);
  }
};

constexpr std::uint32_t kRam = 0x80000100;  // $a0 (register 4) holds it throughout
constexpr unsigned kA0 = 4, kT1 = 9, kT2 = 10, kS0 = 16, kV0 = 2, kRa = 31;

Probe make_probe(unsigned slots) {
  Probe p;
  p.emit("lui $a0, 0x8000");
  p.reg_line(kA0, 0x80000000);
  p.spacers(4);
  p.emit("addiu $a0, $a0, 0x100");
  p.reg_line(kA0, kRam);
  p.spacers(4);
  // The word the loads read: 0x5A5A0001.
  p.emit("lui $t2, 0x5A5A");
  p.reg_line(kT2, 0x5A5A0000);
  p.spacers(4);
  p.emit("addiu $t2, $t2, 1");
  p.reg_line(kT2, 0x5A5A0001);
  p.spacers(4);
  p.emit("sw $t2, 0($a0)");
  p.store_line(kRam, 0x5A5A0001);
  p.spacers(4);

  int label = 0;
  for (Writer w : {Writer::Alu, Writer::Load, Writer::JalLink})
    for (Reader r : {Reader::Alu, Reader::StoreData, Reader::Branch})
      for (unsigned d = 1; d <= 5; ++d) {
        if (w == Writer::JalLink && r == Reader::Branch && d == 1) continue;  // no branch in a delay slot
        const std::string l = std::to_string(++label);
        // The value before the write: 0 for a branch reader (beq on zero), else 0x11.
        const std::uint32_t old_value = r == Reader::Branch ? 0 : 0x11;
        const unsigned reg = w == Writer::JalLink ? kRa : kT1;
        const std::string rn = w == Writer::JalLink ? "$ra" : "$t1";
        p.emit("addiu " + rn + ", $zero, " + std::to_string(old_value));
        p.reg_line(reg, old_value);
        p.spacers(4);
        std::uint32_t new_value = 0;
        unsigned gap = d - 1;  // spacers between writer and reader
        switch (w) {
          case Writer::Alu:
            p.emit("addiu $t1, $zero, 0x22");
            new_value = 0x22;
            p.reg_line(reg, new_value);
            break;
          case Writer::Load:
            p.emit("lw $t1, 0($a0)");
            new_value = 0x5A5A0001;
            p.reg_line(reg, new_value);
            break;
          case Writer::JalLink:
            // The delay slot is the first slot after the jal; the target follows it.
            p.emit("jal t" + l);
            new_value = 0xBFC00000u + 4 * (p.word - 1) + 8;
            p.reg_line(reg, new_value);
            if (d == 1) {
              gap = 0;
            } else {
              p.spacers(1);  // delay slot
              p.body += "t" + l + ":\n";
              gap = d - 2;
            }
            break;
        }
        p.spacers(gap);
        const std::uint32_t seen = d >= slots ? new_value : old_value;
        switch (r) {
          case Reader::Alu:
            p.emit("addu $s0, " + rn + ", $zero");
            p.reg_line(kS0, seen);
            break;
          case Reader::StoreData:
            p.emit("sw " + rn + ", 4($a0)");
            p.store_line(kRam + 4, seen);
            break;
          case Reader::Branch:
            // Taken on the old value (0): the addiu behind it runs only when
            // the branch saw the new one.
            p.emit("beq " + rn + ", $zero, s" + l);
            p.emit("nop");
            p.emit("addiu $v0, $zero, " + std::to_string(label));
            if (seen != 0) p.reg_line(kV0, static_cast<std::uint32_t>(label));
            p.body += "s" + l + ":\n";
            break;
        }
        if (w == Writer::JalLink && d == 1) {
          p.body += "t" + l + ":\n";  // the reader was the delay slot
        }
        p.spacers(4);
      }
  return p;
}

struct ProbeCase {
  const char* sim;
  const char* define;  // "" for the good core
  unsigned slots;      // the first slot after a write that sees it
};

void PrintTo(const ProbeCase& c, std::ostream* os) { *os << c.sim << " " << c.define; }

class HdlProbe : public ::testing::TestWithParam<ProbeCase> {};

TEST_P(HdlProbe, AReaderSeesAWriteOnlyFromItsSlotOn) {
  const ProbeCase& c = GetParam();
  SBST_REQUIRE_SIM(c.sim);
  SBST_REQUIRE_BINUTILS();
  testutil::TempDir dir;
  const Probe probe = make_probe(c.slots);
  std::string why;
  const std::vector<std::uint32_t> words = hdltest::assemble(dir, hdltest::program_frame(probe.body), &why);
  ASSERT_FALSE(words.empty()) << why;
  hdltest::write_hex(dir.file("probe.hex"), words);
  SimOptions o{c.sim, {}, 1, 20'000};
  if (*c.define) o.defines.push_back(c.define);
  const SimRun rtl = hdltest::simulate(dir.file("probe.hex"), o);
  ASSERT_EQ(rtl.status, 2) << "no board verdict in a probe: " << rtl.out << rtl.err;
  EXPECT_EQ(rtl.verdict, "NO VERDICT: test_finish reached with no done_reg store before the first test");
  EXPECT_EQ(rtl.end, "finished") << rtl.out;
  ASSERT_EQ(rtl.log.size(), probe.expected.size()) << rtl.out;
  for (std::size_t i = 0; i < rtl.log.size(); ++i) EXPECT_EQ(rtl.log[i], probe.expected[i]) << "commit line " << i + 1;

  // The reference core in its no-forwarding model agrees with the good core.
  if (c.slots == 4) {
    const run::Program prog = run::Program::from_words(words);
    const run::RunResult ref = run::run_program(prog, {});
    EXPECT_EQ(ref.end, run::End::Finished);
    EXPECT_EQ(ref.instructions, rtl.instructions);
  }
}

INSTANTIATE_TEST_SUITE_P(Cores, HdlProbe,
                         ::testing::Values(ProbeCase{"icarus", "", 4}, ProbeCase{"verilator", "", 4},
                                           ProbeCase{"icarus", "SBST_BUG_LATE_WRITEBACK", 5}),
                         [](const ::testing::TestParamInfo<ProbeCase>& i) {
                           return std::string(i.param.sim) + (*i.param.define ? "_late_writeback" : "");
                         });

// ---------------------------------------------------------------- bus errors

struct BusCase {
  const char* name;
  const char* body;      // sets $t0 to an address, then the access
  unsigned code;         // Cause.ExcCode: 6 fetch bus error, 7 data bus error
  const char* refused;   // the board's refusal line, or ""
};

void PrintTo(const BusCase& c, std::ostream* os) { *os << c.name; }

const BusCase kBusCases[] = {
    {"StoreToKuseg", "lui $t0, 0\n  addu $zero,$zero,$zero\n  addu $zero,$zero,$zero\n  addu $zero,$zero,$zero\n"
                     "  sw $t0, 0($t0)\n", 7, ""},
    {"LoadPastRam", "lui $t0, 0x8010\n  addu $zero,$zero,$zero\n  addu $zero,$zero,$zero\n  addu $zero,$zero,$zero\n"
                    "  lw $t1, 0($t0)\n", 7, ""},
    {"StoreIntoRom", "lui $t0, 0xBFC0\n  addu $zero,$zero,$zero\n  addu $zero,$zero,$zero\n  addu $zero,$zero,$zero\n"
                     "  sw $t0, 0($t0)\n", 7, ""},
    {"BoardHole", "addiu $t0, $zero, -0xFF4\n  addu $zero,$zero,$zero\n  addu $zero,$zero,$zero\n"
                  "  addu $zero,$zero,$zero\n  sw $t0, 0($t0)\n", 7, "store 0xfffff00c"},
    {"BoardByteStore", "addiu $t0, $zero, -0xFF0\n  addu $zero,$zero,$zero\n  addu $zero,$zero,$zero\n"
                       "  addu $zero,$zero,$zero\n  sb $t0, 0($t0)\n", 7, "store 0xfffff010"},
    {"StoreInADelaySlot", "lui $t0, 0\n  addu $zero,$zero,$zero\n  addu $zero,$zero,$zero\n  addu $zero,$zero,$zero\n"
                          "  beq $zero, $zero, 1f\n  sw $t0, 0($t0)\n1:\n", 7, ""},
    {"FetchFromKuseg", "lui $t0, 0x0040\n  addu $zero,$zero,$zero\n  addu $zero,$zero,$zero\n"
                       "  addu $zero,$zero,$zero\n  jr $t0\n  nop\n", 6, ""},
    {"FetchFromBoard", "addiu $t0, $zero, -0x1000\n  addu $zero,$zero,$zero\n  addu $zero,$zero,$zero\n"
                       "  addu $zero,$zero,$zero\n  jr $t0\n  nop\n", 6, ""},
};

// Each program also behind the adapters and with the stores taken at MEM: a
// refused access is refused once, however long the core holds it, and the
// core takes the same exception.
class HdlBus : public ::testing::TestWithParam<std::tuple<BusCase, const char*>> {};

TEST_P(HdlBus, AnUnansweredAccessIsABusErrorAsOnTheReferenceCore) {
  SBST_REQUIRE_SIM("icarus");
  SBST_REQUIRE_BINUTILS();
  const BusCase& c = std::get<0>(GetParam());
  testutil::TempDir dir;
  std::string why;
  const std::vector<std::uint32_t> words = hdltest::assemble(dir, hdltest::program_frame(c.body), &why);
  ASSERT_FALSE(words.empty()) << why;
  hdltest::write_hex(dir.file("bus.hex"), words);
  SimOptions o{"icarus", {}, 1, 4'000};
  o.bus = std::get<1>(GetParam());
  const SimRun rtl = hdltest::simulate(dir.file("bus.hex"), o);
  ASSERT_EQ(rtl.status, 2) << "an exception is no verdict: " << rtl.out << rtl.err;
  EXPECT_EQ(rtl.verdict.rfind("NO VERDICT: exception code " + std::to_string(c.code) + " at pc 0x", 0), 0u) << rtl.verdict;
  EXPECT_EQ(rtl.end, "exception") << rtl.out;
  ASSERT_TRUE(rtl.exc_code.has_value()) << rtl.out;
  EXPECT_EQ(*rtl.exc_code, c.code);
  EXPECT_TRUE(rtl.board.empty()) << "a refused access changes nothing on the board";
  if (*c.refused) {
    ASSERT_EQ(rtl.refused.size(), 1u) << rtl.out;
    EXPECT_EQ(rtl.refused[0], c.refused);
  } else {
    EXPECT_TRUE(rtl.refused.empty()) << rtl.out;
  }

  const run::Program prog = run::Program::from_words(words);
  const run::RunResult ref = run::run_program(prog, {});
  ASSERT_TRUE(ref.exception.has_value());
  EXPECT_EQ(ref.exception->code, c.code);
  EXPECT_EQ(rtl.exc_pc, ref.exception->pc);
  EXPECT_EQ(rtl.exc_epc, ref.exception->epc);
  EXPECT_EQ(rtl.exc_bd, ref.exception->bd);
  EXPECT_EQ(rtl.instructions, ref.instructions);
}

INSTANTIATE_TEST_SUITE_P(Accesses, HdlBus,
                         ::testing::Combine(::testing::ValuesIn(kBusCases),
                                            ::testing::Values("direct", "ack", "ready", "mem-stores")),
                         [](const ::testing::TestParamInfo<std::tuple<BusCase, const char*>>& i) {
                           std::string bus = std::get<1>(i.param);
                           for (char& ch : bus) ch = ch == '-' ? '_' : ch;
                           return std::string(std::get<0>(i.param).name) + (bus == "direct" ? "" : "_" + bus);
                         });

}  // namespace
