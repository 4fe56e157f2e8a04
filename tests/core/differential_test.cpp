// The core against itself and against unicorn, on generated programs:
// straight-line code with and without enough spacing between a write and its
// reader, forward branches of every kind with their delay slots, jumps and
// register jumps, counted loops (which the loop kernels take), loads and
// stores of every width to RAM, and word accesses to a register device. The
// fast path must end exactly where the exact path ends (registers, HI/LO,
// memory, device accesses, instruction count, hazard count) in both pipeline
// models, and in the ideal model both must end where unicorn ends.
//
// The core is driven directly, on a bus the test builds: it needs nothing
// of the image or the board.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/bus.hpp"
#include "core/core.hpp"
#include "isa/isa.hpp"

#ifdef SBST_HAVE_UNICORN
#include <unicorn/unicorn.h>
#endif

namespace differential_test {
namespace {

using namespace sbst;
using isa::Op;

constexpr std::uint32_t kRom = 0xBFC00000;
constexpr std::uint32_t kBase = 0xBFC00400;      // programs start past the exception vector
constexpr std::uint32_t kRamData = 0x80001000;   // $gp: loads and stores go to [$gp, $gp + 256)
constexpr std::uint32_t kRamDataPhys = 0x1000;
constexpr std::uint32_t kRamDataSize = 0x200;
constexpr std::uint32_t kDevice = 0xFFFFF000;    // $k1: a page of word registers
constexpr std::uint32_t kRamSize = 1u << 16;

// Registers a generated instruction may write; $gp and $k1 hold the bases.
constexpr unsigned kPool[] = {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 24, 25, 31};
constexpr unsigned kGp = 28, kK1 = 27;

struct Access {
  bool store;
  std::uint32_t addr, value;
  bool operator==(const Access&) const = default;
};

// ---------------------------------------------------------------- the generator

class Gen {
 public:
  explicit Gen(std::uint32_t seed) : w((kBase - kRom) / 4, 0), rng_(seed) {}

  std::uint32_t below(std::uint32_t n) { return static_cast<std::uint32_t>(rng_() % n); }
  bool chance(unsigned percent) { return below(100) < percent; }
  unsigned reg() { return kPool[below(std::size(kPool))]; }
  unsigned src() { return chance(8) ? 0 : reg(); }
  std::uint32_t word() { return static_cast<std::uint32_t>(rng_()); }

  std::uint32_t here() const { return kRom + 4 * static_cast<std::uint32_t>(w.size()); }
  void emit(std::uint32_t x) { w.push_back(x); }
  // 0 to 3 fillers: sometimes enough spacing, sometimes not.
  void gap() {
    for (std::uint32_t n = below(4); n; --n) emit(chance(50) ? 0 : 0x00000021);
  }
  void spacing() {
    for (int n = 0; n < 3; ++n) emit(0x00000021);
  }

  // One instruction that is no control transfer and cannot raise an exception.
  std::uint32_t plain() {
    static constexpr Op rr[] = {Op::ADDU, Op::SUBU, Op::AND, Op::OR, Op::XOR, Op::NOR, Op::SLT, Op::SLTU,
                                Op::SLLV, Op::SRLV, Op::SRAV};
    static constexpr Op ri[] = {Op::ADDIU, Op::SLTI, Op::SLTIU, Op::ANDI, Op::ORI, Op::XORI};
    static constexpr Op sh[] = {Op::SLL, Op::SRL, Op::SRA};
    switch (below(12)) {
      case 0: case 1: case 2: case 3: return isa::r_type(rr[below(std::size(rr))], reg(), src(), src());
      case 4: case 5: case 6: return isa::i_type(ri[below(std::size(ri))], reg(), src(), word() & 0xFFFF);
      case 7: return isa::shift(sh[below(std::size(sh))], reg(), src(), below(32));
      case 8: return isa::i_type(Op::LUI, reg(), 0, word() & 0xFFFF);
      case 9: return isa::r_type(chance(50) ? Op::MULT : Op::MULTU, 0, src(), src());
      case 10: {
        static constexpr Op hl[] = {Op::MFHI, Op::MFLO};
        return isa::r_type(hl[below(2)], reg(), 0, 0);
      }
      default: return isa::r_type(chance(50) ? Op::MTHI : Op::MTLO, 0, src(), 0);
    }
  }

