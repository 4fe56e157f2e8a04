// The format registry: each row's files, reader and flags agree with what the
// writers make, and the commands' help and detection come from it.
#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "rom/formats.hpp"
#include "rom/parse.hpp"
#include "support/process.hpp"
#include "tests/rom/rom_fixture.hpp"
#include "util/file.hpp"
#include "support/tools.hpp"

namespace {

using namespace sbst;
using romtest::seed1;

// Checks the table of formats in-process and then the help texts and man page that are made from
// it. Each format that has a reader is written with its own writer and read back in both byte
// orders. A decimal format defined here is then appended to a copy of the standard rows, to show
// that lookup, name lists, writing and reading work from a row alone while the registry itself
// stays unchanged. The last test checks the digest code against known values and an external tool.
std::span<const std::uint8_t> bytes_of(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

TEST(Registry, NamesAndFilesAreUnique) {
  std::set<std::string_view> names, files;
  for (const rom::Format& f : rom::formats()) {
    EXPECT_TRUE(names.insert(f.name).second) << f.name;
    EXPECT_FALSE(f.files.empty()) << f.name;
    for (const rom::FileWriter& w : f.files) EXPECT_TRUE(files.insert(w.name).second) << w.name << " written twice";
    // Compares addresses: lookup must return the registry's own row and not a copy, which is also
    // why the loop takes its rows by reference.
    EXPECT_EQ(rom::find_format(f.name), &f);
  }
  EXPECT_EQ(rom::find_format("xyz"), nullptr);
}

// Every format with a reader reads back what its writer wrote; a ROM-word
// format holds the padded depth, the ELF the text at its own address.
TEST(Registry, EachReaderReadsItsWriter) {
  // Seven words of padding make the depth differ from the text length, so a reader that dropped or
  // invented words would be noticed.
  const std::size_t depth = seed1().text.size() + 7;
  for (const rom::Format& f : rom::formats()) {
    // Formats that are only written, such as the listing, have no reader to test.
    if (!f.read) continue;
    for (const rom::Endian e : {rom::Endian::Little, rom::Endian::Big}) {
      SCOPED_TRACE(std::string(f.name) + (e == rom::Endian::Big ? " big" : " little"));
      rom::RomOptions o;
      o.endian = e;
      o.rom_words = static_cast<std::uint32_t>(depth);
      const auto files = f.write(seed1(), o);
      // A reader takes the bytes of one file, so a readable format may not spread its output over
      // several.
      ASSERT_EQ(files.size(), 1u);
      // The byte order used for writing is passed to the reader as well, because a raw binary does
      // not record it.
      const rom::Contents c = f.read(bytes_of(files[0].bytes), {e});
      if (f.rom_words) {
        EXPECT_FALSE(c.base) << "a ROM file is placed by the user";
        EXPECT_EQ(c.words, romtest::padded(seed1(), depth));
      } else {
        // The ELF ignores the requested depth: it comes back with its own address, the unpadded
        // text and its symbols.
        EXPECT_EQ(c.base, seed1().text_base);
        EXPECT_EQ(c.words, seed1().text);
        EXPECT_FALSE(c.labels.empty());
      }
    }
  }
}

TEST(Registry, ExtensionsNameTheirFormat) {
  // Several extensions may lead to one format, and "BIN" shows that case is ignored. For asm
  // neither extension equals the format's name, so they must come from its files.
  const std::pair<const char*, const char*> rows[] = {
      {"elf", "elf"}, {"bin", "bin"}, {"BIN", "bin"}, {"hex", "hex"}, {"vmem", "hex"}, {"mem", "hex"},
      {"coe", "coe"}, {"mif", "mif"}, {"S", "asm"},   {"ld", "asm"},  {"tsv", "cases"}, {"lst", "lst"},
  };
  for (const auto& [ext, name] : rows) {
    const rom::Format* f = rom::format_for_extension(ext);
    ASSERT_NE(f, nullptr) << ext;
    EXPECT_EQ(f->name, name) << ext;
  }
  EXPECT_EQ(rom::format_for_extension("txt"), nullptr);
  EXPECT_EQ(rom::format_for_extension(""), nullptr);
}

TEST(Registry, HelpListsEveryFormatWithItsFiles) {
  const auto build = testutil::run(std::string(SBST_BINARY) + " build --help");
  const auto disasm = testutil::run(std::string(SBST_BINARY) + " disasm --help");
  ASSERT_EQ(build.status, 0);
  ASSERT_EQ(disasm.status, 0);
  for (const rom::Format& f : rom::formats()) {
    char row[128];
    // Rebuilds a help row with the name padded to 6 columns and the file names to 18. The leading
    // newline ties it to the start of a line. The name goes through std::string because a
    // string_view need not end in a zero byte, which %s requires.
    std::snprintf(row, sizeof row, "\n  %-6s %-18s ", std::string(f.name).c_str(), f.file_names().c_str());
    EXPECT_NE(build.out.find(row), std::string::npos) << "build --help lacks the row of " << f.name;
  }
  EXPECT_NE(disasm.out.find("--input-format FMT        elf, bin, hex, coe, mif (default"), std::string::npos)
      << disasm.out;
  EXPECT_NE(build.out.find("padded with zero words"), std::string::npos);
  EXPECT_NE(build.out.find("boot.bin, boot.hex, boot.coe and boot.mif are padded"), std::string::npos) << build.out;
}

// A format the tool lacks, added as a newcomer adds one: its writer, its
// reader and the adapter its row names, then one row. Decimal words, one per
// line, so that nothing of the tool's own readers can stand in for it.
std::string write_dec(const image::Image& img, const rom::RomOptions& o) {
  std::string out;
  // rom_words supplies the words already padded to the depth in the options, so this writer has no
  // padding of its own to do.
  for (const std::uint32_t w : rom::rom_words(img, o)) out += std::to_string(w) + "\n";
  return out;
}

rom::Contents load_dec(std::span<const std::uint8_t> b, const rom::ReadOptions&) {
  std::istringstream in{std::string(rom::parse::as_text(b))};
  std::vector<std::uint32_t> words;
  // Reads into 64 bits so that a value such as 4294967296, one above the largest word, is seen and
  // refused instead of being cut to 32 bits.
  for (std::uint64_t w; in >> w;) {
    // With one word per line, the words read so far plus one give the line number of the bad word.
    if (w > 0xFFFFFFFFu) throw rom::ParseError(static_cast<int>(words.size()) + 1, "wider than 32 bits");
    words.push_back(static_cast<std::uint32_t>(w));
  }
  if (!in.eof()) throw rom::ParseError(static_cast<int>(words.size()) + 1, "not a decimal word");
  return rom::rom_contents(std::move(words));
}

// Kept at namespace scope because a row refers to this array and does not copy it, so the array
// must outlive the table.
constexpr rom::FileWriter kDec[] = {{"boot.dec", write_dec}};
constexpr std::string_view kDecAlso[] = {"decimal"};

const rom::FormatTable& with_dec() {
  // Built on the first call and kept until the program ends, so pointers to its rows stay valid
  // for the caller.
  static const rom::FormatTable t = [] {
    const auto own = rom::standard_format_rows();
    std::vector<rom::Format> rows(own.begin(), own.end());
    // Appended last, which is why dec closes the name lists that the test expects.
    rows.push_back({"dec", kDec, "one decimal word per line", false, true, load_dec, kDecAlso});
    return rom::FormatTable(std::move(rows));
  }();
  return t;
}

// Leaves out the ELF, which has a reader but does not hold ROM words, and the formats without a
// reader.
bool reads_rom_words(const rom::Format& f) { return f.read && f.rom_words; }

TEST(AFormatRow, IsNamedDetectedListedAndReadLikeTheRegistryOwnRows) {
  const rom::FormatTable& t = with_dec();
  const rom::Format* dec = t.find("dec");
  ASSERT_NE(dec, nullptr);
  EXPECT_EQ(t.formats().size(), rom::formats().size() + 1);
  // Equal data pointers show that the copied rows still use the registry's own writer arrays.
  for (const rom::Format& f : rom::formats()) EXPECT_EQ(t.find(f.name)->files.data(), f.files.data()) << f.name;
  for (const char* ext : {"dec", "DEC", "decimal"}) EXPECT_EQ(t.for_extension(ext), dec) << ext;
  EXPECT_EQ(t.for_extension("hex")->name, "hex");
  EXPECT_EQ(t.names(reads_rom_words), "bin, hex, coe, mif, dec");
  EXPECT_EQ(t.file_names([](const rom::Format& f, const rom::FileWriter&) { return f.rom_words; }),
            "boot.bin, boot.hex, boot.coe, boot.mif and boot.dec");

  rom::RomOptions o;
  o.rom_words = static_cast<std::uint32_t>(seed1().text.size() + 3);
  const auto files = dec->write(seed1(), o);
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].name, "boot.dec");
  // The first word is the reset jump, 0x0BF000E3, or 200278243 in decimal.
  EXPECT_EQ(romtest::lines(files[0].bytes).front(), std::to_string(romtest::kResetJump));
  const rom::Contents c = dec->read(bytes_of(files[0].bytes), {});
  EXPECT_FALSE(c.base);
  EXPECT_EQ(c.words, romtest::padded(seed1(), *o.rom_words));
  EXPECT_THROW(dec->read(bytes_of("12\nx\n"), {}), rom::ParseError);

