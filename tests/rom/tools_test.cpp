// Independent tools agree with our files: srec_cat converting boot.bin gives
// the words of our hex, COE and MIF; the GNU assembler and linker rebuild the
// ELF's bytes from boot.S and boot.ld; Icarus Verilog loads boot.hex with
// $readmemh into a ROM array and sees every word where we put it.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <map>
#include <set>
#include <tuple>

#include "elf/elf.hpp"
#include "rom/formats.hpp"
#include "rom/readers.hpp"
#include "rom/rom.hpp"
#include "support/process.hpp"
#include "support/tools.hpp"
#include "tests/rom/rom_fixture.hpp"
#include "util/file.hpp"

namespace {

using namespace sbst;
using romtest::seed1;
using testutil::run;
using testutil::TempDir;

const std::string kSrecCat = tools::path("srec_cat");
// The mipsel tools also serve the big-endian rebuild, where -EB on the assembler and linker
// command lines selects the other byte order.
const std::string kAs = tools::path("mipsel-linux-gnu-as"), kLd = tools::path("mipsel-linux-gnu-ld"),
                  kObjcopy = tools::path("mipsel-linux-gnu-objcopy");
const std::string kIverilog = tools::path("iverilog"), kVvp = tools::path("vvp");

// Writes the files of one format into dir.
void write_format(const TempDir& dir, std::string_view format, const rom::RomOptions& o = {}) {
  // One format can yield several files, such as boot.S and boot.ld for \"asm\"; each goes under
  // the name the format gives it. The lookup result is used unchecked, so format must be a name
  // that find_format knows.
  for (const auto& f : rom::find_format(format)->write(seed1(), o)) util::write_file_atomic(dir.file(f.name), f.bytes);
}

std::string upper(std::string s) {
  // The cast to unsigned char is required: toupper is undefined for a negative value, which a
  // plain char above 0x7F can be.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string hex8(std::uint32_t w) {
  char b[16];
  std::snprintf(b, sizeof b, "%08X", w);
  return b;
}

std::vector<std::string> hex_words(const std::vector<std::uint32_t>& ws) {
  std::vector<std::string> out;
  for (std::uint32_t w : ws) out.push_back(hex8(w));
  return out;
}

// Erases each stretch from open to close. A closing newline is kept, so that the words on either
// side of a line comment stay apart: \"1 // a\\n2\" becomes \"1 \\n2\". A comment that never
// closes takes the rest of the text with it.
std::string strip(std::string text, const std::string& open, const std::string& close) {
  for (std::size_t p; (p = text.find(open)) != std::string::npos;) {
    const std::size_t e = text.find(close, p + open.size());
    text.erase(p, e == std::string::npos ? std::string::npos : e - p + (close == "\n" ? 0 : close.size()));
  }
  return text;
}

// Splits at white space and puts the pieces in upper case, so two tools that write hex digits in
// different case still compare equal.
std::vector<std::string> tokens(const std::string& s) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : s) {
    if (std::isspace(static_cast<unsigned char>(c))) {
      if (!cur.empty()) out.push_back(upper(cur));
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) out.push_back(upper(cur));
  return out;
}

std::string squeeze(const std::string& s) {
  std::string out;
  for (char c : s)
    if (!std::isspace(static_cast<unsigned char>(c))) out += c;
  return out;
}

// $readmemh text without its comments: the words in index order. Every @
// must name the index the next word goes to (word indices, not bytes).
std::vector<std::string> vmem_words(const std::string& text) {
  std::vector<std::string> words;
  for (const std::string& t : tokens(strip(strip(text, "/*", "*/"), "//", "\n"))) {
    if (t[0] == '@') {
      // words.size() is the index the next word will get. After 16 words the address must read
      // @10; a byte address would read @40 and fail. The words are collected either way, so the
      // caller's comparison still runs.
      EXPECT_EQ(std::stoul(t.substr(1), nullptr, 16), words.size()) << "address " << t;
      continue;
    }
    words.push_back(t);
  }
  return words;
}

struct Mif {
  // A set, because tools may write these statements in different orders.
  std::set<std::string> header;  // "DEPTH=...", "WIDTH=32", ... without blanks
  std::vector<std::string> words;
};

