// The RTL log reader: the forms a testbench writes, and every malformed line
// named by line, column and what was expected there.
#include <gtest/gtest.h>

#include <cstdio>

#include "diff/log_reader.hpp"
#include "support/commits.hpp"

namespace sbst {
namespace {

using cosim::LogError;
using cosim::LogRecord;
using cosim::parse_log_line;

// One well-formed line and the commit it must read as. `cycle` is used twice: it tells the parser
// that a cycle column leads the line, and it is the `has_cycle` expected back. `reg` counts for
// register writes and `addr` for stores; the column a row does not use is written as 0 and not
// compared.
struct GoodRow {
  const char* text;
  bool cycle;
  bool store;
  std::uint32_t pc;
  unsigned reg;
  std::uint32_t addr, value;
};

class LogLine : public ::testing::TestWithParam<GoodRow> {};

TEST_P(LogLine, Parses) {
  const GoodRow& g = GetParam();
  LogRecord r;
  // The line number is the caller's to supply: the 7 given here must come back unchanged in
  // `r.line`, because a parser that sees a single line cannot count.
  ASSERT_TRUE(parse_log_line(g.text, 7, g.cycle, r)) << g.text;
  EXPECT_EQ(r.line, 7u);
  EXPECT_EQ(r.store, g.store);
  EXPECT_EQ(r.pc, g.pc);
  EXPECT_EQ(r.value, g.value);
  if (g.store) EXPECT_EQ(r.addr, g.addr);
  else EXPECT_EQ(r.reg, g.reg);
  EXPECT_EQ(r.has_cycle, g.cycle);
}

// Bare registers are decimal while the PC, address and value are hex with or without 0x. Tabs, a
// closing carriage return and a trailing # comment are passed over. M or m in the register column
// turns the line into a store, and the address then stands before the value. The last row has
// cycle 0, which must still count as a cycle that is present.
INSTANTIATE_TEST_SUITE_P(
    Forms, LogLine,
    ::testing::Values(GoodRow{"bfc00044 8 bfc00010", false, false, 0xBFC00044, 8, 0, 0xBFC00010},
                      GoodRow{"0xBFC00044 $t0 0xBFC00010", false, false, 0xBFC00044, 8, 0, 0xBFC00010},
                      GoodRow{"BFC00044 t0 bfc00010  # addiu", false, false, 0xBFC00044, 8, 0, 0xBFC00010},
                      GoodRow{"bfc00044 r2 1", false, false, 0xBFC00044, 2, 0, 1},
                      GoodRow{"bfc00044 R31 1", false, false, 0xBFC00044, 31, 0, 1},
                      GoodRow{"bfc00044 $2 0x0", false, false, 0xBFC00044, 2, 0, 0},
                      GoodRow{"  bfc00044\t$ra\tffffffff\r", false, false, 0xBFC00044, 31, 0, 0xFFFFFFFF},
                      GoodRow{"bfc00044 $fp 1", false, false, 0xBFC00044, 30, 0, 1},
                      GoodRow{"bfc000a0 M fffff010 01000001", false, true, 0xBFC000A0, 0, 0xFFFFF010, 0x01000001},
                      GoodRow{"12345 bfc000a0 m 0xfffff010 1", true, true, 0xBFC000A0, 0, 0xFFFFF010, 1},
                      GoodRow{"0 bfc00044 31 1", true, false, 0xBFC00044, 31, 0, 1}));

// A register in every spelling a testbench writes, in every layout that has a
// REG column; x alone (and x or z digits) stays an unknown register, never a
// name, and xN is always a name.
struct RegRow {
  // The register column exactly as written in the log, spliced between a fixed PC and value.
  // `layout` decides how bare digits read: decimal in the -reg- layouts, hex in the -xreg- ones.
  const char* token;
  const char* layout;
  int reg;  // -1: the unknown register
};

class RegisterSpelling : public ::testing::TestWithParam<RegRow> {};

TEST_P(RegisterSpelling, ReadsAsItsNumber) {
  const RegRow& g = GetParam();
  const cosim::LogFormat* f = cosim::find_log_format(g.layout);
  ASSERT_NE(f, nullptr);
  // A layout that leads with a cycle needs one before the PC, or the PC would be taken for it. For
  // x8 in cycle-pc-reg-value the line becomes "12 bfc00044 x8 00000001"; in pc-reg-value it starts
  // at the PC.
  const std::string line = std::string(f->lead == cosim::LogFormat::Lead::Cycle ? "12 " : "") + "bfc00044 " + g.token + " 00000001";
  LogRecord r;
  ASSERT_TRUE(parse_log_line(line, 1, *f, r)) << line;
  if (g.reg < 0) {
    EXPECT_EQ(r.unknown, cosim::kUnknownReg) << line;
  } else {
    // Zero rather than a test of the register bit alone, so that the x of a name such as x8 marks
    // no column at all as unknown.
    EXPECT_EQ(r.unknown, 0) << line;
    EXPECT_EQ(r.reg, static_cast<unsigned>(g.reg)) << line;
  }
}

// The pc-xreg-value rows pin the hard cases: 0c is hex for 12, but x12 is a name and stays
// register 12, not 0x12 = 18. A half-known 1x or 0z gives no usable number, so the whole register
// is unknown.
INSTANTIATE_TEST_SUITE_P(
    Spellings, RegisterSpelling,
    ::testing::Values(RegRow{"8", "pc-reg-value", 8}, RegRow{"r8", "pc-reg-value", 8}, RegRow{"R8", "pc-reg-value", 8},
                      RegRow{"x8", "pc-reg-value", 8}, RegRow{"X8", "pc-reg-value", 8}, RegRow{"x31", "pc-reg-value", 31},
                      RegRow{"x1", "pc-reg-value", 1}, RegRow{"$8", "pc-reg-value", 8}, RegRow{"$t0", "pc-reg-value", 8},
                      RegRow{"t0", "pc-reg-value", 8}, RegRow{"$T0", "pc-reg-value", 8}, RegRow{"T0", "pc-reg-value", 8},
                      RegRow{"$RA", "pc-reg-value", 31}, RegRow{"s8", "pc-reg-value", 30}, RegRow{"$fp", "pc-reg-value", 30},
                      RegRow{"x", "pc-reg-value", -1}, RegRow{"Z", "pc-reg-value", -1},
                      RegRow{"x8", "cycle-pc-reg-value", 8}, RegRow{"x8", "pc-xreg-value", 8}, RegRow{"X9", "pc-xreg-value", 9},
                      RegRow{"x12", "pc-xreg-value", 12}, RegRow{"0c", "pc-xreg-value", 12}, RegRow{"$t4", "pc-xreg-value", 12},
                      RegRow{"xx", "pc-xreg-value", -1}, RegRow{"1x", "pc-xreg-value", -1}, RegRow{"0z", "pc-xreg-value", -1}));

// A register that cannot exist must throw and not be wrapped, clamped or read as unknown. x32 and
// r99 pass 31, $t10 passes $t9, the $ of $x rules out the lone-x reading, and x8x mixes a name
// with an unknown digit.
TEST(RegisterSpelling, NamesOutOfRangeAreMalformed) {
  LogRecord r;
  for (const char* t : {"bfc00044 x32 1", "bfc00044 r99 1", "bfc00044 $x 1", "bfc00044 x8x 1", "bfc00044 $t10 1"})
    EXPECT_THROW(parse_log_line(t, 1, false, r), LogError) << t;
  // The register of a key=value line is its key, in the same spellings.
  const cosim::LogFormat* kv = cosim::find_log_format("key-value");
  // Here the key is the register and the text after = is the value. Case does not matter in either
  // key: X8 is register 8, and $T1 is 9 because $t0 is 8.
  ASSERT_TRUE(parse_log_line("PC=bfc00044 X8=0x00000001", 1, *kv, r));
  EXPECT_EQ(r.reg, 8u);
  ASSERT_TRUE(parse_log_line("pc=bfc00044 $T1=1", 1, *kv, r));
  EXPECT_EQ(r.reg, 9u);
}

// A false return means a valid line with nothing to compare, as opposed to the exception for a
// malformed one. Register 0 is hardwired to zero on MIPS, so a write to it changes no state
// whatever its value, and 12345678 is dropped with it.
TEST(LogLine, BlankCommentsAndZeroWritesCarryNoCommit) {
  LogRecord r;
  for (const char* t : {"", "   ", "# a comment", "  \t# indented", "bfc00044 0 12345678", "bfc00044 $zero 1"})
    EXPECT_FALSE(parse_log_line(t, 1, false, r)) << t;
}

// One malformed line with the place and the wording of its error. `column` counts characters from
// 1, and `says` need only occur somewhere in the message.
struct BadRow {
  const char* text;
  bool cycle;
  std::size_t column;
  const char* says;
};

class BadLogLine : public ::testing::TestWithParam<BadRow> {};

TEST_P(BadLogLine, NamesTheColumnAndWhatWasExpected) {
  const BadRow& b = GetParam();
  LogRecord r;
  // If nothing is thrown, FAIL records the failure and returns from the test. The record `r` is
  // not looked at after an error, so its contents are left open here.
  try {
    parse_log_line(b.text, 12, b.cycle, r);
    FAIL() << "accepted: " << b.text;
  } catch (const LogError& e) {
    EXPECT_EQ(e.line(), 12u);
    EXPECT_EQ(e.column(), b.column) << e.what();
    EXPECT_NE(std::string(e.what()).find(b.says), std::string::npos) << e.what();
  }
}

// A bad digit is named at its own position: in "bfc00044 8 12q4" the value starts at 12 and the q
// is at 14. A token that is wrong as a whole is named at its first character, so xy gives 10. A
// missing column is named one past the end of the line: "bfc00044 8" has 10 characters and gives
// 11.
INSTANTIATE_TEST_SUITE_P(
    Malformed, BadLogLine,
    ::testing::Values(BadRow{"bfc0004g 8 1", false, 8, "bad hex digit 'g' in the PC"},
                      BadRow{"bfc00044 8 12q4", false, 14, "bad hex digit 'q' in the value"},
                      BadRow{"bfc00044 8 xxxxxxxxx", false, 12, "does not fit in 32 bits"},
                      BadRow{"bfc00044 xy 1", false, 10, "got 'xy'"},
                      BadRow{"12x bfc00044 8 1", true, 1, "expected the cycle number"},
                      BadRow{"bfc00044 8", false, 11, "expected the value"},
                      BadRow{"bfc00044", false, 9, "expected a register"},
                      BadRow{"bfc00044 32 1", false, 10, "expected a register (0-31"},
                      BadRow{"bfc00044 $q9 1", false, 10, "got '$q9'"},
                      BadRow{"bfc00044 8 1 2", false, 14, "unexpected '2' after the value"},
                      BadRow{"bfc00044 8 123456789", false, 12, "does not fit in 32 bits"},
                      BadRow{"0x 8 1", false, 1, "expected the PC in hex"},
                      BadRow{"bfc00044 M fffff010", false, 20, "expected the stored value"},
                      BadRow{"bfc00044 M", false, 11, "expected the store address"},
                      BadRow{"x12 bfc00044 8 1", true, 1, "expected the cycle number"},
                      BadRow{"12", true, 3, "expected the PC"}));

// x and z as a 4-state simulator prints them (%h: xxxxxxxx, 12xz0000, 0x for a
// 5-bit field; %d: x) read as a commit that says which columns were unknown,
// in every layout; the digits that are known keep their value.
struct UnknownRow {
  const char* text;
  const char* layout;
  // A set of flags, one for each kind of column that held x or z; two can be set together, as the
  // rows with an unknown register and value show.
  std::uint8_t unknown;
  // Bit n stands for hex digit n counted from the right. In 12xz00f0 the x is digit 5 and the z
  // digit 4, which gives 0x20 | 0x10 = 0x30, and the value with both read as 0 is 0x120000F0.
  std::uint32_t digits;  // the value's unknown hex digits
  std::uint32_t value;   // with them read as 0
  unsigned reg;
};

class UnknownColumn : public ::testing::TestWithParam<UnknownRow> {};

TEST_P(UnknownColumn, ReadsAsACommitThatSaysWhichColumnWasUnknown) {
  const UnknownRow& u = GetParam();
  const cosim::LogFormat* f = cosim::find_log_format(u.layout);
  ASSERT_NE(f, nullptr) << u.layout;
  LogRecord r;
  ASSERT_TRUE(parse_log_line(u.text, 3, *f, r)) << u.text;
  EXPECT_EQ(r.unknown, u.unknown) << u.text;
  EXPECT_EQ(r.unknown_digits, u.digits) << u.text;
  EXPECT_EQ(r.value, u.value) << u.text;
  // Compared in each row, even where the register is unknown or the line is a store: the field
  // must then read 0, not a number left over from part of the token.
  EXPECT_EQ(r.reg, u.reg) << u.text;
}

// The leading 0x is ambiguous and is settled by length. 0xxxxxxx has eight characters and is a
// known 0 with seven unknown digits (0x7F); with ten characters the first two are a prefix and
// eight unknown digits follow (0xFF). In a two-digit hex register column, 0x is a digit 0 and an
// unknown one. Unknown digits are recorded for the value alone, so an unknown PC or address leaves
// `digits` at 0.
INSTANTIATE_TEST_SUITE_P(
    FourState, UnknownColumn,
    ::testing::Values(UnknownRow{"bfc09f98 8 xxxxxxxx", "pc-reg-value", cosim::kUnknownValue, 0xFF, 0, 8},
                      UnknownRow{"bfc09f98 8 XXXXXXXX", "pc-reg-value", cosim::kUnknownValue, 0xFF, 0, 8},
                      UnknownRow{"bfc09f98 8 12xz00f0", "pc-reg-value", cosim::kUnknownValue, 0x30, 0x120000F0, 8},
                      UnknownRow{"bfc09f98 8 0xxxxxxx", "pc-reg-value", cosim::kUnknownValue, 0x7F, 0, 8},
                      UnknownRow{"bfc09f98 8 0xxxxxxxxx", "pc-reg-value", cosim::kUnknownValue, 0xFF, 0, 8},
                      UnknownRow{"bfc09f98 8 0x1z", "pc-reg-value", cosim::kUnknownValue, 0x1, 0x10, 8},
                      UnknownRow{"bfc09f98 8 zzzzzzzz", "pc-reg-value", cosim::kUnknownValue, 0xFF, 0, 8},
                      UnknownRow{"xxxxxxxx 8 00000001", "pc-reg-value", cosim::kUnknownPc, 0, 1, 8},
                      UnknownRow{"bfc09f98 x 00000001", "pc-reg-value", cosim::kUnknownReg, 0, 1, 0},
                      UnknownRow{"52437 bfc09f98 X 00000001", "cycle-pc-reg-value", cosim::kUnknownReg, 0, 1, 0},
                      UnknownRow{"   120: BFC09F98 0x 00000001", "time-pc-xreg-value", cosim::kUnknownReg, 0, 1, 0},
                      UnknownRow{"BFC09F98 1 xx xxxxxxxx", "pc-we-xreg-value",
                                 static_cast<std::uint8_t>(cosim::kUnknownReg | cosim::kUnknownValue), 0xFF, 0, 0},
                      UnknownRow{"bfc000a0 M xxxxxxxx 01000001", "pc-reg-value", cosim::kUnknownAddr, 0, 0x01000001, 0},
                      // A write enable of x, or a byte mask with an x bit: a commit that may have written.
                      UnknownRow{"bfc09f98 x 8 00000001", "pc-we-reg-value", cosim::kUnknownEnable, 0, 1, 8},
                      UnknownRow{"bfc09f98 Z 8 00000001", "pc-we-reg-value", cosim::kUnknownEnable, 0, 1, 8},
                      UnknownRow{"bfc09f98 1x11 M fffff000 00000001", "pc-we-reg-value", cosim::kUnknownEnable, 0, 1, 0},
                      UnknownRow{"bfc09f98 z 08 xxxxxxxx", "pc-we-xreg-value",
                                 static_cast<std::uint8_t>(cosim::kUnknownEnable | cosim::kUnknownValue), 0xFF, 0, 8}));

// Detection must not be put off by x digits. The register 1a can only be hex, which decides for
// the -xreg- layout, and the lines with xxxxxxxx and 1x must still count as lines that layout
// reads.
TEST(LogReader, DetectsTheLayoutOfALogWithUnknownValues) {
  testutil::TempDir dir;
  const std::string path = dir.file("x.log");
  std::FILE* w = std::fopen(path.c_str(), "wb");
  std::fputs("   10: BFC00000 1a BFC00000\n   20: BFC00004 04 xxxxxxxx\n   30: BFC00008 1x 00000001\n", w);
  std::fclose(w);
  std::FILE* f = std::fopen(path.c_str(), "rb");
  // A null format asks the reader to find the layout itself; the tests that pass `false` instead
  // fix it to the plain form without a cycle column.
  cosim::LogReader rd(f, nullptr);
  LogRecord r;
  std::vector<std::uint8_t> unknown;
  while (rd.next(r)) unknown.push_back(r.unknown);
  std::fclose(f);
  EXPECT_EQ(rd.format().name, "time-pc-xreg-value");
  // One entry per commit in log order, so the comparison also proves that no line was dropped: the
  // first is fully known, the second lacks its value and the third its register.
  EXPECT_EQ(unknown, (std::vector<std::uint8_t>{0, cosim::kUnknownValue, cosim::kUnknownReg}));
}

// A log handed to the reader through a pipe, as a testbench or a shell feeds it.
std::FILE* piped(const std::string& text, testutil::TempDir& dir) {
  // The text goes into a file in `dir`, which is then opened for reading. The caller closes the
  // returned stream and keeps `dir` alive while using it. Each call rewrites the same file, so a
  // stream from an earlier call on the same directory must be closed first.
  const std::string path = dir.file("log");
  std::FILE* w = std::fopen(path.c_str(), "wb");
  // Written by length, not as a C string, so that NUL bytes in the text reach the file; the NUL
  // row of the error test depends on it.
  std::fwrite(text.data(), 1, text.size(), w);
  std::fclose(w);
  return std::fopen(path.c_str(), "rb");
}

TEST(LogReader, StreamsLinesAcrossItsBufferAndCountsThem) {
  testutil::TempDir dir;
  std::string text = "# header\n\n";
  // Some 329,000 bytes in all, with lines of 13 to 17 bytes, so that line ends fall at many
  // different offsets of whatever block the reader takes in. The counter is written in decimal but
  // read as hex, which is harmless because the values are not checked.
  for (int i = 0; i < 20000; ++i) text += "bfc00044 8 " + std::to_string(i) + "\n";
  text += "bfc00048 9 1";  // no final newline
  std::FILE* f = piped(text, dir);
  cosim::LogReader rd(f, false);
  LogRecord r;
  std::uint64_t n = 0;
  while (rd.next(r)) {
    ++n;
    if (n == 20001) {
      EXPECT_EQ(r.reg, 9u);
      EXPECT_EQ(r.line, 20003u);
      EXPECT_TRUE(r.unterminated);
    } else {
      EXPECT_FALSE(r.unterminated);
    }
  }
  std::fclose(f);
  EXPECT_EQ(n, 20001u);
  // Counts commits, not lines: the header and the blank line are left out.
  EXPECT_EQ(rd.commits(), 20001u);
}

TEST(LogReader, EmptyLogsAndOverlongLinesAreErrors) {
  testutil::TempDir dir;
  struct Row {
    std::string text;
    std::uint64_t line;
    const char* says;
  };
  const Row rows[] = {
      {"", 0, "the log is empty"},
      {"# only\n\n# comments\n", 3, "holds no commit lines"},
      {"bfc00044 8 1\n" + std::string(5000, 'a') + "\n", 2, "longer than 4096"},
      {std::string(100000, 'a'), 1, "longer than 4096"},
      {"bfc00044 8 1\n" + std::string(3, '\0') + "\n", 2, "NUL byte"},
  };
  for (const Row& row : rows) {
    std::FILE* f = piped(row.text, dir);
    cosim::LogReader rd(f, false);
    LogRecord r;
    // The reader is drained because some rows yield a good commit before the bad line, and the
    // error comes with a later call. ADD_FAILURE does not return, so the stream is still closed
    // and the remaining rows still run.
    try {
      while (rd.next(r)) {
      }
      ADD_FAILURE() << "no error for " << row.says;
    } catch (const LogError& e) {
      EXPECT_EQ(e.line(), row.line) << e.what();
      EXPECT_NE(std::string(e.what()).find(row.says), std::string::npos) << e.what();
    }
    std::fclose(f);
  }
}

}  // namespace
}  // namespace sbst