  void memory() {
    struct M {
      Op op;
      unsigned size;
    };
    static constexpr M ms[] = {{Op::LW, 4}, {Op::SW, 4}, {Op::LB, 1}, {Op::LBU, 1}, {Op::LH, 2}, {Op::LHU, 2},
                               {Op::SB, 1}, {Op::SH, 2}, {Op::LWL, 1}, {Op::LWR, 1}, {Op::SWL, 1}, {Op::SWR, 1}};
    const M m = ms[below(std::size(ms))];
    const auto off = static_cast<std::int32_t>(below(256) & ~(m.size - 1));
    emit(isa::mem(m.op, reg(), off, kGp));
  }

  void device() {
    const auto off = static_cast<std::int32_t>(4 * below(8));
    emit(isa::mem(chance(60) ? Op::SW : Op::LW, reg(), off, kK1));
  }

  void divide() {
    const unsigned d = reg();
    emit(isa::i_type(Op::ORI, d, d, 1));  // never by zero: the architecture leaves it undefined
    spacing();
    emit(isa::r_type(chance(50) ? Op::DIV : Op::DIVU, 0, src(), d));
  }

  // A forward transfer over 0 to 3 words, with a delay slot.
  void branch() {
    const std::uint32_t skip = below(4);
    const std::uint32_t at = here();
    const std::uint32_t target = at + 8 + 4 * skip;
    const auto off = static_cast<std::int32_t>((target - at - 4) / 4);
    switch (below(11)) {
      case 0: case 1: emit(isa::branch(Op::BEQ, src(), src(), off)); break;
      case 2: case 3: emit(isa::branch(Op::BNE, src(), src(), off)); break;
      case 4: emit(isa::branch(Op::BLEZ, src(), 0, off)); break;
      case 5: emit(isa::branch(Op::BGTZ, src(), 0, off)); break;
      case 6: emit(isa::branch(Op::BLTZ, src(), 0, off)); break;
      case 7: emit(isa::branch(Op::BGEZ, src(), 0, off)); break;
      case 8: emit(isa::branch(chance(50) ? Op::BLTZAL : Op::BGEZAL, src(), 0, off)); break;
      case 9: emit(isa::jump(chance(50) ? Op::J : Op::JAL, target)); break;
      default: {
        // jr or jalr through a register loaded with the target.
        const unsigned r = reg();
        // lui, ori, each followed by three spacers, and the jump come before its delay slot.
        const std::uint32_t to = target + 32;
        emit(isa::i_type(Op::LUI, r, 0, to >> 16));
        spacing();
        emit(isa::i_type(Op::ORI, r, r, to & 0xFFFF));
        spacing();
        if (chance(50)) emit(isa::jr(r));
        else emit(isa::r_type(Op::JALR, reg(), r, 0));
        break;
      }
    }
    emit(chance(50) ? plain() : 0);  // the delay slot
    for (std::uint32_t k = 0; k < skip; ++k) emit(plain());
  }

  // A counted loop of one register operation (or a few) and its branch.
  void loop() {
    const unsigned c = reg();
    const std::uint32_t passes = 1 + below(40);
    const int kind = static_cast<int>(below(4));
    // bne and bgtz count down to 0; blez and bltz count up to 1 and to 0.
    const std::uint32_t start = kind < 2 ? passes : kind == 2 ? 1 - passes : 0 - passes;
    emit(isa::i_type(Op::LUI, c, 0, start >> 16));
    spacing();
    emit(isa::i_type(Op::ORI, c, c, start & 0xFFFF));
    spacing();
    const std::uint32_t top = here();
    emit(isa::i_type(Op::ADDIU, c, c, kind < 2 ? 0xFFFF : 1));
    if (chance(40)) {
      unsigned d = reg();
      if (d == c) d = 2 + (c == 2);
      emit(isa::r_type(Op::XOR, d, d, c == 3 ? 4 : 3));
    }
    for (std::uint32_t n = chance(30) ? below(3) : 3; n; --n) emit(0x00000021);
    const auto back = static_cast<std::int32_t>((static_cast<std::int64_t>(top) - here() - 4) / 4);
    switch (kind) {
      case 0: emit(isa::branch(Op::BNE, c, 0, back)); break;
      case 1: emit(isa::branch(Op::BGTZ, c, 0, back)); break;
      case 2: emit(isa::branch(Op::BLEZ, c, 0, back)); break;
      default: emit(isa::branch(Op::BLTZ, c, 0, back)); break;
    }
    emit(0);
  }