// MIF without comments; entries "addr : w w ...;" must run in index order.
Mif mif_parts(const std::string& raw) {
  const std::string text = strip(raw, "--", "\n");
  const std::size_t begin = text.find("CONTENT");
  const std::size_t body = text.find("BEGIN", begin);
  // Searches from the back, so that the last END closes the content.
  const std::size_t end = text.rfind("END");
  Mif m;
  if (begin == std::string::npos || body == std::string::npos || end == std::string::npos || end < body) {
    // ADD_FAILURE marks the test as failed without returning. The fatal assertions need a void
    // function, and this one returns a value, so it leaves with what it has collected.
    ADD_FAILURE() << "no CONTENT BEGIN ... END";
    return m;
  }
  const std::string head = squeeze(text.substr(0, begin));
  for (std::size_t p = 0, q; (q = head.find(';', p)) != std::string::npos; p = q + 1) m.header.insert(head.substr(p, q - p));
  // 5 is the length of \"BEGIN\": the content starts right after that word and stops before END.
  const std::string content = text.substr(body + 5, end - body - 5);
  for (std::size_t p = 0, q; (q = content.find(';', p)) != std::string::npos; p = q + 1) {
    const std::string entry = content.substr(p, q - p);
    const std::size_t colon = entry.find(':');
    if (colon == std::string::npos) {
      ADD_FAILURE() << "entry without ':' " << entry;
      break;
    }
    const std::string addr = squeeze(entry.substr(0, colon));
    // Ranges are refused here, so this parser fits unpadded files and those in which the filling
    // is written out word by word. Our own padded file goes through rom::read_mif instead.
    if (addr.find('[') != std::string::npos) {
      ADD_FAILURE() << "unexpected range " << addr;
      break;
    }
    // An entry's address must equal the number of words already taken, which rules out gaps,
    // overlaps and byte addresses in one check.
    EXPECT_EQ(std::stoul(addr, nullptr, 16), m.words.size()) << "address " << addr;
    for (const std::string& w : tokens(entry.substr(colon + 1))) m.words.push_back(w);
  }
  return m;
}

// A COE without comment lines and blanks, split into its radix statement and
// its vector.
std::pair<std::string, std::vector<std::string>> coe_parts(const std::string& raw) {
  std::string kept;
  for (const std::string& l : romtest::lines(raw)) {
    const std::size_t f = l.find_first_not_of(" \t\r");
    // Drops a line whose first visible character is a semicolon, the COE comment form. A semicolon
    // at the end of a statement stays, and the split below relies on it.
    if (f != std::string::npos && l[f] != ';') kept += l + "\n";
  }
  const std::string s = squeeze(kept);
  const std::string key = "memory_initialization_vector=";
  const std::size_t v = s.find(key);
  if (v == std::string::npos || s.back() != ';') {
    ADD_FAILURE() << "no vector ending in ';'";
    return {};
  }
  std::vector<std::string> words;
  // The trailing 1 leaves out the closing semicolon, so the last value is compared without it.
  const std::string list = s.substr(v + key.size(), s.size() - v - key.size() - 1);
  // The last value has no comma after it, so the loop ends on a failed search, after that value
  // has been stored.
  for (std::size_t p = 0;;) {
    const std::size_t c = list.find(',', p);
    words.push_back(upper(list.substr(p, c == std::string::npos ? std::string::npos : c - p)));
    if (c == std::string::npos) break;
    p = c + 1;
  }
  return {s.substr(0, v), words};
}

// ------------------------------------------------------------------ srec_cat

TEST(SrecCat, VMemFromTheBinaryHasTheWordsOfOurHex) {
  SBST_REQUIRE_TOOL("srec_cat");
  TempDir d;
  write_format(d, "bin");
  write_format(d, "hex");
  // boot.bin is little-endian, and srec_cat builds a word from its bytes with the highest first.
  // Swapping within each group of four turns E3 00 F0 0B into 0B F0 00 E3, which prints as
  // 0BF000E3.
  const auto r = run(kSrecCat + " " + d.file("boot.bin") + " -binary -byte-swap 4 -o " + d.file("x.vmem") + " -VMem 32");
  ASSERT_EQ(r.status, 0) << r.err;
  const auto theirs = vmem_words(testutil::slurp(d.file("x.vmem")));
  const auto ours = vmem_words(testutil::slurp(d.file("boot.hex")));
  // Our file is held against the image before it is held against the other tool's, so a mismatch
  // shows which of the two is wrong.
  EXPECT_EQ(ours, hex_words(seed1().text));
  EXPECT_EQ(theirs, ours);
}

