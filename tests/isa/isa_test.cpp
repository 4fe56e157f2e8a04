/*
 * Checks the instruction table and what hangs on it: decoding, encoding, register names, read and
 * write masks, and disassembly. The table tests draw random words out of each row through
 * random_instance and put them through decode and encode; a few literal words then pin the
 * encoding helpers to known results. The last group takes GNU objdump as an independent judge:
 * words go into a temporary file, objdump's output is parsed into a map from address to text, and
 * both sides are normalised before they are compared. Random generators have fixed seeds, so a
 * failing word turns up again on the next run.
 */
#include "isa/isa.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <map>
#include <random>
#include <sstream>

#include "elf/elf.hpp"
#include "image/include/image.hpp"
#include "support/process.hpp"
#include "support/tools.hpp"
#include "util/file.hpp"
#include "rom/rom.hpp"

namespace {

using namespace sbst;
using isa::Op;

// Fills every field bit of a row's pattern with random bits.
std::uint32_t random_instance(const isa::OpInfo& r, std::mt19937& g) {
  // The random bits are cut to those outside the mask, so they cannot disturb a fixed bit, and the
  // result satisfies (w & mask) == match as long as match sets no bit outside its mask.
  return r.match | (static_cast<std::uint32_t>(g()) & ~r.mask);
}

TEST(IsaTable, NoTwoRowsOverlap) {
  const auto& t = isa::ops();
  for (std::size_t i = 0; i < t.size(); ++i)
    for (std::size_t j = i + 1; j < t.size(); ++j) {
      // Two rows overlap when some word satisfies both sets of fixed bits.
      const std::uint32_t common = t[i].mask & t[j].mask;
      // Only bits fixed by both rows can tell them apart. With masks 0xFC000000 and 0xFC00003F the
      // common part is 0xFC000000, so the two matches must differ in the top six bits.
      EXPECT_NE(t[i].match & common, t[j].match & common) << t[i].name << " overlaps " << t[j].name;
    }
}

TEST(IsaTable, DecodeFindsTheRowOfEveryInstance) {
  std::mt19937 g(7);
  for (const auto& r : isa::ops())
    for (int k = 0; k < 200; ++k) {
      const std::uint32_t w = random_instance(r, g);
      // One expected answer per word is fair only because no two rows overlap.
      ASSERT_EQ(isa::decode(w), r.op) << r.name << " " << std::hex << w;
    }
}

// decode() finds a word's row through an index; whatever the word, it must
// give what a scan of the whole table gives: random words, and each row's
// words with one fixed bit flipped (the words just outside the row).
TEST(IsaTable, DecodeOfAnyWordIsWhatTheWholeTableSays) {
  // Returns the first row that fits; the order of the table does not matter while rows stay
  // disjoint.
  const auto scan = [](std::uint32_t w) {
    for (const auto& r : isa::ops())
      if ((w & r.mask) == r.match) return r.op;
    return Op::INVALID;
  };
  std::mt19937 g(11);
  for (int k = 0; k < 200000; ++k) {
    const std::uint32_t w = static_cast<std::uint32_t>(g());
    ASSERT_EQ(isa::decode(w), scan(w)) << std::hex << w;
  }
  for (const auto& r : isa::ops())
    for (int bit = 0; bit < 32; ++bit)
      if (r.mask >> bit & 1)
        for (int k = 0; k < 8; ++k) {
          // Flipping a fixed bit takes the word out of row r for certain, but it may land in
          // another row, so the expected answer is the scan's and not simply INVALID.
          const std::uint32_t w = random_instance(r, g) ^ (1u << bit);
          ASSERT_EQ(isa::decode(w), scan(w)) << r.name << " with bit " << bit << " flipped: " << std::hex << w;
        }
}

TEST(IsaTable, EncodePlacesFieldsWhereTheAccessorsReadThem) {
  std::mt19937 g(3);
  for (const auto& r : isa::ops())
    for (int k = 0; k < 50; ++k) {
      const std::uint32_t w = random_instance(r, g);
      // Reads every field, including ones that share bits, such as rd and imm16. encode must pick
      // those the op's format has; the word comes back whole only if they cover every bit the row
      // leaves open.
      isa::Fields f{isa::rs(w), isa::rt(w), isa::rd(w), isa::sa(w), isa::imm16(w), isa::target26(w), isa::code20(w)};
      EXPECT_EQ(isa::encode(r.op, f), w) << r.name;
    }
}

struct KnownWord {
  std::uint32_t word;
  std::uint32_t built;
};

TEST(IsaEncode, KnownWordsOfTheImage) {
  using namespace isa;
  // Operands stand in assembly order, destination first. Branch offsets count words, while jump
  // takes a byte address: 0xBFC0038C >> 2, cut to 26 bits, is 0x03F000E3, and with the JAL opcode
  // 0x0C000000 that gives 0x0FF000E3.
  const KnownWord rows[] = {
      {0x3C088000, i_type(Op::LUI, t0, 0, 0x8000)},
      {0x25290001, i_type(Op::ADDIU, t1, t1, 1)},
      {0x01005025, r_type(Op::OR, t2, t0, zero)},
      {0x01AE5821, r_type(Op::ADDU, t3, t5, t6)},
      {0x8D0C0000, mem(Op::LW, t4, 0, t0)},
      {0x16400005, branch(Op::BNE, s2, zero, 5)},
      {0x26730001, i_type(Op::ADDIU, s3, s3, 1)},
      {0x02134025, r_type(Op::OR, t0, s0, s3)},
      {0xAE280000, mem(Op::SW, t0, 0, s1)},
      {0x03E00008, isa::jr(ra)},
      {0x00000021, r_type(Op::ADDU, zero, zero, zero)},
      {0x00081000, shift(Op::SLL, v0, t0, 0)},
      {0x00081240, shift(Op::SLL, v0, t0, 9)},
      {0x01091021, r_type(Op::ADDU, v0, t0, t1)},
      {0x0109102A, r_type(Op::SLT, v0, t0, t1)},
      {0x2D02F469, i_type(Op::SLTIU, v0, t0, 0xF469)},
      {0x001FB821, r_type(Op::ADDU, s7, zero, ra)},
      {0x03E02821, r_type(Op::ADDU, a1, ra, zero)},
      {0x3C101400, i_type(Op::LUI, s0, 0, 20 << 8)},
      {0x24120000, i_type(Op::ADDIU, s2, zero, 0)},
      {0x0FF000E3, jump(Op::JAL, 0xBFC0038C)},
  };
  for (const auto& r : rows) EXPECT_EQ(r.built, r.word) << std::hex << r.word;
}

TEST(IsaRegisters, NamesAndNumbersAgree) {
  for (unsigned r = 0; r < 32; ++r) {
    const std::string name(isa::reg_name(r));
    EXPECT_EQ(isa::reg_number(name), r);
    EXPECT_EQ(isa::reg_number("$" + name), r);
    EXPECT_EQ(isa::reg_number("$" + std::to_string(r)), r);
  }
  // The loop shows only that the two functions agree with each other; this ties a name to a fixed
  // number.
  EXPECT_EQ(isa::reg_number("$fp"), 30u);
  EXPECT_FALSE(isa::reg_number("$32"));
  EXPECT_FALSE(isa::reg_number("$t10"));
  EXPECT_FALSE(isa::reg_number(""));
}

TEST(IsaMasks, ReadsAndWritesOfTypicalWords) {
  using namespace isa;
  EXPECT_EQ(reads_mask(0x01091021), (1u << t0) | (1u << t1));  // addu v0,t0,t1
  EXPECT_EQ(writes_mask(0x01091021), 1u << v0);
  EXPECT_EQ(reads_mask(kSpacer), 0u);   // $zero never counts
  EXPECT_EQ(writes_mask(kSpacer), 0u);
  // The jump has no register field, so the link register has to come from the op itself.
  EXPECT_EQ(writes_mask(jump(Op::JAL, 0xBFC00000)), 1u << ra);
  EXPECT_EQ(reads_mask(mem(Op::SW, t1, 4, t0)), (1u << t0) | (1u << t1));
  EXPECT_EQ(writes_mask(mem(Op::LW, v0, 4, t0)), 1u << v0);
  EXPECT_TRUE(is_control_transfer(isa::jr(ra)));
  EXPECT_FALSE(is_control_transfer(kNop));
}

// ---------------------------------------------------------------- against GNU objdump

// objdump's text and ours differ in whitespace, '$' and symbol annotations only.
std::string normalise(std::string s) {
  if (auto lt = s.find(" <"); lt != std::string::npos) s.erase(lt);
  std::string out;
  bool space = false;
  for (char c : s) {
    if (c == '$') continue;
    if (std::isspace(static_cast<unsigned char>(c))) {
      space = true;
      continue;
    }
    // A run of whitespace becomes one pending space, written only when another character follows
    // and neither neighbour is a comma. Leading and trailing blanks vanish too: "lw\t$v0, 4($t0)"
    // becomes "lw v0,4(t0)".
    if (space && !out.empty() && out.back() != ',' && c != ',') out += ' ';
    space = false;
    out += c;
  }
  return out;
}

// address -> instruction text, from `objdump -d` output.
std::map<std::uint32_t, std::string> objdump_lines(const std::string& text) {
  std::map<std::uint32_t, std::string> m;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    // "bfc00000:\t0bf000e3 \tj\tbfc0038c <locate>"
    const auto colon = line.find(':');
    // Instruction lines have a tab right after the colon; headers and symbol labels do not. The
    // length test keeps the index inside the line.
    if (colon == std::string::npos || line.size() < colon + 2 || line[colon + 1] != '\t') continue;
    std::uint32_t addr = 0;
    try {
      addr = static_cast<std::uint32_t>(std::stoul(line.substr(0, colon), nullptr, 16));
    } catch (...) {
      continue;
    }
    // Starts past the tab after the colon, so the tab found is the one between the hex word and
    // the text.
    auto tab = line.find('\t', colon + 2);
    if (tab == std::string::npos) continue;
    m[addr] = normalise(line.substr(tab + 1));
  }
  return m;
}

class ObjdumpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SBST_REQUIRE_TOOL("mipsel-linux-gnu-objdump");
  }
};

// Every row of the table, in its plain form, against objdump -M no-aliases.
TEST_F(ObjdumpTest, EveryTableRowMatchesWithoutAliases) {
  testutil::TempDir dir;
  std::mt19937 g(11);
  std::vector<std::uint32_t> words;
  for (const auto& r : isa::ops())
    for (int k = 0; k < 40; ++k) words.push_back(random_instance(r, g));
  std::string bytes;
  // Low byte first, to match -EL below: 0x3C088000 is written as 00 80 08 3C.
  for (std::uint32_t w : words)
    for (int b = 0; b < 4; ++b) bytes.push_back(static_cast<char>(w >> (8 * b)));
  util::write_file_atomic(dir.file("w.bin"), bytes);
  // A raw binary carries no machine type, byte order or load address, so the options supply them.
  // The address must equal the pc used below, since printed branch and jump targets depend on it.
  const auto res = testutil::run(tools::path("mipsel-linux-gnu-objdump") + " -b binary -m mips:3000 -EL -M no-aliases "
                                "--adjust-vma=0xbfc00000 -D " + dir.file("w.bin"));
  ASSERT_EQ(res.status, 0) << res.err;
  const auto lines = objdump_lines(res.out);
  // Checked first, so that a line objdump left out shows as a wrong count and not as an exception
  // from lines.at.
  ASSERT_EQ(lines.size(), words.size());
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::uint32_t pc = 0xBFC00000u + static_cast<std::uint32_t>(4 * i);
    // objdump's binary mode prints branch targets with 0x; the ELF mode without.
    std::string theirs = lines.at(pc);
    const auto syntax = isa::info(isa::decode(words[i])).syntax;
    if (syntax == isa::Syntax::STB || syntax == isa::Syntax::SB || syntax == isa::Syntax::J) {
      // The target is the last operand, hence the search from the end; other formats keep their
      // 0x.
      if (auto p = theirs.rfind("0x"); p != std::string::npos) theirs.erase(p, 2);
    }
    EXPECT_EQ(normalise(isa::disassemble(words[i], pc, isa::Style::NoAliases)), theirs)
        << std::hex << words[i] << " at " << pc;
  }
}

