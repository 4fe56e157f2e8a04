// The diff's reports, apart from the engine: the engine gathers what they say
// (DiffFacts), and the text and the JSON document are written from that
// alone.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "diff/engine.hpp"
#include "diff/roles.hpp"

namespace sbst::cosim {

struct DiffFacts {
  const ImageMap& map;
  std::uint64_t agreed = 0;               // commits that agreed
  const Divergence* divergence = nullptr; // the first one that did not; null: none
  std::string ending;                     // where the run ended, in words (no divergence)
  DiffStart start;                        // where the comparison started
  // The log: its layout, the line it ends in the middle of (0: none), the
  // lines that are no commit (how many, the first few).
  std::string log_format;
  bool log_format_detected = false;
  std::uint64_t cut_line = 0;
  std::uint64_t skipped = 0;
  std::span<const std::pair<std::uint64_t, std::string>> first_skipped;
  // Its stores: the rule, whether they are compared (once decided), the store
  // lines it holds and those skipped, the reference's first store.
  StoreRule stores_rule = StoreRule::Auto;
  bool stores_decided = false;
  bool stores_compared = true;
  std::uint64_t store_lines = 0;
  std::uint64_t skipped_store_lines = 0;
  std::optional<Observed> first_ref_store;
  bool testbench = false;                 // the commits came from a running testbench
};

std::string report_text(const DiffFacts& f);
std::string report_json(const DiffFacts& f);  // docs/json.md
// The report's first lines: where the log starts ("" from the first commit);
// its layout and whether stores are compared, and why; the lines skipped.
std::string start_note(const DiffFacts& f);
std::string log_note(const DiffFacts& f);
std::string skipped_note(const DiffFacts& f);

}  // namespace sbst::cosim