TEST(SrecCat, MifFromTheBinaryHasOurHeaderAndWords) {
  SBST_REQUIRE_TOOL("srec_cat");
  TempDir d;
  write_format(d, "bin");
  write_format(d, "mif");
  const auto r = run(kSrecCat + " " + d.file("boot.bin") + " -binary -byte-swap 4 -o " + d.file("x.mif") +
                     " -Memory_Initialization_File 32");
  ASSERT_EQ(r.status, 0) << r.err;
  const Mif theirs = mif_parts(testutil::slurp(d.file("x.mif")));
  const Mif ours = mif_parts(testutil::slurp(d.file("boot.mif")));
  // The header is spelled out as well as compared, so agreement with srec_cat is not the sole
  // check on it.
  EXPECT_EQ(ours.header, (std::set<std::string>{"WIDTH=32", "DEPTH=" + std::to_string(seed1().text.size()),
                                                "ADDRESS_RADIX=HEX", "DATA_RADIX=HEX"}));
  EXPECT_EQ(theirs.header, ours.header);
  EXPECT_EQ(ours.words, hex_words(seed1().text));
  EXPECT_EQ(theirs.words, ours.words);
}

TEST(SrecCat, PaddedMifMatchesAZeroFilledBinary) {
  SBST_REQUIRE_TOOL("srec_cat");
  TempDir d;
  const std::size_t depth = seed1().text.size() + 1000;
  rom::RomOptions o;
  o.rom_words = static_cast<std::uint32_t>(depth);
  write_format(d, "bin");  // unpadded: srec_cat does the filling
  write_format(d, "mif", o);
  // The fill covers bytes 0 up to, but not including, depth * 4 wherever boot.bin has none.
  // Swapping afterwards leaves the zero words as they are.
  const auto r = run(kSrecCat + " " + d.file("boot.bin") + " -binary -fill 0x00 0 " + std::to_string(depth * 4) +
                     " -byte-swap 4 -o " + d.file("x.mif") + " -Memory_Initialization_File 32");
  ASSERT_EQ(r.status, 0) << r.err;
  const Mif theirs = mif_parts(testutil::slurp(d.file("x.mif")));
  // Looks for the depth alone; the rest of the header is compared in full by the unpadded test.
  EXPECT_EQ(theirs.header.count("DEPTH=" + std::to_string(depth)), 1u);
  EXPECT_EQ(theirs.words, hex_words(romtest::padded(seed1(), depth)));
  // Ours fills the tail with one range; read back it holds the same words.
  EXPECT_EQ(hex_words(rom::read_mif(testutil::slurp(d.file("boot.mif")))), theirs.words);
}

// srec_cat's COE writer handles one output record only (at most 252 bytes), so
// it converts slices of boot.bin: the first, the last and thirty between.
TEST(SrecCat, CoeSlicesOfTheBinaryMatchOurVector) {
  SBST_REQUIRE_TOOL("srec_cat");
  TempDir d;
  write_format(d, "bin");
  write_format(d, "coe");
  const auto [our_head, ours] = coe_parts(testutil::slurp(d.file("boot.coe")));
  EXPECT_EQ(our_head, "memory_initialization_radix=16;");
  // Fatal, because the slices below are cut out of this vector and need it to be complete; words -
  // slice also relies on at least 63 words.
  ASSERT_EQ(ours, hex_words(seed1().text));
  // 63 words are 252 bytes, the most that fits in one output record.
  const std::size_t words = ours.size(), slice = 63;
  std::vector<std::size_t> starts = {0, words - slice};
  // Spreads thirty starts evenly between the two ends. With 1000 words the distance is 937, so k =
  // 1 starts at word 30 and k = 30 at word 906, and no slice runs past the end.
  for (std::size_t k = 1; k <= 30; ++k) starts.push_back(k * (words - slice) / 31);
  for (std::size_t s : starts) {
    const std::string a = std::to_string(4 * s), b = std::to_string(4 * (s + slice));
    // -crop takes byte addresses with an exclusive end, and the negative offset then moves the
    // slice down to address 0, so that its vector starts with the slice's first word.
    const auto r = run(kSrecCat + " " + d.file("boot.bin") + " -binary -crop " + a + " " + b + " -offset -" + a +
                       " -byte-swap 4 -o - -Xilinx_Coefficient_File 32 -Output_Block_Size 252");
    ASSERT_EQ(r.status, 0) << "slice at word " << s << ": " << r.err;
    const auto [head, theirs] = coe_parts(r.out);
    EXPECT_EQ(head, our_head);
    EXPECT_EQ(theirs, std::vector<std::string>(ours.begin() + static_cast<std::ptrdiff_t>(s),
                                               ours.begin() + static_cast<std::ptrdiff_t>(s + slice)))
        << "slice at word " << s;
  }
}

// ------------------------------------------------------------------ binutils

