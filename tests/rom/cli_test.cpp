// sbst build -o DIR and sbst disasm on the files it writes: which files, what
// the options change, what an error leaves behind (nothing), and listings read
// back from every format.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>

#include "elf/elf.hpp"
#include "rom/listing.hpp"
#include "rom/formats.hpp"
#include "rom/readers.hpp"
#include "rom/rom.hpp"
#include "support/process.hpp"
#include "tests/rom/rom_fixture.hpp"
#include "util/file.hpp"

namespace {

using namespace sbst;
using romtest::seed1;
using testutil::run;
using testutil::TempDir;

// Runs the sbst binary as a child process and checks its exit status, its two output streams and
// the files it leaves on disk. The BuildDir tests give build a temporary directory and compare the
// result with what the library's writers return for the seed 1 image. The Disasm tests go the
// other way: the writers put files into the fixture's directory, and the command's listing is
// compared with one made in-process. Both halves therefore lean on seed 1 being the command's
// default, and on a failure printing a single line on stderr and nothing on stdout.
const std::string kSbst = SBST_BINARY;

// The error_code overload turns a missing directory into an empty set instead of an exception, so
// the comparison in the test reports it. Being a set, the result does not depend on the order in
// which the file system returns names.
std::set<std::string> files_in(const std::filesystem::path& dir) {
  std::set<std::string> out;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(dir, ec)) out.insert(e.path().filename().string());
  return out;
}

// What build writes when no --format is given. data.bin and data.hex are absent because they need
// --data-file.
const std::set<std::string> kDefaultSet = {"boot.elf", "boot.bin", "boot.hex", "boot.coe", "boot.mif",
                                           "boot.S",   "boot.ld",  "cases.tsv", "boot.lst"};

// Packs words least significant byte first without the library's own writer, so the check of
// boot.bin is independent of it. The word 0x0BF000E3 becomes the bytes E3 00 F0 0B.
std::string le_bytes(const std::vector<std::uint32_t>& words) {
  std::string s;
  for (std::uint32_t w : words)
    for (int k = 0; k < 4; ++k) s += static_cast<char>((w >> (8 * k)) & 0xFF);
  return s;
}

TEST(BuildDir, WritesTheWholeSetIntoANewDirectory) {
  TempDir d;
  // The trailing slash marks the path as a directory although it does not exist yet. Neither rom
  // nor new is there, so the command has to create both levels.
  const std::string out = d.file("rom/new") + "/";
  const auto r = run(kSbst + " build -o " + out);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(files_in(out), kDefaultSet);
  // The command was given no options, so its files must equal what the library makes for seed 1
  // with default options.
  EXPECT_EQ(util::read_file(out + "boot.elf"), rom::elf_bytes(seed1()));
  EXPECT_EQ(romtest::view(util::read_file(out + "boot.bin")), le_bytes(seed1().text));
  EXPECT_NE(r.out.find("little-endian"), std::string::npos) << "the summary records the byte order";
  // Each file is its writer's output, unchanged (the text formats stand for
  // the larger asm and lst, written the same way).
  for (const char* name : {"hex", "coe", "mif", "cases"}) {
    for (const auto& f : rom::find_format(name)->write(seed1(), {}))
      EXPECT_TRUE(romtest::view(util::read_file(out + f.name)) == f.bytes) << f.name;
  }
}

TEST(BuildDir, AnExistingDirectoryNeedsNoSlash) {
  TempDir d;
  // This path has no trailing slash and is taken as a directory because it already exists. With -q
  // the summary must vanish too, hence the empty stdout below.
  const auto r = run(kSbst + " build -q --format hex -o " + d.path().string());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(files_in(d.path()), std::set<std::string>{"boot.hex"});
}

TEST(BuildDir, AFileStillGetsTheElfAlone) {
  TempDir d;
  // With neither a slash nor an existing directory the path names a file, and the output is one
  // ELF under exactly that name.
  ASSERT_EQ(run(kSbst + " build -q -o " + d.file("x.elf")).status, 0);
  EXPECT_EQ(files_in(d.path()), std::set<std::string>{"x.elf"});
}