  std::vector<std::uint32_t> program(std::size_t chunks) {
    for (std::size_t i = 0; i < chunks; ++i) {
      const std::uint32_t k = below(100);
      if (k < 40) emit(plain());
      else if (k < 52) memory();
      else if (k < 57) device();
      else if (k < 60) divide();
      else if (k < 80) branch();
      else if (k < 86) loop();
      else gap();
      if (chance(30)) gap();
    }
    emit(0);  // the end is never the word after a delay slot
    return w;
  }

  std::vector<std::uint32_t> w;

 private:
  std::mt19937 rng_;
};

struct Start {
  std::vector<std::uint32_t> rom;
  std::uint32_t regs[32] = {};
  std::vector<std::uint32_t> ram;  // kRamDataSize bytes at kRamDataPhys
};

Start start_for(std::uint32_t seed) {
  Gen g(seed);
  Start s;
  s.rom = g.program(60 + g.below(60));
  for (unsigned r : kPool) {
    // Small, negative, zero and random values, so that every branch goes both ways.
    switch (g.below(5)) {
      case 0: s.regs[r] = 0; break;
      case 1: s.regs[r] = g.below(5); break;
      case 2: s.regs[r] = 0u - g.below(5); break;
      default: s.regs[r] = g.word(); break;
    }
  }
  s.regs[kGp] = kRamData;
  s.regs[kK1] = kDevice;
  for (std::uint32_t i = 0; i < kRamDataSize / 4; ++i) s.ram.push_back(g.word());
  return s;
}

struct End {
  std::uint32_t regs[32] = {};
  std::uint32_t hi = 0, lo = 0, pc = 0;
  std::vector<std::uint32_t> ram;
  std::vector<Access> accesses;
  std::uint64_t instructions = 0;
  std::uint64_t hazards = 0;
  std::uint64_t exact_runs = 0;
};

// ---------------------------------------------------------------- the core

// A page of word registers that log every access and read back what was stored.
class Device : public core::Device {
 public:
  Device() : core::Device("registers", kDevice, 0x1000) {}
  bool load(std::uint32_t off, unsigned bytes, std::uint32_t& v, const core::Access&) override {
    if (bytes != 4) return false;
    v = words_[off / 4];
    log.push_back({false, kDevice + off, v});
    return true;
  }
  bool store(std::uint32_t off, unsigned bytes, std::uint32_t v, const core::Access&) override {
    if (bytes != 4) return false;
    words_[off / 4] = v;
    log.push_back({true, kDevice + off, v});
    return true;
  }
  void clear() {
    log.clear();
    std::fill(std::begin(words_), std::end(words_), 0u);
  }
  std::vector<Access> log;

