// The fault campaign: the image run once per fault of the catalogue on the
// reference core (pauses skipped), in parallel, each run bounded by an
// instruction limit derived from the fault-free run; every outcome classified
// and every escape explained.
//
//   campaign::Options o;                       // all of the default catalogue, one job per core
//   campaign::Campaign c = campaign::run(program, o);
//   campaign::text(c), campaign::json(c), campaign::html(c)
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "faults/catalogue.hpp"
#include "run/program.hpp"

namespace sbst::campaign {

class CampaignError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct Options {
  std::string filter = "*";  // glob over the member names of the default catalogue
  std::vector<std::string> names;  // or these members (any names the families take), in this order
  unsigned jobs = 0;         // 0: one per core
  // A fault that differs from the one its worker ran before only in the
  // values its hooks force runs on the blocks already built, their effects
  // rewritten (off: its blocks are predecoded again, for checking that
  // against).
  bool patch_effects = true;
  // A fault's runs start from the fault-free run's state just before the
  // first word the fault changes ran (off: from reset, for checking that
  // against).
  bool resume = true;
  // Called now and then from the thread that called run: faults done, of total.
  std::function<void(std::size_t done, std::size_t total)> progress;
  // Called once, after the runs, when the system refused a thread or the
  // memory for a worker: the campaign ran on `got` of the `wanted` jobs; why
  // is the system's reason.
  std::function<void(unsigned got, unsigned wanted, const std::string& why)> fewer_jobs;
};

enum class Outcome : std::uint8_t {
  Failed,     // caught: the run ended with a failed verdict
  Exception,  // caught with no verdict: an exception ended the run
  Limit,      // caught with no verdict: the instruction limit
  Escaped,    // every test passed
};
std::string_view outcome_name(Outcome o);  // "failed", "exception", "limit", "escaped"

// Why an escape escaped.
enum class Triage : std::uint8_t {
  None,        // not an escape
  NeverFired,  // the executed path never exercised it
  Masked,      // it fired, but the changed value reached no comparison
  Compared,    // it fired and changed what a comparison read, which still passed
};
std::string_view triage_name(Triage t);  // "", "never-fired", "masked", "compared"

struct Place {
  std::uint32_t pc = 0;
  std::string unit;  // "n6_lw", "start"; empty when no unit holds pc
  int test = 0;
  int case_index = 0;  // 0: not inside a case
  std::string text() const;  // "0xBFC0A2C4 (n6_lw, case 3)"
};

struct FaultResult {
  faults::Member member;
  Outcome outcome = Outcome::Escaped;
  Triage triage = Triage::None;
  int first_test = 0;          // the first test that did not pass (for no verdict: the test that was running)
  int first_case = 0;          // 0 when the case is not known
  std::string check;           // "comparison", "failure jump", ...
  std::vector<int> tests_failed;
  std::uint64_t instructions = 0;
  std::uint64_t firings = 0;
  std::optional<Place> first_firing;
  bool lamps_passed = false;   // caught by the progress words only: the lamps show passed
  std::string reason;          // one line
};

struct Summary {
  std::size_t run = 0, failed = 0, exception = 0, limit = 0, escaped = 0;
  std::size_t never_fired = 0, masked = 0, compared = 0, lamps_passed = 0;
  double rate() const { return run ? double(failed + exception + limit) / double(run) : 0; }
  double rate_fired() const {
    return run > never_fired ? double(failed + exception + limit) / double(run - never_fired) : 0;
  }
};

// One row of the family x test matrix: how many of the family's faults each
// test catches first, and the rest by outcome.
struct MatrixRow {
  std::string family;
  std::size_t faults = 0;
  std::vector<std::size_t> by_test;  // index t - 1
  std::size_t no_test = 0;  // failed verdicts with no test reporting (the start-up went wrong)
  std::size_t exception = 0, limit = 0, escaped = 0, never_fired = 0;
};

struct Campaign {
  std::string source;
  std::uint64_t seed = 0;
  bool records = false;
  std::string filter;
  std::uint64_t baseline_instructions = 0;
  std::uint64_t limit = 0;
  std::vector<FaultResult> faults;  // in catalogue order
  Summary summary;
  std::vector<MatrixRow> matrix;    // in family order, families with faults only
  int tests = 20;                   // the image's tests (the full suite's 73)
};

// The words a fault changes depend on only part of its spec: whom it bears
// on, what the decoder passes on, static targets, which hooks it sets (not
// the bits they force). Two specs with one key change the same words of any
// program, so the campaign finds them once per key.
std::string touch_key(const faults::FaultSpec& spec);

// The members of the default catalogue that match the glob, in catalogue
// order; CampaignError when none does.
// suite: of the full suite's catalogue (every MIPS-I instruction and register).
std::vector<std::string> select(const std::string& filter, bool suite = false);
// Whether a program is a full-suite image, whose campaign takes the full suite's catalogue.
bool is_suite(const run::Program& program);

// Runs the campaign. CampaignError when the fault-free run does not pass
// (the image is not one that passes on a working core).
Campaign run(const run::Program& program, const Options& options);

std::string text(const Campaign& c);
std::string json(const Campaign& c);
std::string html(const Campaign& c);

}  // namespace sbst::campaign
