// Readers for the files the writers make: they turn each format back into the
// words it holds, so that a round trip can be checked and `sbst disasm` can
// list a ROM file. Each lives beside its writer (rom/hex.cpp holds write_hex
// and read_hex). They are strict: anything a writer would not have made, or a
// memory loader would read differently (a hole, a word given twice, a word
// wider than 32 bits, a keyword given twice), is an error that says where it
// is. No reader allocates more than the file's size calls for: an address
// beyond the largest boot ROM (kMaxRomWords) is refused before anything is
// laid out.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "image/include/image.hpp"
#include "rom/rom.hpp"

namespace sbst::rom {

// A malformed input. line is 1-based, or 0 when the problem is the whole file;
// what() is "line N: problem" (or just the problem) without the file name.
// Bytes of the file quoted in the problem are printable (\xNN).
class ParseError : public std::runtime_error {
 public:
  ParseError(int line, const std::string& problem);
  int line() const { return line_; }
  const std::string& problem() const { return problem_; }

 private:
  int line_;
  std::string problem_;
};

// Raw words; the size must be a whole number of words, at most kMaxRomWords.
std::vector<std::uint32_t> read_bin(std::span<const std::uint8_t> bytes, Endian e);
// $readmemh text: whitespace-separated words of 1 to 8 hex digits, @index to
// move to a word index, // and /* */ comments. Every index from 0 to the last
// one must be given exactly once.
std::vector<std::uint32_t> read_hex(std::string_view text);
// memory_initialization_radix=16 (or 2, 10), once, then
// memory_initialization_vector, the last keyword; ';' comments.
std::vector<std::uint32_t> read_coe(std::string_view text);
// WIDTH=32, DEPTH, ADDRESS_RADIX and DATA_RADIX HEX (DEC and UNS read too),
// each at most once, CONTENT BEGIN ... END; entries "a : w;", "a : w w w;"
// (consecutive words) and "[a..b] : w;" (a fill); -- and % % comments.
// Returns DEPTH words, each given exactly once.
std::vector<std::uint32_t> read_mif(std::string_view text);

// ---- cases.tsv

// The first line of cases.tsv, a '#' comment: which image the rows describe.
//   # sbst cases.tsv seed=1 cases=3647 text=0xBFC00000 words=105620 sha256=63e1...
// sha256 is the digest of the text words as little-endian bytes, which is the
// sha256sum of an unpadded little-endian boot.bin.
struct CasesImage {
  std::uint64_t seed = 0;
  std::size_t cases = 0;       // rows that follow the header row
  std::uint32_t text_base = 0;
  std::uint32_t words = 0;     // text words
  std::string sha256;          // 64 lower-case hex digits
};
std::string cases_comment(const CasesImage& c);  // the line, without its newline
CasesImage cases_image(const image::Image& img);

// cases.tsv: the image line, the header row, one record per case, with the
// line each came from. A file with fewer rows than its first line announces,
// or whose last line has no newline, is cut short and refused.
struct CaseTable {
  CasesImage image;
  std::vector<image::CaseRecord> cases;  // registers of the vector fields are -1
  std::vector<int> lines;                // parallel to cases
};
CaseTable read_cases_tsv(std::string_view text);

// The header row of cases.tsv.
inline constexpr std::string_view kCasesHeader = "test\tcase\ttemplate\tbegin\tend\tvector\tunder_test\tchecks";

// Lower-case hex sha256 of the words as little-endian bytes.
std::string text_sha256(std::span<const std::uint32_t> words);

// ---- what `sbst disasm` lists

struct ReadOptions {
  Endian endian = Endian::Little;  // of a raw binary
};

// The words of a file. A ROM file holds words only (base and labels empty:
// the user places them); an ELF holds the segment with the entry point, its
// address and the symbols that fall in it.
struct Contents {
  std::optional<std::uint32_t> base;
  std::vector<std::uint32_t> words;
  std::vector<std::pair<std::uint32_t, std::string>> labels;  // address, symbol name
};
// The contents of a ROM file: its words alone (rom/formats.cpp).
Contents rom_contents(std::vector<std::uint32_t> words);

// The loadable segment of an ELF that holds the entry point (rom/elf_text.cpp).
// ElfError for a file the ELF reader refuses, ParseError for an ELF without
// such a segment.
Contents read_elf_text(std::span<const std::uint8_t> bytes);

}  // namespace sbst::rom