// Options for one build and the exact set of files they must leave. The rows cover a format named
// twice, --format given twice, asm giving two files, and --data-file adding its pair to whatever
// was selected.
struct Selection {
  const char* args;
  std::set<std::string> files;
};

TEST(BuildDir, FormatSelectsTheFiles) {
  const Selection rows[] = {
      {"--format mif,hex,mif", {"boot.hex", "boot.mif"}},
      {"--format asm --format elf,cases", {"boot.S", "boot.ld", "boot.elf", "cases.tsv"}},
      {"--format bin --data-file", {"boot.bin", "data.bin", "data.hex"}},
  };
  for (const auto& row : rows) {
    // A new directory for each row, or files from an earlier row would show up in the exact
    // comparison of names.
    TempDir d;
    const auto r = run(kSbst + " build -q " + row.args + " -o " + d.path().string() + "/");
    ASSERT_EQ(r.status, 0) << row.args << ": " << r.err;
    EXPECT_EQ(files_in(d.path()), row.files) << row.args;
  }
}

TEST(BuildDir, EndianTurnsTheBinaryOnlyAndDepthPadsEveryRomFile) {
  TempDir d;
  // The depth is derived from the image, so the test keeps padding by 100 words when the image
  // changes size.
  const std::size_t used = seed1().text.size(), depth = used + 100;
  const auto r = run(kSbst + " build -q --endian big --rom-words " + std::to_string(depth) +
                     " --format bin,hex,coe,mif --data-file -o " + d.path().string() + "/");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string bin = romtest::view(util::read_file(d.file("boot.bin")));
  // This must hold before the substr calls below, which throw if the file is shorter than the
  // text.
  ASSERT_EQ(bin.size(), depth * 4);
  const std::uint32_t j = romtest::kResetJump;  // most significant byte first
  // The initializer list keeps the zero byte that a C string would end at: 0x0BF000E3 must appear
  // as 0B F0 00 E3.
  EXPECT_EQ(bin.substr(0, 4), std::string({char(j >> 24), char(j >> 16 & 0xFF), char(j >> 8 & 0xFF), char(j & 0xFF)}));
  // From the end of the text to the full depth, the 100 padding words are 400 zero bytes.
  EXPECT_EQ(bin.substr(used * 4), std::string((depth - used) * 4, '\0'));
  const auto hex = romtest::lines(testutil::slurp(d.file("boot.hex")));
  ASSERT_EQ(hex.size(), depth);
  EXPECT_EQ(hex.front(), "0BF000E3") << "hex holds word values whatever the byte order";
  // MIF states its depth in words in its header, so the padding must be counted there as well.
  EXPECT_NE(testutil::slurp(d.file("boot.mif")).find("DEPTH=" + std::to_string(depth) + ";"), std::string::npos);
  EXPECT_EQ(util::read_file(d.file("data.bin")).size(), seed1().data.size() * 4) << "data is not padded";
  EXPECT_EQ(romtest::lines(testutil::slurp(d.file("data.hex"))).size(), seed1().data.size());
}

// Options that must be refused, with the exit status and the fragments expected on stderr. The
// statuses follow sysexits: 64 is a usage error, 65 bad input data, 73 an output that cannot be
// created.
struct Failure {
  std::string args;
  int status;
  std::vector<std::string> message;  // each part must appear
};

