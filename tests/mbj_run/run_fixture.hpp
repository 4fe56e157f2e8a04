// The memory, branch and jump tests on the reference core: the shared image
// runs, a run that also watches the word before each inst_error, the links
// the sequencer leaves and the first case a prediction picks.
#pragma once

#include <cstdint>
#include <vector>

#include "support/image_run.hpp"

namespace mbjrun {

using namespace sbst;
using namespace sbst::testutil;

// The same run, with the taken branches into the word before each
// inst_error recorded as well as those into inst_error: a core whose
// branches land one word early reaches inst_error through that word (the
// pass epilogue's last spacer), and the report can then still name the
// failing check.
inline Outcome run_image_early_landings(const run::RunOptions& o) {
  run::Machine m(program(), o);
  std::vector<std::uint32_t> watched = program().inst_errors();
  for (std::uint32_t a : program().inst_errors()) watched.push_back(a - 4);
  m.core().set_watched(watched);
  Outcome out;
  out.result = m.run();
  out.report = run::make_report(program(), o, out.result);
  return out;
}

// The link inst_test's jal to test N leaves: four words per call pair.
inline std::uint32_t sequencer_link(int test) {
  return built_image().symbol("inst_test") + static_cast<std::uint32_t>((test - 1) * 16 + 8);
}

// 1-based index of the first row that meets pred, 0 if none does.
template <class Row, class Pred>
int first_case(const std::vector<Row>& table, Pred pred) {
  for (std::size_t i = 0; i < table.size(); ++i)
    if (pred(table[i])) return static_cast<int>(i + 1);
  return 0;
}

}  // namespace mbjrun
