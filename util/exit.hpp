// The exit codes of every sbst command and library entry point (README.md,
// "Exit status"). A library reports what went wrong with a typed error; the
// tool's main maps each type onto one of these, in one place.
#pragma once

namespace sbst::util {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;       // sbst run: a failed verdict; sbst diff: the logs diverged
inline constexpr int kExitNoVerdict = 2;    // sbst run: exception or instruction limit
inline constexpr int kExitUsage = 64;       // bad command line
inline constexpr int kExitBadInput = 65;    // an input file is missing, unreadable or malformed
inline constexpr int kExitUnavailable = 69; // a program sbst needs (yosys, verilator) is missing
inline constexpr int kExitSoftware = 70;    // the image could not be built, a tool failed (internal error)
inline constexpr int kExitCantWrite = 73;   // an output file could not be written

}  // namespace sbst::util
