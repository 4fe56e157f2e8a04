// Memory faults on the reference core, and where the load and store tests
// catch them. The prediction replays each case's four accesses that matter
// (target store, upper and lower neighbour stores, target load) over a small
// model of the faulty RAM, in test order, and takes the first case whose
// load differs from its expected value; the run must fail exactly there and
// nowhere else.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "image/inst/memory_templates.hpp"
#include "tests/support/image_run.hpp"

namespace memory_faults_test {
namespace {

using namespace sbst;
using namespace sbst::testutil;
using namespace sbst::image;

// What the faulty RAM does, as each fault describes it.
struct RamFault {
  bool store_lost = false;
  bool load_zero = false;
  bool low_half = false;          // a word store writes bytes 0-1 only; bytes 2-3 keep what they held
  std::uint32_t ignored_bits = 0;  // address bits the RAM does not decode
};

class RamModel {
 public:
  void store(std::uint32_t addr, std::uint32_t v, const RamFault& f) {
    if (f.store_lost) return;
    std::uint32_t& w = words_[addr & ~f.ignored_bits];
    w = f.low_half ? (w & 0xFFFF0000u) | (v & 0xFFFFu) : v;
  }
  std::uint32_t load(std::uint32_t addr, const RamFault& f) {
    if (f.load_zero) return 0;
    const auto it = words_.find(addr & ~f.ignored_bits);
    return it == words_.end() ? 0 : it->second;  // the board's RAM reads 0 until written
  }

