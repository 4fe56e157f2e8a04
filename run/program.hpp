// What the reference core runs: the boot ROM's contents and what we know
// about them. An image we built carries its case records; an ELF file gets
// them only when rebuilding the image for the seed gives the same text words.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/core.hpp"
#include "elf/elf.hpp"
#include "image/include/image.hpp"
#include "rom/readers.hpp"
#include "util/file.hpp"

namespace sbst::run {

using core::canonical;
using core::kExceptionVector;
using core::kGeneralVector;
using core::kResetVector;
inline constexpr std::uint32_t kDefaultTestFinish = 0xBFC00100;

// The input cannot be run: "no loadable segment at 0xBFC00000", ...
class ProgramError : public std::runtime_error {
 public:
  explicit ProgramError(const std::string& what) : std::runtime_error(util::printable(what)) {}
};

// A cases.tsv that does not describe the words it was given with; the
// message names both files.
class CasesError : public ProgramError {
 public:
  using ProgramError::ProgramError;
};

struct UnitRange {
  std::string name;  // "n8_slt", "start"
  int test = 0;      // 0 for the start unit
  std::uint32_t begin = 0, end = 0;  // end: after the last word of inst_error
  std::uint32_t inst_error = 0;      // 0 when unknown
};

// A cases.tsv given with a ROM file or an ELF (sbst run --cases): its path,
// its rows, and the image rebuilt for the seed its first line names (which
// carries the registers the rows leave out), if that image has its words.
struct CasesFile {
  std::string path;
  rom::CaseTable table;
  std::optional<image::Image> rebuilt;
};

// A program's case records: an image, whose cases an ELF file's record
// section gives only when first looked at (a run that passes looks at none).
// Copies share the image; the first look decodes it once, from any thread.
class Records {
 public:
  Records() = default;
  Records(std::nullptr_t) {}
  explicit Records(image::Image img);
  // img: the section decoded but for its cases (decode_records_but_cases),
  // without its text words; section and text: the bytes, which owner keeps.
  static Records later(image::Image img, std::span<const std::uint8_t> section, std::span<const std::uint8_t> text,
                       std::shared_ptr<const void> owner);

  explicit operator bool() const { return state_ != nullptr; }
  // The image with its cases (decoded now if they are not yet).
  const image::Image* get() const;
  const image::Image& operator*() const { return *get(); }
  const image::Image* operator->() const { return get(); }
  // The image's units, symbols and tests, without decoding the rest: its
  // cases and text words may still be empty.
  const image::Image& outline() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

// The loops a run ends in: the spin loop at test_finish (the run is over)
// and the one at the exception entry (an exception ended it), each [begin,
// end) in kseg1, as spin_loop_at finds them on the program's words; where the
// words hold no such loop, the two words of a transfer to itself and its
// delay slot. Program::end_loops() finds them once for whoever follows a run
// to its end: the machine, the diff, the roles of words, the lock-step checker.
struct EndLoops {
  enum class Which : std::uint8_t { None, Finish, Exception };
  struct Loop {
    std::uint32_t begin = 0, end = 0;
    bool found = false;  // the words hold the loop (else the two-word fallback)
    bool holds(std::uint32_t pc) const { return pc - begin < end - begin; }
  };
  Loop finish, exception;
  // Which loop pc (kseg0 or kseg1) lies in.
  Which at(std::uint32_t pc) const {
    pc = canonical(pc);
    return finish.holds(pc) ? Which::Finish : exception.holds(pc) ? Which::Exception : Which::None;
  }
};

struct Program {
  std::string source;                 // "built-in image" or the file's path
  std::uint64_t seed = 0;             // of the image or of the rebuilt case records
  std::vector<std::uint32_t> rom;     // boot ROM words from 0xBFC00000 (physical 0x1FC00000)
  struct RamBytes {
    std::uint32_t phys = 0;
    std::vector<std::uint8_t> bytes;  // the file's bytes; zeros up to memsz
    std::uint32_t memsz = 0;          // the size the segment takes in RAM
  };
  std::vector<RamBytes> ram_init;     // segments whose load address lies in RAM
  std::uint32_t test_finish = kDefaultTestFinish;
  // An image with an exception handler (the full suite): the loop an
  // exception no case expects ends in; 0 when exceptions end at the vector.
  std::uint32_t exception_spin = 0;
  int test_count = image::kTestCount;  // its records' tests, else the boot image's
  std::vector<UnitRange> units;       // start unit and test units, as far as known
  Records records;  // the image with its case records, or none

  bool has_records() const { return static_cast<bool>(records); }
  const UnitRange* unit_at(std::uint32_t pc) const;
  const UnitRange* unit_for_test(int test) const;
  const UnitRange* find_unit(std::string_view name) const;
  std::vector<std::uint32_t> inst_errors() const;
  // The ROM word at pc (kseg1 or kseg0 alias), if the ROM holds one.
  std::optional<std::uint32_t> word_at(std::uint32_t pc) const;
  // [begin, end) of a loop that spins on itself from pc (straight-line
  // words, then a transfer back to pc and its delay slot), if the ROM holds
  // one there: test_finish and the exception vector end the image so.
  std::optional<std::pair<std::uint32_t, std::uint32_t>> spin_loop_at(std::uint32_t pc) const;
  // The loops at test_finish and the exception entry (a scan of the words:
  // found once and kept by the caller, not asked per instruction).
  EndLoops end_loops() const;

  // An image we built: its text is the ROM, its records explain failures.
  static Program from_image(image::Image img, std::string source = "built-in image");
  // An ELF file: the segment at 0xBFC00000 is required (ProgramError if
  // absent). Every loadable segment must lie whole in the boot ROM's 4 MiB
  // or in the RAM window below it, and no two may overlap (ProgramError
  // names the segment). Case records come from rebuilt when its text equals
  // the file's.
  // owner, when given, keeps the file's bytes (that elf views) alive for as
  // long as the program: its record section's cases are then decoded only
  // when looked at (they are checked at once all the same).
  static Program from_elf(const elf::Program& elf, std::string source,
                          std::optional<image::Image> rebuilt = std::nullopt,
                          std::shared_ptr<const void> owner = nullptr);
  // A ROM file's words (bin, hex, coe, mif): word i is the word at
  // 0xBFC00000 + 4i. Case records come from `cases` when given, which must
  // describe these words: the text its first line names (seed, words,
  // sha256) followed by nothing but zero padding (ProgramError names both
  // files, and both seeds when the words are the image of another seed).
  // Without it they come from rebuilt when the words are its text, zero
  // padding after it allowed.
  static Program from_rom(std::vector<std::uint32_t> words, std::string source,
                          std::optional<image::Image> rebuilt = std::nullopt, const CasesFile* cases = nullptr);
  // Check that cases describes the first text_words words of the ROM
  // (ProgramError if not) and take its records: an ELF given with --cases
  // checks its text segment.
  void take_cases(const CasesFile& cases, const std::optional<image::Image>& rebuilt, std::size_t text_words);
  // Bare words at 0xBFC00000, for small programs built in tests.
  static Program from_words(std::vector<std::uint32_t> words, std::uint32_t test_finish = kDefaultTestFinish);
};

}  // namespace sbst::run
