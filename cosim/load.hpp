// The program the cosim commands run: the built-in image for a seed, or an
// ELF file with its case records (its own, or those of the image rebuilt for
// the seed when its words are that image's).
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

#include "image/include/image.hpp"
#include "run/program.hpp"
#include "util/file.hpp"

namespace sbst::cosim {

// What went wrong, with the exit status it calls for (65 bad input, 70 an
// image that could not be built) and one line naming the file.
class LoadError : public std::runtime_error {
 public:
  LoadError(int status, const std::string& what) : std::runtime_error(util::printable(what)), status_(status) {}
  int status() const { return status_; }

 private:
  int status_;
};

// selection picks a small image (sbst build --tests): the built-in one, or
// the one whose records an ELF without its own is matched against.
// suite: the tests of the built-in image (an ELF of ours carries its own).
run::Program load_program(const std::optional<std::string>& path, std::uint64_t seed,
                          const image::Selection& selection = image::Selection::all(),
                          image::Suite suite = image::Suite::Seed);

}  // namespace sbst::cosim
