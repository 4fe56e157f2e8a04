// Tests 66-73: the exceptions, through the handler at the exception vector
// (image/start.cpp). Each case arms the handler with what it expects (Cause's
// ExcCode and BD, EPC, BadVAddr where the exception sets it, and the address
// to resume at), then runs the word that raises it. A failure jump stands
// behind that word: only a core that takes no exception reaches it. The
// handler compares and resumes the case, or leaves for inst_error.
//
//   66 syscall  67 break  68 ri (reserved instructions)
//   69 ov: add, addi and sub that overflow, the destination left unchanged
//   70 adel: lw, lh and lhu from misaligned addresses (BadVAddr the address)
//   71 ades: sw and sh to misaligned addresses; the word is left unchanged
//   72 fetch: jr to a misaligned address (EPC and BadVAddr that address)
//   73 bd: an exception in a delay slot (EPC the branch, Cause.BD set)
//
// syscall's cases also set Status first and read it after the resume: the
// exception pushes the KU/IE stack and the handler's rfe pops it.
#include "image/suite/suite.hpp"

namespace sbst::image {

using namespace suite;

namespace {

constexpr unsigned kSys = 8, kBp = 9, kRI = 10, kOv = 12, kAdEL = 4, kAdES = 5;

struct CodeVector {
  std::uint32_t code = 0;      // the 20-bit code field, or the reserved word
  std::uint32_t status = 0;    // syscall: Status before (0: left alone)
};

// syscall/break: Status set before and checked after when the row asks.
void code_case(Unit& u, const char* tmpl, Op op, unsigned exc, const CodeVector& v) {
  using namespace isa;
  const std::uint32_t word = encode(op, Fields{.code = v.code});
  // The push moves bits 3..0 up by two; rfe moves bits 5..2 down by two and keeps 5..4.
  const std::uint32_t pushed = v.status ? (v.status & ~0x3Fu) | ((v.status << 2) & 0x3Cu) : 0;
  const std::uint32_t popped = v.status ? (pushed & ~0xFu) | ((pushed >> 2) & 0xFu) : 0;
  std::vector<VectorField> vec = {{"code", v.code, -1}};
  if (v.status) {
    vec.push_back({"Status", v.status, t0});
    vec.push_back({"Status after", popped, v1});
  }
  exception_case(
      u, tmpl, std::move(vec), Expected{exc, false, std::nullopt}, word,
      [&] {
        if (!v.status) return;
        u.li_spaced(t0, v.status);
        u.li_spaced(v1, popped);
        u.li_spaced(t1, kBev);
        u.emit(encode(Op::MTC0, Fields{.rt = t0, .rd = kStatus}));
        u.spacer(3);
      },
      [&] {
        if (!v.status) return;
        u.emit(encode(Op::MFC0, Fields{.rt = v0, .rd = kStatus}));
        u.spacer(3);
        u.emit(encode(Op::MTC0, Fields{.rt = t1, .rd = kStatus}));
        u.check_bne(v0, v1, "Status after the handler's rfe");
      });
}

std::vector<CodeVector> code_table(const UnitRequest& r, bool with_status) {
  Rng rng = r.rng();
  std::vector<CodeVector> t = {{0, 0}, {0xFFFFF, 0}, {1, 0}};
  for (int i = 0; i < 5; ++i) t.push_back({rng.u32() >> 12, 0});
  if (with_status)
    for (std::uint32_t low : {0x0Cu, 0x04u, 0x08u, 0x30u}) t.push_back({rng.u32() >> 12, kBev | low});
  return t;
}

}  // namespace

Unit make_n66_syscall(const UnitRequest& r) {
  return table_unit(r, code_table(r, true), [](Unit& u, const CodeVector& v) { code_case(u, "case_syscall", Op::SYSCALL, kSys, v); });
}

Unit make_n67_break(const UnitRequest& r) {
  return table_unit(r, code_table(r, false), [](Unit& u, const CodeVector& v) { code_case(u, "case_break", Op::BREAK, kBp, v); });
}

// Words no MIPS-I instruction has: the unused primary opcodes, SPECIAL and
// REGIMM functions.
Unit make_n68_ri(const UnitRequest& r) {
  std::vector<std::uint32_t> words = {0xFC000000u, 0x7C000000u, 0x70000000u, 0x0000003Fu, 0x00000001u,
                                      0x04130000u, 0x0000000Eu, 0x6C000000u};
  for (std::uint32_t w : words)
    if (isa::decode(w) != Op::INVALID) throw BuildError("n68_ri: word " + std::to_string(w) + " is an instruction");
  return table_unit(r, words, [](Unit& u, std::uint32_t w) {
    exception_case(u, "case_ri", {{"word", w, -1}}, Expected{kRI, false, std::nullopt}, w, [] {}, [] {});
  });
}

namespace {

struct OvVector {
  Op op;
  std::uint32_t a, b;  // b: the second register, or the immediate
  std::uint32_t sentinel;
};

void ov_case(Unit& u, const OvVector& v) {
  using namespace isa;
  const bool imm = v.op == Op::ADDI;
  const std::uint32_t word = imm ? i_type(v.op, v0, t0, v.b) : r_type(v.op, v0, t0, t1);
  std::vector<VectorField> vec = {{"A", v.a, t0}, {imm ? "I" : "B", v.b, imm ? -1 : t1}, {"E", v.sentinel, v1}};
  const char* tmpl = v.op == Op::ADD ? "case_add_ov" : v.op == Op::ADDI ? "case_addi_ov" : "case_sub_ov";
  exception_case(
      u, tmpl, std::move(vec), Expected{kOv, false, std::nullopt}, word,
      [&] {
        u.li_spaced(v0, v.sentinel);  // the destination before: the trap leaves it
        u.li_spaced(v1, v.sentinel);
        u.li_spaced(t0, v.a);
        if (!imm) u.li_spaced(t1, v.b);
        u.spacer(3);
      },
      [&] { u.check_bne(v0, v1, "destination unchanged"); });
}

}  // namespace

Unit make_n69_ov(const UnitRequest& r) {
  Rng rng = r.rng();
  std::vector<OvVector> t = {
      {Op::ADD, 0x7FFFFFFFu, 1, 0}, {Op::ADD, 0x80000000u, 0xFFFFFFFFu, 0}, {Op::ADD, 0x40000000u, 0x40000000u, 0},
      {Op::ADD, 0x80000000u, 0x80000000u, 0}, {Op::ADDI, 0x7FFFFFFFu, 1, 0}, {Op::ADDI, 0x80000000u, 0xFFFF, 0},
      {Op::ADDI, 0x7FFF8001u, 0x7FFF, 0}, {Op::SUB, 0x80000000u, 1, 0}, {Op::SUB, 0x7FFFFFFFu, 0xFFFFFFFFu, 0},
      {Op::SUB, 0, 0x80000000u, 0}};
  for (Op op : {Op::ADD, Op::SUB, Op::ADD, Op::SUB}) {
    for (;;) {
      const std::uint32_t a = rng.word3(), b = rng.word3();
      if (op == Op::ADD ? add_overflows(a, b) : sub_overflows(a, b)) {
        t.push_back({op, a, b, 0});
        break;
      }
    }
  }
  DistinctWords sentinels(rng);
  for (auto& v : t) v.sentinel = sentinels.next();
  return table_unit(r, t, ov_case);
}

namespace {

struct AddressVector {
  Op op;
  std::uint32_t base = 0;
  std::int32_t offset = 0;
  std::uint32_t old = 0;  // the aligned word's value before (stores)
};

void address_case(Unit& u, const AddressVector& v) {
  using namespace isa;
  const bool store = v.op == Op::SW || v.op == Op::SH;
  const std::uint32_t addr = v.base + static_cast<std::uint32_t>(v.offset);
  const std::uint32_t word = store ? mem(v.op, t1, v.offset, t0) : mem(v.op, v0, v.offset, t0);
  const std::string tmpl = std::string("case_") + std::string(info(v.op).name) + (store ? "_ades" : "_adel");
  std::vector<VectorField> vec = {{"base", v.base, t0}, {"offset", static_cast<std::uint32_t>(v.offset), -1},
                                  {"BadVAddr", addr, -1}};
  if (store) vec.push_back({"OLD", v.old, v1});
  const std::uint32_t aligned = addr & ~3u;
  exception_case(
      u, tmpl, std::move(vec), Expected{store ? kAdES : kAdEL, false, addr}, word,
      [&] {
        u.li_spaced(t0, v.base);
        if (store) {
          u.li_spaced(t2, aligned);
          u.li_spaced(v1, v.old);
          u.li_spaced(t1, ~v.old);
          u.emit(mem(Op::SW, v1, 0, t2));
          u.spacer(3);
        } else {
          u.spacer(3);
        }
      },
      [&] {
        if (!store) return;
        u.emit(mem(Op::LW, v0, 0, t2));
        u.spacer(3);
        u.check_bne(v0, v1, "the word the store was not to write");
      });
  u.touches_ram(aligned, aligned + 3);
}

std::vector<AddressVector> address_table(const UnitRequest& r, std::initializer_list<std::pair<Op, std::vector<int>>> ops) {
  Rng rng = r.rng();
  std::vector<AddressVector> t;
  for (const auto& [op, lanes] : ops)
    for (int lane : lanes) {
      AddressVector v;
      v.op = op;
      const std::uint32_t word = kRamFirst + 4 * rng.below(kRamWords);
      v.offset = 4 * (static_cast<std::int32_t>(rng.below(33)) - 16) + lane;
      v.base = word - static_cast<std::uint32_t>(v.offset - lane);
      v.old = rng.word3();
      t.push_back(v);
    }
  return t;
}

}  // namespace

Unit make_n70_adel(const UnitRequest& r) {
  return table_unit(r, address_table(r, {{Op::LW, {1, 2, 3}}, {Op::LH, {1, 3}}, {Op::LHU, {1, 3}}}), address_case);
}

Unit make_n71_ades(const UnitRequest& r) {
  return table_unit(r, address_table(r, {{Op::SW, {1, 2, 3}}, {Op::SH, {1, 3}}}), address_case);
}

// jr to a failure jump's address plus 1, 2 or 3: a core that drops the low
// bits runs the failure jump; one that takes the exception resumes behind it.
Unit make_n72_fetch(const UnitRequest& r) {
  std::vector<int> offsets = {2, 1, 3, 2};
  std::vector<unsigned> regs = {isa::t0, isa::t1, isa::a0, isa::s5};
  std::vector<std::pair<int, unsigned>> t;
  for (std::size_t i = 0; i < offsets.size(); ++i) t.push_back({offsets[i], regs[i]});
  return table_unit(r, t, [](Unit& u, const std::pair<int, unsigned>& v) {
    u.begin_case("case_fetch", {{"offset", static_cast<std::uint32_t>(v.first), -1}});
    Label wrong = u.label("misaligned_target");
    Label resume = u.label("resumed");
    arm_fetch(u, kAdEL, wrong, v.first, resume);
    u.li_label(v.second, wrong, v.first);
    u.spacer(3);
    u.register_jump_iut(isa::jr(v.second));
    u.bind(wrong);
    u.failure_jump("the misaligned fetch ran");
    u.bind(resume);
    u.end_case();
  });
}

namespace {

enum class BdKind : std::uint8_t { BeqTaken, BneNotTaken, J, Jr, BgezTaken };

struct BdVector {
  BdKind kind;
  std::uint32_t slot_word;
  unsigned code;
  bool misaligned_load = false;
};

void bd_case(Unit& u, const BdVector& v) {
  using namespace isa;
  std::uint32_t bad = 0;
  std::vector<VectorField> vec = {{"slot word", v.slot_word, -1}};
  if (v.misaligned_load) {
    bad = kRamFirst + 0x100 + 1;
    vec.push_back({"BadVAddr", bad, -1});
  }
  u.begin_case("case_bd", std::move(vec));
  Label branch = u.label("branch");
  Label target = u.label("target");
  Label resume = u.label("resumed");
  Expected e{v.code, true, v.misaligned_load ? std::optional<std::uint32_t>(bad) : std::nullopt};
  arm_exception(u, e, branch, resume);
  u.li_spaced(t0, 0x7FFFFFFF);  // the overflow's operands and jr's target
  u.li_spaced(t1, 1);
  u.li_label(t2, target);
  u.li_spaced(t3, bad - 2);  // the slot's lw has offset 2
  u.spacer(3);
  u.bind(branch);
  const Slot s = iut_slot(v.slot_word);
  switch (v.kind) {
    case BdKind::BeqTaken: u.beq(zero, zero, target, s); break;
    case BdKind::BneNotTaken: u.bne(zero, zero, target, s); break;
    case BdKind::J: u.j(target, s); break;
    case BdKind::Jr: u.jr(t2, s); break;
    case BdKind::BgezTaken: u.branch_iut(Op::BGEZ, t1, 0, target, s); break;
  }
  u.failure_jump("no exception in the delay slot (fell through)");
  u.bind(target);
  u.failure_jump("no exception in the delay slot (reached the target)");
  u.bind(resume);
  u.end_case();
}

}  // namespace

Unit make_n73_bd(const UnitRequest& r) {
  using namespace isa;
  const std::uint32_t sys = encode(Op::SYSCALL, Fields{}), brk = encode(Op::BREAK, Fields{.code = 7});
  const std::uint32_t ov = r_type(Op::ADD, v0, t0, t1), ld = mem(Op::LW, v1, 2, t3);
  std::vector<BdVector> t = {
      {BdKind::BeqTaken, sys, kSys}, {BdKind::BneNotTaken, brk, kBp}, {BdKind::J, ov, kOv},
      {BdKind::Jr, ld, kAdEL, true}, {BdKind::BgezTaken, sys, kSys}, {BdKind::BeqTaken, ov, kOv},
      {BdKind::J, 0xFC000000u, kRI}, {BdKind::BneNotTaken, ld, kAdEL, true}};
  return table_unit(r, t, bd_case);
}

}  // namespace sbst::image