namespace sbst {
namespace log_detection_test {

// The layout the reader settles on from a log's first lines, and what it reads.
struct DetectRow {
  // Also becomes the suffix of the test's name, so it must be unique among the rows and hold only
  // letters, digits and underscores.
  const char* name;
  std::string text;
  const char* layout;
  // The first commit need not be on the first line: a header or a line with its write enable off
  // comes before it in some rows.
  unsigned first_reg;       // the register of the first commit
  std::uint32_t first_pc;
};

// GoogleTest finds this by argument-dependent lookup and uses it to print the parameter, so a
// failure shows the row's name and not the raw bytes of the struct.
void PrintTo(const DetectRow& r, std::ostream* os) { *os << r.name; }

class LogDetection : public ::testing::TestWithParam<DetectRow> {};

TEST_P(LogDetection, SettlesOnTheLayoutThatReadsTheFirstLines) {
  const DetectRow& row = GetParam();
  testutil::TempDir dir;
  const std::string path = dir.file("log");
  {
    std::FILE* w = std::fopen(path.c_str(), "wb");
    std::fwrite(row.text.data(), 1, row.text.size(), w);
    std::fclose(w);
  }
  std::FILE* f = std::fopen(path.c_str(), "rb");
  // The image's addresses are 0xBFC00000 up.
  cosim::LogReader rd(f, nullptr, [](std::uint32_t pc) { return pc >= 0xBFC00000u && pc < 0xBFC80000u; });
  cosim::LogRecord r;
  // A single call is enough: the layout has to be settled before the first commit is handed out,
  // and that commit must already be read by it.
  ASSERT_TRUE(rd.next(r));
  std::fclose(f);
  EXPECT_EQ(rd.format().name, row.layout);
  EXPECT_TRUE(rd.detected());
  EXPECT_EQ(r.reg, row.first_reg);
  EXPECT_EQ(r.pc, row.first_pc);
}

// A layout wins by reading all the sample lines, so the later ones decide. Registers 16 and 17
// would pass as hex, but 29 would be 0x29 = 41, above 31, so decimal stays. In the next row 04 and
// 10 fit both readings and 1d leaves only hex. In the write-enable row the first line commits
// nothing, so the expected PC is the second line's.
INSTANTIATE_TEST_SUITE_P(
    Logs, LogDetection,
    ::testing::Values(
        // Two-digit registers in decimal: 10-19 are not %h's 0a-13.
        DetectRow{"decimal_two_digit_registers", "bfc00400 16 1\nbfc00404 17 2\nbfc00408 29 3\n", "pc-reg-value", 16, 0xBFC00400},
        // What %h writes for a 5-bit register: 04 and 1d.
        DetectRow{"display_h_registers", "bfc00400 04 1\nbfc00404 10 2\nbfc00408 1d 3\n", "pc-xreg-value", 4, 0xBFC00400},
        // A cycle count that would read as a PC of no image address loses to the
        // layout whose PCs are the image's.
        DetectRow{"cycle_column", "100 bfc00400 4 1\n107 bfc00404 5 2\n", "cycle-pc-reg-value", 4, 0xBFC00400},
        DetectRow{"write_enable_zero_first", "bfc00400 0 0 0\nbfc00404 1 5 2\n", "pc-we-reg-value", 5, 0xBFC00404},
        DetectRow{"time_colon_apart", "  20 : bfc00400 4 1\n  30 : bfc00404 5 2\n", "time-pc-reg-value", 4, 0xBFC00400},
        DetectRow{"header_line", "# made by tb\nPC RD WDATA\nbfc00400 4 1\n", "pc-reg-value", 4, 0xBFC00400},
        // A first line that some layout reads is a record, not a header, even
        // when all its words hold letters.
        DetectRow{"first_line_a_record", "PC=bfc0038c r4=0x00000000\nPC=bfc0039c r4=0xfffff008\n", "key-value", 4, 0xBFC0038C},
        DetectRow{"register_names_x", "bfc00400 x4 1\nbfc00404 x5 2\nbfc00408 x6 3\n", "pc-reg-value", 4, 0xBFC00400},
        DetectRow{"instruction_word", "bfc00400 24840000 4 1\nbfc00404 24a50000 5 2\n", "pc-insn-reg-value", 4, 0xBFC00400},
        // A cut last line does not count against the layout.
        DetectRow{"cut_last_line", "bfc00400 4 1\nbfc00404 5 2\nbfc0", "pc-reg-value", 4, 0xBFC00400}),
    [](const auto& i) { return std::string(i.param.name); });

}  // namespace log_detection_test
}  // namespace sbst

