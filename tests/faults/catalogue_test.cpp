// The fault catalogue: names that parse back to their members, the named
// faults as members of families, the glob, and what the families' hooks do
// on a few words of their own.
#include <gtest/gtest.h>

#include <set>

#include "faults/catalogue.hpp"
#include "faults/glob.hpp"
#include "run/faults.hpp"
#include "tests/support/mini.hpp"

namespace {

using namespace sbst;
using namespace sbst::isa;

// Checks fault names in both directions: listed names go through find_member and must come back
// unchanged, and hand-written names must be accepted, refused or placed in the right catalogue.
// The second half then runs faults. hook_rows supplies short programs with their starting state,
// and Hook parses the fault, builds a machine, loads registers and RAM, runs, and compares the end
// state and the firing count. That load has to sit between building and running, since it writes
// into the machine itself.
TEST(Catalogue, EveryNameIsAMemberOfTheFamilyItStartsWith) {
  const auto& names = faults::catalogue_names();
  EXPECT_GE(names.size(), 3000u) << "the default catalogue holds several thousand faults";
  std::set<std::string> seen;
  std::set<std::string> fams;
  for (const auto& f : faults::families()) fams.insert(std::string(f.id));
  for (const auto& n : names) {
    EXPECT_TRUE(seen.insert(n).second) << n << " twice";
    // The lookup may come back empty, so the ASSERT has to stop the test before m is dereferenced
    // below.
    const auto m = faults::find_member(n);
    ASSERT_TRUE(m) << n;
    EXPECT_EQ(m->name, n);
    // rfind from position 0 is a prefix test. The colon is part of the prefix, so a family whose
    // id merely begins another family's id does not pass.
    EXPECT_EQ(n.rfind(m->family + ":", 0), 0u) << n;
    EXPECT_TRUE(fams.count(m->family)) << n;
    EXPECT_FALSE(m->description.empty()) << n;
    EXPECT_FALSE(m->klass.empty()) << n;
  }
}

// The suite's list must contain the whole default list, and each alias must resolve to a member of
// the suite's list. An alias carries its own default parameter, which the two jal-link-off lines
// at the end override.
TEST(Catalogue, TheNamedFaultsAreMembersOfIt) {
  // Of the full suite's catalogue, which holds the boot image's and the
  // members of the instructions only the full suite runs.
  const auto& names = faults::Catalogue::suite().names();
  const std::set<std::string> all(names.begin(), names.end());
  for (const auto& n : faults::catalogue_names()) EXPECT_TRUE(all.count(n)) << n;
  const run::Program p = run::Program::from_words({0});
  for (const auto& k : faults::aliases()) {
    // parse_fault needs a program to parse against, and a single zero word is enough here because
    // the scope after the @ names no part of an image.
    const run::Fault f = run::parse_fault(std::string(k.name) + "@core", p);
    ASSERT_TRUE(f.member) << k.name;
    EXPECT_TRUE(all.count(f.member->name)) << k.name << " is " << f.member->name;
  }
  // A parameter picks another member of the same family.
  EXPECT_EQ(run::parse_fault("jal-link-off=-4", p).member->name, "link:jal:-4");
  // The member's name always spells the sign for this family: a plain 20 becomes +20, so both
  // spellings lead to one name.
  EXPECT_EQ(run::parse_fault("jal-link-off=20", p).member->name, "link:jal:+20");
}

// A name is refused when an argument is out of range (bit 32, value 2), when the instruction lacks
// the field or operand (lui has no rs, addu no immediate), when arguments are missing, or when the
// fault would change nothing. link:jal:+8 is of the last kind: the offset counts from the jal
// itself, and jal already links to its own address plus 8, while +20 is accepted above.
TEST(Catalogue, NamesTheFamiliesDoNotTakeAreRefused) {
  for (const char* bad : {"result-bit:addu:32:1", "result-bit:addu:5:2", "result-bit:mult:5:1", "operand:lui:rs:3:1",
                          "field:sll:rs:2:1", "field:addu:imm:3:0", "reg-bit:zero:3:1", "reg-bit:t0:3", "cond:j:taken",
                          "mem-addr-bit:1:ignored", "mem-addr-bit:20:stuck", "mem-addr-bit:5:ignored:fetch",
                          "pipeline:early", "link:jal:+8", "nothing", "result-bit"})
    EXPECT_FALSE(faults::find_member(bad)) << bad;
  // What only the full suite uses is of its catalogue, not of the default one.
  for (const char* suite_only : {"reg-bit:k0:3:1", "as:and:or", "exception:no-bd", "result-bit:lwl:7:0"}) {
    ASSERT_TRUE(faults::find_member(suite_only)) << suite_only;
    const auto& seed = faults::catalogue_names();
    const auto& full = faults::Catalogue::suite().names();
    // find_member accepts the name in either case, so only searching the two lists shows which
    // catalogue enumerates it.
    EXPECT_EQ(std::find(seed.begin(), seed.end(), suite_only), seed.end()) << suite_only;
    EXPECT_NE(std::find(full.begin(), full.end(), suite_only), full.end()) << suite_only;
  }
  // Instructions the image does not use are members by name, not of the default catalogue.
  ASSERT_TRUE(faults::find_member("result-bit:sra:3:1"));
  const auto& names = faults::catalogue_names();
  EXPECT_EQ(std::find(names.begin(), names.end(), "result-bit:sra:3:1"), names.end());
}

// The pattern must cover the whole text, so a trailing "-x" defeats an exact name and the empty
// pattern matches only empty text. A star may take nothing and may cross colons.
TEST(Glob, MatchesAsAShellDoes) {
  struct Row {
    const char *pattern, *text;
    bool match;
  };
  // "*:5:?" refuses "result-bit:addu:15:1" because the colon must stand directly before the 5. In
  // "a*b*c" on "abxbc", the first star takes nothing and the second takes "xb".
  for (const Row r : {Row{"*", "result-bit:addu:5:1", true}, Row{"result-bit:*", "result-bit:addu:5:1", true},
                      Row{"result-bit:*", "operand:addu:rs:5:1", false}, Row{"*:5:1", "result-bit:addu:5:1", true},
                      Row{"*:5:?", "result-bit:addu:5:1", true}, Row{"*:5:?", "result-bit:addu:15:1", false},
                      Row{"mem-addr-bit:[23]:*", "mem-addr-bit:3:ignored", true},
                      Row{"mem-addr-bit:[23]:*", "mem-addr-bit:4:ignored", false},
                      Row{"mem-addr-bit:[!23]:*", "mem-addr-bit:4:ignored", true},
                      Row{"reg-bit:t[0-3]:*", "reg-bit:t2:0:0", true}, Row{"reg-bit:t[0-3]:*", "reg-bit:t7:0:0", false},
                      Row{"ds-squash:taken", "ds-squash:taken", true}, Row{"ds-squash:taken", "ds-squash:taken-x", false},
                      Row{"a*b*c", "abxbc", true}, Row{"a*b*c", "abxbd", false}, Row{"", "", true}, Row{"", "x", false}})
    EXPECT_EQ(faults::glob_match(r.pattern, r.text), r.match) << r.pattern << " ~ " << r.text;
}

// ---------------------------------------------------------------- hooks on a few words

constexpr std::uint32_t kRam = 0x80000100;

// One short program under one fault. Register pairs are number and value, RAM pairs are address
// and word. Some rows expect 0 in a register they never set, so they rely on the machine starting
// with it cleared.
struct HookRow {
  const char* fault;
  std::vector<std::uint32_t> words;
  std::vector<std::pair<unsigned, std::uint32_t>> regs;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> ram_in;
  // Only the registers listed here are compared; a row must name a register, even with its old
  // value, to prove the fault left it alone.
  std::vector<std::pair<unsigned, std::uint32_t>> want_regs;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> want_ram;
  // A fault that leaves the value as it was does not count: 0x10 + 0x10 = 0x20 already has bit 5
  // set, so sticking that bit at 1 gives 0 firings, while 1 + 2 = 3 becomes 0x23 and gives 1.
  std::uint64_t firings;  // how often the fault must have fired
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in HookRow's namespace.
// Failures then show the fault's name instead of the struct's raw bytes.
void PrintTo(const HookRow& r, std::ostream* os) { *os << r.fault; }

// Expected values follow from register numbers and word offsets. $v0 is register 2, so rd bit 0
// stuck at 1 sends the sum to register 3, $v1. $t2 is 10: flipping bit 0 also writes 11, $t3, and
// flipping bit 1 writes 8, $t0, instead. A beq at word 0 with offset 3 goes to word 4; with offset
// bit 0 cleared it goes to word 3, so $v1 is set as well.
std::vector<HookRow> hook_rows() {
  // Sets register r to 1 from $zero. In the control rows it marks its slot: 1 means the slot ran,
  // 0 that it was skipped or squashed.
  const auto one = [](unsigned r) { return i_type(Op::ADDIU, r, 0, 1); };
  return {
      // result: bit 5 of addu's result stuck at 1 fires only where the bit was 0
      {"result-bit:addu:5:1", {r_type(Op::ADDU, v0, t0, t1), r_type(Op::ADDU, v1, t0, t0)}, {{t0, 0x10}, {t1, 0x10}},
       {}, {{v0, 0x20}, {v1, 0x20}}, {}, 0},
      {"result-bit:addu:5:1", {r_type(Op::ADDU, v0, t0, t1)}, {{t0, 1}, {t1, 2}}, {}, {{v0, 0x23}}, {}, 1},
      // the loaded data and the link
      {"result-bit:lw:0:1", {mem(Op::LW, v0, 0, t0)}, {{t0, kRam}}, {{kRam, 0x10}}, {{v0, 0x11}}, {}, 1},
      {"result-bit:jal:2:0", {jump(Op::JAL, sbst::testutil::kBase + 12), kNop, kNop, kNop}, {}, {}, {{ra, sbst::testutil::kBase + 8}}, {}, 0},
      {"result-bit:jal:3:1", {jump(Op::JAL, sbst::testutil::kBase + 12), kNop, kNop, kNop}, {}, {}, {{ra, sbst::testutil::kBase + 8}}, {}, 0},
      {"result-bit:jal:2:1", {jump(Op::JAL, sbst::testutil::kBase + 12), kNop, kNop, kNop}, {}, {}, {{ra, sbst::testutil::kBase + 12}}, {}, 1},
      // operands as the ALU sees them; the register keeps its value
      {"operand:or:rt:4:1", {r_type(Op::OR, v0, t0, t1)}, {{t0, 1}, {t1, 2}}, {}, {{v0, 0x13}, {t1, 2}}, {}, 1},
      {"operand:addiu:rs:0:0", {i_type(Op::ADDIU, v0, t0, 1)}, {{t0, 3}}, {}, {{v0, 3}, {t0, 3}}, {}, 1},
      // the decoder passes another field on: sa bit 4 ignored, rd bit 0 stuck
      {"field:sll:sa:4:0", {shift(Op::SLL, v0, t0, 17)}, {{t0, 1}}, {}, {{v0, 2}}, {}, 1},
      {"field:sll:sa:4:0", {shift(Op::SLL, v0, t0, 7)}, {{t0, 1}}, {}, {{v0, 0x80}}, {}, 0},
      {"field:addu:rd:0:1", {r_type(Op::ADDU, v0, t0, t1)}, {{t0, 1}, {t1, 2}}, {}, {{v0, 0}, {v1, 3}}, {}, 1},
      {"imm-zext:addiu", {i_type(Op::ADDIU, v0, t0, 0xFFFF)}, {{t0, 5}}, {}, {{v0, 0x10004}}, {}, 1},
      {"as:addu:subu", {r_type(Op::ADDU, v0, t0, t1)}, {{t0, 5}, {t1, 0}}, {}, {{v0, 5}}, {}, 0},
      {"as:addu:subu", {r_type(Op::ADDU, v0, t0, t1)}, {{t0, 5}, {t1, 2}}, {}, {{v0, 3}}, {}, 1},
      {"as:sll:sra", {shift(Op::SLL, v0, t0, 4)}, {{t0, 0x80000000}}, {}, {{v0, 0xF8000000}}, {}, 1},
      // the register file
      {"reg-bit:t2:31:1", {i_type(Op::ADDIU, t2, 0, 1)}, {}, {}, {{t2, 0x80000001}}, {}, 1},
      {"reg-write:t2:also:0", {i_type(Op::ADDIU, t2, 0, 7)}, {}, {}, {{t2, 7}, {t3, 7}}, {}, 1},
      // both writes in one slot: a reader in the next slot still sees $t2's old value (no forwarding)
      {"reg-write:t2:also:0", {i_type(Op::ADDIU, t2, 0, 7), r_type(Op::ADDU, v0, t2, 0)}, {{t2, 9}}, {},
       {{v0, 9}, {t2, 7}, {t3, 7}}, {}, 1},
      {"reg-write:t2:instead:1", {i_type(Op::ADDIU, t2, 0, 7)}, {{t2, 9}}, {}, {{t2, 9}, {t0, 7}}, {}, 1},
      {"reg-write:t2:lost", {i_type(Op::ADDIU, t2, 0, 7)}, {{t2, 9}}, {}, {{t2, 9}}, {}, 1},
      {"reg-write:v0:also:1", {i_type(Op::ADDIU, v0, 0, 7)}, {}, {}, {{v0, 7}, {0, 0}}, {}, 1},
      // control: inverted condition, an offset bit, a jump target bit
      {"cond:bne:inverted", {branch(Op::BNE, t0, t1, 2), one(v0), one(v1), one(a0)}, {{t0, 3}, {t1, 3}}, {},
       {{v0, 1}, {v1, 0}, {a0, 1}}, {}, 1},
      {"branch-offset:beq:0:0", {branch(Op::BEQ, 0, 0, 3), kNop, one(v0), one(v1), one(a0)}, {}, {},
       {{v0, 0}, {v1, 1}, {a0, 1}}, {}, 1},
      {"branch-offset:beq:1:1", {branch(Op::BEQ, t0, t1, 1), kNop, one(v0)}, {{t0, 1}}, {}, {{v0, 1}}, {}, 0},
      {"jump-target:j:1:0", {jump(Op::J, sbst::testutil::kBase + 16), kNop, one(v0), one(v1), one(a0)}, {}, {},
       {{v0, 0}, {v1, 0}, {a0, 1}}, {}, 0},
      {"jump-target:j:0:0", {jump(Op::J, sbst::testutil::kBase + 12), kNop, one(v0), one(v1), one(a0)}, {}, {},
       {{v0, 1}, {v1, 1}, {a0, 1}}, {}, 1},
      {"link:jal:-4", {jump(Op::JAL, sbst::testutil::kBase + 12), kNop, kNop, kNop}, {}, {}, {{ra, sbst::testutil::kBase - 4}}, {}, 1},
      {"ds-squash:jal", {jump(Op::JAL, sbst::testutil::kBase + 12), one(v0), kNop, kNop}, {}, {}, {{v0, 0}}, {}, 1},
      {"ds-squash:j", {jump(Op::JAL, sbst::testutil::kBase + 12), one(v0), kNop, kNop}, {}, {}, {{v0, 1}}, {}, 0},
      // memory
      {"mem-addr-bit:2:ignored:load", {mem(Op::SW, t1, 4, t0), mem(Op::LW, v0, 4, t0)}, {{t0, kRam}, {t1, 9}},
       {{kRam, 5}}, {{v0, 5}}, {{kRam + 4, 9}}, 1},
      {"mem-addr-bit:2:ignored:store", {mem(Op::SW, t1, 4, t0), mem(Op::LW, v0, 4, t0)}, {{t0, kRam}, {t1, 9}},
       {{kRam, 5}}, {{v0, 0}}, {{kRam, 9}, {kRam + 4, 0}}, 1},
      {"mem-addr-bit:9:stuck", {mem(Op::SW, t1, 0, t0), mem(Op::LW, v0, 0, t0)}, {{t0, kRam}, {t1, 9}}, {},
       {{v0, 9}}, {{kRam, 0}, {kRam + 0x200, 9}}, 2},
      {"mem-store:high-half", {mem(Op::SW, t1, 0, t0)}, {{t0, kRam}, {t1, 0xAABBCCDD}}, {{kRam, 0x11223344}}, {},
       {{kRam, 0xAABB3344}}, 1},
      {"mem-store:byte0", {mem(Op::SW, t1, 0, t0)}, {{t0, kRam}, {t1, 0x112233DD}}, {{kRam, 0x11223344}}, {},
       {{kRam, 0x112233DD}}, 0},
      {"mem-load:swapped", {mem(Op::LW, v0, 0, t0)}, {{t0, kRam}}, {{kRam, 0x11223344}}, {{v0, 0x44332211}}, {}, 1},
      {"mem-load:previous", {mem(Op::LW, v0, 0, t0), mem(Op::LW, v1, 4, t0)}, {{t0, kRam}},
       {{kRam, 0x1111}, {kRam + 4, 0x2222}}, {{v0, 0}, {v1, 0x1111}}, {}, 2},
      // the pipeline: a read four slots after its write sees the old value
      {"pipeline:late-writeback", {i_type(Op::ADDIU, t0, 0, 7), kSpacer, kSpacer, kSpacer, r_type(Op::ADDU, v0, t0, 0)},
       {{t0, 5}}, {}, {{v0, 5}, {t0, 7}}, {}, 1},
      {"pipeline:late-writeback-zero", {i_type(Op::ADDIU, t0, 0, 7), kSpacer, kSpacer, kSpacer, r_type(Op::ADDU, v0, t0, 0)},
       {{t0, 5}}, {}, {{v0, 0}, {t0, 7}}, {}, 1},
      {"pipeline:stale-zero", {i_type(Op::ADDIU, t0, 0, 7), kSpacer, r_type(Op::ADDU, v0, t0, 0)}, {{t0, 5}}, {},
       {{v0, 0}}, {}, 1},
      {"pipeline:stale-zero", {i_type(Op::ADDIU, t0, 0, 7), kSpacer, kSpacer, kSpacer, r_type(Op::ADDU, v0, t0, 0)},
       {{t0, 5}}, {}, {{v0, 7}}, {}, 0},
      {"pipeline:wrong-stage", {i_type(Op::ADDIU, t0, 0, 7), i_type(Op::ADDIU, t0, 0, 8), r_type(Op::ADDU, v0, t0, 0)},
       {{t0, 5}}, {}, {{v0, 7}}, {}, 1},
      // the fetch after 0xBFC00004 goes to 0xBFC0000C, after 0xBFC0000C to 0xBFC00014, after 0xBFC00014 to the end
      {"pc-inc:2:1", {one(v0), one(v1), one(a0), one(a1), one(a2), one(a3), one(t0)}, {}, {},
       {{v0, 1}, {v1, 1}, {a0, 0}, {a1, 1}, {a2, 0}, {a3, 1}, {t0, 0}}, {}, 3},
  };
}

class Hook : public ::testing::TestWithParam<HookRow> {};

TEST_P(Hook, DoesWhatItsNameSaysAndCountsItsFirings) {
  const HookRow& row = GetParam();
  run::RunOptions o;
  o.faults.push_back(run::parse_fault(row.fault, run::Program::from_words(row.words)));
  // A bound on the run in case a fault bends control into a loop; the longest row has seven words.
  o.max_instructions = 50;
  auto m = sbst::testutil::mini(row.words, {}, o);
  for (const auto& [r, v] : row.regs) m->core().set_reg(r, v);
  for (const auto& [a, v] : row.ram_in) m->set_ram_word(a, v);
  const auto& r = m->run();
  for (const auto& [reg, v] : row.want_regs) EXPECT_EQ(m->core().reg(reg), v) << "reg " << reg;
  for (const auto& [a, v] : row.want_ram) EXPECT_EQ(m->ram_word(a), v) << std::hex << "at " << a;
  // A fault has its entry even when it never fired, as the rows expecting 0 need. The size is
  // asserted first because the next line indexes the entry.
  ASSERT_EQ(r.firings.size(), 1u);
  EXPECT_EQ(r.firings[0].count, row.firings);
}

// Tests are named by index because fault names hold colons and hyphens, which GoogleTest does not
// allow in test names, and because several rows share a fault. Inserting a row renumbers those
// after it.
INSTANTIATE_TEST_SUITE_P(Families, Hook, ::testing::ValuesIn(hook_rows()),
                         [](const ::testing::TestParamInfo<HookRow>& i) { return "row" + std::to_string(i.index); });

}  // namespace
