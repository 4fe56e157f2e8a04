// Programs that reach what the image does not, for telling a surviving
// mutant apart from the good core: random programs over the whole MIPS-I
// table, and short directed ones per instruction class. Every program keeps
// the image's spacing (a register read at least four slots after its writer
// on every path, a delay slot after every transfer, nothing that leans on
// forwarding, interlocks or the load delay), so a core without forwarding and
// a correct core commit the same; each is a ROM from 0xBFC00000 (the reset
// entry jumps to 0xBFC00400) that ends at test_finish (0xBFC00100) or in one
// exception, whose handler at 0xBFC00380 resumes after it on a bench that
// does not stop there.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sbst::mutate {

// What the core under test implements beyond the integer instructions; a
// program leaves out what it does not (the kit's core raises Reserved
// Instruction for all three).
struct ProgramClasses {
  bool hilo = true;       // mult multu div divu mfhi mflo mthi mtlo
  bool cp0 = true;        // mfc0 mtc0 of Status, Cause, EPC, BadVAddr
  bool unaligned = true;  // lwl lwr swl swr
};

// Slots between a register's writer and its first reader; between mult or
// div and mfhi/mflo (a multiply or divide unit without interlocks may take
// this long); between mfhi/mflo and the next write of HI or LO.
inline constexpr unsigned kSpacing = 4, kHiLoLatency = 36, kHiLoReadToWrite = 3;

// A random program: every register ($at $k0 $k1 $gp $sp $fp $ra too) set,
// then `instructions` drawn over the classes, loads mostly from words stored
// earlier in the same program; it ends (by the seed) at test_finish or in
// one of syscall, break, the three overflows, a misaligned load or store, a
// misaligned fetch, a reserved instruction, a bus error.
std::vector<std::uint32_t> full_program(std::uint64_t seed, unsigned instructions, const ProgramClasses& c = {});

// The second stage: a few instructions each, aimed at one class (each
// register's bits, add and subtract carries, shifts by every amount,
// compares at their edges, multiply signs and HI bits, divide quotient and
// remainder, every byte and halfword lane, the unaligned forms at every
// offset, each branch taken and not, links, CP0, each exception).
struct DirectedProgram {
  std::string name;  // "registers", "div", "byte-lanes", ... (stable: a cache key may hold it)
  std::vector<std::uint32_t> words;
};
std::vector<DirectedProgram> directed_programs(const ProgramClasses& c = {});

// The words as $readmemh reads them, one per line.
std::string rom_hex(const std::vector<std::uint32_t>& words);

}  // namespace sbst::mutate