TEST(BuildDir, AFailedCheckWritesNothing) {
  TempDir d;
  const std::string used = std::to_string(seed1().text.size());
  // A regular file with known content, used after the loop both as a parent that cannot hold a
  // directory and as an output path that must survive.
  util::write_file_atomic(d.file("plain"), std::string("x"));
  // The image needs more than 1000 words, so that depth is too small and the message gives both
  // numbers. 0x200000 is 2097152, twice the limit of 1048576 words. The trailing comma in "hex,"
  // yields an empty format name, which is refused and not skipped.
  const Failure rows[] = {
      {"--rom-words 1000", 64, {"1000", used + " words"}},
      {"--rom-words 0x200000", 64, {"1048576"}},
      {"--rom-words 0", 64, {"at least one word"}},
      {"--format hex,foo", 64, {"unknown format 'foo'"}},
      {"--format hex,", 64, {"unknown format ''"}},
      {"--endian middle", 64, {"middle"}},
  };
  for (const auto& row : rows) {
    // The rows share one path because none of them may create it; a row that did would also fail
    // the rows after it.
    const std::string out = d.file("out") + "/";
    const auto r = run(kSbst + " build " + row.args + " -o " + out);
    EXPECT_EQ(r.status, row.status) << row.args;
    for (const auto& part : row.message) EXPECT_NE(r.err.find(part), std::string::npos) << row.args << ": " << r.err;
    // One newline means one line of message, with no usage text or second error after it.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << row.args << ": " << r.err;
    EXPECT_FALSE(std::filesystem::exists(out)) << row.args << ": the directory was created";
  }
  // Under a plain file no directory can be made; ROM options with a file path
  // are a usage error rather than a silent ELF.
  auto r = run(kSbst + " build -o " + d.file("plain") + "/sub/");
  EXPECT_EQ(r.status, 73) << r.err;
  r = run(kSbst + " build --format hex -o " + d.file("plain"));
  EXPECT_EQ(r.status, 64) << r.err;
  // Both refusals must leave the existing file's content alone and add nothing beside it.
  EXPECT_EQ(testutil::slurp(d.file("plain")), "x");
  EXPECT_EQ(files_in(d.path()), std::set<std::string>{"plain"});
}

// ---- disasm

// The files disasm reads are written here by the library's writers (the
// tests above show that the command writes the same); each test runs the
// command itself.
class Disasm : public ::testing::Test {
 protected:
  // Puts down whatever files the format yields, under the names the writer chooses, such as
  // boot.bin or cases.tsv. Options matter only to tests that change byte order or depth.
  static void write(const TempDir& d, std::string_view format, const rom::RomOptions& o = {}) {
    for (const auto& f : rom::find_format(format)->write(seed1(), o)) util::write_file_atomic(d.file(f.name), f.bytes);
  }
  // The listing of the image itself, with its symbols and cases.
  static const std::string& image_listing() {
    // Built on first use and then shared by the tests in this process. It is the reference that
    // the command's output is held against.
    static const std::string l = rom::listing(rom::listing_input(seed1()));
    return l;
  }
  // The case boundaries and the marked words; a target's symbol, which only
  // a listing with symbols has, left out, with the blanks it took.
  static std::vector<std::string> marks(const std::string& listing) {
    // The first pattern needs a letter, underscore, dot or dollar after the bracket, so it removes
    // " <name>" but cannot touch the "<-" marker. The second reduces the blanks before the marker
    // to two, because the column differs once a symbol is gone. Lines from listings with and
    // without symbols then compare equal.
    static const std::regex symbol(R"( <[A-Za-z_.$][^>]*>)"), gap(R"( +<- )");
    std::vector<std::string> out;
    for (const auto& l : romtest::lines(listing))
      if (l.starts_with("; ----") || l.find("<-") != std::string::npos)
        out.push_back(std::regex_replace(std::regex_replace(l, symbol, ""), gap, "  <- "));
    return out;
  }
  // GoogleTest constructs a new fixture object for each test, so files written by one test are not
  // seen by another.
  TempDir dir_;
};

// Adds a parameter to the fixture. The string serves both as the format's name for the writer and
// as the extension of the file it writes, so it suits formats where the two agree.
class DisasmReads : public Disasm, public ::testing::WithParamInterface<const char*> {};

TEST_P(DisasmReads, ListsTheFileAsTheImage) {
  // These two checks make sure the reference has symbols and case boundaries; without them two
  // listings that both lacked them would compare equal.
  ASSERT_NE(image_listing().find("<n1_lui_test>:"), std::string::npos);
  ASSERT_NE(image_listing().find("; ---- test 1 case 1 (case_lui)"), std::string::npos);
  write(dir_, GetParam());
  const auto r = run(kSbst + " disasm " + dir_.file(std::string("boot.") + GetParam()));
  ASSERT_EQ(r.status, 0) << r.err;
  // EXPECT_TRUE on the comparison keeps a failure from printing two whole listings.
  EXPECT_TRUE(r.out == image_listing()) << "boot." << GetParam() << " lists differently";
}

