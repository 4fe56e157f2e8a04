// sbst run on ELF files whose program headers lie: every address range is
// worked out without wrapping, segments that do not fit the boot ROM or the
// data RAM, or that overlap, are refused with exit 65 and one line naming
// the file and the segment, and nothing runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "elf/elf.hpp"
#include "isa/isa.hpp"
#include "support/process.hpp"
#include "util/file.hpp"

namespace hostile_elf_test {
namespace {

using namespace sbst;
using testutil::TempDir;

constexpr std::uint32_t PF_X = 1, PF_W = 2, PF_R = 4;

std::vector<std::uint8_t> le(const std::vector<std::uint32_t>& words) {
  std::vector<std::uint8_t> b;
  for (std::uint32_t w : words)
    for (unsigned i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(w >> (8 * i)));
  return b;
}

// A text of `words` words at the reset address that spins at once (b .; nop),
// and a 16-byte data segment loaded at data_paddr.
elf::Executable small(std::size_t words = 1024, std::uint32_t data_paddr = 0x80000000) {
  std::vector<std::uint32_t> text(words, 0);
  text[0] = isa::branch(isa::Op::BEQ, 0, 0, -1);
  elf::Executable exe;
  exe.entry = 0xBFC00000;
  exe.sections.push_back({".text", 0xBFC00000, 0xBFC00000, PF_R | PF_X, le(text)});
  exe.sections.push_back({".data", 0x80000000, data_paddr, PF_R | PF_W, le({1, 2, 3, 4})});
  return exe;
}

// Program header fields, as offsets into an Elf32_Phdr.
enum Field : unsigned { kVaddr = 8, kPaddr = 12, kFilesz = 16, kMemsz = 20 };

struct Patch {
  unsigned segment;  // 0-based program header
  Field field;
  std::uint32_t value;
};

std::vector<std::uint8_t> patched(std::vector<std::uint8_t> bytes, const std::vector<Patch>& patches) {
  for (const Patch& p : patches) {
    const std::size_t at = 52 + 32 * p.segment + p.field;
    for (unsigned i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(p.value >> (8 * i));
  }
  return bytes;
}

struct Hostile {
  const char* name;
  std::vector<std::uint8_t> bytes;
  std::string ram_size;  // --ram-size, or empty for the default
  std::string message;   // what stderr says after "sbst run: FILE: "
};

std::vector<Hostile> cases() {
  const auto base = elf::write(small());
  return {
      // 0xBFC00010 + 0xFFFFFFF8 wraps to 0xBFC00008 in 32 bits.
      {"rom_end_wraps",
       patched(base, {{0, kPaddr, 0xBFC00010}, {0, kMemsz, 0xFFFFFFF8}}),
       "",
       "loadable segment 1 (load address 0xBFC00010, 0xFFFFFFF8 bytes) does not fit into the 4 MiB boot ROM at "
       "0xBFC00000"},
      {"rom_past_4_mib", patched(base, {{0, kMemsz, 0x00400004}}), "",
       "loadable segment 1 (load address 0xBFC00000, 0x00400004 bytes) does not fit into the 4 MiB boot ROM at "
       "0xBFC00000"},
      {"data_over_text", elf::write(small(1024, 0xBFC00100)), "",
       "loadable segments 1 (load address 0xBFC00000) and 2 (load address 0xBFC00100) overlap"},
      {"text_over_data_in_ram", patched(base, {{0, kPaddr, 0x80000008}}), "",
       "loadable segments 1 (load address 0x80000008) and 2 (load address 0x80000000) overlap"},
      {"ram_segment_of_1_gib", patched(base, {{1, kMemsz, 0x40000000}}), "",
       "loadable segment 2 (load address 0x80000000, 0x40000000 bytes) does not fit into data RAM (it runs into the "
       "boot ROM)"},
      {"ram_segment_past_ram_size", patched(base, {{1, kMemsz, 0x00200000}}), "",
       "a segment loads 2097152 bytes at physical 0x00000000, past the end of 1048576 bytes of RAM"},
      {"ram_segment_past_a_small_ram", patched(base, {{1, kPaddr, 0x80000FF8}}), "4096",
       "a segment loads 16 bytes at physical 0x00000FF8, past the end of 4096 bytes of RAM"},
      {"segment_at_the_board", patched(base, {{1, kPaddr, 0xFFFFF010}}), "",
       "loadable segment 2 (load address 0xFFFFF010, 0x00000010 bytes) lies at the board registers (0xFFFFF000 up), "
       "not in the boot ROM or data RAM"},
      {"segment_in_kseg2", patched(base, {{1, kPaddr, 0xC0000000}}), "",
       "loadable segment 2 (load address 0xC0000000, 0x00000010 bytes) lies outside the boot ROM and data RAM"},
      {"text_of_9_bytes", patched(base, {{0, kFilesz, 9}, {0, kMemsz, 9}}), "",
       "the segment at 0xBFC00000 holds 9 bytes, not a whole number of words"},
  };
}

void PrintTo(const Hostile& h, std::ostream* os) { *os << h.name; }

class HostileElf : public ::testing::TestWithParam<Hostile> {};

TEST_P(HostileElf, IsRefusedWithOneLineNamingTheFileAndTheSegment) {
  const Hostile& h = GetParam();
  TempDir dir;
  const std::string path = dir.file(std::string(h.name) + ".elf");
  util::write_file_atomic(path, h.bytes);
  std::string args = " run --max-instructions 1000 " + path;
  if (!h.ram_size.empty()) args += " --ram-size " + h.ram_size;
  const auto r = testutil::run(std::string(SBST_BINARY) + args);
  EXPECT_EQ(r.status, 65) << r.err;
  EXPECT_EQ(r.err, "sbst run: " + path + ": " + h.message + "\n");
  EXPECT_EQ(r.out, "") << "nothing runs";
}

INSTANTIATE_TEST_SUITE_P(Run, HostileElf, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// The same small file, unpatched, loads and runs: the refusals above come
// from the patched fields alone.
TEST(HostileElf, TheUnpatchedFileRuns) {
  TempDir dir;
  const std::string path = dir.file("small.elf");
  util::write_file_atomic(path, elf::write(small()));
  const auto r = testutil::run(std::string(SBST_BINARY) + " run --max-instructions 1000 " + path);
  EXPECT_EQ(r.status, 2) << r.err;  // no verdict: it spins until the limit
  EXPECT_EQ(r.err, "");
  EXPECT_NE(r.out.find("stopped at the limit after 1,000 instructions"), std::string::npos) << r.out;
}

// Every input a fuzz target ever found is kept in fuzz/found/ and must be
// refused with exit 65 and one line, never crash.
TEST(HostileElf, EveryFileTheFuzzersFoundIsRefusedInOneLine) {
  const std::filesystem::path found =
      std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "fuzz" / "found";
  std::size_t files = 0;
  for (const auto& e : std::filesystem::directory_iterator(found)) {
    if (e.path().extension() != ".elf") continue;
    ++files;
    const auto r = testutil::run(std::string(SBST_BINARY) + " run --max-instructions 100000 " + e.path().string());
    EXPECT_EQ(r.status, 65) << e.path() << ": " << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << e.path() << ": " << r.err;
    EXPECT_EQ(r.err.rfind("sbst run: " + e.path().string() + ": ", 0), 0u) << r.err;
  }
  EXPECT_GT(files, 0u) << "fuzz/found/ holds no ELF file";
}

}  // namespace
}  // namespace hostile_elf_test
