// Tests 37-46: the sub-word and unaligned loads and stores, little-endian.
//
// A load case (lb lbu lh lhu lwl lwr) stores a word W with sw, then loads
// from one of its byte lanes into $v0, which held OLD before (lwl and lwr
// merge with it; the others must overwrite all of it), and compares with E:
//   li_spaced base -> $t0; li_spaced W -> $t1; li_spaced OLD -> $v0;
//   li_spaced E -> $v1; sw $t1, woff($t0); <load> $v0, woff+lane($t0);
//   three spacers; bne $v0, $v1; nop.                              26 words
// A store case (sb sh swl swr) stores OLD with sw, stores D from $t2 into
// one lane, loads the word back and compares it with the merged E:
//   li_spaced base -> $t0; li_spaced OLD -> $t1; li_spaced D -> $t2;
//   li_spaced E -> $v1; sw $t1, woff($t0); <store> $t2, woff+lane($t0);
//   lw $v0, woff($t0); three spacers; bne $v0, $v1; nop.          27 words
// The word lies at a random word of 0x80020000-0x8002FFFC; the base register
// stands up to 64 bytes above or below it, aligned or not, so the offsets are
// negative as often as positive. Every lane (each halfword lane for lh lhu sh) runs with
// the sign bit of its byte or half both set and clear, then the corner words.
#include "image/suite/suite.hpp"

namespace sbst::image {

using namespace suite;

namespace {

struct LaneVector {
  std::uint32_t base = 0;
  std::int32_t woff = 0;  // the word's offset from base
  unsigned lane = 0;      // byte address within the word
  std::uint32_t w = 0;    // the word in memory (W, or OLD for a store)
  std::uint32_t r = 0;    // the register: OLD for a load, D for a store
  std::uint32_t e = 0;
};

using LaneRule = std::uint32_t (*)(std::uint32_t mem, std::uint32_t reg, unsigned lane);

std::uint32_t sext8(std::uint32_t v) { return static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int8_t>(v & 0xFF))); }
std::uint32_t rule_lb(std::uint32_t m, std::uint32_t, unsigned b) { return sext8(m >> (8 * b)); }
std::uint32_t rule_lbu(std::uint32_t m, std::uint32_t, unsigned b) { return (m >> (8 * b)) & 0xFFu; }
std::uint32_t rule_lh(std::uint32_t m, std::uint32_t, unsigned b) { return sext16(m >> (8 * b)); }
std::uint32_t rule_lhu(std::uint32_t m, std::uint32_t, unsigned b) { return (m >> (8 * b)) & 0xFFFFu; }
std::uint32_t rule_lwl(std::uint32_t m, std::uint32_t old, unsigned b) {
  const unsigned sh = 24 - 8 * b;  // memory bytes 0..b go to the top of the register
  return (m << sh) | (old & ((1u << sh) - 1u));
}
std::uint32_t rule_lwr(std::uint32_t m, std::uint32_t old, unsigned b) {
  const unsigned sh = 8 * b;  // memory bytes b..3 go to the bottom of the register
  return (m >> sh) | (sh ? old & ~(0xFFFFFFFFu >> sh) : 0u);
}
std::uint32_t rule_sb(std::uint32_t m, std::uint32_t d, unsigned b) {
  return (m & ~(0xFFu << (8 * b))) | ((d & 0xFFu) << (8 * b));
}
std::uint32_t rule_sh(std::uint32_t m, std::uint32_t d, unsigned b) {
  return (m & ~(0xFFFFu << (8 * b))) | ((d & 0xFFFFu) << (8 * b));
}
std::uint32_t rule_swl(std::uint32_t m, std::uint32_t d, unsigned b) {
  const unsigned sh = 24 - 8 * b;  // the top b+1 register bytes go to memory bytes 0..b
  return (d >> sh) | (sh ? m & ~(0xFFFFFFFFu >> sh) : 0u);
}
std::uint32_t rule_swr(std::uint32_t m, std::uint32_t d, unsigned b) {
  const unsigned sh = 8 * b;  // the bottom 4-b register bytes go to memory bytes b..3
  return (d << sh) | (m & ((1u << sh) - 1u));
}

struct LaneTest {
  const char* tmpl;
  Op op;
  bool store;
  unsigned step;     // 1: byte lanes, 2: halfword lanes
  unsigned width;    // bits whose top bit is the sign bit (8, 16), 0: none
  int rows_per_sign; // random rows per lane and sign
  LaneRule rule;
};

// The base register is as often unaligned as not: the offsets make up for
// it, so that a fault in the low bits of the address adder's base input shows.
void place(Rng& rng, LaneVector& v) {
  const std::uint32_t word = kRamFirst + 4 * rng.below(kRamWords);
  v.woff = 4 * (static_cast<std::int32_t>(rng.below(33)) - 16) + static_cast<std::int32_t>(rng.below(4));
  v.base = word - static_cast<std::uint32_t>(v.woff);
}

