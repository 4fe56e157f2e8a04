// The diff engine: the reference core runs alongside a stream of commits
// from the RTL, one at a time, and stops at the first one that differs. The
// divergence is placed in the image (unit, case, the word's role) and
// explained in words from its pattern: the aligner hands the two commits and
// what lies behind them to an ordered table of diagnosis rules
// (diff/diagnosis_rules.hpp), the first that matches names the divergence.
//
// It takes commits one by one, so the CLI (lines of a log) and the lock-step
// API (commits from a running testbench) share it. Memory stays constant:
// only the last few commits of each side are kept.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "commits/reference.hpp"
#include "commits/ring.hpp"
#include "diff/log_reader.hpp"
#include "diff/roles.hpp"
#include "run/machine.hpp"
#include "run/program.hpp"

namespace sbst::cosim {

// What a testbench sees of a commit: a register write or a store.
struct Observed {
  std::uint64_t ordinal = 0;  // reference: the retired instruction; RTL: 0
  std::uint64_t line = 0;     // RTL: the log line (or the commit number); reference: 0
  std::uint32_t pc = 0;
  bool store = false;
  unsigned reg = 0;
  std::uint32_t addr = 0;
  std::uint32_t value = 0;
  std::uint8_t lanes = 0;            // a store's byte lanes of its aligned word (bit k: bits 8k+7..8k); RTL: 0 when not logged
  std::uint8_t unknown = 0;          // RTL: columns its log line held as x or z (kUnknownPc, ...)
  std::uint32_t unknown_digits = 0;  // RTL: the value's unknown hex digits (bit k: k-th from the right)
};

// A line of an RTL log as the engine compares it.
inline Observed observed(const LogRecord& r) {
  return Observed{.line = r.line, .pc = r.pc, .store = r.store, .reg = r.reg, .addr = r.addr, .value = r.value,
                  .lanes = r.lanes, .unknown = r.unknown, .unknown_digits = r.unknown_digits};
}

enum class Diagnosis : std::uint8_t {
  None,
  WrongValueIut,     // the instruction under test wrote a wrong value
  WrongValue,        // another instruction wrote a wrong value
  StaleRead,         // the value is what the instruction gives with a register's previous contents
  PreviousContents,  // the value is the destination's previous contents
  WrongRegister,     // the right instruction wrote another register
  WrongStore,        // a store with another address or value
  WrongKind,         // a store where a register write was due, or the other way round
  MissingWrite,      // one instruction's write is not in the RTL log
  DelaySlotSkipped,  // the delay slot of a taken transfer did not run
  ExtraWrite,        // an instruction's write came twice
  WrongPc,           // the RTL went elsewhere (a branch or jump taken wrongly)
  LogEndedEarly,     // the log ends before the run does
  ReferenceEnded,    // the reference run ended (instruction limit) while the log went on
  FromMemory,        // a load read a wrong value, and the log has no stores to show the store at fault
  UnknownValue,      // the RTL's commit holds x or z: an unknown value, PC, register or address
  WrongLanes,        // a store of the right bytes to the right address, through other byte lanes
  // Set-up mistakes, told before the core is blamed:
  SkipDelayReg,      // the RTL's board reads skip_delay_reg as zero and the reference not, or the other way
  AnotherImage,      // the RTL ran another image (another seed's)
};
std::string_view diagnosis_name(Diagnosis d);  // "wrong-value-under-test", ...

struct DiagnosisRule;  // diff/diagnosis_rules.hpp

// Whether the RTL's stores are compared. Auto decides from the log: a log
// with no store line by the time the reference makes its first store is one
// of register writes alone (its store lines, should any come later, are
// skipped); any other keeps every store, and a store missing from it is a
// divergence.
enum class StoreRule : std::uint8_t { Auto, Yes, No };

struct DiffOptions {
  run::RunOptions run;             // skip_delay and the rest, as the RTL's board had them
  StoreRule stores = StoreRule::Auto;
  unsigned context = 8;            // agreeing commits shown before a divergence
  std::uint64_t max_instructions = UINT64_MAX / 4;  // the reference follows the spin loops this far
  bool testbench = false;          // commits from a running testbench (the lock-step checker), not a log file
  // The diagnoses, tried in order (null: the standard table, standard_diagnosis_rules()).
  const std::vector<DiagnosisRule>* rules = nullptr;
};

struct ContextPair {
  Observed rtl, ref;
};

struct Divergence {
  Diagnosis kind = Diagnosis::None;
  std::string_view name = "none";   // the kind's name, as the reports give it ("wrong-value")
  std::uint64_t rtl_commit = 0;     // 1-based number of the RTL commit (0 when the log ended)
  std::uint64_t ref_commit = 0;     // 1-based number of the reference's logged commit
  std::optional<Observed> rtl;      // the RTL's commit (none when the log ended)
  std::optional<Observed> ref;      // the reference's commit (none when its run ended)
  Place place;                      // where the reference's commit stands (or the RTL's)
  std::optional<Place> rtl_place;   // where the RTL's stands, when its PC differs
  std::string diagnosis;            // plain words, one paragraph
  std::vector<std::string> notes;   // details: the case's vector, the guarding comparisons, ...
  std::vector<ContextPair> context; // the last agreeing commits, oldest first
  std::vector<Observed> ref_next;   // what the reference did next
};

// The reference's last store to a word, for naming the store behind a wrong
// load when the log has no stores.
struct StoreSeen {
  std::uint32_t pc = 0, addr = 0, value = 0;
  std::uint64_t ordinal = 0;
};

// Where the comparison started in the reference's commit stream.
struct DiffStart {
  enum Kind : std::uint8_t { First, Joined, Given, Nowhere } kind = First;
  std::uint64_t ref_commit = 1, instruction = 0;
  std::uint32_t at_pc = 0;
  Observed first, expected;  // Nowhere: the log's first commit and the reference's
};

struct DiffFacts;  // diff/report.hpp
struct Shadow;     // diff/engine_state.hpp
struct Explained;  // diff/diagnosis_rules.hpp

class DiffEngine {
 public:
  enum class Verdict : std::uint8_t { Match, Mismatch };

