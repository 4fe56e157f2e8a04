// What the three reports share: the kill table by test and the cell a
// mutation changes, as a short name.
#pragma once

#include <array>
#include <string>

#include "image/include/tests.hpp"
#include "mutate/mutate.hpp"

namespace sbst::mutate {

// Row 0: kills outside any test (the start unit: locate, inst_test, the pauses).
struct TestKills {
  std::size_t killed = 0, by_verdict = 0, lockstep_only = 0;
};
using KillTable = std::array<TestKills, image::kSuiteTestCount + 1>;  // the full suite's tests too
KillTable kill_table(const Campaign& c);

// "start" or "8 slt".
std::string test_label(int test);
// The tests a kill table shows: the boot image's twenty, or the full suite's when one of its tests killed.
int tests_shown(const KillTable& t);
// "$lt$sbst_core.v:291$98 A[31]": the cell, its folder dropped, and the port bit.
std::string cell_text(const Mutation& m);
// "never-activated", "activated" for a survivor.
std::string survivor_class(const Result& r);

}  // namespace sbst::mutate
