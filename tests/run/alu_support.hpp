// What the end-to-end tests of the arithmetic and logic procedures share
// beyond the common image runs: a fault confined to the words under test of
// one unit, the run report's view of which tests failed, and for each fault a
// small model of the faulty instruction with the case it first gets wrong.
#pragma once

#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "image/include/frame.hpp"
#include "image/include/image.hpp"
#include "image/inst/alu.hpp"
#include "run/faults.hpp"
#include "tests/support/image_run.hpp"

namespace alu_cases {

using namespace sbst;
using namespace sbst::testutil;

// The eight procedures these tests are about.
inline const std::vector<int>& alu_tests() {
  static const std::vector<int> t = {1, 2, 3, 7, 8, 9, 10, 11};
  return t;
}

// The fault at the instructions under test of one test only: the catalogue's
// iut scope reaches every unit that runs the instruction under test (the
// delay-slot tests run lui, addiu and sltiu in their slots), this one stops
// at the unit's own cases.
inline run::Fault fault_at_iut_of(const char* name, int test, std::uint64_t seed) {
  run::Fault f = run::parse_fault(std::string(name) + "@iut", program_for(seed));
  f.scope.words.clear();
  for (const auto* c : image_for(seed).cases_of(test))
    for (std::uint32_t a : c->iut) f.scope.words.insert(a);
  return f;
}

// The progress lines of tests that did not pass, in the order written.
inline std::vector<const run::ProgressLine*> failed_lines(const run::Report& r) {
  std::vector<const run::ProgressLine*> v;
  for (const auto& l : r.progress)
    if (l.test != 0 && !l.passed) v.push_back(&l);
  return v;
}

// The progress word a test writes: its number over the pass count.
constexpr std::uint32_t progress_word(int test, std::uint32_t passes) {
  return (static_cast<std::uint32_t>(test) << 24) | passes;
}

// The address of the word under test in case `index` of a test (0 if none).
inline std::uint32_t iut_address(std::uint64_t seed, int test, int index) {
  const auto* c = image_for(seed).find_case(test, index);
  return c && !c->iut.empty() ? c->iut.front() : 0;
}

// A 16-bit immediate as the instruction sees it.
constexpr std::uint32_t sext(std::uint32_t imm) { return static_cast<std::uint32_t>(static_cast<std::int16_t>(imm)); }

namespace img = sbst::image;

// ---------------------------------------------------------------- faults and the cases they break

// One vector as these tests see it: the first operand, the second (B, the
// immediate, the shift amount or, for lui, the group base) and the expected
// result the image carries.
struct Vec {
  std::uint32_t x = 0, y = 0, e = 0;
};
using Table = std::vector<Vec> (*)(std::uint64_t seed);

inline std::vector<Vec> lui_vecs(std::uint64_t) {
  std::vector<Vec> t;
  for (const auto& v : img::lui_table()) t.push_back({v.v, v.base, v.v << 16});
  return t;
}
template <std::vector<img::RegVector> (*F)(std::uint64_t)>
std::vector<Vec> reg_vecs(std::uint64_t seed) {
  std::vector<Vec> t;
  for (const auto& v : F(seed)) t.push_back({v.a, v.b, v.e});
  return t;
}
template <std::vector<img::ImmVector> (*F)(std::uint64_t)>
std::vector<Vec> imm_vecs(std::uint64_t seed) {
  std::vector<Vec> t;
  for (const auto& v : F(seed)) t.push_back({v.a, v.imm, v.e});
  return t;
}
inline std::vector<Vec> sll_vecs(std::uint64_t seed) {
  std::vector<Vec> t;
  for (const auto& v : img::sll_table(seed)) t.push_back({v.a, v.sa, v.e});
  return t;
}

// What the faulty instruction does with a vector; v0_before is what the
// destination held before it (the previous case's result).
struct Faulty {
  bool traps = false;
  std::uint32_t value = 0;
};
using Behaviour = Faulty (*)(const Vec& v, std::uint32_t v0_before);

constexpr std::int32_t s32(std::uint32_t v) { return static_cast<std::int32_t>(v); }
constexpr std::uint32_t rotl(std::uint32_t v, unsigned n) { return n ? (v << n) | (v >> (32 - n)) : v; }

// The 1-based case whose vector `pick` first accepts, 0 if none.
template <class Pick>
int first_case(const std::vector<Vec>& t, Pick pick) {
  for (std::size_t i = 0; i < t.size(); ++i)
    if (pick(t[i], i == 0 ? nullptr : &t[i - 1], static_cast<int>(i + 1))) return static_cast<int>(i + 1);
  return 0;
}
using Stated = int (*)(const std::vector<Vec>& t);

// Test 11 is entered with $v0 as test 10's last case left it: its all-zero
// case, 0 < 0, gives 0.
constexpr std::uint32_t kV0AtSllEntry = 0;

struct Row {
  const char* fault;
  int test;
  Table table;
  Behaviour faulty;
  Stated stated;      // the same case, from the description of what such a core gets wrong
  bool same_at_core;  // applied to the whole core the run ends the same way
};

inline const std::vector<Row>& rows() {
  static const std::vector<Row> r = {
      {"lui-low-half", 1, lui_vecs, [](const Vec& v, std::uint32_t) { return Faulty{false, v.x}; },
       // passes case 1 (V = 0) and fails case 2
       [](const std::vector<Vec>& t) { return first_case(t, [](const Vec& v, auto, int) { return v.x != 0; }); },
       false},
      {"addu-overflow-trap", 2, reg_vecs<img::addu_table>,
       [](const Vec& v, std::uint32_t) {
         const std::uint32_t s = v.x + v.y;
         return Faulty{((v.x ^ s) & (v.y ^ s)) >> 31 != 0, s};
       },
       // two operands of one sign whose sum has the other
       [](const std::vector<Vec>& t) {
         return first_case(t, [](const Vec& v, auto, int) {
           return (v.x >> 31) == (v.y >> 31) && ((v.x + v.y) >> 31) != (v.x >> 31);
         });
       },
       true},
      {"imm-zero-extend", 3, imm_vecs<img::addiu_table>,
       [](const Vec& v, std::uint32_t) { return Faulty{false, v.x + v.y}; },
       // the first random case with a negative immediate
       [](const std::vector<Vec>& t) {
         return first_case(t, [](const Vec& v, auto, int i) { return i <= 200 && (v.y & 0x8000); });
       },
       false},
      {"addiu-no-carry", 3, imm_vecs<img::addiu_table>,
       [](const Vec& v, std::uint32_t) {
         return Faulty{false, (((v.x >> 16) + (sext(v.y) >> 16)) << 16) | ((v.x + v.y) & 0xFFFFu)};
       },
       // the first case whose low halves carry out of bit 15
       [](const std::vector<Vec>& t) {
         return first_case(t, [](const Vec& v, auto, int) { return (v.x & 0xFFFFu) + v.y > 0xFFFFu; });
       },
       false},
      {"or-as-xor", 7, reg_vecs<img::or_table>, [](const Vec& v, std::uint32_t) { return Faulty{false, v.x ^ v.y}; },
       // the first case whose operands share a set bit
       [](const std::vector<Vec>& t) { return first_case(t, [](const Vec& v, auto, int) { return (v.x & v.y) != 0; }); },
       true},
      {"slt-unsigned", 8, reg_vecs<img::slt_table>,
       [](const Vec& v, std::uint32_t) { return Faulty{false, v.x < v.y ? 1u : 0u}; },
       // the first case of operands of opposite sign
       [](const std::vector<Vec>& t) {
         return first_case(t, [](const Vec& v, auto, int) { return ((v.x ^ v.y) >> 31) != 0; });
       },
       true},
      {"imm-zero-extend", 9, imm_vecs<img::slti_table>,
       [](const Vec& v, std::uint32_t) { return Faulty{false, s32(v.x) < s32(v.y) ? 1u : 0u}; },
       // the first case of the first-zero block with a negative immediate
       [](const std::vector<Vec>& t) {
         return first_case(t, [](const Vec& v, auto, int i) { return i > 250 && i <= 300 && (v.y & 0x8000); });
       },
       false},
      {"imm-zero-extend", 10, imm_vecs<img::sltiu_table>,
       [](const Vec& v, std::uint32_t) { return Faulty{false, v.x < v.y ? 1u : 0u}; },
       // the first random case with a negative immediate
       [](const std::vector<Vec>& t) {
         return first_case(t, [](const Vec& v, auto, int i) { return i <= 200 && (v.y & 0x8000); });
       },
       false},
      {"sltiu-signed", 10, imm_vecs<img::sltiu_table>,
       [](const Vec& v, std::uint32_t) { return Faulty{false, s32(v.x) < s32(sext(v.y)) ? 1u : 0u}; },
       // the first case where A and the extended immediate differ in sign
       [](const std::vector<Vec>& t) {
         return first_case(t, [](const Vec& v, auto, int) { return ((v.x ^ sext(v.y)) >> 31) != 0; });
       },
       true},
      {"sll-rotate", 11, sll_vecs, [](const Vec& v, std::uint32_t) { return Faulty{false, rotl(v.x, v.y)}; },
       // the first random case whose shifted-out bits are not all zero
       [](const std::vector<Vec>& t) {
         return first_case(t, [](const Vec& v, auto, int i) { return i <= 200 && v.y != 0 && (v.x >> (32 - v.y)) != 0; });
       },
       true},
      {"sll-zero-is-nop", 11, sll_vecs,
       [](const Vec& v, std::uint32_t before) { return Faulty{false, v.y == 0 ? before : v.x << v.y}; },
       // the first case with sa = 0 whose A differs from what $v0 still holds
       [](const std::vector<Vec>& t) {
         return first_case(t, [](const Vec& v, const Vec* prev, int) {
           return v.y == 0 && v.x != (prev ? prev->e : kV0AtSllEntry);
         });
       },
       true},
  };
  return r;
}

inline void PrintTo(const Row& r, std::ostream* os) { *os << r.fault << " in test " << r.test; }

inline std::string row_name(const Row& r) {
  std::string s = std::string(r.fault) + "_test" + std::to_string(r.test);
  for (char& c : s)
    if (c == '-') c = '_';
  return s;
}

struct Prediction {
  int index = 0;  // 1-based
  Vec vec;
  Faulty faulty;
};

inline Prediction predict(const Row& row, std::uint64_t seed) {
  const auto t = row.table(seed);
  std::uint32_t v0 = kV0AtSllEntry;
  for (std::size_t i = 0; i < t.size(); ++i) {
    const Faulty f = row.faulty(t[i], v0);
    if (f.traps || f.value != t[i].e) return {static_cast<int>(i + 1), t[i], f};
    v0 = t[i].e;
  }
  return {};
}

inline std::string hex(std::uint32_t v) {
  char b[16];
  std::snprintf(b, sizeof b, "0x%08X", v);
  return b;
}

// The line a user reads for a failed case: the test, the case, the
// instruction under test as written, the operands it read and both values.
inline std::string explanation_text(int test, int index, const Vec& v, std::uint32_t got, std::uint64_t seed = 1) {
  const std::string m(img::mnemonic(test));
  std::string insn;
  char b[64];
  switch (test) {
    case 1:
      std::snprintf(b, sizeof b, "lui $t0, 0x%x", v.x);
      insn = b;
      break;
    case 2: case 7: case 8:
      insn = m + " $v0, $t0, $t1 with $t0 = " + hex(v.x) + ", $t1 = " + hex(v.y);
      break;
    case 11:
      std::snprintf(b, sizeof b, "sll $v0, $t0, 0x%x", v.y);
      insn = std::string(b) + " with $t0 = " + hex(v.x);
      break;
    default:
      insn = m + " $v0, $t0, " + std::to_string(s32(sext(v.y))) + " with $t0 = " + hex(v.x);
      break;
  }
  // The instruction under test is named with its address, before its operands.
  const std::string at = " at " + hex(iut_address(seed, test, index));
  const auto with = insn.find(" with ");
  insn = with == std::string::npos ? insn + at : insn.substr(0, with) + at + insn.substr(with);
  return "test " + std::to_string(test) + " (" + m + ") failed at case " + std::to_string(index) + ": " + insn +
         ": expected " + hex(v.e) + ", got " + hex(got);
}


}  // namespace alu_cases
