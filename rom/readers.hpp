// Readers for the files the writers make: they turn each format back into the
// words it holds, so that a round trip can be checked and `sbst disasm` can
// list a ROM file. They are strict: anything a writer would not have made, or
// a memory loader would read differently (a hole, a word given twice, a word
// wider than 32 bits), is an error that says where it is.
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "image/include/image.hpp"
#include "rom/rom.hpp"

namespace sbst::rom {

// A malformed input. line is 1-based, or 0 when the problem is the whole file;
// what() is "line N: problem" (or just the problem) without the file name.
class ParseError : public std::runtime_error {
 public:
  ParseError(int line, const std::string& problem);
  int line() const { return line_; }
  const std::string& problem() const { return problem_; }

 private:
  int line_;
  std::string problem_;
};

// Raw words; the size must be a multiple of four.
std::vector<std::uint32_t> read_bin(std::span<const std::uint8_t> bytes, Endian e);
// $readmemh text: whitespace-separated words of 1 to 8 hex digits, @index to
// move to a word index, // and /* */ comments. Every index from 0 to the last
// one must be given exactly once.
std::vector<std::uint32_t> read_hex(std::string_view text);
// memory_initialization_radix=16 (or 2, 10) and memory_initialization_vector,
// ';' comments.
std::vector<std::uint32_t> read_coe(std::string_view text);
// WIDTH=32, DEPTH, ADDRESS_RADIX and DATA_RADIX HEX (DEC and UNS read too),
// CONTENT BEGIN ... END; entries "a : w;", "a : w w w;" (consecutive words) and
// "[a..b] : w;" (a fill); -- and % % comments. Returns DEPTH words, each given
// exactly once.
std::vector<std::uint32_t> read_mif(std::string_view text);

// cases.tsv: one record per case, with the line each came from.
struct CaseTable {
  std::vector<image::CaseRecord> cases;  // registers of the vector fields are -1
  std::vector<int> lines;                // parallel to cases
};
CaseTable read_cases_tsv(std::string_view text);

// The header row of cases.tsv.
inline constexpr std::string_view kCasesHeader = "test\tcase\ttemplate\tbegin\tend\tvector\tunder_test\tchecks";

}  // namespace sbst::rom
