// The finished boot image: text and data words at their addresses, the
// symbols of the link, the tests it holds and the case records that say which
// case stands where. The image itself carries none of the records; our tools
// use them to explain what a run did. Data only: reading an image needs
// nothing of the unit builder.
#pragma once

#include <climits>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "image/include/board.hpp"
#include "image/include/tests.hpp"

namespace sbst::image {

inline constexpr std::uint64_t kDefaultSeed = 1;

class BuildError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One named value of a case's vector; reg says which register it is loaded
// into (or is an operand of the instruction under test), -1 if none.
struct VectorField {
  std::string name;
  std::uint32_t value = 0;
  int reg = -1;
};

// A branch that leaves the case for inst_error.
struct Check {
  enum class Kind : std::uint8_t {
    Compare,      // bne/beq got, want: taken on mismatch
    FailureJump,  // unconditional branch reached only when a control transfer went wrong
  };
  Kind kind = Kind::Compare;
  std::uint32_t at = 0;  // word index in the unit; an address once linked
  unsigned got = 0;      // register holding the value the core computed
  unsigned want = 0;     // register holding the expected (or reference) value
  std::string what;      // "first comparison", "link-distance check", ...
};

struct CaseRecord {
  int test = 0;
  int index = 0;          // 1-based, in vector order (a small image keeps the full image's numbers)
  std::string tmpl;       // "case_lui"
  std::uint32_t begin = 0, end = 0;  // [begin, end): word indices, addresses once linked
  std::vector<VectorField> vector;
  std::vector<std::uint32_t> iut;    // each word that holds an instruction under test
  std::vector<Check> checks;
};

struct Symbol {
  enum class Section : std::uint8_t { Text, Data, Abs };
  std::string name;
  std::uint32_t addr = 0;
  std::uint32_t size = 0;  // bytes
  bool global = false;
  bool function = false;
  bool object = false;
  Section section = Section::Text;
};

struct PlacedUnit {
  std::string name;            // "n1_lui", or "start"
  int test = 0;                // 0 for the start unit
  std::uint32_t begin = 0;     // address of the first word
  std::uint32_t end = 0;       // address after the last word of inst_error
  std::uint32_t padded_end = 0;
  std::uint32_t inst_error = 0;  // 0 for the start unit
  std::vector<std::pair<std::uint32_t, std::uint32_t>> ram;  // data RAM bytes [lo, hi] its cases use
};

// One test procedure of an image, in the order inst_test calls them.
struct ImageTest {
  int number = 0;
  std::string mnemonic;   // "lui"
  std::string unit;       // "n1_lui"
  std::string procedure;  // "n1_lui_test"
  bool frame_only = false;  // a small image's test without cases: it passes at once
};

struct Image {
  std::uint64_t seed = kDefaultSeed;
  std::uint32_t text_base = 0;
  std::vector<std::uint32_t> text;
  std::uint32_t data_base = 0;
  std::vector<std::uint32_t> data;
  std::vector<Symbol> symbols;      // in link order
  std::vector<PlacedUnit> units;    // in placement order, the start unit first
  std::vector<CaseRecord> cases;    // by address; begin/end/iut/checks are addresses
  std::vector<ImageTest> tests;     // in call order; test_end passes the run when all of them passed

  int test_count() const { return static_cast<int>(tests.size()); }
  std::uint32_t text_end() const { return text_base + static_cast<std::uint32_t>(text.size() * 4); }
  std::uint32_t word_at(std::uint32_t addr) const;  // text word; BuildError outside
  // Address of a symbol; BuildError if there is none (the first one of that name).
  std::uint32_t symbol(std::string_view name) const;
  const Symbol* find_symbol(std::string_view name) const;
  const CaseRecord* case_at(std::uint32_t addr) const;  // case whose range holds addr
  const CaseRecord* find_case(int test, int index) const;
  const PlacedUnit* unit_at(std::uint32_t addr) const;
  const PlacedUnit* unit_for_test(int test) const;
  std::vector<const CaseRecord*> cases_of(int test) const;
};

// Which tests an image holds in full. Every test of the table is in every
// image, called in the same order and placed by the same rules; a test not
// listed is a frame-only unit (prologue, pass epilogue, inst_error) that
// passes at once, so the progress words and the verdict follow the usual
// rules and a passing small image still counts every test.
struct Selection {
  std::vector<int> tests;  // tests that hold their cases; empty: every test
  // With exactly one test listed: only its cases first_case..last_case
  // (1-based, in vector order; the records keep the full image's numbers).
  int first_case = 1;
  int last_case = INT_MAX;

  static Selection all() { return {}; }
  bool holds(int test) const;  // the test keeps (some of) its cases
  bool ranged() const { return first_case != 1 || last_case != INT_MAX; }
};

// How many cases test n of the boot image (or the full suite, beyond 20) has for a seed (its vector table's rows).
int case_count(int test, std::uint64_t seed = kDefaultSeed);

// The data RAM the image needs, in bytes from physical 0 (kseg0 and kseg1 both
// map there): up to its highest data word, the data segment's or one that its
// cases load or store. 0 for an image without data.
std::uint32_t ram_needed(const Image& img);
// That highest data word's address.
std::uint32_t highest_data_word(const Image& img);

// How far an mfhi or mflo stands behind its mult or div, in slots counted as
// the spacing rule counts them: a core with a serial divider and no
// interlock must have HI and LO ready by then. 36 covers a divider of 33
// cycles whose result is read three stages after it issues.
inline constexpr int kDefaultMuldivDistance = 36;
inline constexpr int kMinMuldivDistance = 4;     // the spacing rule's own distance
inline constexpr int kMaxMuldivDistance = 1000;

// What else an image is built with beyond seed and selection.
struct BuildOptions {
  bool exception_handler = false;  // the full suite's handler at the exception vector
  int muldiv_distance = kDefaultMuldivDistance;
};

// The whole boot image for a seed: the start unit, then the twenty test units
// in their placement order.
Image build_image(std::uint64_t seed = kDefaultSeed);
// A small image: the same start unit, frame, board protocol and placement,
// with only the selected tests (or cases) in full. BuildError for a test the
// table does not have, a case range with other than one test, or a range
// that keeps no case.
Image build_image(std::uint64_t seed, const Selection& selection);
// The same over another table of tests (a test-only one, say): the start
// unit's calls, its verdict and the placement follow that table.
Image build_image(std::uint64_t seed, const Selection& selection, TestTable table);
Image build_image(std::uint64_t seed, const Selection& selection, TestTable table, const BuildOptions& options);
// The image of a suite: the seed's table without a handler, or the full
// suite's with one. Seed with a default distance is build_image(seed, selection).
Image build_suite(std::uint64_t seed, const Selection& selection, Suite suite,
                  int muldiv_distance = kDefaultMuldivDistance);

}  // namespace sbst::image