 private:
  std::map<std::uint32_t, std::uint32_t> words_;
};

struct Predicted {
  int case_index = 0;  // 0: every case passes
  std::uint32_t got = 0;
};

// The upper neighbour is the next word in both tests; the lower one stands
// 8 bytes below the target in test 6 and 4 bytes below it in test 12.
constexpr std::uint32_t kUpper = 4, kLowerLw = 8, kLowerSw = 4;

// Runs one memory test's cases until the first mismatch.
Predicted replay(RamModel& ram, const std::vector<MemoryVector>& table, std::uint32_t lower_distance,
                 const RamFault& f) {
  for (std::size_t i = 0; i < table.size(); ++i) {
    const MemoryVector& v = table[i];
    const std::uint32_t t = v.target();
    ram.store(t, v.data, f);
    ram.store(t + kUpper, v.base + kUpper, f);
    ram.store(t - lower_distance, v.base - lower_distance, f);
    const std::uint32_t got = ram.load(t, f);
    if (got != v.expected) return {static_cast<int>(i + 1), got};
  }
  return {};
}

struct MemoryRow {
  const char* name;
  const char* fault;
  RamFault model;
  bool in_test6;  // whether the fault bears on test 6's accesses
  bool in_test12;
};

void PrintTo(const MemoryRow& r, std::ostream* os) { *os << r.fault; }

struct Prediction {
  Predicted lw, sw;
  std::vector<Failure> failures;
};

Prediction predict(const MemoryRow& row) {
  RamModel ram;
  Prediction p;
  const RamFault none;
  p.lw = replay(ram, lw_table(kDefaultSeed), kLowerLw, row.in_test6 ? row.model : none);
  p.sw = replay(ram, sw_table(kDefaultSeed), kLowerSw, row.in_test12 ? row.model : none);
  // The delay-slot tests store and load their word through the same faulty
  // path in the slot and in the reference copy, so they compare equal and pass.
  const auto expected = [](const std::vector<MemoryVector>& t, int index) {
    return t[static_cast<std::size_t>(index - 1)].expected;
  };
  if (p.lw.case_index)
    p.failures.push_back(
        {6, p.lw.case_index, "comparison", p.lw.got, expected(lw_table(kDefaultSeed), p.lw.case_index)});
  if (p.sw.case_index)
    p.failures.push_back(
        {12, p.sw.case_index, "comparison", p.sw.got, expected(sw_table(kDefaultSeed), p.sw.case_index)});
  return p;
}

class MemoryFault : public ::testing::TestWithParam<MemoryRow> {};

TEST_P(MemoryFault, FailsTheMemoryTestsWhereTheTablesSay) {
  const MemoryRow& row = GetParam();
  const Prediction p = predict(row);
  // The failing load brings back what the model says: 0, or the value of
  // the neighbour store that landed on the target word.
  expect_run(run_image({fault(row.fault)}), p.failures);
}

INSTANTIATE_TEST_SUITE_P(
    Ram, MemoryFault,
    ::testing::Values(
        // Test 6 is the first test that touches RAM, so the whole-core faults
        // reach it first; test 12 then fails as well.
        MemoryRow{"store_lost_core", "store-lost@core", {.store_lost = true}, true, true},
        MemoryRow{"load_zero_core", "load-zero@core", {.load_zero = true}, true, true},
        MemoryRow{"addr_bit2_core", "addr-bit2-ignored@core", {.ignored_bits = 4}, true, true},
        MemoryRow{"addr_bit3_core", "addr-bit3-ignored@core", {.ignored_bits = 8}, true, true},
        MemoryRow{"sw_low_half_core", "sw-low-half@core", {.low_half = true}, true, true},
        // The store test alone.
        MemoryRow{"store_lost_n12", "store-lost@unit:n12_sw", {.store_lost = true}, false, true},
        MemoryRow{"load_zero_n12", "load-zero@unit:n12_sw", {.load_zero = true}, false, true},
        MemoryRow{"addr_bit2_n12", "addr-bit2-ignored@unit:n12_sw", {.ignored_bits = 4}, false, true},
        // No word of a test-12 case differs from its target in bit 3 alone:
        // the store test is blind to this fault and the whole run passes.
        MemoryRow{"addr_bit3_n12", "addr-bit3-ignored@unit:n12_sw", {.ignored_bits = 8}, false, true},
        // Under test only: test 12's target store; the delay-slot stores
        // lose their upper half too, but each slot store meets a full
        // reference store to the same word, which fills it in again.
        MemoryRow{"sw_low_half_iut", "sw-low-half@iut", {.low_half = true}, false, true},
        // The load test alone.
        MemoryRow{"addr_bit2_n6", "addr-bit2-ignored@unit:n6_lw", {.ignored_bits = 4}, true, false},
        MemoryRow{"addr_bit3_n6", "addr-bit3-ignored@unit:n6_lw", {.ignored_bits = 8}, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The rules the predictions come down to, on the drawn tables: a lost store or
// a zero load fails case 1 of both tests; ignoring bit 2 fails test 6 at the
// first target with bit 2 clear (the upper neighbour lands on it) and test 12
// at case 1 whatever the target; ignoring bit 3 fails test 6 at the first
// target with bit 3 set (the lower neighbour, 8 below, lands on it) and never
// fails test 12, whose neighbours stand 4 bytes away.
TEST(MemoryFaultRules, HoldOnTheDrawnTables) {
  const auto lw = lw_table(kDefaultSeed);
  const Prediction lost = predict({"", "", {.store_lost = true}, true, true});
  const Prediction zero = predict({"", "", {.load_zero = true}, true, true});
  const Prediction bit2 = predict({"", "", {.ignored_bits = 4}, true, true});
  const Prediction bit3 = predict({"", "", {.ignored_bits = 8}, true, true});
  EXPECT_EQ(lost.lw.case_index, 1);
  EXPECT_EQ(lost.sw.case_index, 1);
  EXPECT_EQ(zero.lw.case_index, 1);
  EXPECT_EQ(zero.sw.case_index, 1);
  EXPECT_EQ(bit2.lw.case_index, first_case(lw, [](const MemoryVector& v) { return (v.target() & 4) == 0; }));
  EXPECT_EQ(bit2.sw.case_index, 1);
  EXPECT_EQ(bit3.lw.case_index, first_case(lw, [](const MemoryVector& v) { return (v.target() & 8) != 0; }));
  EXPECT_EQ(bit3.sw.case_index, 0);
}

}  // namespace
}  // namespace memory_faults_test
