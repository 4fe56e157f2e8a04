// The boot image as an ELF file: read back by GNU readelf and by our reader.
#include <gtest/gtest.h>

#include <sstream>

#include "elf/elf.hpp"
#include "image/include/frame.hpp"
#include "image/include/image.hpp"
#include "support/process.hpp"
#include "util/file.hpp"
#include "rom/rom.hpp"

namespace {

using namespace sbst;

// Checks the ELF form of the boot image from several sides: parsed back and compared with the
// in-memory image, compared with a second build, matched against readelf's text, and damaged on
// purpose to see the reader refuse it. The fixture builds the image and its bytes on first use and
// shares them as constants, so the tests need no particular order. Since the bytes come from that
// same image, expected sizes and addresses can be computed from it.
class ElfImage : public ::testing::Test {
 protected:
  static const image::Image& img() {
    static const image::Image i = image::build_image();
    return i;
  }
  static const std::vector<std::uint8_t>& bytes() {
    static const std::vector<std::uint8_t> b = rom::elf_bytes(img());
    return b;
  }
};

TEST_F(ElfImage, ReaderSeesWhatTheWriterWrote) {
  const elf::Program p = elf::read(bytes());
  EXPECT_EQ(p.entry, 0xBFC00000u);
  // 0x1000 marks the o32 ABI and 0x1 noreorder; the zero top digit is mips1.
  EXPECT_EQ(p.flags, 0x00001001u);
  ASSERT_EQ(p.segments.size(), 2u);
  const auto& text = p.segments[0];
  EXPECT_EQ(text.vaddr, 0xBFC00000u);
  EXPECT_EQ(text.paddr, 0xBFC00000u);
  EXPECT_EQ(text.flags, 5u);  // R+X
  // ELF wants file offset and address to agree modulo the alignment, and 0xBFC00000 is a multiple
  // of 0x10000.
  EXPECT_EQ(text.offset % 0x10000, 0u);
  // Has to be fatal, because the loop below indexes four bytes for each word.
  ASSERT_EQ(text.bytes.size(), img().text.size() * 4);
  for (std::size_t i = 0; i < img().text.size(); ++i) {
    // Little-endian: 78 56 34 12 gives 0x12345678. The top byte is widened first because a
    // promoted int cannot hold 0x80 or more shifted by 24.
    const std::uint32_t w = text.bytes[4 * i] | (text.bytes[4 * i + 1] << 8) | (text.bytes[4 * i + 2] << 16) |
                            (static_cast<std::uint32_t>(text.bytes[4 * i + 3]) << 24);
    ASSERT_EQ(w, img().text[i]) << i;
  }
  const auto& data = p.segments[1];
  EXPECT_EQ(data.vaddr, 0x80000000u);
  EXPECT_EQ(data.paddr, 0xBFC00000u + text.bytes.size()) << "loaded directly after the text";
  EXPECT_EQ(data.flags, 6u);  // R+W
  EXPECT_EQ(data.offset % 0x10000, 0u);
  EXPECT_EQ(data.bytes, std::vector<std::uint8_t>(16, 0));
  EXPECT_EQ(p.symbol("_start"), 0xBFC00000u);
  EXPECT_EQ(p.symbol("_fdata"), 0x80000000u);
  EXPECT_EQ(p.symbol("_edata"), 0x80000010u);
  EXPECT_EQ(p.symbol("_etext"), img().text_end());
  EXPECT_EQ(p.symbol("n1_lui_test"), img().unit_for_test(1)->begin);
}

// The second image is built afresh, so output that varied from one build to the next would show
// here.
TEST_F(ElfImage, TwoBuildsAreByteIdentical) {
  EXPECT_EQ(rom::elf_bytes(image::build_image()), bytes());
}

// What `readelf -h -l -S -s` says, line by line.
TEST_F(ElfImage, ReadelfReadsItWithoutAWarning) {
  if (std::string(MIPSEL_READELF).empty()) GTEST_SKIP() << "mipsel-linux-gnu-readelf not found";
  testutil::TempDir dir;
  util::write_file_atomic(dir.file("boot.elf"), bytes());
  const auto r = testutil::run(std::string(MIPSEL_READELF) + " -W -h -l -S -s " + dir.file("boot.elf"));
  ASSERT_EQ(r.status, 0);
  // readelf can print a warning and still exit with 0, so the status alone is not enough.
  EXPECT_EQ(r.err, "");
  const std::string& o = r.out;
  auto has = [&](const std::string& s) { EXPECT_NE(o.find(s), std::string::npos) << "missing: " << s; };
  has("Class:                             ELF32");
  has("little endian");
  has("Type:                              EXEC (Executable file)");
  has("Machine:                           MIPS R3000");
  has("Entry point address:               0xbfc00000");
  has("Flags:                             0x1001, noreorder, o32, mips1");
  char seg[160];
  // The two sizes are file and memory size, in bytes: 1000 words would print as 0x00fa0 twice.
  std::snprintf(seg, sizeof seg, "LOAD           0x010000 0xbfc00000 0xbfc00000 0x%05zx 0x%05zx R E 0x10000",
                img().text.size() * 4, img().text.size() * 4);
  has(seg);
  // Starts at the virtual address, since the file offset before it depends on the text length.
  std::snprintf(seg, sizeof seg, "0x80000000 0x%08x 0x00010 0x00010 RW  0x10000", img().text_end());
  has(seg);
  for (const char* s : {".text", ".data", ".symtab", ".strtab", ".shstrtab"}) has(s);
  // Each procedure is a global function sized to the end of its inst_error.
  for (int n = 1; n <= image::kTestCount; ++n) {
    const image::PlacedUnit* u = img().unit_for_test(n);
    // Addresses print in hex but the size in decimal.
    std::snprintf(seg, sizeof seg, "%08x %5u FUNC    GLOBAL DEFAULT    1 %s", u->begin, u->end - u->begin,
                  image::procedure_name(n).c_str());
    has(seg);
    std::snprintf(seg, sizeof seg, "%08x     0 NOTYPE  LOCAL  DEFAULT    1 inst_error", u->inst_error);
    has(seg);
  }
  // The leading space keeps " start" from being satisfied by "_start".
  for (const char* s : {" _ftext", " _start", " start", " _etext", " _fdata", " _edata", " locate", " inst_test",
                        " test_end", " test_finish", " wait_1s", " __CTOR_LIST__", " __DTOR_LIST__"})
    has(s);
}

// Reader errors: one message each, never a crash.
struct BadFile {
  const char* what;
  // Takes its argument by value, so a row damages a copy and the shared bytes stay intact for the
  // next.
  std::vector<std::uint8_t> (*make)(std::vector<std::uint8_t>);
  const char* message;
};

// Expects n below the current size; a larger one would pad with zeros instead of cutting.
std::vector<std::uint8_t> truncate_at(std::vector<std::uint8_t> b, std::size_t n) {
  b.resize(n);
  return b;
}

TEST_F(ElfImage, MalformedFilesGiveOneClearError) {
  // Byte 4 is the ELF class, 5 the byte order, 18 the low half of the machine number, and 44 and
  // 45 the program header count. Thirty bytes fall short of the 52-byte header, while 0x10000 +
  // 100 ends inside the text segment.
  const BadFile rows[] = {
      {"empty", [](std::vector<std::uint8_t>) { return std::vector<std::uint8_t>{}; }, "not an ELF file"},
      {"text", [](std::vector<std::uint8_t>) { return std::vector<std::uint8_t>{'h', 'e', 'l', 'l', 'o'}; }, "not an ELF file"},
      {"64-bit", [](std::vector<std::uint8_t> b) { b[4] = 2; return b; }, "64-bit"},
      {"big-endian", [](std::vector<std::uint8_t> b) { b[5] = 2; return b; }, "big-endian"},
      {"not MIPS", [](std::vector<std::uint8_t> b) { b[18] = 3; return b; }, "not a MIPS"},
      {"header cut", [](std::vector<std::uint8_t> b) { return truncate_at(b, 30); }, "truncated"},
      {"segment cut", [](std::vector<std::uint8_t> b) { return truncate_at(b, 0x10000 + 100); }, "truncated"},
      {"no segments", [](std::vector<std::uint8_t> b) { b[44] = 0; b[45] = 0; return b; }, "no loadable segment"},
  };
  for (const auto& r : rows) {
    try {
      elf::read(r.make(bytes()));
      // Reached only when the reader returned normally; the remaining rows still run.
      ADD_FAILURE() << r.what << ": accepted";
    } catch (const elf::ElfError& e) {
      EXPECT_NE(std::string(e.what()).find(r.message), std::string::npos) << r.what << ": " << e.what();
      EXPECT_EQ(std::string(e.what()).find('\n'), std::string::npos);
    }
  }
}

}  // namespace
