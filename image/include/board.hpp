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

// The full suite's exception protocol. A case that expects an exception
// stores what it expects into these RAM words before the instruction that
// raises it; the handler at the exception vector compares Cause (ExcCode and
// BD only), EPC and, when asked, BadVAddr, clears the resume word and leaves
// with jr and rfe in its delay slot: to the resume address when all agree,
// to the case's inst_error when one does not. A resume word of 0 means that
// no case expects an exception: the handler spins at exception_spin.
namespace arm {
inline constexpr std::uint32_t kBlock = 0x80000020;   // kseg0, below the tests' RAM
inline constexpr std::uint32_t kResume = 0;           // byte offsets in the block
inline constexpr std::uint32_t kCause = 4;            // (ExcCode << 2) | BD << 31
inline constexpr std::uint32_t kEpc = 8;
inline constexpr std::uint32_t kBadVAddr = 12;
inline constexpr std::uint32_t kCheckBadVAddr = 16;   // non-zero: compare BadVAddr
inline constexpr std::uint32_t kFail = 20;            // where a mismatch leaves to
inline constexpr std::uint32_t kWords = 6;
inline constexpr std::uint32_t kCauseMask = 0x8000007C;  // BD and ExcCode
// The registers the handler overwrites: a case that takes an exception keeps
// nothing in them.
inline constexpr unsigned kBase = isa::k0, kGot = isa::k1, kWant = isa::at;
}  // namespace arm

inline constexpr std::uint32_t kTextBase = 0xBFC00000;  // reset address, boot ROM
inline constexpr std::uint32_t kDataBase = 0x80000000;  // kseg0 window onto data RAM
inline constexpr std::uint32_t kExceptionVector = 0xBFC00380;
inline constexpr std::uint32_t kUnitAlign = 16;  // each test unit starts on a 16-byte boundary

}  // namespace sbst::image