  // The registry itself lacks the row.
  EXPECT_EQ(rom::find_format("dec"), nullptr);
  EXPECT_EQ(rom::format_for_extension("dec"), nullptr);
}

// The help of run and disasm, and the man page, name the ROM files they read
// from the registry: every readable ROM-word format, in its order, and no other.
TEST(Registry, HelpNamesExactlyTheReadableRomFormats) {
  std::string want;
  for (const rom::Format& f : rom::formats())
    if (reads_rom_words(f)) want += (want.empty() ? "" : ", ") + std::string(f.name);
  // Confirms that the library's own list agrees with the one built here before it is looked for in
  // the help texts.
  ASSERT_EQ(want, rom::rom_file_formats());
  // Each fragment includes the punctuation around the list, so an extra format at either end would
  // break the match.
  const std::pair<const char*, std::string> rows[] = {
      {" run --help", "or a ROM file: " + want + ") on the\n"},
      {" disasm --help", "or its words (" + want + "); cases"},
      {" help --man", "Lists an ELF or ROM file (" + want + "): every word"},
  };
  for (const auto& [args, text] : rows) {
    const auto r = testutil::run(std::string(SBST_BINARY) + args);
    ASSERT_EQ(r.status, 0) << args;
    EXPECT_NE(r.out.find(text), std::string::npos) << args << " lacks: " << text << "\n" << r.out;
  }
}

// SHA-256 against the standard's examples and, for the image, sha256sum.
TEST(Digest, MatchesTheStandardExamplesAndSha256sum) {
  // The 56-byte text leaves no room for the length field in its 64-byte block and so forces a
  // second one. The million letters fill 15625 whole blocks.
  const std::pair<std::string, const char*> rows[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const auto& [text, digest] : rows) EXPECT_EQ(rom::parse::sha256_hex(bytes_of(text)), digest) << text.size();

  testutil::TempDir d;
  // With default options the file holds the text's words in little-endian order without padding,
  // the same bytes that text_sha256 must hash.
  util::write_file_atomic(d.file("boot.bin"), rom::write_bin(seed1(), {}));
  const auto r = testutil::run("sha256sum " + d.file("boot.bin"));
  if (r.status != 0) GTEST_SKIP() << tools::needs("sha256sum");
  // sha256sum prints the 64 hex digits first and the file name after them.
  EXPECT_EQ(r.out.substr(0, 64), rom::text_sha256(seed1().text));
}

}  // namespace
