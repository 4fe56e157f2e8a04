// The one way a command gets the program it runs: the built-in image for a
// seed, an ELF file, or a ROM file in any format the registry reads, with the
// case records of the image it holds (its own record section, a cases.tsv
// named or found beside it, or the image rebuilt for the seed when the words
// are that image's).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>

#include "image/include/image.hpp"
#include "rom/formats.hpp"
#include "run/program.hpp"
#include "util/file.hpp"

namespace sbst::run {

// Why no program could be loaded, as one line naming the file ("boot.hex:3:
// ...", "boot.elf: no loadable segment at 0xBFC00000"). The kind decides the
// exit status (util/exit.hpp): bad input 65, an image that could not be built
// 70.
class LoadError : public std::runtime_error {
 public:
  enum class Kind { BadInput, Build };
  LoadError(Kind kind, const std::string& what) : std::runtime_error(util::printable(what)), kind_(kind) {}
  Kind kind() const { return kind_; }

 private:
  Kind kind_;
};

struct LoadRequest {
  std::optional<std::string> path;   // none: the built-in image
  std::uint64_t seed = image::kDefaultSeed;
  // The tests of a small image (sbst build --tests): the built-in image, or
  // the one a file without records of its own is matched against.
  image::Selection selection = image::Selection::all();
  // The tests of the built-in image, and of the image a file without
  // records is matched against. suite_given false: a file (or its cases.tsv)
  // that is the full suite's is found so too.
  image::Suite suite = image::Suite::Seed;
  bool suite_given = false;
  // A cases.tsv for path, which must describe it (LoadError names both
  // files otherwise). None: the cases.tsv beside path, taken when path has
  // no records otherwise and the table describes its words (a table of
  // another build in the same folder is passed over).
  std::optional<std::string> cases;
  bool cases_beside = true;
  // An ELF's own case records decoded whole as it is loaded, for a caller
  // that looks at the cases in any case (the lock-step checker): they are
  // read once, not checked at the load and decoded again at the first look.
  bool whole_records = false;
};

// LoadError for anything that cannot be run; never another exception for
// bad input.
Program load(const LoadRequest& request);

// The format a file is read with: an ELF by its magic, else by its
// extension (.bin, .hex, .vmem, .mem, .coe, .mif); any other name is read as
// raw little-endian words. A file sbst writes without ROM words (cases.tsv,
// boot.lst, boot.S) is refused (util::InputError naming it).
const rom::Format& detect_format(const std::string& path, std::span<const std::uint8_t> bytes);

// The cases.tsv that sbst build writes beside path.
std::string cases_beside(const std::string& path);

}  // namespace sbst::run
