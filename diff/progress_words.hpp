// sbst explain's texts for progress words: what the words read off the
// board, in the order it showed them, say and how to find the failing case.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "run/program.hpp"

namespace sbst::cosim {

// What the commands it suggests need: the image argument ("" for the built-in
// image, "boot.elf", "--seed 3") and, for a small built-in image, its
// selection ("--tests 8").
struct Advice {
  std::string image;
  std::string selection;
  std::vector<int> tests;  // the tests that hold cases in a small image (the others pass at once); empty: all
};

// What a sequence of progress words, in the order the board showed them,
// tells: the tests it shows failing, those of which some failed without the
// words saying which, and the words that no working core writes.
struct ProgressReading {
  std::vector<int> failed;           // each test the words show failing, in order
  struct Unknown {
    int first = 0, last = 0;         // tests first..last
    std::uint32_t failures = 0;      // how many of them failed
  };
  std::vector<Unknown> unknown;      // failures the words cannot place
  std::vector<std::size_t> malformed;  // indices of words no run of the image writes
};
// tests: those that can fail (a small image's; empty: every test).
// tests_in_image: the image's tests (20 for the boot image, more for the full suite).
ProgressReading read_progress(const std::vector<std::uint32_t>& words, const std::vector<int>& tests = {},
                              int tests_in_image = 20);

// Which tests failed (or that all passed so far), what a single word can and
// cannot tell, and what to do next to find the failing case.
std::string explain_progress(const run::Program& program, const std::vector<std::uint32_t>& words,
                             const Advice& advice);

}  // namespace sbst::cosim
