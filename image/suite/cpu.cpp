// Test 64: every general register holds its own value. A case writes a
// distinct word into every register a case may write (all but $zero, the
// frame's $s0-$s3, $ra and the one scratch register of the case), then
// compares each with the word it should hold:
//   li_spaced R, V(R) for each R; then for each R: li_spaced X, V(R);
//   three spacers; bne R, X; nop.
// Two cases use $t9 as the scratch X and two $t8, so each register is
// compared once with a random word and once with its complement; a register
// that aliases another, a stuck bit or a write to the wrong register fails.
// The last case compares the frame registers with what the frame put there.
//
// Test 65: coprocessor 0 without an exception. mtc0 of Status, read back with
// mfc0; rfe pops the KU/IE stack (bits 3..0 take bits 5..2, bits 5..4 stay).
// Every value keeps BEV (bit 22) set and KUc and IEc clear before and after,
// so the core stays in kernel mode with interrupts off; each case puts Status
// back to BEV alone.
#include "image/suite/suite.hpp"

namespace sbst::image {

using namespace suite;

namespace {

constexpr unsigned kFirstScratch = isa::t9, kSecondScratch = isa::t8;

std::vector<unsigned> writable_registers() {
  std::vector<unsigned> r;
  for (unsigned reg = 1; reg < 31; ++reg)
    if (reg < isa::s0 || reg > isa::s3) r.push_back(reg);
  return r;
}

struct RegsVector {
  unsigned scratch = 0;  // 0: the frame registers' case
  std::vector<std::uint32_t> values;  // by writable_registers()
};

void regs_case(Unit& u, const RegsVector& v) {
  const std::vector<unsigned> regs = writable_registers();
  std::vector<VectorField> vec;
  if (v.scratch == 0) {
    const std::uint32_t id = static_cast<std::uint32_t>(u.test()) << 24;
    u.begin_case("case_regs", {{"$s0", id, isa::s0}, {"$s1", board::kProgress, isa::s1}, {"$s2", 0, isa::s2}});
    for (auto [reg, want] : {std::pair{isa::s0, id}, {isa::s1, board::kProgress}, {isa::s2, 0u}}) {
      u.li_spaced(kFirstScratch, want);
      u.spacer(3);
      u.check_bne(reg, kFirstScratch, std::string("$") + std::string(isa::reg_name(reg)));
    }
    u.end_case();
    return;
  }
  for (std::size_t i = 0; i < regs.size(); ++i)
    if (regs[i] != v.scratch) vec.push_back({"$" + std::string(isa::reg_name(regs[i])), v.values[i], static_cast<int>(regs[i])});
  u.begin_case("case_regs", std::move(vec));
  for (std::size_t i = 0; i < regs.size(); ++i)
    if (regs[i] != v.scratch) u.li_spaced(regs[i], v.values[i]);
  for (std::size_t i = 0; i < regs.size(); ++i) {
    if (regs[i] == v.scratch) continue;
    u.li_spaced(v.scratch, v.values[i]);
    u.spacer(3);
    u.check_bne(regs[i], v.scratch, "$" + std::string(isa::reg_name(regs[i])));
  }
  u.end_case();
}

}  // namespace

Unit make_n64_regs(const UnitRequest& r) {
  Rng rng = r.rng();
  DistinctWords words(rng);
  const std::size_t n = writable_registers().size();
  std::vector<std::uint32_t> random(n);
  for (auto& w : random) w = words.next();
  std::vector<std::uint32_t> complement(n);
  for (std::size_t i = 0; i < n; ++i) complement[i] = ~random[i];
  std::vector<RegsVector> t = {
      {kFirstScratch, random}, {kFirstScratch, complement}, {kSecondScratch, complement}, {kSecondScratch, random}, {0, {}}};
  return table_unit(r, t, regs_case);
}

namespace {

struct Cp0Vector {
  std::uint32_t status = 0;  // written with mtc0
  bool rfe = false;
  std::uint32_t e = 0;       // read back with mfc0
};


void cp0_case(Unit& u, const Cp0Vector& v) {
  using namespace isa;
  u.begin_case(v.rfe ? "case_rfe" : "case_mtc0", {{"Status", v.status, t0}, {"E", v.e, v1}});
  u.li_spaced(t0, v.status);
  u.li_spaced(t1, kBev);
  u.iut(encode(Op::MTC0, Fields{.rt = t0, .rd = kStatus}));
  u.spacer(3);
  if (v.rfe) {
    u.iut(encode(Op::RFE, Fields{}));
    u.spacer(3);
  }
  u.li_spaced(v1, v.e);
  u.iut(encode(Op::MFC0, Fields{.rt = v0, .rd = kStatus}));
  u.spacer(3);
  u.emit(encode(Op::MTC0, Fields{.rt = t1, .rd = kStatus}));  // back to BEV alone, before the check
  u.check_bne(v0, v1, "Status read back");
  u.end_case();
}

}  // namespace

Unit make_n65_cp0(const UnitRequest& r) {
  std::vector<Cp0Vector> t;
  for (std::uint32_t low : {0x00u, 0x04u, 0x08u, 0x0Cu, 0x10u, 0x20u, 0x30u, 0x3Cu, 0x14u, 0x28u})
    t.push_back({kBev | low, false, kBev | low});
  // rfe: bits 3..2 clear before, so that KUc and IEc stay clear after.
  for (std::uint32_t low : {0x00u, 0x10u, 0x20u, 0x30u})
    t.push_back({kBev | low, true, kBev | (low & 0x30u) | ((low >> 2) & 0xFu)});
  return table_unit(r, t, cp0_case);
}

}  // namespace sbst::image
