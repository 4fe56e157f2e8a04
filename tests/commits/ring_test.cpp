// The queues the diff engine keeps its commits in.
#include <gtest/gtest.h>

#include <vector>

#include "commits/ring.hpp"

namespace {

using sbst::cosim::Recent;
using sbst::cosim::Ring;

// Recent keeps the last `limit` pushed, oldest first, across wrap-arounds and
// for limits that are not a power of two.
TEST(Recent, KeepsTheLastLimitPushedOldestFirst) {
  struct Case {
    std::size_t limit, pushed;
  };
  const Case cases[] = {{0, 5}, {1, 0}, {1, 7}, {3, 2}, {3, 3}, {3, 10}, {8, 8}, {8, 21}, {64, 200}};
  for (const Case& c : cases) {
    SCOPED_TRACE("limit " + std::to_string(c.limit) + ", pushed " + std::to_string(c.pushed));
    Recent<int> r(c.limit);
    for (std::size_t i = 0; i < c.pushed; ++i) r.push(static_cast<int>(i));
    const std::size_t kept = std::min(c.limit, c.pushed);
    ASSERT_EQ(r.size(), kept);
    EXPECT_EQ(r.empty(), kept == 0);
    for (std::size_t i = 0; i < kept; ++i) EXPECT_EQ(r[i], static_cast<int>(c.pushed - kept + i)) << "at " << i;
    if (kept) {
      EXPECT_EQ(r.back(), static_cast<int>(c.pushed - 1));
    }
  }
}

// A slot filled in place is the one front() and operator[] read back, also
// when the ring grows with some already popped.
TEST(Ring, PushSlotAndGrowKeepTheOrder) {
  Ring<int> q;
  int next = 0, first = 0;
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < 150; ++i) q.push_slot() = next++;
    for (int i = 0; i < 40; ++i) {
      ASSERT_EQ(q.front(), first);
      q.pop_front();
      ++first;
    }
  }
  ASSERT_EQ(q.size(), static_cast<std::size_t>(next - first));
  for (std::size_t i = 0; i < q.size(); ++i) EXPECT_EQ(q[i], first + static_cast<int>(i));
  EXPECT_EQ(q.back(), next - 1);
}

}  // namespace

namespace {

// With keep, the last popped stay readable behind the queue, oldest first,
// across growth: the diff engine's history of the instructions it passed.
TEST(Ring, KeepsTheLastPoppedBehindAcrossGrowth) {
  for (const std::size_t keep : {std::size_t{1}, std::size_t{5}, std::size_t{64}, std::size_t{100}}) {
    SCOPED_TRACE("keep " + std::to_string(keep));
    sbst::cosim::Ring<int> q(keep);
    int next = 0, popped = 0;
    // Rounds of many pushes and fewer pops make it grow with a full history.
    for (int round = 0; round < 6; ++round) {
      for (int i = 0; i < 90 * (round + 1); ++i) q.push_slot() = next++;
      for (int i = 0; i < 70 * (round + 1); ++i, ++popped) {
        ASSERT_EQ(q.front(), popped);
        q.pop_front();
      }
      const std::size_t b = std::min<std::size_t>(keep, static_cast<std::size_t>(popped));
      ASSERT_EQ(q.behind_size(), b);
      for (std::size_t i = 0; i < b; ++i) ASSERT_EQ(q.behind(i), popped - static_cast<int>(b) + static_cast<int>(i));
      for (std::size_t i = 0; i < q.size(); ++i) ASSERT_EQ(q[i], popped + static_cast<int>(i));
    }
  }
}

}  // namespace