// Every word of the generated image, in objdump's default style.
TEST_F(ObjdumpTest, WholeImageMatchesObjdumpDefaultStyle) {
  testutil::TempDir dir;
  const image::Image img = image::build_image();
  util::write_file_atomic(dir.file("boot.elf"), rom::elf_bytes(img));
  const auto res = testutil::run(tools::path("mipsel-linux-gnu-objdump") + " -d " + dir.file("boot.elf"));
  ASSERT_EQ(res.status, 0) << res.err;
  // objdump can warn and still exit with 0, so the status alone is not enough.
  EXPECT_EQ(res.err, "") << "objdump warned";
  const auto lines = objdump_lines(res.out);
  // objdump skips runs of zero words ("..."), so compare every word it lists
  // and require that it lists every non-zero word.
  std::size_t nonzero = 0;
  for (std::size_t i = 0; i < img.text.size(); ++i) {
    const std::uint32_t pc = img.text_base + static_cast<std::uint32_t>(4 * i);
    auto it = lines.find(pc);
    if (img.text[i] != 0) {
      ++nonzero;
      ASSERT_NE(it, lines.end()) << "objdump did not list " << std::hex << pc;
    }
    if (it != lines.end()) {
      EXPECT_EQ(normalise(isa::disassemble(img.text[i], pc)), it->second) << std::hex << pc;
    }
  }
  // Keeps the test from passing on an empty or nearly all-zero image, where the loop would have
  // little to compare.
  EXPECT_GT(nonzero, 400u);
}

}  // namespace