namespace sbst {
namespace log_layouts_test {

// The layouts beyond the columns: what each line holds, commit by commit.
struct LayoutRow {
  const char* layout;
  const char* text;
  std::size_t commits;
  std::uint32_t pc;       // of the first commit
  // The sign chooses the kind of commit expected, and a store's register is not compared. In rows
  // with no commits this and the fields around it are placeholders.
  int reg;                // of the first commit; -1: a store
  std::uint32_t value;    // of the first commit
  std::uint32_t pc2 = 0;  // of the second
};

class LayoutLine : public ::testing::TestWithParam<LayoutRow> {};

TEST_P(LayoutLine, ReadsItsCommits) {
  const LayoutRow& g = GetParam();
  const cosim::LogFormat* f = cosim::find_log_format(g.layout);
  ASSERT_NE(f, nullptr) << g.layout;
  // Two records, because a two-wide line can fill both.
  cosim::LogRecord r[2];
  // The count is asserted before any record is read, since records beyond it hold nothing from
  // this line.
  ASSERT_EQ(cosim::parse_log_records(g.text, 4, *f, r), g.commits) << g.text;
  if (!g.commits) return;
  EXPECT_EQ(r[0].line, 4u);
  EXPECT_EQ(r[0].pc, g.pc) << g.text;
  EXPECT_EQ(r[0].store, g.reg < 0) << g.text;
  if (g.reg >= 0) {
    EXPECT_EQ(r[0].reg, static_cast<unsigned>(g.reg)) << g.text;
  }
  EXPECT_EQ(r[0].value, g.value) << g.text;
  if (g.commits == 2) {
    EXPECT_EQ(r[1].pc, g.pc2) << g.text;
  }
}

// A pc= key outranks a number used as a label, so "12345678: pc=bfc00004" has PC 0xBFC00004. In
// iss-commit, 64-bit numbers keep their low 32 bits, the c768_mstatus pair is skipped, and mem
// with an address but no value is a load, so x5 remains the commit. In two-wide, a slot of dashes
// or a write to register 0 gives no commit, and the second slot's commit then moves into the first
// record.
INSTANTIATE_TEST_SUITE_P(
    Layouts, LayoutLine,
    ::testing::Values(
        LayoutRow{"key-value", "PC=bfc0038c r4=0x00000000", 1, 0xBFC0038C, 4, 0},
        LayoutRow{"key-value", "   120: WB pc=bfc0038c rd= 4 data=0000002a", 1, 0xBFC0038C, 4, 0x2A},
        LayoutRow{"key-value", "[120] commit rd=$t0 val=1 insn=24840000 pc=0xBFC0038C", 1, 0xBFC0038C, 8, 1},
        LayoutRow{"key-value", "pc=bfc000a0 M[fffff010]=01000001", 1, 0xBFC000A0, -1, 0x01000001},
        LayoutRow{"key-value", "pc=bfc00044 we=0 rd=4 data=1", 0, 0, 0, 0},
        LayoutRow{"key-value", "t=100 pc=bfc00044", 0, 0, 0, 0},
        LayoutRow{"key-value-xreg", "pc=bfc00044 rd=1f data=1", 1, 0xBFC00044, 31, 1},
        // The sign apart, other signs, brackets around a pair, the PC as a label.
        LayoutRow{"key-value", "[100] WB: x8 <= 0x12340000 (pc=0xbfc00000)", 1, 0xBFC00000, 8, 0x12340000},
        LayoutRow{"key-value", "t=100 pc = bfc00000 $t0 = 12340000", 1, 0xBFC00000, 8, 0x12340000},
        LayoutRow{"key-value", "0xbfc00000: x8 := 0x12340000", 1, 0xBFC00000, 8, 0x12340000},
        LayoutRow{"key-value", "12345678: pc=bfc00004 rd=9 data=2", 1, 0xBFC00004, 9, 2},
        LayoutRow{"iss-commit", "core   0: 3 0xbfc00000 (0x3c081234) x8  0x12340000", 1, 0xBFC00000, 8, 0x12340000},
        LayoutRow{"iss-commit", "core   0: 3 0xbfc000a0 (0xac850000) mem 0xfffff010 0x01000001", 1, 0xBFC000A0, -1, 0x01000001},
        LayoutRow{"iss-commit", "core   0: 3 0xbfc000a4 (0x8c850000) x5  0x00000007 mem 0x80001000", 1, 0xBFC000A4, 5, 7},
        LayoutRow{"iss-commit", "core   0: 3 0xbfc000a8 (0x00000000)", 0, 0, 0, 0},
        // The instruction log's line beside the commit line.
        LayoutRow{"iss-commit", "core   0: 0xbfc00000 (0x3c081234) lui t0, 0x1234", 0, 0, 0, 0},
        LayoutRow{"iss-commit", "core   0: 0xffffffffbfc00000 (0x3c081234) x8 0xffffffff80000000", 1, 0xBFC00000, 8, 0x80000000},
        LayoutRow{"iss-commit", "core 1: 3 0xbfc00000 (0x3c081234) c768_mstatus 0x8 x8 0x12340000", 1, 0xBFC00000, 8, 0x12340000},
        LayoutRow{"two-wide", "bfc00000 8 1  bfc00004 9 2", 2, 0xBFC00000, 8, 1, 0xBFC00004},
        LayoutRow{"two-wide", "100 bfc00000 8 1 | bfc00004 9 2", 2, 0xBFC00000, 8, 1, 0xBFC00004},
        LayoutRow{"two-wide", "  107  bfc00000 8 1 | - - -", 1, 0xBFC00000, 8, 1},
        LayoutRow{"two-wide", "bfc00000 M fffff010 1 ; bfc00004 9 2", 2, 0xBFC00000, -1, 1, 0xBFC00004},
        LayoutRow{"two-wide", "bfc00000 0 0 bfc00004 9 2", 1, 0xBFC00004, 9, 2},
        LayoutRow{"bracket-pc-reg-value", "[30] bfc00000 8 1", 1, 0xBFC00000, 8, 1},
        LayoutRow{"pc-insn-reg-value", "0xbfc00000 0x3c081234 x8 0x12340000", 1, 0xBFC00000, 8, 0x12340000},
        LayoutRow{"cycle-pc-insn-reg-value", "100 bfc00004 ac850000 M fffff010 1", 1, 0xBFC00004, -1, 1},
        LayoutRow{"bracket-pc-reg-value", "[  30 ns] bfc00000 x8 1", 1, 0xBFC00000, 8, 1}),
    [](const auto& i) { return "row" + std::to_string(i.index); });

// Half a commit is an error where none at all is not: "t=100 pc=bfc00044" reads as no commit, but
// a register without a value, or a value without a register, throws. A third commit on a two-wide
// line is refused too, not silently dropped.
TEST(LayoutLine, MalformedLinesOfTheNewLayoutsAreErrors) {
  const struct {
    const char* layout;
    const char* text;
    const char* says;
  } rows[] = {
      {"iss-commit", "core   0: 3 0xbfc00000 x8 1", "expected the instruction word in parentheses"},
      {"iss-commit", "core   0: 3 0xbfc00000 (0x3c081234) x8", "expected the value (hex) after 'x8'"},
      {"key-value", "pc=bfc00000 rd=4", "a register with no value"},
      {"key-value", "pc=bfc00000 data=4", "a value with no register"},
      {"key-value", "rd=4 data=1", "expected a PC="},
      {"two-wide", "bfc00000 8 1 bfc00004 9 2 bfc00008 3 3", "after the second commit"},
      {"bracket-pc-reg-value", "[30 bfc00000 8 1", "expected ']'"},
  };
  for (const auto& row : rows) {
    cosim::LogRecord r[2];
    try {
      cosim::parse_log_records(row.text, 2, *cosim::find_log_format(row.layout), r);
      ADD_FAILURE() << "accepted: " << row.text;
    } catch (const cosim::LogError& e) {
      // The offending text is added to the output because one test covers all the rows, and the
      // message alone would not tell which of them failed.
      EXPECT_NE(std::string(e.what()).find(row.says), std::string::npos) << row.text << ": " << e.what();
    }
  }
}

}  // namespace log_layouts_test
}  // namespace sbst
