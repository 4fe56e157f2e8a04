#include "image/inst/jump_templates.hpp"

#include "image/inst/branch_templates.hpp"

namespace sbst::image {

using isa::Op;
using namespace isa;

// case_j: branch forward over the tag-A block to a j that goes back to it;
// the tag-A block ends in a j forward to the tag-B block. Each j is followed
// by a branch to the check block, so one that falls through arrives there
// with a result register still zero.
void case_j(Unit& u, const TagPair& v) {
  u.begin_case("case_j", {{"tag A", v.tag_a, t4}, {"tag B", v.tag_b, t5}});
  const Label tag_a_block = u.label("tag_a");
  const Label backward_block = u.label("backward_jump");
  const Label tag_b_block = u.label("tag_b");
  const Label check_block = u.label("check");

  tag_setup(u, v.tag_a, v.tag_b);
  u.b(backward_block);

  u.bind(tag_a_block);
  u.li_spaced(v0, v.tag_a);
  u.jump_iut(Op::J, tag_b_block);
  u.b(check_block);  // reached only if the forward j falls through
  u.nop();           // guard

  u.bind(backward_block);
  u.jump_iut(Op::J, tag_a_block);
  u.b(check_block);  // reached only if the backward j falls through
  u.nop();           // guard

  u.bind(tag_b_block);
  u.li_spaced(v1, v.tag_b);

  u.bind(check_block);
  compare_tags(u, v.tag_a, v.tag_b);
  u.end_case();
}

// case_jal: three calls, the entry jal forward, the backward jal back to the
// entry jal's link address, and the exit jal forward. After each landing the
// link is copied out; the check block compares the tags picked up on the way
// and the distance between two links. The procedure's own return address
// waits in $s7 while the case uses $ra.
void case_jal(Unit& u, const TagPair& v) {
  u.begin_case("case_jal", {{"tag A", v.tag_a, t4}, {"tag B", v.tag_b, t5}});
  const Label backward_landing = u.label("backward_landing");
  const Label entry_landing = u.label("entry_landing");
  const Label exit_landing = u.label("exit_landing");
  const Label restore = u.label("restore");

  u.emit(r_type(Op::ADDU, role::kSavedRa, zero, ra));
  tag_setup(u, v.tag_a, v.tag_b);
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

}  // namespace sbst::image