  // The program must outlive the engine.
  DiffEngine(const run::Program& program, DiffOptions options);
  ~DiffEngine();

  // One RTL commit. Mismatch at the first divergence; after that every call
  // returns Mismatch and changes nothing.
  Verdict feed(const Observed& rtl);
  Verdict feed(const LogRecord& r);
  // The RTL log has ended: Match when the reference's run had reached its
  // end (test_finish or the exception spin loop) by then.
  Verdict finish();

  // The reference's next logged commit, the one the next feed() is compared
  // with; nullptr when its run has ended.
  const Observed* expected();

  const Divergence* divergence() const { return div_ ? &*div_ : nullptr; }
  std::uint64_t agreed() const { return agreed_; }
  // Spinning blocks taken from the reference in one go, and the commits
  // compared straight from them.
  std::uint64_t runs() const { return runs_; }
  std::uint64_t run_commits() const { return run_commits_; }
  // Where the run ended, in words, once finish() has agreed ("the run reached
  // test_finish after 96,789 instructions; the log follows the spin loop for 3 more commits").
  std::string ending() const;

  // A log that starts late: whether the RTL's first commit is the one the
  // reference makes next (a commit with x or z counts as one: it is compared).
  bool starts_here(const Observed& first);
  // The ordinal of the reference instruction whose commit is the first of
  // these, the rest following it (stores looked at only when the commits
  // hold one); nullopt when the reference's run holds no such place.
  static std::optional<std::uint64_t> find_join(const run::Program& program, run::RunOptions options,
                                                std::span<const Observed> first);
  // The reference's commits before that instruction, or before its logged
  // commit n (1-based), are taken as the log's without comparing them;
  // rtl_stores: the log's first commits hold a store (else the reference's
  // stores before the start are not counted). false when the run ends first.
  bool start_at_instruction(std::uint64_t ordinal, bool rtl_stores);
  bool start_at_commit(std::uint64_t n, bool rtl_stores);
  // The log's first commit is not the reference's first, and it joins the
  // reference's stream nowhere: said in the reports (unless only its value
  // differs: a divergence at the first commit), compared from the first.
  void joins_nowhere(const Observed& first);
  // Whether the comparison started past the reference's first commit.
  bool started_late() const { return start_.kind == DiffStart::Joined || start_.kind == DiffStart::Given; }

