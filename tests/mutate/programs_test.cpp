// The programs that reach what the image does not: each one runs the same on
// the reference core with and without forwarding and reads no register
// within three slots of its write (its spacing holds on every path), ends
// where its seed says, and covers the table it is drawn from; where no CP0 or
// exception is involved, unicorn ends them in the same registers and memory.
#include <gtest/gtest.h>

#include <array>
#include <set>

#include "isa/isa.hpp"
#include "mutate/programs.hpp"
#include "run/machine.hpp"
#include "run/program.hpp"

#ifdef SBST_HAVE_UNICORN
#include <unicorn/unicorn.h>

#include <cstring>
#endif

namespace {

using namespace sbst::mutate;
using sbst::isa::Op;

// Offsets into this range recur below as indices of 32-bit words: data[n / 4] is the word at
// kDataBase + n, so the last valid offset is 0x7FFC, index 8191.
constexpr std::uint32_t kDataBase = 0x80010000, kDataBytes = 0x8000;

// A unicorn run fills only regs and data and leaves result at its default, so the two cores are
// compared on those two fields alone.
struct Outcome {
  sbst::run::RunResult result;
  std::array<std::uint32_t, 34> regs{};  // $0..$31, HI, LO
  std::vector<std::uint32_t> data;       // the words the programs store into
};

// Judges nothing itself: the state comes back however the run ended, so a caller has to look at
// result.end before it trusts the registers or the data.
Outcome run_on_reference(const std::vector<std::uint32_t>& words, sbst::core::Pipeline pipeline) {
  sbst::run::RunOptions o;
  o.pipeline = pipeline;
  // Bounds a program that loops forever; checked() rejects the End::Limit such a run comes to.
  o.max_instructions = 2'000'000;
  const sbst::run::Program program = sbst::run::Program::from_words(words);  // the machine keeps a reference
  sbst::run::Machine m(program, o);
  Outcome out;
  out.result = m.run();
  for (unsigned r = 0; r < 32; ++r) out.regs[r] = m.core().reg(r);
  out.regs[32] = m.core().hi();
  out.regs[33] = m.core().lo();
  for (std::uint32_t a = kDataBase; a < kDataBase + kDataBytes; a += 4) {
    std::uint32_t v = 0;
    m.bus().load(a, 4, v, {});
    out.data.push_back(v);
  }
  return out;
}

// Runs on the reference core in both pipeline models; they must agree
// exactly and see no read within three slots of its write.
Outcome checked(const std::vector<std::uint32_t>& words, const std::string& what) {
  SCOPED_TRACE(what);
  const Outcome a = run_on_reference(words, sbst::core::Pipeline::NoForwarding);
  const Outcome b = run_on_reference(words, sbst::core::Pipeline::Ideal);
  // These are EXPECT and not ASSERT because the function returns a value, and a fatal gtest
  // assertion compiles only in a function returning void.
  EXPECT_EQ(a.result.hazard_count, 0u) << "a read too close to its write";
  EXPECT_EQ(b.result.hazard_count, 0u);
  EXPECT_EQ(a.result.end, b.result.end);
  EXPECT_EQ(a.result.pc, b.result.pc);
  EXPECT_EQ(a.result.instructions, b.result.instructions);
  EXPECT_EQ(a.regs, b.regs);
  EXPECT_EQ(a.data, b.data);
  // Agreement is not enough: two runs that both hit the instruction limit, or both strayed into
  // the vector, could match in everything compared above.
  EXPECT_NE(a.result.end, sbst::run::End::Limit);
  EXPECT_NE(a.result.end, sbst::run::End::Vector) << "ran into the exception vector";
  return a;
}

// Decodes the image word by word without running it, so an instruction that is jumped over counts
// as well.
std::set<Op> ops_of(const std::vector<std::uint32_t>& words) {
  std::set<Op> s;
  for (std::uint32_t w : words) s.insert(sbst::isa::decode(w));
  return s;
}

TEST(FullPrograms, RunAlikeWithoutForwardingEndAsTheirSeedSaysAndCoverTheTable) {
  // 13 ends by turns: seed 13k finishes; the others end in their exception.
  const unsigned codes[] = {0, 8, 9, 12, 12, 12, 4, 4, 5, 5, 10, 4, 7};
  std::set<Op> seen;
  std::uint32_t written = 0, read = 0;
  // 26 seeds are two full turns of the 13 ends. Seeds 13 and 26 leave remainder 0 and must finish;
  // seed 17 leaves 4, so it must end with codes[4], which is 12.
  for (std::uint64_t seed = 1; seed <= 26; ++seed) {
    const std::vector<std::uint32_t> w = full_program(seed, 600);
    EXPECT_EQ(w, full_program(seed, 600)) << "the same seed, the same program";
    const Outcome o = checked(w, "seed " + std::to_string(seed));
    const unsigned kind = static_cast<unsigned>(seed % 13);
    if (kind == 0) {
      EXPECT_EQ(o.result.end, sbst::run::End::Finished) << seed;
    } else {
      ASSERT_EQ(o.result.end, sbst::run::End::Exception) << seed;
      // Must stay fatal and ahead of the next line, which reads through exception.
      ASSERT_TRUE(o.result.exception);
      EXPECT_EQ(o.result.exception->code, codes[kind]) << seed;
    }
    // The run went through the body, not around it.
    EXPECT_GT(o.result.instructions, 600u) << seed;
    for (std::uint32_t x : w) {
      seen.insert(sbst::isa::decode(x));
      // Bit n stands for register $n. The masks gather over all 26 programs, so one program alone
      // need not touch every register.
      written |= sbst::isa::writes_mask(x);
      read |= sbst::isa::reads_mask(x);
    }
  }
  // Bits 1 to 31 set and bit 0 clear. The comparison is exact, so it would also fail if a mask
  // ever reported $0.
  EXPECT_EQ(written, 0xFFFFFFFEu) << "every register written";
  EXPECT_EQ(read, 0xFFFFFFFEu) << "every register read";
  // Walks the whole enumeration: an operation added to Op fails here until some seed's program
  // contains it.
  for (std::size_t i = 0; i < static_cast<std::size_t>(Op::COUNT); ++i)
    EXPECT_TRUE(seen.count(static_cast<Op>(i))) << sbst::isa::info(static_cast<Op>(i)).name;
  EXPECT_NE(full_program(1, 600), full_program(2, 600));
}

TEST(FullPrograms, LeaveOutTheClassesTheCoreLacksAndLoadWhatTheyStored) {
  ProgramClasses integer;
  integer.hilo = integer.cp0 = integer.unaligned = false;
  std::size_t loads = 0, from_stored = 0;
  // Multiples of 13 only, the seeds whose programs finish and do not end in an exception.
  for (std::uint64_t seed = 13; seed <= 39; seed += 13) {
    const std::vector<std::uint32_t> w = full_program(seed, 800, integer);
    for (Op op : ops_of(w)) {
      // Leans on the order of Op: whatever is declared between MFHI and DIVU counts as a HI/LO
      // operation here.
      const bool hilo = op >= Op::MFHI && op <= Op::DIVU;
      const bool unaligned = op == Op::LWL || op == Op::LWR || op == Op::SWL || op == Op::SWR;
      const bool cp0 = op == Op::MFC0 || op == Op::MTC0;
      EXPECT_FALSE(hilo || unaligned || cp0) << sbst::isa::info(op).name << " in seed " << seed;
    }
    checked(w, "integer seed " + std::to_string(seed));
    // Loads read back words stored before them (by their offset from the data base).
    std::set<std::int32_t> stored;
    for (std::uint32_t x : w) {
      const Op op = sbst::isa::decode(x);
      // The signed 16-bit offset rounded down to its word, so a byte load at 0x13 matches a store
      // at 0x10, and 0xFFFE (-2) becomes -4. The base register is not looked at, and only SW marks
      // a word as stored.
      const std::int32_t off = static_cast<std::int16_t>(x & 0xFFFF) & ~3;
      if (op == Op::SW) stored.insert(off);
      if (op == Op::LW || op == Op::LB || op == Op::LBU || op == Op::LH || op == Op::LHU) {
        ++loads;
        if (stored.count(off)) ++from_stored;
      }
    }
  }
  EXPECT_GT(loads, 20u);
  // More than 60 percent, kept in integers: of 100 loads, 61 pass and 60 do not. The check before
  // it keeps the share from resting on a handful of loads.
  EXPECT_GT(from_stored * 10, loads * 6) << from_stored << " of " << loads;
}

TEST(DirectedPrograms, EachRunsAlikeWithoutForwardingAndTheClassesSayWhichThereAre) {
  const std::vector<DirectedProgram> all = directed_programs();
  std::set<std::string> names;
  for (const DirectedProgram& p : all) {
    // Names have to be unique because outcome() below takes the first program that matches.
    EXPECT_TRUE(names.insert(p.name).second) << p.name;
    const Outcome o = checked(p.words, p.name);
    // The expected end is told from the name alone, by prefix for the overflow and misaligned
    // families. A new program that ends in an exception has to be added here, or it is expected to
    // finish.
    const bool exception = p.name.find("overflow") == 0 || p.name.find("misaligned") == 0 || p.name == "syscall" ||
                           p.name == "break" || p.name == "reserved-instruction" || p.name == "bus-error";
    EXPECT_EQ(o.result.end, exception ? sbst::run::End::Exception : sbst::run::End::Finished) << p.name;
    // The exception programs got as far as their marker store.
    if (exception) {
      EXPECT_EQ(o.data[0x40 / 4], 0x600DF00Du) << p.name;
    }
  }
  // A lower bound, not the full list: further programs may exist without failing this.
  for (const char* n : {"registers", "add-sub", "logic", "shifts", "branches", "jumps-links", "byte-lanes", "unaligned",
                        "mult", "multu", "div", "divu", "hi-lo-moves", "cp0", "syscall", "break", "overflow-add",
                        "overflow-addi", "overflow-sub", "misaligned-lw", "misaligned-sw", "misaligned-fetch"})
    EXPECT_TRUE(names.count(n)) << n;
  // What the directed programs compute, seen on the reference core: 10/3 and
  // the byte lanes of a stored word.
  auto outcome = [&](const std::string& name) {
    for (const DirectedProgram& p : all)
      if (p.name == name) return run_on_reference(p.words, sbst::core::Pipeline::NoForwarding);
    ADD_FAILURE() << name;
    return Outcome{};
  };
  // The last word of the data range. In little-endian order its bytes are 01, FF, 80, 7F from the
  // lowest address up.
  EXPECT_EQ(outcome("byte-lanes").data[0x7FFC / 4], 0x7F80FF01u);
  // 17 << 27 is 0x88000000, so $17 must end as 0x77FFFFFF: its own number in the top five bits,
  // then every bit inverted.
  EXPECT_EQ(outcome("registers").regs[17], 0xFFFFFFFFu ^ (17u << 27));

  ProgramClasses none;
  none.hilo = none.cp0 = none.unaligned = false;
  for (const DirectedProgram& p : directed_programs(none)) {
    EXPECT_TRUE(p.name != "mult" && p.name != "div" && p.name != "cp0" && p.name != "unaligned") << p.name;
    // Looks at the words too, since a program could keep an allowed name and still hold an
    // instruction of a class left out.
    for (Op op : ops_of(p.words))
      if (op == Op::MULT || op == Op::DIV || op == Op::LWL || op == Op::MTC0) {
        ADD_FAILURE() << p.name << " holds " << sbst::isa::info(op).name;
      }
  }
}

TEST(DirectedPrograms, DivideAndMultiplyGiveTheQuotientRemainderAndHighWord) {
  // The pairs run first in each program: 10 / 3 leaves LO 3, HI 1 after its
  // first mflo/mfhi; the reference core's last pair is 1 and 0xFFFFFFFF.
  for (const DirectedProgram& p : directed_programs()) {
    if (p.name != "divu" && p.name != "multu") continue;
    const Outcome o = run_on_reference(p.words, sbst::core::Pipeline::NoForwarding);
    ASSERT_EQ(o.result.end, sbst::run::End::Finished);
    if (p.name == "divu") {
      // The quotient is in $10 and the remainder in $11. A signed divide would see 1 / -1 and give
      // 0xFFFFFFFF and 0, so this pair tells divu from div.
      EXPECT_EQ(o.regs[10], 0u) << "1 / 0xFFFFFFFF";
      EXPECT_EQ(o.regs[11], 1u);
    } else {
      // The low word is in $10 and the high word in $11. A signed multiply would give the same low
      // word but a high word of 0xFFFFFFFF.
      EXPECT_EQ(o.regs[10], 0xFFFFFFFFu) << "1 * 0xFFFFFFFF";
      EXPECT_EQ(o.regs[11], 0u);
    }
  }
}

#ifdef SBST_HAVE_UNICORN

struct UcStop {
  std::uint32_t finish = 0xBFC00100;
};

// The hook is registered through a void pointer, so the compiler does not check this signature; it
// has to match unicorn's code hook. The hook runs before the instruction at addr, which leaves the
// PC on the finish address.
void stop_at_finish(uc_engine* uc, std::uint64_t addr, std::uint32_t, void* user) {
  if (addr == static_cast<UcStop*>(user)->finish) uc_emu_stop(uc);
}

Outcome run_on_unicorn(const std::vector<std::uint32_t>& words) {
  Outcome out;
  uc_engine* uc = nullptr;
  EXPECT_EQ(uc_open(UC_ARCH_MIPS, static_cast<uc_mode>(UC_MODE_MIPS32 | UC_MODE_LITTLE_ENDIAN), &uc), UC_ERR_OK);
  // The model has to be chosen right after uc_open, before other calls set the engine up.
  uc_ctl_set_cpu_model(uc, UC_CPU_MIPS32_4KM);
  // Unicorn maps whole 4 KiB pages, so the size is rounded up: 800 words are 3200 bytes and take
  // 0x1000, 1100 words are 4400 bytes and take 0x2000. The rest stays zero.
  const std::uint32_t rom_size = (static_cast<std::uint32_t>(words.size() * 4) + 0xFFF) & ~0xFFFu;
  std::vector<std::uint8_t> rom(rom_size, 0);
  std::memcpy(rom.data(), words.data(), words.size() * 4);
  // Mapped at the physical address: the run starts at 0xBFC00000, an unmapped MIPS segment whose
  // top three address bits are dropped. Without write permission a store into the code would stop
  // the run.
  EXPECT_EQ(uc_mem_map(uc, 0x1FC00000, rom_size, UC_PROT_READ | UC_PROT_EXEC), UC_ERR_OK);
  EXPECT_EQ(uc_mem_write(uc, 0x1FC00000, rom.data(), rom.size()), UC_ERR_OK);
  // One MiB from physical 0, which takes in the data range at 0x10000 to 0x17FFF.
  EXPECT_EQ(uc_mem_map(uc, 0, 1u << 20, UC_PROT_ALL), UC_ERR_OK);
  UcStop stop;
  uc_hook h;
  EXPECT_EQ(uc_hook_add(uc, &h, UC_HOOK_CODE, reinterpret_cast<void*>(stop_at_finish), &stop, stop.finish, stop.finish),
            UC_ERR_OK);
  // The end address is never reached, being unaligned; the hook ends the run. The instruction
  // count bounds a runaway program, and since running out of it may not be an error, the PC is
  // checked afterwards.
  EXPECT_EQ(uc_emu_start(uc, 0xBFC00000, 0xFFFFFFFFu, 0, 50'000'000), UC_ERR_OK);
  std::uint32_t pc = 0;
  uc_reg_read(uc, UC_MIPS_REG_PC, &pc);
  EXPECT_EQ(pc, stop.finish) << "unicorn stopped elsewhere";
  for (unsigned r = 0; r < 32; ++r) uc_reg_read(uc, UC_MIPS_REG_0 + static_cast<int>(r), &out.regs[r]);
  uc_reg_read(uc, UC_MIPS_REG_HI, &out.regs[32]);
  uc_reg_read(uc, UC_MIPS_REG_LO, &out.regs[33]);
  out.data.resize(kDataBytes / 4);
  // Masking turns 0x80010000 into physical 0x10000, because uc_mem_read is given the address as
  // mapped above.
  uc_mem_read(uc, kDataBase & 0x1FFFFFFF, out.data.data(), kDataBytes);
  uc_close(uc);
  return out;
}

TEST(ProgramsOnUnicorn, EndInTheSameRegistersAndMemoryAsTheReferenceCore) {
  ProgramClasses no_cp0;
  no_cp0.cp0 = false;
  std::vector<std::pair<std::string, std::vector<std::uint32_t>>> programs;
  for (std::uint64_t seed = 13; seed <= 78; seed += 13) programs.push_back({"seed " + std::to_string(seed), full_program(seed, 800, no_cp0)});
  for (const DirectedProgram& p : directed_programs(no_cp0))
    if (p.name == "registers" || p.name == "add-sub" || p.name == "logic" || p.name == "shifts" ||
        p.name == "branches" || p.name == "jumps-links" || p.name == "byte-lanes" || p.name == "unaligned" ||
        p.name == "mult" || p.name == "multu" || p.name == "div" || p.name == "divu" || p.name == "hi-lo-moves")
      programs.push_back({p.name, p.words});
  // Six seeds (13 to 78) and 13 directed programs. The filter above matches by name, so without
  // this count a renamed program would drop out unnoticed.
  ASSERT_EQ(programs.size(), 19u);
  for (const auto& [name, words] : programs) {
    SCOPED_TRACE(name);
    const Outcome ours = run_on_reference(words, sbst::core::Pipeline::NoForwarding);
    ASSERT_EQ(ours.result.end, sbst::run::End::Finished);
    const Outcome theirs = run_on_unicorn(words);
    // Starts at 1, leaving out $0; 32 and 33 are HI and LO.
    for (unsigned r = 1; r < 34; ++r) EXPECT_EQ(ours.regs[r], theirs.regs[r]) << "register " << r;
    EXPECT_EQ(ours.data, theirs.data);
  }
}

#else

// Keeps the suite in the results as skipped, so a build without unicorn shows that the comparison
// did not run.
TEST(ProgramsOnUnicorn, NotAvailable) { GTEST_SKIP() << "unicorn was not found when this was built"; }

#endif

}  // namespace