 private:
  std::uint32_t words_[1024] = {};
};

core::Core::Config config(core::Pipeline p, bool exact_only) {
  core::Core::Config cfg;
  cfg.pipeline = p;
  cfg.exact_only = exact_only;
  cfg.max_instructions = 1'000'000;
  return cfg;
}

End finish(core::Core& c, core::Bus& bus, const Device& dev);

// A program on a bus with the device and a core that stops past its last
// word. run() starts it as new each time; the core keeps its blocks from
// the runs before.
struct Rig {
  core::Bus bus;
  Device dev;
  core::Core c;
  const Start& s;
  Rig(const Start& start, core::Pipeline p, bool exact_only)
      : bus(start.rom, kRamSize), c(bus, nullptr, config(p, exact_only)), s(start) {
    bus.attach(dev);
    c.add_stop(kRom + 4 * static_cast<std::uint32_t>(s.rom.size()));
  }
  End run() {
    c.reset();
    dev.clear();
    bus.ram().fill_words(kRamDataPhys, s.ram);
    c.set_pc(kBase);
    for (unsigned r = 1; r < 32; ++r) c.set_reg(r, s.regs[r]);
    return finish(c, bus, dev);
  }
};

End run_core(const Start& s, core::Pipeline p, bool exact_only) { return Rig(s, p, exact_only).run(); }

End finish(core::Core& c, core::Bus& bus, const Device& dev) {
  EXPECT_EQ(c.run(), core::Core::Stop::Address) << "the program ran into the limit at " << std::hex << c.pc();
  End e;
  for (unsigned r = 0; r < 32; ++r) e.regs[r] = c.reg(r);
  e.hi = c.hi();
  e.lo = c.lo();
  e.pc = c.pc();
  e.ram.assign(bus.ram().words() + kRamDataPhys / 4, bus.ram().words() + (kRamDataPhys + kRamDataSize) / 4);
  e.accesses = dev.log;
  e.instructions = c.instructions();
  e.hazards = c.hazard_count();
  e.exact_runs = c.exact_runs();
  EXPECT_EQ(c.exception_count(), 0u) << "an exception at " << std::hex
                                      << (c.exception_count() ? c.exceptions().front().pc : 0) << " code "
                                      << (c.exception_count() ? c.exceptions().front().code : 0);
  return e;
}

std::string where(std::uint32_t seed, const char* what) {
  return std::string(what) + " differ for the program of seed " + std::to_string(seed);
}

void expect_same(const End& a, const End& b, std::uint32_t seed, bool hazards) {
  for (unsigned r = 0; r < 32; ++r) EXPECT_EQ(a.regs[r], b.regs[r]) << where(seed, "registers") << ": $" << r;
  EXPECT_EQ(a.hi, b.hi) << where(seed, "HI");
  EXPECT_EQ(a.lo, b.lo) << where(seed, "LO");
  EXPECT_EQ(a.pc, b.pc) << where(seed, "end addresses");
  EXPECT_EQ(a.ram, b.ram) << where(seed, "RAM contents");
  EXPECT_EQ(a.accesses, b.accesses) << where(seed, "device accesses");
  EXPECT_EQ(a.instructions, b.instructions) << where(seed, "instruction counts");
  if (hazards) {
    EXPECT_EQ(a.hazards, b.hazards) << where(seed, "hazard counts");
  }
}

constexpr std::uint32_t kPrograms = 400;

TEST(Differential, FastPathEndsWhereTheExactPathEndsInBothPipelineModels) {
  std::uint64_t fast_blocks = 0, hazards = 0;
  for (std::uint32_t seed = 1; seed <= kPrograms; ++seed) {
    SCOPED_TRACE("the program of seed " + std::to_string(seed));
    const Start s = start_for(seed);
    for (const core::Pipeline p : {core::Pipeline::NoForwarding, core::Pipeline::Ideal}) {
      const End exact = run_core(s, p, true);
      const End fast = run_core(s, p, false);
      expect_same(fast, exact, seed, true);
      if (::testing::Test::HasFailure()) return;  // one program's differences are enough to read
      fast_blocks += exact.exact_runs - fast.exact_runs;
      hazards += exact.hazards;
    }
  }
  // The programs exercise what they are for: the fast path ran, and reads
  // too close to their writes happened.
  EXPECT_GT(fast_blocks, kPrograms);
  EXPECT_GT(hazards, kPrograms);
}

// A block is built in place the first time it is entered and kept from the
// second: a program's first run on a core, a second (which keeps the blocks
// the first built in place) and a third (on kept blocks alone) end the same.
TEST(Differential, BlocksBuiltInPlaceEndWhereKeptBlocksEnd) {
  std::size_t built_again = 0;
  for (std::uint32_t seed = 1; seed <= kPrograms; ++seed) {
    SCOPED_TRACE("the program of seed " + std::to_string(seed));
    const Start s = start_for(seed);
    for (const core::Pipeline p : {core::Pipeline::NoForwarding, core::Pipeline::Ideal})
      for (const bool exact_only : {false, true}) {
        Rig rig(s, p, exact_only);
        const End first = rig.run();
        const std::size_t after_first = rig.c.blocks_built();
        const End second = rig.run();
        const std::size_t after_second = rig.c.blocks_built();
        const End third = rig.run();
        expect_same(second, first, seed, true);
        expect_same(third, first, seed, true);
        EXPECT_EQ(rig.c.blocks_built(), after_second) << "the third run built blocks: the second kept none";
        if (::testing::Test::HasFailure()) return;
        built_again += after_second - after_first;
      }
  }
  // The first runs built blocks in place, which the second runs built again to keep.
  EXPECT_GT(built_again, kPrograms);
}

// Every retired instruction as the traced path reports it.
class Recorder : public core::CommitSink {
 public:
  struct Line {
    std::uint64_t slot;
    std::uint32_t pc, word, value, addr, data;
    unsigned rd, mem;
    bool operator==(const Line&) const = default;
  };
  std::vector<Line> lines;
  bool commit(const core::Commit& c) override {
    lines.push_back({c.slot, c.pc, c.word, c.value, c.addr, c.data, c.rd, static_cast<unsigned>(c.mem)});
    return true;
  }
};

// The traced path runs a first entry word by word and a block entered again
// as built: a program's first traced run on a core, and a second on the
// blocks the first kept, report the same commits and end the same.
TEST(Differential, ATracedFirstRunCommitsWhatATracedRunOnKeptBlocksCommits) {
  std::uint64_t commits = 0;
  for (std::uint32_t seed = 1; seed <= kPrograms; ++seed) {
    SCOPED_TRACE("the program of seed " + std::to_string(seed));
    const Start s = start_for(seed);
    for (const core::Pipeline p : {core::Pipeline::NoForwarding, core::Pipeline::Ideal}) {
      Rig rig(s, p, false);
      auto traced = [&](Recorder& rec) {
        rig.c.reset();
        rig.dev.clear();
        rig.bus.ram().fill_words(kRamDataPhys, s.ram);
        rig.c.set_pc(kBase);
        for (unsigned r = 1; r < 32; ++r) rig.c.set_reg(r, s.regs[r]);
        EXPECT_EQ(rig.c.run_traced(rec), core::Core::Stop::Address);
        return rig.c.hazard_count();
      };
      Recorder first, second;
      const std::uint64_t hazards_first = traced(first);
      const std::uint32_t end_first = rig.c.pc();
      const std::size_t built = rig.c.blocks_built();
      const std::uint64_t hazards_second = traced(second);
      EXPECT_GT(rig.c.blocks_built(), built) << "the second run kept no block";
      EXPECT_EQ(rig.c.pc(), end_first);
      EXPECT_EQ(hazards_first, hazards_second);
      ASSERT_EQ(first.lines.size(), second.lines.size());
      for (std::size_t i = 0; i < first.lines.size(); ++i)
        ASSERT_EQ(first.lines[i], second.lines[i]) << "commit " << i << " at " << std::hex << first.lines[i].pc;
      commits += first.lines.size();
    }
  }
  EXPECT_GT(commits, kPrograms);
}

// The pipeline model matters on these programs: without forwarding, reads
// within three slots see the old value, so some programs end elsewhere.
TEST(Differential, TheTwoPipelineModelsDisagreeOnProgramsWithHazards) {
  std::uint32_t differ = 0;
  for (std::uint32_t seed = 1; seed <= 50; ++seed) {
    const Start s = start_for(seed);
    const End nf = run_core(s, core::Pipeline::NoForwarding, false);
    const End id = run_core(s, core::Pipeline::Ideal, false);
    if (nf.hazards && std::memcmp(nf.regs, id.regs, sizeof nf.regs) != 0) ++differ;
  }
  EXPECT_GT(differ, 10u);
}

#ifdef SBST_HAVE_UNICORN

struct Uc {
  std::vector<Access> accesses;
  std::uint64_t instructions = 0;
  std::uint32_t end = 0;
};

void uc_write(uc_engine*, uc_mem_type, std::uint64_t addr, int, std::int64_t value, void* user) {
  static_cast<Uc*>(user)->accesses.push_back({true, static_cast<std::uint32_t>(addr), static_cast<std::uint32_t>(value)});
}

void uc_read(uc_engine* uc, uc_mem_type, std::uint64_t addr, int size, std::int64_t, void* user) {
  std::uint32_t v = 0;
  uc_mem_read(uc, addr, &v, static_cast<std::size_t>(size));
  static_cast<Uc*>(user)->accesses.push_back({false, static_cast<std::uint32_t>(addr), v});
}

// Counts every instruction, and stops at the first fetch of the end (as the core does).
void uc_code(uc_engine* uc, std::uint64_t addr, std::uint32_t, void* user) {
  auto* t = static_cast<Uc*>(user);
  if (addr == t->end) uc_emu_stop(uc);
  else ++t->instructions;
}

End run_unicorn(const Start& s) {
  Uc t;
  uc_engine* uc = nullptr;
  EXPECT_EQ(uc_open(UC_ARCH_MIPS, static_cast<uc_mode>(UC_MODE_MIPS32 | UC_MODE_LITTLE_ENDIAN), &uc), UC_ERR_OK);
  uc_ctl_set_cpu_model(uc, UC_CPU_MIPS32_4KM);  // reaches 0xFFFFF000 untranslated
  const auto rom_bytes = static_cast<std::uint32_t>(s.rom.size() * 4);
  std::vector<std::uint8_t> rom((rom_bytes + 0xFFF) & ~0xFFFu, 0);
  std::memcpy(rom.data(), s.rom.data(), rom_bytes);
  uc_mem_map(uc, 0x1FC00000, rom.size(), UC_PROT_READ | UC_PROT_EXEC);
  uc_mem_write(uc, 0x1FC00000, rom.data(), rom.size());
  uc_mem_map(uc, 0, kRamSize, UC_PROT_ALL);
  uc_mem_write(uc, kRamDataPhys, s.ram.data(), kRamDataSize);
  uc_mem_map(uc, kDevice, 0x1000, UC_PROT_READ | UC_PROT_WRITE);
  for (int r = 1; r < 32; ++r) {
    std::uint32_t v = s.regs[r];
    uc_reg_write(uc, UC_MIPS_REG_0 + r, &v);
  }
  uc_hook hw, hr, hc;
  uc_hook_add(uc, &hw, UC_HOOK_MEM_WRITE, reinterpret_cast<void*>(uc_write), &t, kDevice, 0xFFFFFFFF);
  uc_hook_add(uc, &hr, UC_HOOK_MEM_READ, reinterpret_cast<void*>(uc_read), &t, kDevice, 0xFFFFFFFF);
  uc_hook_add(uc, &hc, UC_HOOK_CODE, reinterpret_cast<void*>(uc_code), &t, 1, 0);
  t.end = kRom + rom_bytes;
  EXPECT_EQ(uc_emu_start(uc, kBase, 0xFFFFFFFFu, 0, 1'000'000), UC_ERR_OK);
  End e;
  for (int r = 1; r < 32; ++r) uc_reg_read(uc, UC_MIPS_REG_0 + r, &e.regs[r]);
  uc_reg_read(uc, UC_MIPS_REG_HI, &e.hi);
  uc_reg_read(uc, UC_MIPS_REG_LO, &e.lo);
  uc_reg_read(uc, UC_MIPS_REG_PC, &e.pc);
  e.ram.resize(kRamDataSize / 4);
  uc_mem_read(uc, kRamDataPhys, e.ram.data(), kRamDataSize);
  e.accesses = t.accesses;
  e.instructions = t.instructions;
  uc_close(uc);
  return e;
}

TEST(Differential, IdealModelEndsWhereUnicornEnds) {
  // Fewer programs than above: each unicorn engine takes a while to start.
  for (std::uint32_t seed = 1; seed <= kPrograms / 2; ++seed) {
    SCOPED_TRACE("the program of seed " + std::to_string(seed));
    const Start s = start_for(seed);
    const End u = run_unicorn(s);
    expect_same(run_core(s, core::Pipeline::Ideal, false), u, seed, false);
    expect_same(run_core(s, core::Pipeline::Ideal, true), u, seed, false);
    if (::testing::Test::HasFailure()) return;
  }
}

#else

TEST(Differential, IdealModelEndsWhereUnicornEnds) { GTEST_SKIP() << "unicorn was not found when this was built"; }

#endif

}  // namespace
}  // namespace differential_test