// The lambda ends each test's name with its format instead of an index, so a failing run shows
// which format broke.
INSTANTIATE_TEST_SUITE_P(Formats, DisasmReads, ::testing::Values("elf", "bin", "hex", "coe", "mif"),
                         [](const auto& info) { return std::string(info.param); });

TEST_F(Disasm, APaddedBigEndianBinaryListsTheImageAndNamesThePadding) {
  rom::RomOptions o;
  o.endian = rom::Endian::Big;
  // 64 words beyond the text, the number that the last line of the listing must report.
  o.rom_words = static_cast<std::uint32_t>(seed1().text.size() + 64);
  write(dir_, "bin", o);
  const auto r = run(kSbst + " disasm --endian big " + dir_.file("boot.bin"));
  ASSERT_EQ(r.status, 0) << r.err;
  // Asserted, since the substr below would throw on output shorter than the reference listing.
  ASSERT_TRUE(r.out.starts_with(image_listing()));
  char tail[128];
  // The first address after the text: the base plus four bytes per word. The range printed is
  // inclusive, so 64 words, or 256 bytes, end at this address plus 0xFF.
  const std::uint32_t end = 0xBFC00000u + static_cast<std::uint32_t>(seed1().text.size() * 4);
  std::snprintf(tail, sizeof tail, "; 0x%08X..0x%08X: 64 zero words of padding, not listed\n", end, end + 64 * 4 - 1);
  EXPECT_EQ(r.out.substr(image_listing().size()), tail);
  // Read in the wrong order the words are not the image's: no symbols.
  const auto wrong = run(kSbst + " disasm " + dir_.file("boot.bin"));
  // The wrong byte order is not an error: a raw binary carries no sign of its order, so the
  // command lists what it reads.
  ASSERT_EQ(wrong.status, 0);
  EXPECT_EQ(wrong.out.find("<n1_lui_test>"), std::string::npos);
}

TEST_F(Disasm, CasesFromTheTableMarkTheSameWordsForAnyImage) {
  write(dir_, "bin");
  write(dir_, "cases");
  // Seed 2 builds another image, so only cases.tsv can place the cases.
  const auto r = run(kSbst + " disasm --seed 2 --cases " + dir_.file("cases.tsv") + " " + dir_.file("boot.bin"));
  ASSERT_EQ(r.status, 0) << r.err;
  // The missing symbol shows that the file was not recognised as the seed 2 image, so the marks
  // cannot have come from there.
  EXPECT_EQ(r.out.find("<n1_lui_test>"), std::string::npos);
  const auto want = marks(image_listing()), got = marks(r.out);
  // More marks than cases are required, so two empty or nearly empty lists cannot pass as equal.
  EXPECT_GT(want.size(), seed1().cases.size());
  EXPECT_TRUE(got == want) << got.size() << " marks, want " << want.size();
}

TEST_F(Disasm, BaseMovesARawImage) {
  write(dir_, "bin");
  const auto r = run(kSbst + " disasm --base 0x1000 " + dir_.file("boot.bin"));
  ASSERT_EQ(r.status, 0) << r.err;
  const auto ls = romtest::lines(r.out);
  ASSERT_GT(ls.size(), 2u);
  EXPECT_TRUE(ls[1].starts_with("00001000:\t0bf000e3")) << ls[1];
  EXPECT_EQ(r.out.find("; ---- test"), std::string::npos) << "no cases at an address the image is not at";
}

