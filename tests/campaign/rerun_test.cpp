// One board run again and again with other faults, as the campaign's
// workers run it (the decoded ROM shared, only the blocks holding a word
// the faults change predecoded again or put back as they were, words the faults leave alone taken
// from their lowered micro-ops), against a new board per fault that
// predecodes everything afresh: every run must come out the same.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "campaign/campaign.hpp"
#include "campaign/checkpoints.hpp"
#include "core/predecode.hpp"
#include "faults/catalogue.hpp"
#include "faults/hooks.hpp"
#include "run/machine.hpp"
#include "tests/support/image_run.hpp"

namespace {

using namespace sbst;
using testutil::program;

// Everything a run shows that the campaign reads, in one comparable text.
std::string digest(const run::RunResult& r) {
  std::ostringstream o;
  o << "end " << run::end_name(r.end) << " pc " << std::hex << r.pc << std::dec << " after " << r.instructions
    << " hazards " << r.hazard_count << " progress " << r.progress_count << " skip " << r.skip_reads << "\n";
  if (r.exception)
    o << "exception " << r.exception->code << " at " << std::hex << r.exception->pc << " epc " << r.exception->epc
      << std::dec << " #" << r.exception->at << "\n";
  for (const auto& f : r.firings) o << "fired " << f.count << " first " << std::hex << f.first_pc << std::dec << " #" << f.first_at << "\n";
  for (const auto& a : r.accesses)
    o << (a.store ? "store " : "load ") << std::hex << a.addr << " = " << a.value << " by " << a.pc << std::dec << " #" << a.at << "\n";
  for (const auto& b : r.progress_branches)
    o << "branch " << b.valid << " " << std::hex << b.pc << " " << b.a << " " << b.b << std::dec << " #" << b.at << "\n";
  for (const auto& ob : r.observations) o << "compare " << std::hex << ob.pc << " " << ob.a << " " << ob.b << std::dec << "\n";
  return o.str();
}

run::Fault fault_of(const std::string& name) {
  auto m = faults::find_member(name);
  if (!m) throw std::logic_error("no member " + name);
  run::Fault f;
  f.member = std::make_shared<const faults::Member>(std::move(*m));
  return f;
}

// Every conditional branch's operands into the observation log.
run::Fault observer() {
  faults::Member o;
  o.name = "observe";
  o.spec.on = faults::FaultSpec::On::Transfers;
  o.spec.ops = (1ull << static_cast<unsigned>(isa::Op::BEQ)) | (1ull << static_cast<unsigned>(isa::Op::BNE));
  o.spec.effect.observe = true;
  run::Fault f;
  f.member = std::make_shared<const faults::Member>(std::move(o));
  return f;
}

// The ROM words a member changes, found the slow way: its fault applied to every word in turn.
std::vector<std::uint32_t> words_changed(const run::Program& p, const faults::Member& m) {
  std::vector<std::uint32_t> out;
  for (std::size_t i = 0; i < p.rom.size(); ++i) {
    core::Site s;
    s.pc = core::kResetVector + static_cast<std::uint32_t>(4 * i);
    s.word = p.rom[i];
    s.op = isa::decode(s.word);
    s.in_delay_slot = i > 0 && isa::is_control_transfer(p.rom[i - 1]);
    core::Insn in = core::decode_insn(s.word, s.pc);
    if (m.spec.apply(0, in, s)) out.push_back(s.pc);
  }
  return out;
}

run::RunOptions options() {
  run::RunOptions o;
  o.skip_delay = 1;
  o.max_instructions = 250'000;
  o.hazards_kept = 0;
  return o;
}

// Faults that change thousands of words all over the ROM (the writers of
// $t0, every lui and addiu result), a return address sent through the kseg0
// alias of the ROM (the rest of the run in blocks outside the decoded words,
// alone and then with a fault on words it runs there), faults of the whole
// core (pipeline, PC incrementer) between them, and faults that change a
// word or none; and a store into RAM the image never uses, then a load
// from there, where a new board reads zeros; faults on words an observer
// watches too.
const std::vector<std::vector<std::string>> kSequence = {
    {"reg-bit:t0:0:1"},       {"result-bit:lui:16:0"},  {"result-bit:addiu:3:1"},
    {"reg-bit:ra:29:0"},      {"reg-bit:ra:29:0", "result-bit:lui:16:0"},
    {"reg-bit:t0:31:0"},      {"pipeline:late-writeback"}, {"result-bit:lui:31:1"},
    {"reg-bit:ra:29:0"},      {"result-bit:addiu:0:0"}, {"pc-inc:12:1"},
    {"reg-bit:t0:5:0"},       {"field:jr:rs:0:0"},      {"reg-bit:t0:5:0"},
    {"result-bit:addiu:31:1", "reg-bit:t0:2:1"},       {},
    {"mem-addr-bit:18:stuck:store"}, {"mem-addr-bit:18:stuck:load"},
    // Every bne word's effect changed, then none: the blocks put back need
    // the observer's effects on those words back too.
    {"result-bit:bne:29:0"},  {"result-bit:j:2:0"},
};

TEST(Rerun, ABoardRunAgainMatchesANewBoardFaultAfterFault) {
  const run::Program& p = program();
  const auto decoded = std::make_shared<const core::DecodedRom>(core::kResetVector, p.rom);
  // The campaign gives only the new faults' words (the core adds the last
  // run's, and puts back the blocks only they were in); the union must do too.
  for (const bool observe : {false, true})
  for (const bool union_given : {false, true}) {
    SCOPED_TRACE(observe ? "with the observer" : "alone");
    SCOPED_TRACE(union_given ? "old and new words given" : "the new words given");
    run::Machine reused(p, options());
    reused.core().set_decoded(decoded);
    std::vector<std::uint32_t> last;
    std::size_t fired = 0;
    for (const auto& names : kSequence) {
      std::string all;
      std::vector<run::Fault> faults;
      std::vector<std::uint32_t> now;
      for (const std::string& n : names) {
        all += n + " ";
        faults.push_back(fault_of(n));
        const std::vector<std::uint32_t> w = words_changed(p, *faults.back().member);
        std::vector<std::uint32_t> u;
        std::set_union(now.begin(), now.end(), w.begin(), w.end(), std::back_inserter(u));
        now = std::move(u);
      }
      SCOPED_TRACE(all);
      if (observe) faults.push_back(observer());
      std::vector<std::uint32_t> both;
      std::set_union(last.begin(), last.end(), now.begin(), now.end(), std::back_inserter(both));
      last = now;
      const run::RunResult again = reused.rerun(faults, union_given ? both : now);

      run::RunOptions fresh_options = options();
      fresh_options.faults = faults;
      const run::RunResult fresh = run::run_program(p, fresh_options);
      EXPECT_EQ(digest(again), digest(fresh));
      if (!names.empty() && fresh.firings[0].count) ++fired;
    }
    // The sequence means something only if most of its faults did something.
    EXPECT_GE(fired, kSequence.size() - 3);
  }
}

// The campaign finds the words a fault changes once per touch key: every
// member of the catalogue must change exactly the words of the first member
// of its key, on the default image and on one whose words differ.
TEST(Rerun, MembersOfOneTouchKeyChangeTheSameWords) {
  for (const std::uint64_t seed : {1ull, 7ull}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const run::Program& p = testutil::program_for(seed);
    const faults::Words index(std::make_shared<const core::DecodedRom>(core::kResetVector, p.rom));
    std::map<std::string, std::pair<std::string, std::vector<std::uint32_t>>> first;
    std::size_t changing = 0;
    for (const std::string& name : faults::catalogue_names()) {
      const auto m = faults::find_member(name);
      ASSERT_TRUE(m) << name;
      std::vector<std::uint32_t> w = m->spec.touched(index);
      std::sort(w.begin(), w.end());
      if (!w.empty()) ++changing;
      const auto [it, fresh] = first.try_emplace(campaign::touch_key(m->spec), name, w);
      if (!fresh) {
        EXPECT_EQ(w, it->second.second) << name << " against " << it->second.first;
      }
    }
    // Keys that share nothing would make the cache pointless; one key for all
    // would make the comparison above say nothing.
    EXPECT_LT(first.size(), faults::catalogue_names().size() / 2);
    EXPECT_GT(first.size(), 100u);
    EXPECT_GT(changing, faults::catalogue_names().size() / 2);
  }
}

run::RunOptions watching() {
  run::RunOptions o = options();
  o.faults.push_back(observer());
  return o;
}

// Runs resumed from the fault-free run's checkpoints, on one board reused
// fault after fault, against new boards run from reset: faults whose first
// word runs early, late, never, in a loop or in every test, faults that
// store into RAM and load it back, and faults of the whole core (which
// cannot be resumed: they start from reset).
TEST(Rerun, ARunResumedBeforeItsFaultsFirstWordMatchesOneFromReset) {
  const run::Program& p = program();
  const auto decoded = std::make_shared<const core::DecodedRom>(core::kResetVector, p.rom);
  const std::uint64_t instructions = run::run_program(p, options()).instructions;
  const campaign::Checkpoints points(p, watching(), instructions, 16);
  ASSERT_GT(points.size(), 8u);
  const std::vector<std::string> names = {
      "field:sll:sa:4:0",     "result-bit:lui:16:0",   "reg-bit:t0:0:1",         "mem-addr-bit:18:stuck:store",
      "mem-addr-bit:5:ignored:load", "mem-store:byte1", "result-bit:bne:29:0",   "pipeline:late-writeback",
      "cond:beq:inverted",    "result-bit:sltiu:0:1",  "field:jr:rs:0:0",        "result-bit:j:2:0",
      "mem-load:previous",    "pc-inc:12:1",           "operand:addiu:rs:0:1",   "reg-write:v0:also:3"};
  for (const bool observe : {false, true}) {
    SCOPED_TRACE(observe ? "with the observer" : "alone");
    run::Machine reused(p, options());
    reused.core().set_decoded(decoded);
    std::size_t resumed = 0;
    std::uint64_t latest = 0;
    for (const std::string& name : names) {
      SCOPED_TRACE(name);
      std::vector<run::Fault> faults = {fault_of(name)};
      const faults::FaultSpec& spec = faults[0].member->spec;
      const std::vector<std::uint32_t> words = words_changed(p, *faults[0].member);
      const run::Checkpoint* from = spec.global() ? nullptr : points.before(words);
      if (from) {
        ++resumed;
        latest = std::max(latest, from->slot);
      }
      if (observe) faults.push_back(observer());
      run::RunOptions fresh = options();
      fresh.faults = faults;
      EXPECT_EQ(digest(reused.rerun(faults, words, from, observe)), digest(run::run_program(p, fresh)));
    }
    // The start-up code runs most kinds of word; the faults on sltiu, on
    // sll's shift amount and on beq's decision start later, one past half the run.
    EXPECT_GE(resumed, 3u);
    EXPECT_GT(latest, instructions / 2);
  }
}

// Faults that patch the effects of the one before, one after another on one
// board: the same as each on a new board.
TEST(Rerun, APatchedRunMatchesANewBoard) {
  const run::Program& p = program();
  const auto decoded = std::make_shared<const core::DecodedRom>(core::kResetVector, p.rom);
  const std::vector<std::vector<std::string>> runs = {
      {"result-bit:addiu:3:1", "result-bit:addiu:3:0", "result-bit:addiu:31:1", "result-bit:addiu:0:0"},
      {"operand:addiu:rs:0:0", "operand:addiu:rs:0:1", "operand:addiu:rs:7:0"},
      {"reg-bit:t0:0:1", "reg-bit:t0:31:0", "reg-bit:t0:5:1"},
      // Their first words run late: the runs resume.
      {"result-bit:slti:3:1", "result-bit:slti:3:0", "result-bit:slti:30:1"},
      {"operand:sll:rt:3:1", "operand:sll:rt:3:0"},
      {"reg-bit:s7:3:1", "reg-bit:s7:0:0"},
      {"mem-addr-bit:18:stuck:load", "mem-addr-bit:3:stuck:load", "mem-addr-bit:2:ignored:load"},
      {"mem-load:zero", "mem-load:swapped", "mem-load:previous"},
      {"mem-store:byte0", "mem-store:byte3", "mem-store:low-half"},
  };
  const std::uint64_t instructions = run::run_program(p, options()).instructions;
  const campaign::Checkpoints points(p, watching(), instructions, 16);
  for (const bool observe : {false, true})
    for (const bool resume : {false, true}) {
      SCOPED_TRACE(observe ? "with the observer" : "alone");
      SCOPED_TRACE(resume ? "resumed" : "from reset");
      run::Machine reused(p, options());
      reused.core().set_decoded(decoded);
      std::size_t patched = 0, resumed = 0;
      for (const auto& run : runs) {
        std::shared_ptr<const faults::Member> last;
        for (const std::string& name : run) {
          SCOPED_TRACE(name);
          std::vector<run::Fault> faults = {fault_of(name)};
          const std::shared_ptr<const faults::Member> m = faults[0].member;
          const std::vector<std::uint32_t> words = words_changed(p, *m);
          const run::Checkpoint* from = resume ? points.before(words) : nullptr;
          if (from) ++resumed;
          if (observe) faults.push_back(observer());
          run::RunOptions fresh = options();
          fresh.faults = faults;
          const run::RunResult want = run::run_program(p, fresh);
          if (last) {
            ASSERT_TRUE(m->spec.patches(last->spec)) << "after " << last->name;
            ++patched;
            const faults::FaultSpec& spec = m->spec;
            EXPECT_EQ(digest(reused.rerun_patched(faults, 0, [&spec](core::FaultEffect& e) { spec.patch(e); }, from,
                                                  observe)),
                      digest(want));
          } else {
            EXPECT_EQ(digest(reused.rerun(faults, words, from, observe)), digest(want));
          }
          last = m;
        }
      }
      EXPECT_EQ(patched, 17u);
      EXPECT_EQ(resumed, resume ? 7u : 0u);
    }
}

TEST(Rerun, ADecodedRomOfOtherWordsIsIgnored) {
  const run::Program& p = program();
  std::vector<std::uint32_t> other = p.rom;
  other[0] = 0x0000000D;  // break at the reset address
  ASSERT_NE(other, p.rom);
  run::Machine m(p, options());
  m.core().set_decoded(std::make_shared<const core::DecodedRom>(core::kResetVector, other));
  const run::RunResult r = m.rerun({}, {});
  EXPECT_EQ(digest(r), digest(run::run_program(p, options())));
}

}  // namespace
