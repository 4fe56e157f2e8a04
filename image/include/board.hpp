// The board protocol and the memory map the image is built for: the board
// control registers, the registers that keep their meaning across the run,
// and where text and data live. Data only: code that reads an image includes
// this without the unit builder.
#pragma once

#include <cstdint>

#include "isa/isa.hpp"

namespace sbst::image {

// Board control registers: word stores only, except the one input.
namespace board {
inline constexpr std::uint32_t kIndicatorMask = 0xFFFFF000;  // 0x0000FFFF running/passed, 0 failed
inline constexpr std::uint32_t kIndicatorA = 0xFFFFF004;     // 1 running/passed, 2 failed
inline constexpr std::uint32_t kIndicatorB = 0xFFFFF008;     // 2 running, 1 passed, 2 failed
inline constexpr std::uint32_t kProgress = 0xFFFFF010;       // (N << 24) | passes
inline constexpr std::uint32_t kDone = 0xFFFFFFF0;           // 0xFF once, at the end
inline constexpr std::uint32_t kSkipDelay = 0xFFFFFFF4;      // input: 0 pauses between tests
}  // namespace board

// Registers that keep their meaning across the whole run.
namespace role {
inline constexpr unsigned kTestId = isa::s0;       // N << 24 while test N runs
inline constexpr unsigned kProgressAddr = isa::s1;  // address of progress_reg, set once
inline constexpr unsigned kErrorFlag = isa::s2;     // 0 for the whole procedure
inline constexpr unsigned kPassCount = isa::s3;     // tests passed so far
inline constexpr unsigned kSavedRa = isa::s7;       // return address while a case's jal owns $ra
}  // namespace role

inline constexpr std::uint32_t kTextBase = 0xBFC00000;  // reset address, boot ROM
inline constexpr std::uint32_t kDataBase = 0x80000000;  // kseg0 window onto data RAM
inline constexpr std::uint32_t kExceptionVector = 0xBFC00380;
inline constexpr std::uint32_t kUnitAlign = 16;  // each test unit starts on a 16-byte boundary

}  // namespace sbst::image
