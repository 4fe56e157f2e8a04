// sbst explain's texts: what stands at an address of the image, and what a
// progress word read off the board says and how to find the failing case.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "run/program.hpp"

namespace sbst::cosim {

// Whether a number is an address of the image's ROM (kseg1 or kseg0), else
// whether it reads as a progress word (test number 1-20 in bits 31..24, a
// pass count no higher than that below). 0 is the word locate writes.
enum class Subject : std::uint8_t { Address, Progress, Neither };
Subject classify(const run::Program& program, std::uint32_t value);

// The unit, case, word role, instruction and, in a case, its vector, the
// expected value and the comparisons that guard it. Several lines, each
// ending in a newline.
std::string explain_address(const run::Program& program, std::uint32_t addr);

// Which test failed (or passed), how many passed before it, and what to do
// next to find the case. image_arg names the image on the command lines it
// suggests ("" for the built-in one).
std::string explain_progress(const run::Program& program, std::uint32_t word, const std::string& image_arg);

}  // namespace sbst::cosim