TEST(GnuToolChain, RebuildsTheSameImageFromTheAssemblerSource) {
  // Assembles and links boot.S afresh, then compares the result with our files in three steps: raw
  // section bytes, loadable segments, and symbols.
  SBST_REQUIRE_TOOL("mipsel-linux-gnu-as");
  SBST_REQUIRE_TOOL("mipsel-linux-gnu-ld");
  SBST_REQUIRE_TOOL("mipsel-linux-gnu-objcopy");
  TempDir d;
  write_format(d, "asm");
  write_format(d, "bin");
  write_format(d, "elf");
  // The commands boot.S names in its header.
  auto r = run(kAs + " -EL -mips1 -mabi=32 -mno-pdr -o " + d.file("boot.o") + " " + d.file("boot.S"));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "") << "the assembler warned";
  r = run(kLd + " -T " + d.file("boot.ld") + " -o " + d.file("re.elf") + " " + d.file("boot.o"));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "") << "the linker warned";
  // Text and data are extracted separately: the first is compared with boot.bin, the second with
  // the image's data words.
  ASSERT_EQ(run(kObjcopy + " -O binary -j .text " + d.file("re.elf") + " " + d.file("re.bin")).status, 0);
  ASSERT_EQ(run(kObjcopy + " -O binary -j .data " + d.file("re.elf") + " " + d.file("re.data")).status, 0);

  // Compared inside EXPECT_TRUE so that a mismatch prints one short line and not both files byte
  // by byte.
  EXPECT_TRUE(util::read_file(d.file("re.bin")) == util::read_file(d.file("boot.bin"))) << "text bytes differ";
  const auto data = util::read_file(d.file("re.data"));
  ASSERT_EQ(data.size(), seed1().data.size() * 4);
  EXPECT_EQ(rom::read_bin(data, rom::Endian::Little), seed1().data);

  // Entry, flags and both loadable segments, load addresses included.
  const auto our_bytes = util::read_file(d.file("boot.elf"));
  const auto their_bytes = util::read_file(d.file("re.elf"));
  const elf::Program ours = elf::read(our_bytes);
  const elf::Program theirs = elf::read(their_bytes);
  EXPECT_EQ(theirs.entry, 0xBFC00000u);
  EXPECT_EQ(theirs.flags, ours.flags);
  ASSERT_EQ(theirs.segments.size(), ours.segments.size());
  for (std::size_t k = 0; k < ours.segments.size(); ++k) {
    const auto& a = ours.segments[k];
    const auto& b = theirs.segments[k];
    EXPECT_EQ(std::tie(b.vaddr, b.paddr, b.memsz, b.flags), std::tie(a.vaddr, a.paddr, a.memsz, a.flags)) << "segment " << k;
    EXPECT_TRUE(a.bytes == b.bytes) << "segment " << k;
  }
  // The data's load address is the first byte after the text, four bytes for each text word,
  // although the data runs at another address.
  EXPECT_EQ(theirs.segments.at(1).paddr, 0xBFC00000u + seed1().text.size() * 4) << "data loads after the text";

  // The same symbols with the same binding, type, size and section; a local
  // label several units share carries its unit's name in the source.
  std::map<std::string, int> uses;
  // Counts how often each name occurs in our ELF. A local name that occurs more than once cannot
  // appear unchanged in a single assembler source.
  for (const auto& s : ours.symbols) ++uses[s.name];
  using Row = std::tuple<std::string, std::uint32_t, std::uint32_t, int, int, int>;
  // Multisets make the order of the two symbol tables irrelevant and still notice a symbol that is
  // present once too often.
  std::multiset<Row> want, got;
  for (const auto& s : ours.symbols) {
    if (s.name.empty()) continue;
    std::string name = s.name;
    // Binding 0 is a local symbol. A shared local name gets the name of the unit that holds its
    // address as a prefix: inst_error in the unit of test 7 becomes n7_or.inst_error.
    if (s.bind == 0 && uses[s.name] > 1) name = seed1().unit_at(s.value)->name + "." + s.name;
    want.insert({name, s.value, s.size, s.type, s.bind, s.shndx});
  }
  for (const auto& s : theirs.symbols)
    if (!s.name.empty() && s.type != 3 && s.type != 4)  // section and file symbols are the linker's own
      got.insert({s.name, s.value, s.size, s.type, s.bind, s.shndx});
  EXPECT_EQ(got, want);
  // Checks one renamed symbol by hand: no size, no type, local, in section 1, at the address the
  // image gives. It shows that the prefix rule above really took effect.
  EXPECT_EQ(want.count({"n7_or.inst_error", seed1().unit_for_test(7)->inst_error, 0, 0, 0, 1}), 1u);
}

