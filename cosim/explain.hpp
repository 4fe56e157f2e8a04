// sbst explain's texts: what stands at an address of the image, and what a
// progress word read off the board says and how to find the failing case.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "run/program.hpp"

namespace sbst::cosim {

// Whether a number is an address of the image's ROM (kseg1 or kseg0),
// another address (from 0x80000000 up, where no progress word lies: its
// bits 31..24 hold a test number, 1 to 20): a byte inside a word of the
// text, the ROM past the text, RAM, the board; or else a progress word (test
// number in bits 31..24, the tests passed so far in bits 23..0), well formed
// or not.
enum class Subject : std::uint8_t { Address, OtherAddress, Progress };
Subject classify(const run::Program& program, std::uint32_t value);

// What an address that is no word of the image is: where it lies, and for a
// byte inside a word of the text, that word as explain_address() tells it.
std::string explain_other_address(const run::Program& program, std::uint32_t addr);

// The unit, case, word role, instruction and, in a case, its vector, the
// expected value and the comparisons that guard it. Several lines, each
// ending in a newline.
std::string explain_address(const run::Program& program, std::uint32_t addr);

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
