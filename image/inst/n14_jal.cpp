// Test 14: jal. Every case makes three calls: the entry jal forward, the
// backward jal back to the entry jal's link address, and the exit jal forward.
// After each landing the link is copied out; the check block compares the
// tags picked up on the way and the distance between two links. The
// procedure's own return address waits in $s7 while the cases use $ra.
#include <set>

#include "image/include/frame.hpp"
#include "image/include/tests.hpp"
#include "image/inst/jump_templates.hpp"

namespace sbst::image {

using isa::Op;
using namespace isa;

std::vector<TagPair> jal_vectors(std::uint64_t seed) {
  Rng rng = Rng::for_test(seed, 14);
  std::set<std::uint32_t> used;
  auto fresh = [&] {
    for (;;) {
      const std::uint32_t w = rng.word3();
      if (used.insert(w).second) return w;
    }
  };
  std::vector<TagPair> table(kJumpCases);
  for (TagPair& p : table) {
    p.tag_a = fresh();
    p.tag_b = fresh();
  }
  return table;
}

void case_jal(Unit& u, const TagPair& v) {
  u.begin_case("case_jal", {{"tag A", v.tag_a, t4}, {"tag B", v.tag_b, t5}});
  const Label backward_landing = u.label("backward_landing");
  const Label entry_landing = u.label("entry_landing");
  const Label exit_landing = u.label("exit_landing");
  const Label restore = u.label("restore");

  u.emit(r_type(Op::ADDU, role::kSavedRa, zero, ra));
  u.li_spaced(t4, v.tag_a);
  u.li_spaced(t5, v.tag_b);
  u.emit(i_type(Op::LUI, v0, 0, 0));
  u.emit(i_type(Op::LUI, v1, 0, 0));
  u.jump_iut(Op::JAL, entry_landing);

  // The entry jal's link address. Each capture of $ra is the fourth slot
  // after its jal: jal, delay slot, two landing nops.
  u.bind(backward_landing);
  u.nop(2);
  u.emit(r_type(Op::ADDU, a1, ra, zero));
  u.li_spaced(v0, v.tag_a);
  u.jump_iut(Op::JAL, exit_landing);
  u.b(restore);  // the exit jal's link address; reached only if it falls through
  u.nop();       // guard

  u.bind(entry_landing);
  u.nop(2);
  u.emit(r_type(Op::ADDU, a0, ra, zero));
  u.jump_iut(Op::JAL, backward_landing);
  u.b(restore);  // the backward jal's link address
  u.nop();       // guard

  u.bind(exit_landing);
  u.nop(2);
  u.emit(r_type(Op::ADDU, a2, ra, zero));
  u.li_spaced(v1, v.tag_b);

  // $ra is back before any branch can leave for inst_error.
  u.bind(restore);
  u.emit(r_type(Op::ADDU, ra, zero, role::kSavedRa));
  u.li_spaced(t5, v.tag_a);
  u.li_spaced(t4, v.tag_b);
  u.check_bne(v0, t5, "first comparison");
  u.emit(i_type(Op::ADDIU, a2, a2, kLinkDistance));
  u.check_bne(v1, t4, "second comparison");
  u.spacer(2);  // $a2 is read five slots after the addition
  u.check_bne(a2, a1, "link-distance check");
  u.end_case();
}

Unit make_n14_jal(std::uint64_t seed) {
  Unit u = begin_test_unit(14);
  for (const TagPair& p : jal_vectors(seed)) case_jal(u, p);
  end_test_unit(u);
  return u;
}

}  // namespace sbst::image