  // A divergence that comes from the set-up rather than the core: its
  // diagnosis replaced, the rest kept.
  void blame_setup(Diagnosis kind, std::string text);
  // A skip-delay-reg divergence that the log may yet settle: whether the
  // RTL's board seems to read the register as zero, and the verdict of the
  // log compared again with that board (board: it agrees to its end; else it
  // diverges, and the core's own diagnosis comes back), how in words.
  bool suspects_skip_delay() const { return div_ && div_->kind == Diagnosis::SkipDelayReg && !skip_delay_text_.empty(); }
  bool skip_delay_zero() const { return skip_delay_zero_; }
  void settle_skip_delay(bool board, const std::string& how);
  // Whether the divergence looks like another image's run: it stands at a
  // constant load in the first case of a test, and the RTL's commits in that
  // case (rtl: the log's commits from the divergence on) hold none of the
  // case's vector values; or the RTL entered another test procedure than the
  // reference. The words for it, "" when it does not.
  std::string another_image(std::span<const Observed> rtl) const;

  // The reports (diff/report.hpp), from what the engine knows now.
  std::string report_text() const;
  std::string report_json() const;
  DiffFacts facts() const;

  // The log's layout, named in the reports ("pc-reg-value"; detected or given).
  // The log's last line, cut off in the middle (0: none), for the JSON report.
  void set_cut_line(std::uint64_t line) { cut_line_ = line; }
  void set_log_format(std::string name, bool detected) {
    log_format_ = std::move(name);
    log_format_detected_ = detected;
  }
  // The log's lines that are no commit, skipped: how many and the first few
  // (line, text), for the reports' first lines.
  void set_skipped(std::uint64_t count, std::vector<std::pair<std::uint64_t, std::string>> first) {
    skipped_ = count;
    first_skipped_ = std::move(first);
  }
  // Whether stores are compared: decided (by the rule or from the log) and how.
  bool stores_decided() const { return stores_decided_; }
  bool stores_compared() const { return stores_compared_; }

  const ImageMap& map() const { return map_; }

