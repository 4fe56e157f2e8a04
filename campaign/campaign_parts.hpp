// What the campaign's files share: the words each fault touches, and the
// boards a worker runs faults on with what one fault's runs show. Internal to
// campaign/.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "campaign/campaign.hpp"
#include "campaign/checkpoints.hpp"
#include "faults/hooks.hpp"
#include "run/machine.hpp"
#include "run/report.hpp"

namespace sbst::campaign::campaign_impl {

// The sorted words each key's faults change, found by the first worker that needs them.
class TouchedCache {
 public:
  TouchedCache(const std::vector<faults::Member>& members, const faults::Words& index, const Checkpoints& points)
      : index_(index), points_(points) {
    std::map<std::string, std::size_t> keys;
    of_.reserve(members.size());
    for (const auto& m : members) {
      const auto [it, fresh] = keys.try_emplace(touch_key(m.spec), keys.size());
      of_.push_back(it->second);
    }
    groups_ = std::vector<Group>(keys.size());
  }
  std::size_t key_of(std::size_t member) const { return of_[member]; }
  const std::vector<std::uint32_t>& words(std::size_t member, const faults::FaultSpec& spec) {
    return group(member, spec).words;
  }
  // The last checkpoint before the first of those words ran.
  const run::Checkpoint* before(std::size_t member, const faults::FaultSpec& spec) {
    return group(member, spec).before;
  }

 private:
  struct Group {
    std::once_flag once;
    std::vector<std::uint32_t> words;
    const run::Checkpoint* before = nullptr;
  };
  Group& group(std::size_t member, const faults::FaultSpec& spec) {
    Group& g = groups_[of_[member]];
    std::call_once(g.once, [&] {
      g.words = spec.touched(index_);
      std::sort(g.words.begin(), g.words.end());
      g.before = points_.before(g.words);
    });
    return g;
  }
  const faults::Words& index_;
  const Checkpoints& points_;
  std::vector<std::size_t> of_;
  std::vector<Group> groups_;
};

Place place_of(const run::Program& p, std::uint32_t pc);
// A fault that watches every conditional branch's operands.
run::Fault observer();

// What the board showed, as far as the campaign needs it (make_report also
// describes the faults, which costs a scan of the whole ROM).
struct Seen {
  std::vector<run::ProgressLine> progress;
  run::Lamps lamps = run::Lamps::Dark;
  run::Verdict verdict = run::Verdict::None;
  int last_test = 0;
  bool lamps_agree = true;
  std::string lamps_note, verdict_reason, exception_text;
};

// Every faulty run's options.
run::RunOptions run_options(std::uint64_t limit);

// One worker's boards, reused from fault to fault: only the blocks the
// faults touch are predecoded again. The second board watches every
// comparison (for the triage of escapes) and keeps its watchers installed.
struct Worker {
  std::unique_ptr<run::Machine> plain, observing;
  // The fault each board ran last.
  std::shared_ptr<const faults::Member> last_plain, last_observing;
  bool patch_effects = true;

  // touched: the words member changes, sorted (the core remembers the last
  // fault's own).
  // from: where the run starts, nullptr for reset.
  run::RunResult run(const std::shared_ptr<const faults::Member>& member, bool observe,
                     const std::vector<std::uint32_t>& touched, const run::Checkpoint* from);
};

struct Runner {
  const run::Program& program;
  std::uint64_t limit = 0;
  std::vector<core::Observation> baseline;  // the fault-free run's comparisons
  TouchedCache& touched_of;

  // Where a fault's runs start: the fault-free run's state just before
  // the first of the words it changes ran (before that, the faulty core
  // ran exactly what the working one did). A fault of the whole core acts
  // from the start.
  const run::Checkpoint* start_of(std::size_t i, const faults::FaultSpec& spec) const {
    if (spec.global() || spec.pipeline != core::PipelineFault::None || spec.exception != core::ExceptionFault::None ||
        spec.pc)
      return nullptr;
    return touched_of.before(i, spec);
  }

  run::RunOptions options() const { return run_options(limit); }
  Seen seen(const run::RunResult& r) const;
  // Fault i of the campaign, on w's boards.
  FaultResult one(Worker& w, std::size_t i, const faults::Member& member) const;
  // Why an escape escaped: it never fired, or its values never reached a
  // comparison (a second run watches every comparison's operands against
  // the fault-free run's), or they did and the comparison still passed.
  void triage(Worker& w, FaultResult& f, const std::shared_ptr<const faults::Member>& m,
              const std::vector<std::uint32_t>& touched, const run::Checkpoint* from) const;
};

}  // namespace sbst::campaign::campaign_impl