TEST_F(Disasm, ABadCasesLineIsOneErrorNamingFileAndLine) {
  write(dir_, "bin");
  // A table starts with the line naming the image, then the column header, then one row per case;
  // hence indexes 0 and 2 below.
  const auto tsv = romtest::lines(rom::write_cases_tsv(seed1(), {}));
  const std::string image_line = tsv.at(0) + "\n", first_row = tsv.at(2) + "\n";
  struct Row {
    std::string text;
    std::string where;  // expected "path:line"
    std::string problem;
  };
  const Row rows[] = {
      {"test\tcase\n", ":1: ", "header row, without the line that names the image"},
      {image_line + "test\tcase\n", ":2: ", "expected the header row"},
      {image_line + std::string(rom::kCasesHeader) + "\n" + first_row + "3\tx\tcase_beq\t0x0\t0x4\t\n", ":4: ",
       "case 'x'"},
      {image_line + std::string(rom::kCasesHeader) + "\n1\t1\tcase_lui\t0x00000010\t0x00000020\t\n", ":3: ",
       "lies outside the text"},
  };
  for (const auto& row : rows) {
    const std::string path = dir_.file("c.tsv");
    util::write_file_atomic(path, row.text);
    const auto r = run(kSbst + " disasm --cases " + path + " " + dir_.file("boot.bin"));
    EXPECT_EQ(r.status, 65) << r.err;
    // An empty stdout shows that the table is checked before any of the listing is printed.
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(r.err.starts_with("sbst disasm: " + path + row.where)) << r.err;
    EXPECT_NE(r.err.find(row.problem), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
}

TEST_F(Disasm, AMalformedRomFileIsBadInput) {
  util::write_file_atomic(dir_.file("x.hex"), std::string("0BF000E3\n123456789\n"));
  // Five bytes are one word and one byte left over.
  util::write_file_atomic(dir_.file("x.bin"), std::string("12345"));
  auto r = run(kSbst + " disasm " + dir_.file("x.hex"));
  EXPECT_EQ(r.status, 65);
  EXPECT_TRUE(r.err.starts_with("sbst disasm: " + dir_.file("x.hex") + ":2: ")) << r.err;
  r = run(kSbst + " disasm " + dir_.file("x.bin"));
  EXPECT_EQ(r.status, 65);
  EXPECT_NE(r.err.find("not a whole number of 32-bit words"), std::string::npos) << r.err;
  // The file is the same malformed one, yet the status is 64 and not 65: the option is refused
  // before the file's content is judged.
  r = run(kSbst + " disasm --base 0x1002 " + dir_.file("x.bin"));
  EXPECT_EQ(r.status, 64) << "an unaligned base";
}

// cases.tsv is laid over FILE's words only when FILE is the image its first
// line names; anything else would mark another image's words with these
// vectors.
TEST_F(Disasm, CasesOfAnotherImageAreRefusedNamingBoth) {
  write(dir_, "bin");
  write(dir_, "cases");
  const std::string bin = dir_.file("boot.bin"), seed1_tsv = dir_.file("cases.tsv");
  const std::string seed2_tsv = dir_.file("seed2.tsv");
  // A complete, well-formed table of a different image, so a refusal can only come from the
  // mismatch and not from its syntax.
  util::write_file_atomic(seed2_tsv, rom::write_cases_tsv(image::build_image(2), {}));
  const std::string short_hex = dir_.file("short.hex");
  // The prefix must be shorter than the text; span::first is undefined if the text has fewer than
  // 1000 words.
  util::write_file_atomic(short_hex, rom::hex_lines(std::span(seed1().text).first(1000)));
  std::vector<std::uint32_t> dirty = seed1().text;
  // Zeros after the text count as padding, but the 5 does not. It sits two words after the end of
  // the text, the index that the expected message names.
  dirty.insert(dirty.end(), {0, 0, 5, 0});
  const std::string dirty_hex = dir_.file("dirty.hex");
  util::write_file_atomic(dirty_hex, rom::hex_lines(dirty));
  const std::string cut_tsv = dir_.file("cut.tsv");
  const std::string whole = testutil::slurp(seed1_tsv);
  // Half of a valid table, whose loss has to be noticed even though its first line still names the
  // right image.
  util::write_file_atomic(cut_tsv, whole.substr(0, whole.size() / 2));
  const std::string words = std::to_string(seed1().text.size());
  struct Row {
    std::string args;
    std::string cases;    // the file the message starts with
    std::string problem;  // what follows "sbst disasm: CASES: "
  };
  const Row rows[] = {
      // FILE is the image of --seed (default 1): both seeds are known.
      {"--cases " + seed2_tsv + " " + bin, seed2_tsv,
       "describes the image of seed 2, but " + bin + " is the image of seed 1: give the cases.tsv built with seed 1"},
      // FILE is not the image of --seed 3 either: the digests differ.
      {"--seed 3 --cases " + seed2_tsv + " " + bin, seed2_tsv, "describes the image of seed 2 (text sha256 "},
      {"--cases " + seed1_tsv + " " + short_hex, seed1_tsv,
       "describes the image of seed 1, " + words + " text words, but " + short_hex +
           " holds 1000 words: a ROM file of another depth, or cut short"},
      {"--cases " + seed1_tsv + " " + dirty_hex, seed1_tsv,
       "holds more: word " + std::to_string(seed1().text.size() + 2) + " is not zero padding"},
      {"--base 0x1000 --cases " + seed1_tsv + " " + bin, seed1_tsv, "are placed at 0x00001000"},
      {"--cases " + cut_tsv + " " + bin, cut_tsv, "it is cut short"},
  };
  for (const auto& row : rows) {
    const auto r = run(kSbst + " disasm " + row.args);
    EXPECT_EQ(r.status, 65) << row.args << ": " << r.err;
    EXPECT_EQ(r.out, "") << row.args;
    EXPECT_TRUE(r.err.starts_with("sbst disasm: " + row.cases)) << r.err;
    EXPECT_NE(r.err.find(row.problem), std::string::npos) << row.args << ": " << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
}

TEST_F(Disasm, CasesOfTheImageMarkAPaddedRomAndNameTheSeed) {
  rom::RomOptions o;
  // The header must still count the text alone, without these 40 words, which are reported at the
  // end of the listing.
  o.rom_words = static_cast<std::uint32_t>(seed1().text.size() + 40);
  write(dir_, "hex", o);
  write(dir_, "cases");
  // --seed 5 builds another image: the table alone places the cases and the seed.
  const auto r = run(kSbst + " disasm --seed 5 --cases " + dir_.file("cases.tsv") + " " + dir_.file("boot.hex"));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.out.starts_with("; sbst listing: " + std::to_string(seed1().text.size()) +
                                " words from 0xBFC00000, seed 1\n"))
      << r.out.substr(0, 80);
  // Compared through marks because this listing has no symbols: seed 5 does not match the file.
  EXPECT_TRUE(marks(r.out) == marks(image_listing()));
  EXPECT_NE(r.out.find("40 zero words of padding, not listed"), std::string::npos);
}

// The reader follows the file's name where it names a format: a damaged ELF
// is not listed as raw words, and a listing or table is not read as words.
TEST_F(Disasm, TheNameChoosesTheReader) {
  std::string elf = rom::write_elf(seed1(), {});
  // Changes the second magic byte from 45 to 65, which is why the message quotes 7F 65 4C 46.
  elf[1] = 'e';
  util::write_file_atomic(dir_.file("boot.elf"), elf);
  write(dir_, "lst");
  write(dir_, "bin");
  // The bytes of boot.bin under an extension that no format claims.
  util::write_file_atomic(dir_.file("boot.rom"), rom::write_bin(seed1(), {}));
  struct Row {
    std::string args;
    int status;
    std::string err;  // part of the message
  };
  // Status 65 means that the file's content or kind is wrong, 64 that the options cannot be used
  // together or name a format without a reader. An explicit --input-format overrides the file
  // name, so boot.bin read as elf fails.
  const Row rows[] = {
      {dir_.file("boot.elf"), 65, dir_.file("boot.elf") + ": not an ELF file: it begins with the bytes 7F 65 4C 46"},
      {dir_.file("boot.lst"), 65, "written by the format 'lst', which disasm does not read"},
      {"--input-format lst " + dir_.file("boot.lst"), 64, "'lst' is not one of elf, bin, hex, coe, mif"},
      {"--input-format elf " + dir_.file("boot.bin"), 65, "not an ELF file"},
      {"--base 0x1000 " + dir_.file("boot.elf"), 64, "an ELF file places its own words"},
  };
  for (const auto& row : rows) {
    const auto r = run(kSbst + " disasm " + row.args);
    EXPECT_EQ(r.status, row.status) << row.args << ": " << r.err;
    EXPECT_NE(r.err.find(row.err), std::string::npos) << row.args << ": " << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
  // A name no format uses is read as raw words, and a renamed binary is still the image.
  const auto r = run(kSbst + " disasm " + dir_.file("boot.rom"));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.out == image_listing());
}

}  // namespace
