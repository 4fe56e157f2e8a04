// Tests 47-57: the REGIMM and zero-compare branches, the register jumps and
// their delay slots. One case shape for all of them (transfer_case):
//
//   [addu $s7, $zero, $ra]           when the transfer links into $ra
//   li_spaced R, A  or  li_spaced R, &T   the tested operand or the target
//   [li_spaced $v1, &L]              the link value, when it links
//   [li_spaced $t3, X; li_spaced $t4, Y; <op> $s6, $t3, $t4]   the slot's reference copy
//   three spacers
//   <transfer> ... -> T; delay slot: nop, or <op> $t2, $t3, $t4 under test
// L: taken expected:     b inst_error (restoring $ra in its slot); T:
//    not taken expected: b N; nop; T: b inst_error (restoring $ra); N:
//   [addu $v0, $zero, <link register>] [addu $ra, $zero, $s7]; three spacers
//   [bne $t2, $s6]  [bne $v0, $v1]
//
// So a branch that goes the wrong way, a link that is not written (taken or
// not: bltzal and bgezal link either way) or holds another address, and a
// delay slot that does not run or computes something else each fail the case.
#include "image/suite/suite.hpp"

namespace sbst::image {

using namespace suite;

namespace {

struct SlotOp {
  Op op;
  std::uint32_t x, y;  // $t3, $t4
};

struct Transfer {
  enum class Kind : std::uint8_t { Cond, CondLink, Jalr, Jr } kind = Kind::Cond;
  Op op = Op::BLTZ;
  unsigned rs = isa::t0;  // the tested register, or the register holding the target
  unsigned rd = isa::ra;  // the link register of jalr
  std::uint32_t a = 0;    // the tested value
  bool taken = true;
  std::optional<SlotOp> slot;
};

bool cond_taken(Op op, std::uint32_t a) {
  const auto s = static_cast<std::int32_t>(a);
  switch (op) {
    case Op::BLEZ: return s <= 0;
    case Op::BGTZ: return s > 0;
    case Op::BLTZ: case Op::BLTZAL: return s < 0;
    case Op::BGEZ: case Op::BGEZAL: return s >= 0;
    default: return false;
  }
}

std::uint32_t slot_value(const SlotOp& s) {
  switch (s.op) {
    case Op::ADDU: return s.x + s.y;
    case Op::SUBU: return s.x - s.y;
    case Op::XOR: return s.x ^ s.y;
    case Op::NOR: return ~(s.x | s.y);
    case Op::AND: return s.x & s.y;
    case Op::SLTU: return s.x < s.y ? 1u : 0u;
    default: return 0;
  }
}

void transfer_case(Unit& u, const char* tmpl, const Transfer& t) {
  using K = Transfer::Kind;
  const bool links = t.kind == K::CondLink || t.kind == K::Jalr;
  const unsigned link_reg = t.kind == K::Jalr ? t.rd : unsigned{isa::ra};
  const bool saves_ra = links && link_reg == isa::ra;
  const bool to_label = t.kind == K::Jalr || t.kind == K::Jr;
  const bool taken = to_label || t.taken;
  std::vector<VectorField> vec;
  if (!to_label) vec.push_back({"A", t.a, static_cast<int>(t.rs)});
  if (t.slot) {
    vec.push_back({"X", t.slot->x, isa::t3});
    vec.push_back({"Y", t.slot->y, isa::t4});
    vec.push_back({"slot value", slot_value(*t.slot), isa::s6});
  }
  Label target = u.label("target");
  Label link = u.label("link");
  Label over = u.label("not_taken");
  u.begin_case(tmpl, std::move(vec));
  if (saves_ra) u.emit(isa::r_type(Op::ADDU, role::kSavedRa, isa::zero, isa::ra));
  if (to_label) {
    u.li_label(t.rs, target);
  } else {
    u.li_spaced(t.rs, t.a);
  }
  if (links) u.li_label(isa::v1, link);
  if (t.slot) {
    u.li_spaced(isa::t3, t.slot->x);
    u.li_spaced(isa::t4, t.slot->y);
    u.spacer(3);
    u.emit(isa::r_type(t.slot->op, isa::s6, isa::t3, isa::t4));  // the reference copy, outside any slot
  }
  u.spacer(3);
  const Slot delay = t.slot ? iut_slot(isa::r_type(t.slot->op, isa::t2, isa::t3, isa::t4)) : Slot{};
  switch (t.kind) {
    case K::Cond:
    case K::CondLink: u.branch_iut(t.op, t.rs, 0, target, delay); break;
    case K::Jalr: u.register_jump_iut(isa::encode(Op::JALR, isa::Fields{.rs = t.rs, .rd = t.rd}), delay); break;
    case K::Jr: u.register_jump_iut(isa::jr(t.rs), delay); break;
  }
  u.bind(link);
  const Slot restore = saves_ra ? slot(isa::r_type(Op::ADDU, isa::ra, isa::zero, role::kSavedRa)) : Slot{};
  if (taken) {
    u.failure_jump(to_label ? "fell through" : "not taken", restore);
    u.bind(target);
  } else {
    u.b(over);
    u.bind(target);
    u.failure_jump("taken", restore);
    u.bind(over);
  }
  // A taken transfer skips the words between: the link and the slot's
  // result may be only two executed slots old here.
  u.spacer(3);
  if (links) u.emit(isa::r_type(Op::ADDU, isa::v0, isa::zero, link_reg));
  if (saves_ra) u.emit(isa::r_type(Op::ADDU, isa::ra, isa::zero, role::kSavedRa));
  u.spacer(3);
  if (t.slot) u.check_bne(isa::t2, isa::s6, "delay-slot result against its copy");
  if (links) u.check_bne(isa::v0, isa::v1, "link value");
  u.end_case();
}

// The sign classes, then random words of both signs; blez and bgtz, which
// tell zero from positive, also every single bit set, so that a bit lost
// anywhere turns a positive operand into zero.
std::vector<std::uint32_t> sign_operands(const UnitRequest& r, bool single_bits) {
  std::vector<std::uint32_t> v = {0, 1, 0xFFFFFFFFu, 0x80000000u, 0x7FFFFFFFu};
  if (single_bits)
    for (unsigned k = 1; k < 31; ++k) v.push_back(1u << k);
  Rng rng = r.rng();
  for (int i = 0; i < 24; ++i) {
    const std::uint32_t w = rng.word3();
    v.push_back(i % 2 ? w | 0x80000000u : w & 0x7FFFFFFFu);
  }
  return v;
}

constexpr unsigned kTested[] = {isa::t0, isa::t1, isa::a0, isa::v0, isa::s5, isa::t9, isa::a2};

Unit cond_unit(const UnitRequest& r, const char* tmpl, Op op, Transfer::Kind kind) {
  std::vector<Transfer> table;
  int k = 0;
  for (std::uint32_t a : sign_operands(r, op == Op::BLEZ || op == Op::BGTZ)) {
    Transfer t;
    t.kind = kind;
    t.op = op;
    t.a = a;
    t.taken = cond_taken(op, a);
    // A link branch's operand stays clear of the registers its case uses.
    t.rs = kind == Transfer::Kind::CondLink ? unsigned{isa::t0} : kTested[k++ % std::size(kTested)];
    table.push_back(t);
  }
  return table_unit(r, table, [&](Unit& u, const Transfer& t) { transfer_case(u, tmpl, t); });
}

constexpr Op kSlotOps[] = {Op::ADDU, Op::SUBU, Op::XOR, Op::NOR, Op::AND, Op::SLTU};

SlotOp draw_slot(Rng& rng, int k) { return {kSlotOps[k % std::size(kSlotOps)], rng.word3(), rng.word3()}; }

}  // namespace

Unit make_n47_blez(const UnitRequest& r) { return cond_unit(r, "case_blez", Op::BLEZ, Transfer::Kind::Cond); }
Unit make_n48_bgtz(const UnitRequest& r) { return cond_unit(r, "case_bgtz", Op::BGTZ, Transfer::Kind::Cond); }
Unit make_n49_bltz(const UnitRequest& r) { return cond_unit(r, "case_bltz", Op::BLTZ, Transfer::Kind::Cond); }
Unit make_n50_bgez(const UnitRequest& r) { return cond_unit(r, "case_bgez", Op::BGEZ, Transfer::Kind::Cond); }
Unit make_n51_bltzal(const UnitRequest& r) { return cond_unit(r, "case_bltzal", Op::BLTZAL, Transfer::Kind::CondLink); }
Unit make_n52_bgezal(const UnitRequest& r) { return cond_unit(r, "case_bgezal", Op::BGEZAL, Transfer::Kind::CondLink); }

// jalr with $ra and with other link registers, through several target registers.
Unit make_n53_jalr(const UnitRequest& r) {
  constexpr unsigned kLink[] = {isa::ra, isa::t5, isa::a2, isa::s6, isa::t9, isa::gp, isa::fp, isa::s4};
  constexpr unsigned kVia[] = {isa::t1, isa::a0, isa::t8, isa::s5, isa::a1, isa::sp, isa::t3, isa::at};
  std::vector<Transfer> table;
  for (int round = 0; round < 2; ++round)
    for (std::size_t i = 0; i < std::size(kLink); ++i) {
      Transfer t;
      t.kind = Transfer::Kind::Jalr;
      t.rd = kLink[i];
      t.rs = kVia[(i + static_cast<std::size_t>(round) * 3) % std::size(kVia)];
      table.push_back(t);
    }
  return table_unit(r, table, [](Unit& u, const Transfer& t) { transfer_case(u, "case_jalr", t); });
}

// jr through every register that may hold a target: all but $zero, the
// frame's $s0-$s3 and $ra (whose jr every procedure return runs).
Unit make_n54_jr_regs(const UnitRequest& r) {
  std::vector<Transfer> table;
  for (unsigned reg = 1; reg < 31; ++reg) {
    if (reg >= isa::s0 && reg <= isa::s3) continue;
    Transfer t;
    t.kind = Transfer::Kind::Jr;
    t.rs = reg;
    table.push_back(t);
  }
  return table_unit(r, table, [](Unit& u, const Transfer& t) { transfer_case(u, "case_jr_regs", t); });
}

// The delay slots of blez, bgtz, bltz and bgez, taken and not, with an
// instruction under test in the slot against its copy outside.
Unit make_n55_bltz_ds(const UnitRequest& r) {
  Rng rng = r.rng();
  std::vector<Transfer> table;
  int k = 0;
  for (Op op : {Op::BLEZ, Op::BGTZ, Op::BLTZ, Op::BGEZ})
    for (std::uint32_t a : {0u, 1u, 0xFFFFFFFFu, 0x80000000u}) {
      Transfer t;
      t.op = op;
      t.a = a;
      t.taken = cond_taken(op, a);
      t.rs = kTested[k % std::size(kTested)];
      t.slot = draw_slot(rng, k++);
      table.push_back(t);
    }
  return table_unit(r, table, [](Unit& u, const Transfer& t) { transfer_case(u, "case_bltz_ds", t); });
}

// bltzal and bgezal, taken and not: the slot runs and the link is written.
Unit make_n56_bltzal_ds(const UnitRequest& r) {
  Rng rng = r.rng();
  std::vector<Transfer> table;
  int k = 0;
  for (Op op : {Op::BLTZAL, Op::BGEZAL})
    for (std::uint32_t a : {0u, 1u, 0xFFFFFFFFu, 0x80000000u, 0x7FFFFFFFu}) {
      Transfer t;
      t.kind = Transfer::Kind::CondLink;
      t.op = op;
      t.a = a;
      t.taken = cond_taken(op, a);
      t.slot = draw_slot(rng, k++);
      table.push_back(t);
    }
  return table_unit(r, table, [](Unit& u, const Transfer& t) { transfer_case(u, "case_bltzal_ds", t); });
}

// jalr (into $ra and into others) and jr with an instruction in the slot.
Unit make_n57_jalr_ds(const UnitRequest& r) {
  Rng rng = r.rng();
  std::vector<Transfer> table;
  const std::pair<unsigned, unsigned> jalrs[] = {{isa::ra, isa::t1}, {isa::t5, isa::a0}, {isa::t7, isa::t8}, {isa::a2, isa::a1}};
  int k = 0;
  for (auto [rd, rs] : jalrs) {
    Transfer t;
    t.kind = Transfer::Kind::Jalr;
    t.rd = rd;
    t.rs = rs;
    t.slot = draw_slot(rng, k++);
    table.push_back(t);
  }
  for (unsigned rs : {isa::t1, isa::a3, isa::s5, isa::t9}) {
    Transfer t;
    t.kind = Transfer::Kind::Jr;
    t.rs = rs;
    t.slot = draw_slot(rng, k++);
    table.push_back(t);
  }
  return table_unit(r, table, [](Unit& u, const Transfer& t) { transfer_case(u, "case_jalr_ds", t); });
}

}  // namespace sbst::image
