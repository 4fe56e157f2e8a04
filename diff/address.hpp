// sbst explain's texts for an address: what stands there in the image, or,
// for an address that is no word of it, where it lies.
#pragma once

#include <cstdint>
#include <string>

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

}  // namespace sbst::cosim