std::vector<LaneVector> lane_table(const UnitRequest& r, const LaneTest& t) {
  Rng rng = r.rng();
  std::vector<LaneVector> out;
  for (unsigned lane = 0; lane < 4; lane += t.step)
    for (int sign = 0; sign < 2; ++sign)
      for (int k = 0; k < t.rows_per_sign; ++k) {
        LaneVector v;
        place(rng, v);
        v.lane = lane;
        v.w = rng.u32();
        v.r = rng.u32();
        // The sign bit of the lane's byte or half of whatever the access takes.
        const unsigned bit = 8 * lane + (t.width ? t.width - 1 : 7);
        std::uint32_t& carrier = t.store ? v.r : v.w;
        const unsigned at = t.store ? (t.width ? t.width - 1 : 31) : bit;
        carrier = sign ? carrier | (1u << at) : carrier & ~(1u << at);
        v.e = t.rule(v.w, v.r, lane);
        out.push_back(v);
      }
  const std::uint32_t corners[][2] = {{0xFFFFFFFFu, 0}, {0, 0xFFFFFFFFu}, {0x80808080u, 0x7F7F7F7Fu}, {0x7FFF7FFFu, 0x80008000u}};
  for (const auto& c : corners)
    for (unsigned lane = 0; lane < 4; lane += t.step) {
      LaneVector v;
      place(rng, v);
      v.lane = lane;
      v.w = c[0];
      v.r = c[1];
      v.e = t.rule(v.w, v.r, lane);
      out.push_back(v);
    }
  return out;
}

void lane_case(Unit& u, const LaneTest& t, const LaneVector& v) {
  constexpr unsigned kBase = isa::t0, kMem = isa::t1, kData = isa::t2, kWant = isa::v1, kGot = isa::v0;
  const std::int32_t off = v.woff + static_cast<std::int32_t>(v.lane);
  if (t.store) {
    u.begin_case(t.tmpl, {{"base", v.base, static_cast<int>(kBase)}, {"offset", static_cast<std::uint32_t>(off), -1},
                          {"OLD", v.w, static_cast<int>(kMem)}, {"D", v.r, static_cast<int>(kData)},
                          {"E", v.e, static_cast<int>(kWant)}});
    u.li_spaced(kBase, v.base);
    u.li_spaced(kMem, v.w);
    u.li_spaced(kData, v.r);
    u.li_spaced(kWant, v.e);
    u.emit(isa::mem(Op::SW, kMem, v.woff, kBase));
    u.iut(isa::mem(t.op, kData, off, kBase));
    u.emit(isa::mem(Op::LW, kGot, v.woff, kBase));
  } else {
    u.begin_case(t.tmpl, {{"base", v.base, static_cast<int>(kBase)}, {"offset", static_cast<std::uint32_t>(off), -1},
                          {"W", v.w, static_cast<int>(kMem)}, {"OLD", v.r, static_cast<int>(kGot)},
                          {"E", v.e, static_cast<int>(kWant)}});
    u.li_spaced(kBase, v.base);
    u.li_spaced(kMem, v.w);
    u.li_spaced(kGot, v.r);
    u.li_spaced(kWant, v.e);
    u.emit(isa::mem(Op::SW, kMem, v.woff, kBase));
    u.iut(isa::mem(t.op, kGot, off, kBase));
  }
  u.spacer(3);
  u.check_bne(kGot, kWant, "comparison");
  const std::uint32_t word = v.base + static_cast<std::uint32_t>(v.woff);
  u.touches_ram(word, word + 3);
  u.end_case();
}

Unit lane_unit(const UnitRequest& r, const LaneTest& t) {
  return table_unit(r, lane_table(r, t), [&](Unit& u, const LaneVector& v) { lane_case(u, t, v); });
}

}  // namespace

Unit make_n37_lb(const UnitRequest& r) { return lane_unit(r, {"case_lb", Op::LB, false, 1, 8, 4, rule_lb}); }
Unit make_n38_lbu(const UnitRequest& r) { return lane_unit(r, {"case_lbu", Op::LBU, false, 1, 8, 4, rule_lbu}); }
Unit make_n39_lh(const UnitRequest& r) { return lane_unit(r, {"case_lh", Op::LH, false, 2, 16, 8, rule_lh}); }
Unit make_n40_lhu(const UnitRequest& r) { return lane_unit(r, {"case_lhu", Op::LHU, false, 2, 16, 8, rule_lhu}); }
Unit make_n41_sb(const UnitRequest& r) { return lane_unit(r, {"case_sb", Op::SB, true, 1, 8, 4, rule_sb}); }
Unit make_n42_sh(const UnitRequest& r) { return lane_unit(r, {"case_sh", Op::SH, true, 2, 16, 8, rule_sh}); }
Unit make_n43_lwl(const UnitRequest& r) { return lane_unit(r, {"case_lwl", Op::LWL, false, 1, 0, 4, rule_lwl}); }
Unit make_n44_lwr(const UnitRequest& r) { return lane_unit(r, {"case_lwr", Op::LWR, false, 1, 0, 4, rule_lwr}); }
Unit make_n45_swl(const UnitRequest& r) { return lane_unit(r, {"case_swl", Op::SWL, true, 1, 0, 4, rule_swl}); }
Unit make_n46_swr(const UnitRequest& r) { return lane_unit(r, {"case_swr", Op::SWR, true, 1, 0, 4, rule_swr}); }

}  // namespace sbst::image