TEST(GnuToolChain, BigEndianRebuildGivesTheBigEndianBinary) {
  SBST_REQUIRE_TOOL("mipsel-linux-gnu-as");
  SBST_REQUIRE_TOOL("mipsel-linux-gnu-ld");
  SBST_REQUIRE_TOOL("mipsel-linux-gnu-objcopy");
  TempDir d;
  rom::RomOptions o;
  o.endian = rom::Endian::Big;
  write_format(d, "asm", o);
  write_format(d, "bin", o);
  // The assembler needs a different flag for this order, so the source itself has to tell its
  // reader so.
  EXPECT_NE(testutil::slurp(d.file("boot.S")).find("big-endian words: give -EB"), std::string::npos);
  ASSERT_EQ(run(kAs + " -EB -mips1 -mabi=32 -mno-pdr -o " + d.file("b.o") + " " + d.file("boot.S")).status, 0);
  // The linker is given -EB too, so that its output has the same byte order as the object file.
  ASSERT_EQ(run(kLd + " -EB -T " + d.file("boot.ld") + " -o " + d.file("b.elf") + " " + d.file("b.o")).status, 0);
  ASSERT_EQ(run(kObjcopy + " -O binary -j .text " + d.file("b.elf") + " " + d.file("b.bin")).status, 0);
  EXPECT_TRUE(util::read_file(d.file("b.bin")) == util::read_file(d.file("boot.bin")));
}

// ------------------------------------------------------------------ Icarus Verilog

class Readmemh : public ::testing::TestWithParam<std::uint32_t> {};

// The parameter is the number of padding words. Icarus loads boot.hex, and the bench's printout is
// compared with the image at a few chosen indices.
TEST_P(Readmemh, LoadsEveryWordAtItsIndex) {
  SBST_REQUIRE_TOOL("iverilog");
  SBST_REQUIRE_TOOL("vvp");
  const image::Image& img = seed1();
  const std::uint32_t used = static_cast<std::uint32_t>(img.text.size());
  const std::uint32_t depth = used + GetParam();
  TempDir d;
  rom::RomOptions o;
  if (GetParam()) o.rom_words = depth;
  write_format(d, "hex", o);

  // First word, the two fixed entries, the middle, the last word of the
  // image, and the padding's first and last words.
  std::vector<std::uint32_t> probes = {0, 1, 0x100 / 4, 0x380 / 4, used / 2, used - 1};
  if (depth > used) probes.insert(probes.end(), {used, depth - 1});
  std::string probe_file;
  // The probe list is a hex file as well, with one index on each line, and its length is passed to
  // the bench as PROBES.
  for (std::uint32_t p : probes) probe_file += hex8(p) + "\n";
  util::write_file_atomic(d.file("probes.hex"), probe_file);

  // The bench lies beside this source file, so its path is taken from __FILE__ up to the last
  // slash.
  const std::string tb = std::string(__FILE__).substr(0, std::string(__FILE__).rfind('/')) + "/rom_tb.v";
  auto r = run(kIverilog + " -o " + d.file("tb.vvp") + " -P rom_tb.DEPTH=" + std::to_string(depth) +
               " -P rom_tb.PROBES=" + std::to_string(probes.size()) + " " + tb);
  ASSERT_EQ(r.status, 0) << r.err;
  // Runs inside the temporary directory, so the bare file names after +rom= and +probes= resolve
  // there. With -n a $stop ends the run and does not wait at a prompt.
  r = run("cd " + d.path().string() + " && " + kVvp + " -n tb.vvp +rom=boot.hex +probes=probes.hex");
  ASSERT_EQ(r.status, 0) << r.err;
  // Icarus can warn about a file whose word count does not fit the array and still exit with 0, so
  // the status alone is not enough.
  EXPECT_EQ((r.out + r.err).find("WARNING"), std::string::npos) << r.out << r.err;

  // The first expected line reports that no array element was left undefined; the probes follow in
  // the order they were written.
  std::string want = "undefined 0\n";
  for (std::uint32_t p : probes) {
    char line[64];
    // Indices from used onwards are padding and must read as zero. img.text is not indexed there,
    // since it ends at used - 1.
    std::snprintf(line, sizeof line, "rom[%u] = %08x\n", p, p < used ? img.text[p] : 0u);
    want += line;
  }
  // Compares the beginning of the output, so that text after the last probe does not matter.
  EXPECT_EQ(r.out.substr(0, want.size()), want);
}

INSTANTIATE_TEST_SUITE_P(Depths, Readmemh, ::testing::Values(0u, 37u),
                         [](const auto& info) { return info.param ? "padded" : "exact"; });

}  // namespace