 private:
  class Sink;
  // A spinning block's passes, taken from the core in one go and compared
  // commit by commit without a record each; the rest of the engine sees
  // them only once settle() has laid them out as single commits.
  struct Run {
    static constexpr std::size_t kValues = 16384;  // values one run holds at most
    static constexpr std::size_t kMaxContext = 4096;  // with more context commits there are no runs
    bool active = false;
    bool started = false;        // the instructions before it are behind the comparison point
    std::uint32_t pc = 0, len = 0, writes = 0;
    std::uint64_t base = 0;      // ordinal of the first pass's first instruction
    std::uint64_t slot = 0;      // its slot
    std::uint64_t total = 0;     // commits in the run
    std::uint64_t next = 0;      // commits taken so far
    std::uint32_t index = 0;     // of the next one within its pass
    std::uint64_t pass_base = 0; // ordinal of its pass's first instruction
    std::uint64_t spin_first = 0;  // ordinal of its first instruction inside a spin loop, 0 for none
    bool spin_exception = false;   // that spin loop is the exception entry's
    std::uint32_t words[core::SpinBlock::kMaxLen] = {};
    std::uint8_t rd[core::SpinBlock::kMaxLen] = {};    // per instruction
    std::uint8_t prior[core::SpinBlock::kMaxLen] = {}; // per instruction: its pass's writes before it
    std::uint8_t at[core::SpinBlock::kMaxLen] = {};    // per write: its instruction
    bool loose[core::SpinBlock::kMaxLen] = {};         // per write: inside a spin loop (the value does not count)
    std::vector<std::uint32_t> values;
    std::vector<Observed> rtl;   // the RTL's last commits, by number & rtl_mask
    std::size_t rtl_mask = 0;
  };
  std::uint32_t* begin_run(const core::SpinBlock& s, std::uint64_t& passes);
  void end_run(std::uint64_t passes);
  bool take_run(const Observed& rtl);
  void settle();
  Retired run_retired(std::uint64_t ordinal) const;
  Observed run_commit(std::uint64_t i) const;
  // Runs the reference until n logged commits wait ahead of the comparison
  // point; runs: a spinning block may be taken as a run (nothing else waits).
  bool fill(std::size_t n, bool runs = false);
  void pass(std::uint64_t ordinal);
  int spin_loop(std::uint32_t pc) const;
  const Retired* retired(std::uint64_t ordinal) const;
  // The first commit that differs (rtl null: the log ended; ref null: the
  // reference's run did), diagnosed by the first rule that matches.
  void diagnose(const Observed* rtl, const Observed* ref);
  void diverge(Diagnosis kind, std::string_view name, const Observed* rtl, const Observed* ref, Explained why);
  bool suspect_skip_delay(const Observed& rtl, const Observed& ref);
  void add_case_notes(const Place& p);
  void decide_stores(bool compared);

  // The reference's last store to each word (physical word address).
  std::unordered_map<std::uint32_t, StoreSeen> stores_seen_;
  bool stores_decided_ = false;
  bool stores_compared_ = true;
  std::uint64_t rtl_store_lines_ = 0;    // store lines in the log
  std::uint64_t skipped_store_lines_ = 0;
  std::optional<Observed> first_ref_store_;  // the reference's first store, once made
  std::string log_format_;
  bool log_format_detected_ = false;
  std::uint64_t cut_line_ = 0;
  std::uint64_t skipped_ = 0;
  std::vector<std::pair<std::uint64_t, std::string>> first_skipped_;
  DiffStart start_;
  std::string skip_delay_text_;     // the set-up mistake in words, while unsettled
  bool skip_delay_zero_ = false;
  Diagnosis core_kind_ = Diagnosis::None;  // the core's diagnosis of a skip-delay-reg divergence
  std::string_view core_name_;
  std::string core_diagnosis_;
  bool skip_commit(bool rtl_stores);
  void forget_skipped();

  const run::Program& program_;
  DiffOptions opt_;
  ImageMap map_;
  ReferenceStream ref_;
  Ring<Observed> ahead_;            // the reference's next logged commits
  Ring<Retired> pending_;           // retired by the reference, not yet behind the comparison point;
                                    // behind() holds the last ones behind it
  Recent<ContextPair> context_;
  std::unique_ptr<Shadow> shadow_;
  std::unique_ptr<Sink> sink_;
  Run run_;
  Observed run_expected_;
  std::uint64_t runs_ = 0, run_commits_ = 0;
  std::uint64_t produced_ = 0;            // reference instructions retired so far
  std::optional<Divergence> div_;
  std::uint64_t agreed_ = 0;
  std::uint64_t rtl_commits_ = 0;
  std::uint64_t ref_logged_ = 0;          // reference commits taken off ahead_
  std::uint64_t finish_ordinal_ = 0;      // first retirement inside a spin loop, 0 if none yet
  std::uint64_t spin_commits_ = 0;        // agreeing commits inside the spin loops
  bool exception_spin_ = false;
  bool finished_ = false;
};

}  // namespace sbst::cosim
