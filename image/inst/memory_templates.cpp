#include "image/inst/memory_templates.hpp"

#include <algorithm>
#include <array>
#include <set>

namespace sbst::image {

using isa::Op;
using namespace isa;

namespace {

// The three words a case writes: lower neighbour, target, upper neighbour.
std::array<std::uint32_t, 3> written_words(std::uint32_t target, std::uint32_t lower_distance) {
  return {target - lower_distance, target, target + kUpperDistance};
}

bool shares_a_word(std::uint32_t t1, std::uint32_t t2, std::uint32_t lower_distance) {
  for (std::uint32_t a : written_words(t1, lower_distance))
    for (std::uint32_t b : written_words(t2, lower_distance))
      if (a == b) return true;
  return false;
}

bool inside_test_ram(std::uint32_t target, std::uint32_t lower_distance) {
  return target - lower_distance >= kTestRamFirst && target + kUpperDistance + 3 <= kTestRamLast;
}

// A multiple of 4 in [lo, hi], both multiples of 4.
std::uint32_t word_aligned(Rng& rng, std::uint32_t lo, std::uint32_t hi) { return 4 * rng.between(lo / 4, hi / 4); }

}  // namespace

std::vector<MemoryVector> draw_memory_table(std::uint64_t seed, int test, const MemoryTest& layout) {
  Rng rng = Rng::for_test(seed, test);
  const std::uint32_t low = layout.lower_distance;
  const int fixed_end = layout.random_base_cases + layout.fixed_base_cases;
  std::vector<MemoryVector> table;
  std::vector<std::uint32_t> random_targets;  // targets of groups 1 and 2
  std::set<std::uint32_t> data_values;

  for (int c = 1; c <= kMemoryCases; ++c) {
    MemoryVector v;
    if (c <= fixed_end) {
      for (;;) {
        if (c <= layout.random_base_cases) {
          v.base = word_aligned(rng, kRandomBaseFirst, kRandomBaseLast);
          // The target stays below 0x80030000.
          v.offset = word_aligned(rng, 0, std::min(kMaxOffset, kRandomBaseLast - v.base));
        } else {
          v.base = kFixedBase;
          v.offset = word_aligned(rng, 4, kMaxOffset);
        }
        const std::uint32_t t = v.target();
        if (!inside_test_ram(t, low)) continue;
        const bool clash = std::any_of(random_targets.begin(), random_targets.end(), [&](std::uint32_t o) {
          return layout.apart == Apart::Words ? shares_a_word(o, t, low) : o == t;
        });
        if (!clash) break;
      }
      random_targets.push_back(v.target());
    } else {
      v.base = kFixedBase;
      v.offset = 0;
    }

    const std::uint32_t upper_value = v.base + kUpperDistance;
    const std::uint32_t lower_value = v.base - low;
    if (c == kMemoryCases) {
      v.data = 0;  // the last case stores and loads 0
    } else {
      do {
        v.data = rng.word3();
      } while (data_values.count(v.data) != 0 || v.data == upper_value || v.data == lower_value);
    }
    data_values.insert(v.data);
    v.expected = memory_expected(v.data);
    table.push_back(v);
  }
  return table;
}

void memory_case(Unit& u, const MemoryTest& m, const MemoryVector& v) {
  const char* tmpl = m.tmpl;
  const std::uint32_t lower_distance = m.lower_distance;
  if ((v.offset & 3) != 0 || v.offset > kMaxOffset || (v.base & 3) != 0)
    throw BuildError(u.name() + ": " + tmpl + " needs a word-aligned base and an offset in 0..0x7FFC");
  const auto off = static_cast<std::int32_t>(v.offset);
  u.begin_case(tmpl, {{"data", v.data, t1}, {"base", v.base, t0}, {"offset", v.offset, -1}, {"expected", v.expected, v1}});
  u.li_spaced(t1, v.data);
  u.li_spaced(t0, v.base);
  u.li_spaced(v1, v.expected);
  // The access under test is recorded as such, the other one is a plain word.
  auto access = [&](Access a, std::uint32_t w) {
    if (a == m.under_test) {
      u.iut(w);
    } else {
      u.emit(w);
    }
  };
  access(Access::Store, mem(Op::SW, t1, off, t0));
  // Each neighbour's base register is also the value stored there, so a
  // neighbour store that lands on the target word leaves a value the
  // comparison cannot mistake for the data.
  u.emit(i_type(Op::ADDIU, a0, t0, kUpperDistance));
  u.emit(i_type(Op::ADDIU, a1, t0, (0u - lower_distance) & 0xFFFFu));
  u.spacer(2);
  u.emit(mem(Op::SW, a0, off, a0));
  u.emit(mem(Op::SW, a1, off, a1));
  access(Access::Load, mem(Op::LW, v0, off, t0));
  // Three loads whose results nobody compares stand between the target load
  // and the comparison that reads $v0.
  for (const TrailingLoad& l : m.trailing) u.emit(mem(Op::LW, l.rt, off, l.base));
  u.check_bne(v0, v1, "comparison");
  u.end_case();
  for (std::uint32_t a : written_words(v.target(), lower_distance)) u.touches_ram(a, a + 3);
}

}  // namespace sbst::image
