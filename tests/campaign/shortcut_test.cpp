// The campaign's shortcuts against the long way: runs resumed from the
// fault-free run's checkpoints and faults run on the blocks of the fault
// before with their effects patched must give the reports that runs from
// reset, each on blocks predecoded for it, give; on the images a user runs
// (the boot image, the full suite whose exceptions go through its handler,
// a small image, another seed), and the pieces they rest on: which faults
// patch which, and where a run may not be resumed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "campaign/campaign.hpp"
#include "campaign/checkpoints.hpp"
#include "faults/catalogue.hpp"
#include "faults/hooks.hpp"
#include "image/include/image.hpp"
#include "isa/isa.hpp"
#include "tests/support/image_run.hpp"

namespace {

using namespace sbst;
using testutil::program;

// Runs of `run` neighbouring members out of every `every`, so that members
// of one family follow each other as they do in the catalogue.
std::vector<std::string> runs_of(const std::vector<std::string>& all, std::size_t run, std::size_t every) {
  std::vector<std::string> v;
  for (std::size_t i = 0; i < all.size(); ++i)
    if (i % every < run) v.push_back(all[i]);
  return v;
}

campaign::Campaign campaign_of(const run::Program& p, std::vector<std::string> names, bool shortcuts) {
  campaign::Options o;
  o.names = std::move(names);
  o.jobs = 4;
  o.patch_effects = shortcuts;
  o.resume = shortcuts;
  return campaign::run(p, o);
}

const run::Program& suite_program() {
  static const run::Program p =
      run::Program::from_image(image::build_suite(image::kDefaultSeed, {}, image::Suite::Full));
  return p;
}

const run::Program& small_program() {
  image::Selection s;
  s.tests = {6, 11, 14};
  static const run::Program p = run::Program::from_image(image::build_image(image::kDefaultSeed, s));
  return p;
}

// The first line where two reports differ, or "" (a report runs to
// megabytes: the whole of two would drown the difference).
std::string first_difference(const std::string& a, const std::string& b) {
  std::size_t i = 0, line = 1;
  for (; i < a.size() && i < b.size() && a[i] == b[i]; ++i)
    if (a[i] == '\n') ++line;
  if (i == a.size() && i == b.size()) return "";
  auto around = [i](const std::string& s) { return s.substr(i < 80 ? 0 : i - 80, 160); };
  return "line " + std::to_string(line) + ":\n  " + around(a) + "\nagainst\n  " + around(b);
}

struct Row {
  const char* what;
  const run::Program& (*program)();
  std::size_t run, every;  // the members taken: runs_of(catalogue, run, every)
};

TEST(CampaignShortcuts, TheReportsOfTheLongWay) {
  const Row rows[] = {
      {"the boot image, a third of each family", []() -> const run::Program& { return program(); }, 16, 48},
      {"the full suite, its exceptions through its handler", suite_program, 8, 200},
      {"a small image of three tests", small_program, 4, 12},
      {"another seed", []() -> const run::Program& { return testutil::program_for(5); }, 8, 128},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const run::Program& p = row.program();
    const std::vector<std::string> names = runs_of(campaign::select("*", campaign::is_suite(p)), row.run, row.every);
    const campaign::Campaign fast = campaign_of(p, names, true);
    const campaign::Campaign slow = campaign_of(p, names, false);
    EXPECT_EQ(first_difference(campaign::json(fast), campaign::json(slow)), "");
    EXPECT_EQ(first_difference(campaign::text(fast), campaign::text(slow)), "");
    // A comparison of runs that all end alike would show little.
    EXPECT_GT(slow.summary.failed, 0u);
    EXPECT_GT(slow.summary.escaped, 0u);
    EXPECT_GT(slow.summary.exception + slow.summary.limit, 0u);
  }
}

// Two faults patch each other only when they make every word they change
// into the same instruction, effect and all once patched.
bool same_bits(const core::Bits& a, const core::Bits& b) { return a.keep == b.keep && a.set == b.set && a.flip == b.flip; }
bool same_uop(const core::Uop& a, const core::Uop& b) {
  return a.kind == b.kind && a.d == b.d && a.s == b.s && a.t == b.t && a.imm == b.imm && a.imm2 == b.imm2 && a.pc == b.pc;
}
bool same_insn(const core::Insn& a, const core::Insn& b) {
  const core::FaultEffect &x = a.effect, &y = b.effect;
  return same_uop(a.uop, b.uop) && a.or_after == b.or_after && a.annul_taken == b.annul_taken &&
         a.annul_not_taken == b.annul_not_taken && a.annul_fault == b.annul_fault && a.faulty == b.faulty &&
         x.fault == y.fault && same_uop(x.good, y.good) && same_uop(x.bad, y.bad) && x.fires_always == y.fires_always &&
         x.compare == y.compare && same_bits(x.op_s, y.op_s) && same_bits(x.op_t, y.op_t) &&
         same_bits(x.result, y.result) && x.dest == y.dest && x.dest2 == y.dest2 && x.cond == y.cond &&
         same_bits(x.target, y.target) && x.mem == y.mem && same_bits(x.load_addr, y.load_addr) &&
         same_bits(x.store_addr, y.store_addr) && x.store_lost == y.store_lost && x.store_lanes == y.store_lanes &&
         x.load == y.load && x.device_store_error == y.device_store_error && x.observe == y.observe;
}

TEST(CampaignShortcuts, AFaultPatchesTheOneBeforeWhenItMakesTheSameInstructions) {
  const run::Program& p = program();
  const faults::Words index(std::make_shared<const core::DecodedRom>(core::kResetVector, p.rom));
  const std::vector<std::string> names = campaign::select("*");
  std::size_t pairs = 0, words = 0;
  for (std::size_t i = 1; i < names.size(); ++i) {
    const faults::Member a = *faults::find_member(names[i - 1]), b = *faults::find_member(names[i]);
    if (!b.spec.patches(a.spec)) continue;
    SCOPED_TRACE(names[i] + " after " + names[i - 1]);
    ++pairs;
    // The same words, and on them the same instructions once patched.
    ASSERT_EQ(a.spec.touched(index), b.spec.touched(index));
    const std::vector<std::uint32_t> changed = b.spec.touched(index);
    for (std::size_t k = 0; k < changed.size(); k += 7) {
      const core::Site& s = index.site((changed[k] - core::kResetVector) / 4);
      for (const bool slot : {false, true}) {
        core::Site at = s;
        at.in_delay_slot = slot;
        core::Insn x = core::decode_insn(s.word, s.pc), y = x;
        const bool by_a = a.spec.apply(0, x, at), by_b = b.spec.apply(0, y, at);
        ASSERT_EQ(by_a, by_b) << std::hex << s.pc;
        if (x.faulty) b.spec.patch(x.effect);
        ASSERT_TRUE(same_insn(x, y)) << std::hex << s.pc;
        ++words;
      }
    }
  }
  // Most of the catalogue's bits: result, operand and register bits, memory addresses.
  EXPECT_GT(pairs, names.size() / 2);
  EXPECT_GT(words, 10'000u);
  // Faults that change an instruction's fields, destination or static target do not.
  for (const auto& [x, y] : std::vector<std::pair<std::string, std::string>>{
           {"field:addu:rs:3:0", "field:addu:rs:3:1"},
           {"reg-write:v0:also:3", "reg-write:v0:also:4"},
           {"result-bit:bne:29:0", "result-bit:bne:0:1"},
           {"pipeline:late-writeback", "pipeline:late-writeback"},
           {"result-bit:addu:3:0", "result-bit:addiu:3:0"}}) {
    SCOPED_TRACE(y + " after " + x);
    EXPECT_FALSE(faults::find_member(y)->spec.patches(faults::find_member(x)->spec));
  }
}

// Code that runs from outside the ROM (here its kseg0 alias) is not found
// by the ROM words a fault changes: no checkpoint is taken.
TEST(CampaignShortcuts, NoCheckpointWhenTheRunLeavesTheRom) {
  run::RunOptions o;
  o.skip_delay = 1;
  // Three slots between a write and its read: the core has no forwarding.
  std::vector<std::uint32_t> words = {
      0x3C089FC0,  // 0x00 lui t0, 0x9FC0
      0, 0, 0,     //
      0x35080030,  // 0x10 ori t0, t0, 0x30
      0, 0, 0,     //
      0x01000008,  // 0x20 jr t0
      0,           // 0x24 nop
      0x24090001,  // 0x28 addiu t1, zero, 1 (jumped over)
      0x24090002,  // 0x2C addiu t1, zero, 2
      0x240A0003,  // 0x30 addiu t2, zero, 3 (the jump's target)
      0x240B0004,  // 0x34 addiu t3, zero, 4
  };
  const std::uint32_t end = core::kResetVector + 4 * static_cast<std::uint32_t>(words.size());
  {
    const run::Program p = run::Program::from_words(words, end - 0x20000000);
    EXPECT_EQ(campaign::Checkpoints(p, o, 12, 12).size(), 0u);
  }
  // The same words with the jump kept in kseg1: checkpoints where the
  // jump's block ends, ten slots in, and after the last block.
  words[0] = 0x3C08BFC0;  // lui t0, 0xBFC0
  const run::Program p = run::Program::from_words(words, end);
  const campaign::Checkpoints points(p, o, 12, 12);
  ASSERT_EQ(points.size(), 2u);
  // The last checkpoint before the word first ran: none for one that ran
  // before the first, the first for one that ran there, the last for one
  // that never ran.
  EXPECT_EQ(points.before({core::kResetVector + 0x10}), nullptr);
  for (const auto& [at, slot] : std::vector<std::pair<std::uint32_t, std::uint64_t>>{{0x30, 10}, {0x28, 12}}) {
    const run::Checkpoint* c = points.before({core::kResetVector + at});
    ASSERT_NE(c, nullptr) << at;
    EXPECT_EQ(c->slot, slot) << at;
  }
  EXPECT_EQ(points.before({core::kResetVector + 0x28, core::kResetVector + 0x4}), nullptr);
}

// An instruction that raises an exception retires nothing, but it ran: a
// fault on it acts there. With a handler that returns past it, the run goes
// on, and the checkpoints taken later must not count as before it.
TEST(CampaignShortcuts, AWordThatRaisesAnExceptionRanWhereItRaised) {
  std::vector<std::uint32_t> words(0x3C0 / 4, 0);
  words[0] = 0x24090001;            // addiu t1, zero, 1
  words[1] = 0x0000000D;            // break: the exception, at slot 1
  for (std::uint32_t i = 2; i < 14; ++i) words[i] = 0x254A0001;  // addiu t2, t2, 1

  // The handler at the boot exception vector returns to the word after EPC.
  const std::uint32_t h = 0x380 / 4;
  words[h] = 0x401A7000;            // mfc0 k0, epc
  words[h + 4] = 0x275A0004;        // addiu k0, k0, 4
  words[h + 8] = 0x03400008;        // jr k0
  words[h + 9] = 0x42000010;        // rfe (delay slot)
  run::Program p = run::Program::from_words(words, core::kResetVector + 14 * 4);  // ends at word 14
  p.exception_spin = core::kResetVector + 0x3C0;  // the vector is no stop: the handler runs
  run::RunOptions o;
  o.skip_delay = 1;
  const campaign::Checkpoints points(p, o, 30, 30);
  ASSERT_GT(points.size(), 1u);
  const run::Checkpoint* after = points.before({core::kResetVector + 13 * 4});
  ASSERT_NE(after, nullptr);
  EXPECT_GT(after->slot, 1u);
  const run::Checkpoint* c = points.before({core::kResetVector + 4});
  EXPECT_TRUE(c == nullptr || c->slot <= 1) << c->slot;
}

}  // namespace
