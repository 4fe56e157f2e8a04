// The diagnoses of a divergence as an ordered table of rules. At the first
// commit that differs, the aligner hands the two commits and what the engine
// knows around them (a Mismatch) to the rules in order; the first whose
// pattern matches names the divergence (its kind) and says in words what
// went wrong. Every rule is one row, {kind, matches, explain}: a new
// diagnosis is a row put where it is to be tried (before the rows whose
// patterns it narrows), and a table of one's own (DiffOptions::rules) is the
// standard one with rows added.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "commits/reference.hpp"
#include "commits/ring.hpp"
#include "diff/engine.hpp"
#include "diff/roles.hpp"
#include "run/program.hpp"

namespace sbst::cosim {

// What the rules read of the engine, as it stood at the divergence.
struct DiffState {
  const run::Program& program;
  const ImageMap& map;
  const Shadow& regs;                    // the register file behind the comparison point
  const Recent<ContextPair>& context;    // the last agreeing commits, oldest first
  const Ring<Observed>& ahead;           // the reference's next logged commits ([0]: the one compared)
  const Ring<Retired>& history;          // its instructions not yet behind the comparison point ([i]) and the last ones behind it (behind(i))
  const std::unordered_map<std::uint32_t, StoreSeen>& stores_seen;  // its last store to each word (physical word address)
  bool stores_compared = true;
  std::uint64_t rtl_store_lines = 0;     // store lines the RTL logged so far
  std::uint64_t rtl_commits = 0;         // commits the RTL logged so far, this one included
  bool testbench = false;                // the commits come from a running testbench, not a log file
  ReferenceStream::End reference_end = ReferenceStream::End::Running;
};

// The first commit that differs, with the state around it.
struct Mismatch {
  const Observed* rtl = nullptr;         // null: the RTL's log ended
  const Observed* ref = nullptr;         // null: the reference's run ended
  const DiffState& state;
};

// A rule's words: one paragraph, and details for the report's notes.
struct Explained {
  std::string text;
  std::vector<std::string> notes;
  Explained(std::string t) : text(std::move(t)) {}  // implicit: most rules give words alone
  Explained(std::string t, std::vector<std::string> n) : text(std::move(t)), notes(std::move(n)) {}
};

struct DiagnosisKind {
  Diagnosis id = Diagnosis::None;
  std::string_view name;                 // as the reports give it: "wrong-value"
};

struct DiagnosisRule {
  DiagnosisKind kind;
  bool (*matches)(const Mismatch&);
  Explained (*explain)(const Mismatch&);  // called only on a mismatch the rule matches
};

// The standard rules, in the order they are tried; the last rows match
// every mismatch of their class, so every divergence gets a diagnosis.
std::span<const DiagnosisRule> standard_diagnosis_rules();

}  // namespace sbst::cosim
