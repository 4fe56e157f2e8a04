// One case of a template on its own, linked at address 0, so that word k of
// the case sits at 4 * k and a j or jal to word k carries k in its target
// field. One nop stands where the next case would begin, and a stand-in
// inst_error follows it: a walk that falls out of the case and one that
// branches to inst_error end at different words.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "image/include/image.hpp"
#include "image/include/unit.hpp"
#include "tests/image/memory_branch_jump_walker.hpp"

namespace memory_branch_jump {

struct Probe {
  sbst::image::Image img;
  sbst::image::CaseRecord rec;  // addresses equal byte offsets from the case's first word
  std::uint32_t size = 0;       // words in the case
  std::vector<std::uint32_t> words() const {
    return {img.text.begin(), img.text.begin() + size};
  }
};

template <class Emit>
Probe probe(int test, Emit emit) {
  sbst::image::Unit u("probe", test);
  emit(u);
  const std::uint32_t size = u.here();
  u.nop();
  u.bind(u.inst_error());
  u.nop();
  std::vector<sbst::image::Unit> units;
  units.push_back(std::move(u));
  Probe p{sbst::image::link(std::move(units), 1, 0), {}, size};
  p.rec = p.img.cases.at(0);
  return p;
}

// Walks a probe's case from its first word; the case passes if the walk
// reaches the word after it.
inline Walk walk_probe(const Probe& p, const WalkFaults& faults = {}, std::uint32_t ra = 0xBFC00450) {
  WalkSetup s;
  s.words = &p.img.text;
  s.start = 0;
  s.stop = p.size;
  s.error = p.size + 1;
  s.r[31] = ra;
  s.faults = faults;
  return walk(s);
}

}  // namespace memory_branch_jump
