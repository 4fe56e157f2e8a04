// An independent reference: the same image under unicorn, with hooks on the
// board registers' page, must make the same board accesses in the same order
// as the reference core, and reach test_finish after the same number of
// instructions.
#include <gtest/gtest.h>

#ifdef SBST_HAVE_UNICORN

#include <unicorn/unicorn.h>

#include <cstring>

#include "tests/support/mini.hpp"
#include "tests/support/image_run.hpp"

namespace unicorn_test {
namespace {

using namespace sbst;
using namespace sbst::testutil;
using sbst::isa::Op;

struct Seen {
  bool store;
  std::uint32_t addr, value;
  bool operator==(const Seen&) const = default;
};

struct UcTrace {
  std::vector<Seen> accesses;
  std::uint64_t instructions = 0;
  std::uint32_t finish = 0;
  bool count = false;
};

void on_write(uc_engine*, uc_mem_type, std::uint64_t addr, int, std::int64_t value, void* user) {
  static_cast<UcTrace*>(user)->accesses.push_back(
      {true, static_cast<std::uint32_t>(addr), static_cast<std::uint32_t>(value)});
}

void on_read(uc_engine* uc, uc_mem_type, std::uint64_t addr, int size, std::int64_t, void* user) {
  std::uint32_t v = 0;
  uc_mem_read(uc, addr, &v, static_cast<std::size_t>(size));
  static_cast<UcTrace*>(user)->accesses.push_back({false, static_cast<std::uint32_t>(addr), v});
}

void on_code(uc_engine* uc, std::uint64_t addr, std::uint32_t, void* user) {
  auto* t = static_cast<UcTrace*>(user);
  if (addr == t->finish) {
    uc_emu_stop(uc);
    return;
  }
  if (t->count) ++t->instructions;
}

// Runs the ROM words under unicorn to the first fetch of test_finish.
UcTrace run_unicorn(const std::vector<std::uint32_t>& rom_words, std::uint32_t finish, std::uint32_t skip,
                    bool count) {
  UcTrace t;
  t.finish = finish;
  t.count = count;
  uc_engine* uc = nullptr;
  EXPECT_EQ(uc_open(UC_ARCH_MIPS, static_cast<uc_mode>(UC_MODE_MIPS32 | UC_MODE_LITTLE_ENDIAN), &uc), UC_ERR_OK);
  // This model reaches 0xFFFFF000 untranslated; kseg0/kseg1 map onto physical memory.
  uc_ctl_set_cpu_model(uc, UC_CPU_MIPS32_4KM);
  const std::uint32_t rom_size = (static_cast<std::uint32_t>(rom_words.size() * 4) + 0xFFF) & ~0xFFFu;
  std::vector<std::uint8_t> rom(rom_size, 0);
  std::memcpy(rom.data(), rom_words.data(), rom_words.size() * 4);
  EXPECT_EQ(uc_mem_map(uc, 0x1FC00000, rom_size, UC_PROT_READ | UC_PROT_EXEC), UC_ERR_OK);
  EXPECT_EQ(uc_mem_write(uc, 0x1FC00000, rom.data(), rom.size()), UC_ERR_OK);
  EXPECT_EQ(uc_mem_map(uc, 0, 1u << 20, UC_PROT_ALL), UC_ERR_OK);
  EXPECT_EQ(uc_mem_map(uc, 0xFFFFF000, 0x1000, UC_PROT_READ | UC_PROT_WRITE), UC_ERR_OK);
  EXPECT_EQ(uc_mem_write(uc, 0xFFFFFFF4, &skip, 4), UC_ERR_OK);
  uc_hook hw, hr, hc;
  EXPECT_EQ(uc_hook_add(uc, &hw, UC_HOOK_MEM_WRITE, reinterpret_cast<void*>(on_write), &t, 0xFFFFF000, 0xFFFFFFFF),
            UC_ERR_OK);
  EXPECT_EQ(uc_hook_add(uc, &hr, UC_HOOK_MEM_READ, reinterpret_cast<void*>(on_read), &t, 0xFFFFF000, 0xFFFFFFFF),
            UC_ERR_OK);
  // Counting needs every instruction; otherwise only test_finish is hooked.
  const std::uint64_t lo = count ? 1 : finish, hi = count ? 0 : finish;
  EXPECT_EQ(uc_hook_add(uc, &hc, UC_HOOK_CODE, reinterpret_cast<void*>(on_code), &t, lo, hi), UC_ERR_OK);
  EXPECT_EQ(uc_emu_start(uc, 0xBFC00000, 0xFFFFFFFFu, 0, 0), UC_ERR_OK);
  uc_close(uc);
  return t;
}

std::vector<Seen> ours(const sbst::run::RunResult& r) {
  std::vector<Seen> v;
  for (const auto& a : r.accesses) v.push_back({a.store, a.addr, a.value});
  return v;
}

TEST(Unicorn, MakesTheSameBoardAccessesAndInstructionCountAsTheReferenceCore) {
  const auto& img = built_image();
  const auto r = sbst::run::run_program(program(), {});
  ASSERT_EQ(r.end, sbst::run::End::Finished);
  const UcTrace u = run_unicorn(img.text, img.symbol("test_finish"), 1, true);
  EXPECT_EQ(u.accesses, ours(r));
  EXPECT_EQ(u.accesses.size(), 47u);
  EXPECT_EQ(u.instructions, r.instructions);
}

// With the pauses, and with an image broken on purpose (test 7's first
// or under test made an xor): both cores see the same failing test.
TEST(Unicorn, AgreesWithPausesAndOnABrokenImage) {
  const auto& img = built_image();
  sbst::run::Program broken = program();
  const std::uint32_t at = img.cases_of(7).front()->iut.front();
  std::uint32_t& w = broken.rom[(at - kBase) / 4];
  ASSERT_EQ(sbst::isa::decode(w), sbst::isa::Op::OR);
  w = (w & ~0x3Fu) | 0x26;  // the funct field of xor
  sbst::run::RunOptions o;
  o.skip_delay = 0;
  const auto r = sbst::run::run_program(broken, o);
  ASSERT_EQ(r.end, sbst::run::End::Finished);
  EXPECT_NE(r.board.progress, 0x14000014u);
  const UcTrace u = run_unicorn(broken.rom, img.symbol("test_finish"), 0, false);
  EXPECT_EQ(u.accesses, ours(r));
}

// The full suite without the tests that take an exception or run rfe (a
// MIPS32 model has none): every test holds its cases but those, which are
// frame-only and pass at once. Both cores make the same board accesses and
// retire the same number of instructions to test_finish.
TEST(Unicorn, AgreesOnEveryTestOfTheFullSuiteThatTakesNoException) {
  sbst::image::Selection s;
  for (int t = 1; t <= sbst::image::kSuiteTestCount; ++t) {
    const std::string_view m = sbst::image::mnemonic(t);
    if (m == "cp0" || m == "syscall" || m == "break" || m == "ri" || m == "ov" || m == "adel" || m == "ades" ||
        m == "fetch" || m == "bd")
      continue;
    s.tests.push_back(t);
  }
  ASSERT_EQ(s.tests.size(), 64u);
  const sbst::image::Image img = sbst::image::build_suite(1, s, sbst::image::Suite::Full);
  const sbst::run::Program p = sbst::run::Program::from_image(img);
  const auto r = sbst::run::run_program(p, {});
  ASSERT_EQ(r.end, sbst::run::End::Finished);
  ASSERT_EQ(r.board.progress, 73u * 0x01000001u);
  const UcTrace u = run_unicorn(img.text, img.symbol("test_finish"), 1, true);
  EXPECT_EQ(u.accesses, ours(r));
  EXPECT_EQ(u.instructions, r.instructions);
}

}  // namespace
}  // namespace unicorn_test

#else

TEST(Unicorn, NotAvailable) { GTEST_SKIP() << "unicorn was not found when this was built"; }

#endif
