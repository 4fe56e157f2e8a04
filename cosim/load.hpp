// The program the cosim commands run: the built-in image for a seed, or an
// ELF file with the case records of the image it is (rebuilt for the seed).
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

#include "run/program.hpp"

namespace sbst::cosim {

// What went wrong, with the exit status it calls for (65 bad input, 70 an
// image that could not be built) and one line naming the file.
class LoadError : public std::runtime_error {
 public:
  LoadError(int status, const std::string& what) : std::runtime_error(what), status_(status) {}
  int status() const { return status_; }

 private:
  int status_;
};

run::Program load_program(const std::optional<std::string>& path, std::uint64_t seed);

}  // namespace sbst::cosim
