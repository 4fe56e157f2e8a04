// Every ROM format written and parsed back gives the words it was given, with
// and without padding to a memory's depth; the readers reject what a memory
// loader would read differently, and say on which line.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "rom/parse.hpp"
#include "rom/readers.hpp"
#include "rom/rom.hpp"
#include "tests/rom/rom_fixture.hpp"

namespace {

using namespace sbst;
using romtest::seed1;

using Reader = std::function<std::vector<std::uint32_t>(const std::string&)>;

// One row of the round-trip table. write is a plain function pointer because the writers share one
// signature, while read is a std::function so that a lambda with a byte order built in fits the
// same field.
struct Trip {
  const char* name;
  // googletest finds this friend by argument-dependent lookup and prints the row's name when a
  // test fails. Without it the parameter would be shown as a dump of the struct's raw bytes.
  friend void PrintTo(const Trip& p, std::ostream* os) { *os << p.name; }
  std::string (*write)(const image::Image&, const rom::RomOptions&);
  Reader read;
  // Handed to the writer. In a bin row it must match the order built into read, because a raw
  // binary holds nothing that tells the reader which order was used.
  rom::Endian endian;
  std::uint32_t extra_words;  // padding beyond the image, 0 for none
};

// A view of the characters as bytes, without a copy: the string must outlive the span. The lambdas
// below use it within one call, while their argument is still alive.
std::span<const std::uint8_t> text_bytes(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// The byte order is fixed inside the lambda so that binary and text readers have the same type.
// The pairing matters: the reset jump 0x0BF000E3 is stored big-endian as 0B F0 00 E3, and kBinLE
// would read those bytes as 0xE300F00B.
const Reader kBinLE = [](const std::string& s) { return rom::read_bin(text_bytes(s), rom::Endian::Little); };
const Reader kBinBE = [](const std::string& s) { return rom::read_bin(text_bytes(s), rom::Endian::Big); };
const Reader kHex = [](const std::string& s) { return rom::read_hex(s); };
const Reader kCoe = [](const std::string& s) { return rom::read_coe(s); };
const Reader kMif = [](const std::string& s) { return rom::read_mif(s); };

class RoundTrip : public ::testing::TestWithParam<Trip> {};

// Writes the seed-1 image with the row's options, reads the file back and compares it with the
// image's own words plus zeros. A ParseError from the reader or a RomError from the writer escapes
// the body and fails the row.
TEST_P(RoundTrip, WrittenThenReadGivesTheSameWords) {
  const Trip& t = GetParam();
  const image::Image& img = seed1();
  rom::RomOptions o;
  o.endian = t.endian;
  const std::size_t depth = img.text.size() + t.extra_words;
  // Without padding rom_words keeps its default, so those rows also check that the writer then
  // takes the image's own size as the depth.
  if (t.extra_words) o.rom_words = static_cast<std::uint32_t>(depth);
  const std::string file = t.write(img, o);
  const std::vector<std::uint32_t> words = t.read(file);
  // Fatal, since front() below needs at least one word; a wrong length is also clearer to read
  // than two long vectors that differ.
  ASSERT_EQ(words.size(), depth);
  EXPECT_EQ(words, romtest::padded(img, depth));
  // This value is worked out from the jump encoding and not taken from the image, so an image
  // whose own first word is wrong fails here although both sides of the comparison above agree.
  EXPECT_EQ(words.front(), romtest::kResetJump);
}

// Text formats appear with both byte orders while their reader stays the same, which holds them to
// a byte-order-free text. Padding by one word is the smallest tail there is, where the first and
// the last padding index are the same. The final lambda turns name into part of the test's name,
// so names must be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Formats, RoundTrip,
    ::testing::Values(Trip{"bin_little", rom::write_bin, kBinLE, rom::Endian::Little, 0},
                      Trip{"bin_little_padded", rom::write_bin, kBinLE, rom::Endian::Little, 13},
                      Trip{"bin_big", rom::write_bin, kBinBE, rom::Endian::Big, 0},
                      Trip{"bin_big_padded", rom::write_bin, kBinBE, rom::Endian::Big, 13},
                      // Word-valued formats: the same text whatever the byte order.
                      Trip{"hex", rom::write_hex, kHex, rom::Endian::Little, 0},
                      Trip{"hex_padded", rom::write_hex, kHex, rom::Endian::Big, 13},
                      Trip{"coe", rom::write_coe, kCoe, rom::Endian::Little, 0},
                      Trip{"coe_padded", rom::write_coe, kCoe, rom::Endian::Big, 13},
                      Trip{"mif", rom::write_mif, kMif, rom::Endian::Little, 0},
                      Trip{"mif_padded_by_one", rom::write_mif, kMif, rom::Endian::Little, 1},
                      Trip{"mif_padded", rom::write_mif, kMif, rom::Endian::Big, 13}),
    [](const auto& info) { return std::string(info.param.name); });

// Pins the actual bytes. The round trip cannot do that alone: a writer and a reader that swapped
// the two orders in the same way would still agree with each other.
TEST(RomBytes, BinLaysOutEachWordInTheChosenOrder) {
  const image::Image& img = seed1();
  rom::RomOptions o;
  // The options are left untouched here, so this also fixes little-endian as the default order.
  const std::string le = rom::write_bin(img, o);
  o.endian = rom::Endian::Big;
  const std::string be = rom::write_bin(img, o);
  ASSERT_EQ(le.size(), img.text.size() * 4);
  ASSERT_EQ(be.size(), le.size());
  const std::uint32_t j = romtest::kResetJump;
  // The shifts bind tighter than &, so each term is one byte of j. For 0x0BF000E3 the
  // little-endian file starts E3 00 F0 0B and the big-endian one 0B F0 00 E3. The braces build the
  // string from a list of characters, which keeps the zero byte; a C string would end at it.
  EXPECT_EQ(le.substr(0, 4), std::string({char(j & 0xFF), char(j >> 8 & 0xFF), char(j >> 16 & 0xFF), char(j >> 24)}));
  EXPECT_EQ(be.substr(0, 4), std::string({char(j >> 24), char(j >> 16 & 0xFF), char(j >> 8 & 0xFF), char(j & 0xFF)}));
}

TEST(RomText, HexIsOneEightDigitWordPerLineWithAFinalNewline) {
  const image::Image& img = seed1();
  // Runs once at the image's own size and once with five words of padding, so that the line rules
  // hold for the fill as well as for the text.
  for (std::uint32_t extra : {0u, 5u}) {
    rom::RomOptions o;
    if (extra) o.rom_words = static_cast<std::uint32_t>(img.text.size() + extra);
    const std::string hex = rom::write_hex(img, o);
    ASSERT_FALSE(hex.empty());
    EXPECT_EQ(hex.back(), '\n') << "a last word without a newline is lost by some simulators";
    const auto ls = romtest::lines(hex);
    // The line splitter yields no empty entry after a final newline, so the number of lines is the
    // number of words.
    ASSERT_EQ(ls.size(), img.text.size() + extra);
    for (std::size_t i = 0; i < ls.size(); ++i) {
      // No @ addresses, no 0x, no byte-wide words: line i is word i.
      ASSERT_EQ(ls[i].size(), 8u) << "line " << i + 1 << ": '" << ls[i] << "'";
      ASSERT_EQ(ls[i].find_first_not_of("0123456789ABCDEFabcdef"), std::string::npos) << "line " << i + 1;
    }
    // The reset jump spelled out as text: 0x08000000 for opcode 2, joined with the word index
    // 0x03F000E3, in upper case and with its leading zero.
    EXPECT_EQ(ls[0], "0BF000E3");
    EXPECT_EQ(ls.back(), extra ? "00000000" : ls[img.text.size() - 1]);
  }
}

TEST(RomText, MifDepthIsTheMemoryDepthAndPaddingIsOneRange) {
  const image::Image& img = seed1();
  const std::size_t w = img.text.size();
  rom::RomOptions o;
  std::string mif = rom::write_mif(img, o);
  // The newline in front ties the match to the start of a line, so a DEPTH within a comment line
  // cannot satisfy it.
  EXPECT_NE(mif.find("\nDEPTH=" + std::to_string(w) + ";\n"), std::string::npos);
  EXPECT_NE(mif.find("\nWIDTH=32;\n"), std::string::npos);
  EXPECT_EQ(mif.find(".."), std::string::npos) << "an unpadded image needs no fill";
  // 0x20000 words is 131072, and the last index is 0x1FFFF. The image ends at index w - 1, so the
  // fill has to run from w to 1FFFF.
  o.rom_words = 0x20000;
  mif = rom::write_mif(img, o);
  EXPECT_NE(mif.find("\nDEPTH=131072;\n"), std::string::npos);
  char range[64];
  // Addresses are expected with five hex digits, the width of 1FFFF. Ending the pattern with END
  // makes the fill the last entry, and \"one range\" means that nothing stands between it and the
  // end of the content.
  std::snprintf(range, sizeof range, "[%05zX..1FFFF] : 0;\nEND;\n", w);
  EXPECT_NE(mif.find(range), std::string::npos) << "expected the fill " << range;
}

TEST(RomText, CoeEndsItsVectorWithASemicolon) {
  const auto ls = romtest::lines(rom::write_coe(seed1(), {}));
  std::size_t v = 0;
  while (v < ls.size() && ls[v] != "memory_initialization_vector=") ++v;
  // Stops the test when the vector's key line is absent, since the checks below index lines
  // relative to v.
  ASSERT_LT(v, ls.size());
  EXPECT_EQ(ls[v - 1], "memory_initialization_radix=16;");
  // Counts the lines after the key line: the vector has one word on each, with no blank line or
  // comment among them.
  ASSERT_EQ(ls.size() - v - 1, seed1().text.size());
  // The bound i + 1 < ls.size() leaves out the last line, which must close the vector with a
  // semicolon where the others have a comma.
  for (std::size_t i = v + 1; i + 1 < ls.size(); ++i) ASSERT_EQ(ls[i].back(), ',') << "line " << i + 1;
  EXPECT_EQ(ls.back().back(), ';');
}

// Checks both limits of the depth: no smaller than the image, no larger than the address space
// above the reset address allows.
TEST(RomDepth, TooSmallADepthNamesTheDepthAndTheSize) {
  const image::Image& img = seed1();
  const std::size_t w = img.text.size();
  rom::RomOptions o;
  o.rom_words = static_cast<std::uint32_t>(w - 1);
  // A try block and not EXPECT_THROW, because the message is checked too. FAIL records the failure
  // and returns from the test, so it does not end up in the handler.
  try {
    rom::write_mif(img, o);
    FAIL() << "a ROM one word short was accepted";
  } catch (const rom::RomError& e) {
    const std::string m = e.what();
    // The user needs both numbers to correct the option: the depth that was asked for and the
    // number of words the image takes.
    EXPECT_NE(m.find(std::to_string(w - 1)), std::string::npos) << m;
    EXPECT_NE(m.find(std::to_string(w) + " words"), std::string::npos) << m;
  }
  o.rom_words = static_cast<std::uint32_t>(w);  // exactly full fits
  EXPECT_EQ(rom::rom_depth(img, o), w);
  // The largest ROM is 1048576 words, or 0x400000 bytes; from 0xBFC00000 it ends exactly at
  // 0xC0000000. One more word would cross that address. rom_depth is called directly here, so the
  // limit is checked without writing a file.
  o.rom_words = rom::kMaxRomWords + 1;  // past 0xC0000000
  EXPECT_THROW(rom::rom_depth(img, o), rom::RomError);
}

// ---- what other tools write, read by our readers

struct Foreign {
  const char* name;
  friend void PrintTo(const Foreign& p, std::ostream* os) { *os << p.name; }
  // The row holds the reader itself, so a single test body serves the three text formats.
  Reader read;
  std::string text;
  std::vector<std::uint32_t> words;
};

class ForeignSyntax : public ::testing::TestWithParam<Foreign> {};

// Compares the whole vector, so a word too many fails just as a wrong one does. A reader that
// rejects the text throws, which fails the row as well.
TEST_P(ForeignSyntax, IsReadAsAMemoryLoaderReadsIt) { EXPECT_EQ(GetParam().read(GetParam().text), GetParam().words); }

// Some rows traced: \"@00000000 1 2\" fills indices 0 and 1, 3 goes to index 2 and @3 places
// dead_beef, where the underscore is a digit separator. \"[0..3] : A B\" repeats its list until
// the range is full, giving A B A B. In radix 2, 101 is 5. The out-of-order rows name index 2
// first, so a reader that simply appended words would return them in the wrong order.
INSTANTIATE_TEST_SUITE_P(
    Readers, ForeignSyntax,
    ::testing::Values(
        Foreign{"hex_addresses_and_comments", kHex, "/* header */\n@00000000 1 2 // two\n3 /* x\ny */ @3 dead_beef\n",
                {1, 2, 3, 0xDEADBEEF}},
        Foreign{"hex_without_final_newline", kHex, "0BF000E3\n00000021", {0x0BF000E3, 0x21}},
        Foreign{"mif_many_words_per_entry", kMif,
                "-- c\nDEPTH = 4;\nWIDTH = 32;\nADDRESS_RADIX = HEX;\nDATA_RADIX = HEX;\nCONTENT BEGIN\n"
                "0000: 1 2 3\n ffffffff;\nEND;",
                {1, 2, 3, 0xFFFFFFFF}},
        Foreign{"mif_range_repeats_its_pattern", kMif,
                "WIDTH=32; DEPTH=6; ADDRESS_RADIX=DEC; DATA_RADIX=HEX; % block\ncomment % CONTENT BEGIN\n"
                "[0..3] : A B; 4 : C; 5 : D; END;",
                {0xA, 0xB, 0xA, 0xB, 0xC, 0xD}},
        Foreign{"coe_comments_and_spaces", kCoe,
                "; header\nmemory_initialization_radix = 16; trailing comment\nmemory_initialization_vector =\n"
                "1, 2,\n  ffffffff ;\n",
                {1, 2, 0xFFFFFFFF}},
        // Entries in any order: the map is laid out once it is whole.
        Foreign{"hex_addresses_out_of_order", kHex, "@2 c\n@0 a b\n", {0xA, 0xB, 0xC}},
        Foreign{"mif_fill_before_the_words_it_follows", kMif,
                "WIDTH=32; DEPTH=4; CONTENT BEGIN [2..3] : 7; 0 : 1 2; END;", {1, 2, 7, 7}},
        Foreign{"coe_radix_2", kCoe, "memory_initialization_radix=2;\nmemory_initialization_vector=101, 1;",
                {5, 1}}),
    [](const auto& info) { return std::string(info.param.name); });

// One text that a reader must refuse, with the line and the part of the message that the refusal
// has to carry. The trailing member has a default, so most rows leave it out.
struct Bad {
  const char* name;
  friend void PrintTo(const Bad& p, std::ostream* os) { *os << p.name; }
  Reader read;
  std::string text;
  int line;             // 0: the file as a whole
  const char* problem;  // part of the message
  // Non-zero: the text is that many zero bytes instead, made when the test
  // runs (made when the tests are listed, 4 MiB would be built and copied in
  // every test process).
  std::size_t zeros = 0;
};

class Malformed : public ::testing::TestWithParam<Bad> {};

// Refusing is not enough: the line and the quoted problem must match too, so a text that is
// rejected for some other reason fails. An exception of another type is not caught here and also
// fails the row.
TEST_P(Malformed, IsAnErrorThatSaysWhere) {
  const Bad& b = GetParam();
  try {
    // A non-zero count takes the place of the text altogether; text is then unused and left empty
    // in the row.
    b.read(b.zeros ? std::string(b.zeros, '\0') : b.text);
    FAIL() << "accepted";
  } catch (const rom::ParseError& e) {
    EXPECT_EQ(e.line(), b.line) << e.what();
    EXPECT_NE(std::string(e.what()).find(b.problem), std::string::npos) << e.what();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Readers, Malformed,
    ::testing::Values(
        Bad{"bin_partial_word", kBinLE, "12345", 0, "not a whole number"},
        Bad{"hex_word_wider_than_32_bits", kHex, "00000000\n123456789\n", 2, "more than 8"},
        Bad{"hex_not_hex", kHex, "00000000\n0000000g\n", 2, "not a hex word"},
        Bad{"hex_hole", kHex, "@2 00000001\n", 0, "no value for word index 0"},
        Bad{"hex_word_twice", kHex, "1\n2\n@1 3\n", 3, "given twice (first on line 2)"},
        Bad{"hex_unclosed_comment", kHex, "1\n/* 2\n", 2, "never closed"},
        Bad{"coe_vector_before_radix", kCoe, "memory_initialization_vector=1;", 1, "before"},
        Bad{"coe_unterminated_vector", kCoe, "memory_initialization_radix=16;\nmemory_initialization_vector=\n1,\n2\n",
            4, "not ended"},
        Bad{"coe_empty_value", kCoe, "memory_initialization_radix=16;\nmemory_initialization_vector=1,,2;", 2, "empty"},
        Bad{"coe_text_after_vector", kCoe,
            "memory_initialization_radix=16;\nmemory_initialization_vector=1;\nmemory_initialization_radix=16;", 3,
            "last keyword"},
        Bad{"coe_value_too_wide", kCoe, "memory_initialization_radix=16;\nmemory_initialization_vector=100000000;", 2,
            "32-bit"},
        Bad{"mif_byte_wide", kMif, "WIDTH=8;\nDEPTH=2;\nCONTENT BEGIN\n0 : 1;\n1 : 2;\nEND;", 1,
            "WIDTH=8: this reader reads 32-bit memories"},
        Bad{"mif_address_past_depth", kMif, "WIDTH=32;\nDEPTH=2;\nCONTENT BEGIN\n0 : 1;\n2 : 2;\nEND;", 5, "beyond"},
        Bad{"mif_missing_word", kMif, "WIDTH=32;\nDEPTH=3;\nCONTENT BEGIN\n0 : 1;\n1 : 2;\nEND;", 0,
            "no value for word index 2"},
        Bad{"mif_overlapping_range", kMif, "WIDTH=32;\nDEPTH=3;\nCONTENT BEGIN\n[0..2] : 0;\n1 : 2;\nEND;", 5,
            "given twice"},
        Bad{"mif_no_end", kMif, "WIDTH=32;\nDEPTH=1;\nCONTENT BEGIN\n0 : 1;\n", 4, "END"},
        // What the file holds is quoted so that every byte prints: a NUL
        // would end the message on a terminal, a byte-order mark is invisible.
        Bad{"hex_byte_order_mark", kHex, "\xEF\xBB\xBF" "0BF000E3\n", 1,
            "the file begins with the bytes EF BB BF, a UTF-8 byte-order mark, which $readmemh does not skip"},
        Bad{"hex_nul_byte", kHex, std::string("0\n12\0" "34\n", 7), 2, "'12\\x0034' is not a hex word"},
        // UTF-8 is text, as every message has it; a byte that is none is shown.
        Bad{"hex_utf8_letter", kHex, "0\n\xC3\xA9" "0\n", 2, "'\xC3\xA9" "0' is not a hex word"},
        Bad{"hex_bytes_that_are_no_utf8", kHex, "0\n\xFF\xC3" "0\n", 2, "'\\xFF\\xC3" "0' is not a hex word"},
        Bad{"hex_escape_sequence", kHex, "0\n\x1B[2J0\n", 2, "'\\x1B[2J0' is not a hex word"},
        Bad{"hex_long_word_of_other_bytes", kHex, "0\nabcdefgh0\n", 2, "'abcdefgh0' is not a hex word"},
        Bad{"hex_beyond_the_largest_rom", kHex, "@FFFFFF 0", 1,
            "word index 16777215 (@FFFFFF) lies beyond the largest boot ROM, 1048576 words (4 MiB)"},
        Bad{"hex_sparse_within_the_largest_rom", kHex, "@FFFFF 0", 0, "no value for word index 0"},
        Bad{"hex_word_twice_where_the_file_meets_it", kHex, "1\n2\n@1 3\n@0 4\n", 3,
            "word index 1 is given twice (first on line 2)"},
        Bad{"coe_byte_order_mark", kCoe, "\xEF\xBB\xBF" "memory_initialization_radix=16;\nmemory_initialization_vector=1;",
            1, "EF BB BF"},
        Bad{"coe_control_byte", kCoe, "\x01=1;", 1, "expected a keyword, found '\\x01'"},
        Bad{"coe_radix_without_semicolon", kCoe, "memory_initialization_radix=16\nmemory_initialization_vector=1;", 1,
            "expected ';' after the radix '16'"},
        Bad{"coe_value_without_comma", kCoe, "memory_initialization_radix=16;\nmemory_initialization_vector=1\n2;", 2,
            "expected ',' or ';' after '1'"},
        Bad{"coe_radix_twice", kCoe,
            "memory_initialization_radix=16;\nmemory_initialization_radix=2;\nmemory_initialization_vector=1;", 2,
            "memory_initialization_radix is given twice (first on line 1)"},
        Bad{"mif_byte_order_mark", kMif, "\xEF\xBB\xBF" "WIDTH=32;\nDEPTH=1;\nCONTENT BEGIN\n0 : 1;\nEND;", 1,
            "EF BB BF"},
        Bad{"mif_control_byte", kMif, "WIDTH=32;\nDEPTH=1;\nCONTENT BEGIN\n0 : \x01;\nEND;", 4,
            "unexpected character '\\x01'"},
        Bad{"mif_depth_past_32_bits", kMif, "WIDTH=32;\nDEPTH=4294967296;\nCONTENT BEGIN\n0 : 1;\nEND;", 2,
            "DEPTH=4294967296 is too large: the largest boot ROM holds 1048576 words (4 MiB)"},
        Bad{"mif_depth_past_the_largest_rom", kMif, "WIDTH=32;\nDEPTH=1048577;\nCONTENT BEGIN\n0 : 1;\nEND;", 2,
            "DEPTH=1048577 is too large"},
        Bad{"mif_depth_zero", kMif, "WIDTH=32;\nDEPTH=0;\nCONTENT BEGIN\n0 : 1;\nEND;", 2,
            "DEPTH '0' is not a positive number"},
        Bad{"mif_depth_twice", kMif, "WIDTH=32;\nDEPTH=2;\nDEPTH=1;\nCONTENT BEGIN\n0 : 1;\nEND;", 3,
            "DEPTH is given twice (first on line 2)"},
        Bad{"mif_width_twice", kMif, "WIDTH=32;\nwidth=32;\nDEPTH=1;\nCONTENT BEGIN\n0 : 1;\nEND;", 2,
            "WIDTH is given twice (first on line 1)"},
        Bad{"mif_address_radix_twice", kMif,
            "WIDTH=32;\nDEPTH=1;\nADDRESS_RADIX=HEX;\nADDRESS_RADIX=DEC;\nCONTENT BEGIN\n0 : 1;\nEND;", 4,
            "ADDRESS_RADIX is given twice (first on line 3)"},
        Bad{"mif_data_radix_twice", kMif,
            "WIDTH=32;\nDEPTH=1;\nDATA_RADIX=HEX;\nDATA_RADIX=DEC;\nCONTENT BEGIN\n0 : 10;\nEND;", 4,
            "DATA_RADIX is given twice (first on line 3)"},
        Bad{"mif_list_past_depth", kMif, "WIDTH=32;\nDEPTH=2;\nCONTENT BEGIN\n0 : 1 2 3;\nEND;", 4, "run past DEPTH=2"},
        Bad{"mif_entry_before_the_fill_it_overlaps", kMif,
            "WIDTH=32;\nDEPTH=3;\nCONTENT BEGIN\n1 : 2;\n[0..2] : 0;\nEND;", 5,
            "word index 1 is given twice (first on line 4)"},
        Bad{"bin_larger_than_the_largest_rom", kBinLE, "", 0,
            "4194308 bytes is more than the largest boot ROM holds, 1048576 words (4 MiB)", 4 * rom::kMaxRomWords + 4}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- cases.tsv

TEST(CasesTsv, ReadBackGivesEveryRecord) {
  // Writes the seed-1 table, checks its two leading lines literally, then compares the parsed
  // table with the image record by record.
  const image::Image& img = seed1();
  const std::string tsv = rom::write_cases_tsv(img, {});
  const auto ls = romtest::lines(tsv);
  // Needs the image line, the header and at least one row before the lines are indexed.
  ASSERT_GT(ls.size(), 2u);
  // The first line names the image: its digest is that of the text words as
  // little-endian bytes, i.e. of an unpadded little-endian boot.bin.
  const std::string bin = rom::write_bin(img, {});
  // The digest is worked out from the binary writer's output and not copied from the table, so it
  // ties the two files to each other.
  const std::string digest = rom::parse::sha256_hex({reinterpret_cast<const std::uint8_t*>(bin.data()), bin.size()});
  EXPECT_EQ(ls[0], "# sbst cases.tsv seed=1 cases=" + std::to_string(img.cases.size()) +
                       " text=0xBFC00000 words=" + std::to_string(img.text.size()) + " sha256=" + digest);
  EXPECT_EQ(ls[1], "test\tcase\ttemplate\tbegin\tend\tvector\tunder_test\tchecks");
  const rom::CaseTable t = rom::read_cases_tsv(tsv);
  EXPECT_EQ(t.image.seed, 1u);
  EXPECT_EQ(t.image.cases, img.cases.size());
  EXPECT_EQ(t.image.text_base, img.text_base);
  EXPECT_EQ(t.image.words, img.text.size());
  EXPECT_EQ(t.image.sha256, digest);
  ASSERT_EQ(t.cases.size(), img.cases.size());
  // A floor on the number of records, so that the loop below cannot pass by having next to nothing
  // to compare.
  ASSERT_GT(t.cases.size(), 1000u);
  for (std::size_t k = 0; k < t.cases.size(); ++k) {
    const auto& a = t.cases[k];
    const auto& b = img.cases[k];
    SCOPED_TRACE("test " + std::to_string(b.test) + " case " + std::to_string(b.index));
    EXPECT_EQ(t.lines[k], static_cast<int>(k) + 3);
    ASSERT_EQ(std::tie(a.test, a.index, a.tmpl, a.begin, a.end, a.iut),
              std::tie(b.test, b.index, b.tmpl, b.begin, b.end, b.iut));
    // Sizes are compared first and fatally, because the loop indexes both vectors with the same f.
    // The checks below follow the same pattern.
    ASSERT_EQ(a.vector.size(), b.vector.size());
    for (std::size_t f = 0; f < a.vector.size(); ++f)
      ASSERT_EQ(std::tie(a.vector[f].name, a.vector[f].value), std::tie(b.vector[f].name, b.vector[f].value));
    ASSERT_EQ(a.checks.size(), b.checks.size());
    for (std::size_t c = 0; c < a.checks.size(); ++c)
      ASSERT_EQ(std::tie(a.checks[c].at, a.checks[c].what, a.checks[c].kind),
                std::tie(b.checks[c].at, b.checks[c].what, b.checks[c].kind));
  }
}

// A small table: the image line for 64 words at 0 and `cases` rows.
std::string small_table(std::size_t cases, const std::string& rows) {
  // The caller's rows must bring their own newlines. The announced count is a separate argument,
  // so a test can make it disagree with the rows it passes.
  rom::CasesImage ci;
  ci.seed = 9;
  ci.cases = cases;
  ci.text_base = 0;
  // 64 words from address 0 put the text at 0x00 to 0xFF, the range that the address checks in the
  // rows below are measured against.
  ci.words = 64;
  ci.sha256 = std::string(64, 'a');
  return rom::cases_comment(ci) + "\n" + std::string(rom::kCasesHeader) + "\n" + rows;
}

// One faulty row and the words its error must contain. The line is not stored, because the test
// places each row on the same one.
struct BadRow {
  const char* name;
  friend void PrintTo(const BadRow& p, std::ostream* os) { *os << p.name; }
  std::string row;  // the fifth line, after the image line, the header, one good row and a blank line
  const char* problem;
};

class MalformedCases : public ::testing::TestWithParam<BadRow> {};

TEST_P(MalformedCases, NameTheLine) {
  const std::string text = small_table(2, "1\t1\tcase_lui\t0x10\t0x20\tV=0x1\t\t\n\n" + GetParam().row + "\n");
  try {
    rom::read_cases_tsv(text);
    FAIL() << "accepted";
  } catch (const rom::ParseError& e) {
    EXPECT_EQ(e.line(), 5) << e.what();  // the blank line 4 still counts
    EXPECT_NE(std::string(e.what()).find(GetParam().problem), std::string::npos) << e.what();
  }
}

// Ends are exclusive. The range 0x10 to 0x20 therefore does not hold an instruction at 0x20, and
// 0xF0 to 0x104 runs past the text's end at 0x100; its message shows the last byte, 0x103. Apart
// from the first row, each has at least the six fields up to the vector, so that it gets past the
// field count and reaches the fault it is named for.
INSTANTIATE_TEST_SUITE_P(
    Rows, MalformedCases,
    ::testing::Values(BadRow{"too_few_fields", "1\t2\tcase_lui\t0x10", "found 4"},
                      BadRow{"test_out_of_range", "74\t1\tcase_lui\t0x10\t0x20\t", "test '74'"},
                      BadRow{"case_not_a_number", "1\tx\tcase_lui\t0x10\t0x20\t", "case 'x'"},
                      BadRow{"address_without_0x", "1\t2\tcase_lui\t10\t0x20\t", "begin '10'"},
                      BadRow{"unaligned_end", "1\t2\tcase_lui\t0x10\t0x22\t", "word addresses"},
                      BadRow{"empty_range", "1\t2\tcase_lui\t0x20\t0x20\t", "ends at or before"},
                      BadRow{"outside_the_text", "1\t2\tcase_lui\t0xF0\t0x104\t",
                             "0x000000F0..0x00000103 lies outside the text 0x00000000..0x000000FF"},
                      BadRow{"vector_without_value", "1\t2\tcase_lui\t0x10\t0x20\tV", "name=value"},
                      BadRow{"iut_outside_the_case", "1\t2\tcase_lui\t0x10\t0x20\t\t0x20", "not a word of the case"},
                      BadRow{"check_without_what", "1\t2\tcase_lui\t0x10\t0x20\t\t\t0x14=", "address=what"},
                      BadRow{"same_case_twice", "1\t1\tcase_lui\t0x20\t0x30\t", "first on line 3"}),
    [](const auto& info) { return std::string(info.param.name); });

// The whole file: the line that names the image, and a file cut short, which
// would otherwise leave cases out without a word.
struct Table {
  std::string text;
  int line;
  std::string problem;
};
// The table is made when its test runs, not when the tests are listed: three
// of them start from the seed-1 image, and every test process (ctest starts
// one per suite, and one case may be run alone) would otherwise build it and
// write its cases first.
struct BadTable {
  const char* name;
  friend void PrintTo(const BadTable& p, std::ostream* os) { *os << p.name; }
  // The lambdas in the table capture nothing, which is what lets them convert to this plain
  // function pointer.
  Table (*make)();
};

std::string seed1_tsv() { return rom::write_cases_tsv(seed1(), {}); }
// The search starts at size() - 2, just before the final newline, and so finds the newline that
// ends the row before: \"a\\nb\\n\" becomes \"a\\n\". The text must hold at least two characters
// and end in a newline.
std::string without_last_row(const std::string& t) { return t.substr(0, t.rfind('\n', t.size() - 2) + 1); }
// Counts newlines, which equals the number of the last line when the text ends in one.
int line_count(const std::string& t) { return static_cast<int>(std::count(t.begin(), t.end(), '\n')); }

class MalformedTable : public ::testing::TestWithParam<BadTable> {};

TEST_P(MalformedTable, IsRefused) {
  // make runs here, inside the test body, and its result carries the expected line because some of
  // those numbers depend on the size of the table.
  const Table b = GetParam().make();
  try {
    rom::read_cases_tsv(b.text);
    FAIL() << "accepted";
  } catch (const rom::ParseError& e) {
    EXPECT_EQ(e.line(), b.line) << e.what();
    EXPECT_NE(std::string(e.what()).find(b.problem), std::string::npos) << e.what();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Tables, MalformedTable,
    ::testing::Values(
        BadTable{"no_image_line",
                 [] {
                   return Table{std::string(rom::kCasesHeader) + "\n1\t1\tcase_lui\t0x10\t0x20\t\n", 1,
                                "names the image"};
                 }},
        BadTable{"image_line_without_digest",
                 [] {
                   return Table{"# sbst cases.tsv seed=1 cases=0 text=0x0 words=4\n" + std::string(rom::kCasesHeader) + "\n",
                                1, "no sha256="};
                 }},
        BadTable{"image_line_field_twice",
                 [] {
                   return Table{"# sbst cases.tsv seed=1 seed=2 cases=0 text=0x0 words=4 sha256=" + std::string(64, '0') +
                                    "\n",
                                1, "seed is given twice"};
                 }},
        BadTable{"byte_order_mark", [] { return Table{"\xEF\xBB\xBF" + seed1_tsv(), 1, "EF BB BF"}; }},
        BadTable{"cut_in_a_row",
                 [] {
                   const std::string t = seed1_tsv();
                   // Dropping ten characters takes off the final newline and the tail of the last
                   // row. That row keeps its place, so its line number is the newline count of the
                   // whole table.
                   return Table{t.substr(0, t.size() - 10), line_count(t), "ends in the middle of a line: it is cut short"};
                 }},
        BadTable{"cut_after_a_row",
                 [] {
                   return Table{without_last_row(seed1_tsv()), 0,
                                "holds " + std::to_string(seed1().cases.size() - 1) + " of the " +
                                    std::to_string(seed1().cases.size()) + " cases its first line announces: it is cut short"};
                 }},
        BadTable{"more_rows_than_announced",
                 [] {
                   return Table{small_table(1, "1\t1\tcase_lui\t0x10\t0x20\t\n1\t2\tcase_lui\t0x20\t0x30\t\n"), 4,
                                "more rows than the 1 cases"};
                 }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
