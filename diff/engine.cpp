// The diff engine's stream alignment: the reference core runs ahead of the
// comparison point into a window of its retired instructions and logged
// commits, each RTL commit is compared with the next of them, and the
// instructions before it move behind the comparison point, where the
// diagnoses look. Spinning blocks go through the fast path of
// diff/spin_runs.cpp; a divergence is handed to the diagnosis rules of
// diff/diagnoses.cpp.
#include "diff/engine_state.hpp"
#include "diff/report.hpp"
#include "run/format.hpp"
#include "util/file.hpp"

namespace sbst::cosim {

namespace {

using run::grouped;
using util::hex32;

constexpr std::size_t kLookahead = 16;     // reference commits looked at for a skipped write
constexpr std::uint64_t kQuietLimit = 1u << 20;  // retired instructions without a logged commit before giving up

bool same(const Observed& r, const Observed& e) {
  return !r.unknown && same_pc(r.pc, e.pc) && r.store == e.store && r.value == e.value &&
         (r.store ? r.addr == e.addr && (!r.lanes || r.lanes == e.lanes) : r.reg == e.reg);
}

}  // namespace

DiffEngine::DiffEngine(const run::Program& program, DiffOptions options)
    : program_(program),
      opt_([&] {
        options.run.max_instructions = options.max_instructions;
        return options;
      }()),
      map_(program_),
      ref_(program_, opt_.run, true),
      pending_(kDiffHistory),
      context_(opt_.context),
      shadow_(std::make_unique<Shadow>()),
      sink_(std::make_unique<Sink>(*this)) {
  if (opt_.stores != StoreRule::Auto) {
    stores_decided_ = true;
    stores_compared_ = opt_.stores == StoreRule::Yes;
  }
  run_.values.resize(Run::kValues);
  std::size_t n = 1;
  while (n < opt_.context && n < Run::kMaxContext) n *= 2;
  run_.rtl.resize(n);
  run_.rtl_mask = n - 1;
}

DiffEngine::~DiffEngine() = default;

// Takes the reference's retired instructions straight into pending_ and
// their logged commits into ahead_; the core stops at the end of the block in
// which enough commits are waiting.
class DiffEngine::Sink : public core::CommitSink {
 public:
  explicit Sink(DiffEngine& e) : core::CommitSink(true), e_(e) {}
  bool commit(const core::Commit& c) override {
    Retired& r = e_.pending_.push_slot();
    static_cast<core::Commit&>(r) = c;
    const std::uint64_t ordinal = r.ordinal = ++e_.produced_;
    if (c.mem == core::Commit::Mem::Store) [[unlikely]] {
      Observed o;
      o.ordinal = ordinal;
      o.pc = c.pc;
      o.store = true;
      o.addr = c.addr;
      const StoreBytes sb = store_bytes(c.word, c.addr, c.data);
      o.value = sb.value;
      o.lanes = sb.lanes;
      e_.stores_seen_[c.addr & 0x1FFFFFFCu] = StoreSeen{c.pc, c.addr, c.data, ordinal};
      if (!e_.first_ref_store_) e_.first_ref_store_ = o;
      if (e_.stores_compared_) e_.ahead_.push_slot() = o;
    }
    if (c.rd) {
      Observed& o = e_.ahead_.push_slot();
      o = Observed{};
      o.ordinal = ordinal;
      o.pc = c.pc;
      o.reg = c.rd;
      o.value = c.value;
    }
    return e_.ahead_.size() < kBatch && e_.pending_.size() < kQuietLimit;
  }
  std::uint32_t* spin(const core::SpinBlock& s, std::uint64_t& passes, bool& stop) override {
    stop = false;
    passes = 0;
    return runs ? e_.begin_run(s, passes) : nullptr;
  }
  bool spun(std::uint64_t passes, bool) override {
    e_.end_run(passes);
    return false;  // nothing may follow the run until it is settled
  }
  static constexpr std::size_t kBatch = 256;
  bool runs = false;  // a spinning block may be taken as a run (fill's to say, for each stretch it pumps)

 private:
  DiffEngine& e_;
};

// The reference instructions not yet behind the comparison point, in order.
// ahead_ holds their logged commits, pending_ all of them.
bool DiffEngine::fill(std::size_t n, bool runs) {
  while (ahead_.size() < n) {
    const std::size_t before = pending_.size();
    sink_->runs = runs;
    if (!ref_.pump(*sink_)) return false;
    if (run_.active) return true;
    // A run that retires instruction after instruction without a commit (a
    // core sliding through nops) is given up on.
    if (ahead_.size() < n && pending_.size() >= kQuietLimit && pending_.size() >= before) return false;
  }
  return true;
}

// Moves the reference instructions before ordinal behind the comparison point.
void DiffEngine::pass(std::uint64_t ordinal) {
  while (!pending_.empty() && pending_.front().ordinal < ordinal) {
    const Retired& c = pending_.front();
    shadow_->apply(c);
    if (!finish_ordinal_) {
      const int spin = spin_loop(c.pc);
      if (spin) {
        finish_ordinal_ = c.ordinal;
        exception_spin_ = spin == 2;
      }
    }
    pending_.pop_front();
  }
}

const Retired* DiffEngine::retired(std::uint64_t ordinal) const { return find_retired(pending_, ordinal); }

// 1 inside the spin loop at test_finish, 2 inside the one at the exception entry.
int DiffEngine::spin_loop(std::uint32_t pc) const {
  switch (map_.end_loops().at(pc)) {
    case run::EndLoops::Which::Finish: return 1;
    case run::EndLoops::Which::Exception: return 2;
    case run::EndLoops::Which::None: break;
  }
  return 0;
}

const Observed* DiffEngine::expected() {
  if (run_.active && run_.next == run_.total) settle();
  bool more = true;
  if (!run_.active && ahead_.empty() && !div_ && !finished_) more = fill(1, true);
  if (run_.active) {  // a commit of it is still to come
    run_expected_ = run_commit(run_.next);
    return &run_expected_;
  }
  if (!more || !fill(1)) return nullptr;
  return &ahead_.front();
}

DiffEngine::Verdict DiffEngine::feed(const LogRecord& r) {
  return feed(observed(r));
}

// Stores are compared from now on, or (a log of register writes alone) the
// reference's are dropped, those waiting included.
void DiffEngine::decide_stores(bool compared) {
  stores_decided_ = true;
  stores_compared_ = compared;
  if (compared) return;
  std::vector<Observed> keep;
  for (std::size_t i = 0; i < ahead_.size(); ++i)
    if (!ahead_[i].store) keep.push_back(ahead_[i]);
  ahead_.clear();
  for (const Observed& o : keep) ahead_.push_back(o);
}

DiffEngine::Verdict DiffEngine::feed(const Observed& rtl) {
  if (div_ || finished_) return Verdict::Mismatch;
  if (rtl.store) [[unlikely]] {
    ++rtl_store_lines_;
    if (!stores_decided_) decide_stores(true);
    if (!stores_compared_) {
      ++skipped_store_lines_;
      return Verdict::Match;
    }
  }
  bool take = true;  // the next run may be taken
  if (run_.active) {
    if (run_.next < run_.total) {
      if (take_run(rtl)) [[likely]]
        return Verdict::Match;
      take = false;
    }
    settle();
  }
  bool more = true;  // the reference has a commit to compare
  if (take && ahead_.empty()) {
    more = fill(1, true);
    if (run_.active) {
      if (take_run(rtl)) return Verdict::Match;
      settle();
    }
  }
  ++rtl_commits_;
  // The reference's first store, and the log has shown none: a log of
  // register writes alone.
  if (more && !stores_decided_ && fill(1) && ahead_.front().store) decide_stores(false);
  if (!more || !fill(1)) {
    diagnose(&rtl, nullptr);
    return Verdict::Mismatch;
  }
  const Observed& e = ahead_.front();
  pass(e.ordinal);
  const bool spin = spin_loop(e.pc) != 0;
  // Nothing reads $t0 in the spin loops, and cores differ in what a read three
  // slots after its write sees: there only the PC and the register count.
  const bool match = same(rtl, e) || (spin && !rtl.unknown && !rtl.store && !e.store && same_pc(rtl.pc, e.pc) && rtl.reg == e.reg);
  if (match) {
    context_.push({rtl, e});
    if (spin) ++spin_commits_;
    ++agreed_;
    ++ref_logged_;
    ahead_.pop_front();
    return Verdict::Match;
  }
  fill(kLookahead);
  const Observed ref = ahead_.front();
  ++ref_logged_;
  diagnose(&rtl, &ref);
  if (!rtl.unknown) suspect_skip_delay(rtl, ref);
  return Verdict::Mismatch;
}

DiffEngine::Verdict DiffEngine::finish() {
  if (div_) return Verdict::Mismatch;
  if (finished_) return Verdict::Match;
  if (run_.active) settle();
  fill(1);
  if (!ahead_.empty()) pass(ahead_.front().ordinal);
  const bool at_end = finish_ordinal_ != 0 || (!ahead_.empty() && [&] {
    const Role r = map_.at(ahead_.front().pc).role;
    if (r == Role::SpinFinish || r == Role::SpinException) {
      // The log stops at the first pass of the spin loop: the run is over.
      if (!finish_ordinal_) {
        finish_ordinal_ = ahead_.front().ordinal;
        exception_spin_ = r == Role::SpinException;
      }
      return true;
    }
    return false;
  }());
  if (at_end || ahead_.empty()) {
    finished_ = true;
    return Verdict::Match;
  }
  fill(kLookahead);
  ++ref_logged_;
  const Observed ref = ahead_.front();
  diagnose(nullptr, &ref);
  return Verdict::Mismatch;
}

std::string DiffEngine::ending() const {
  if (!finish_ordinal_) return "the log ended with the reference still running";
  std::string s = exception_spin_ ? "the run ended in the exception spin loop at 0xBFC00380 after "
                                  : "the run reached test_finish (" + hex32(program_.test_finish) + ") after ";
  s += grouped(finish_ordinal_ - 1) + " instructions";
  if (spin_commits_) s += "; the log follows the spin loop for " + grouped(spin_commits_) + " more commits";
  return s;
}

DiffFacts DiffEngine::facts() const {
  return DiffFacts{.map = map_,
                   .agreed = agreed_,
                   .divergence = divergence(),
                   .ending = div_ ? std::string() : ending(),
                   .start = start_,
                   .log_format = log_format_,
                   .log_format_detected = log_format_detected_,
                   .cut_line = cut_line_,
                   .skipped = skipped_,
                   .first_skipped = first_skipped_,
                   .stores_rule = opt_.stores,
                   .stores_decided = stores_decided_,
                   .stores_compared = stores_compared_,
                   .store_lines = rtl_store_lines_,
                   .skipped_store_lines = skipped_store_lines_,
                   .first_ref_store = first_ref_store_,
                   .testbench = opt_.testbench};
}

std::string DiffEngine::report_text() const { return cosim::report_text(facts()); }
std::string DiffEngine::report_json() const { return cosim::report_json(facts()); }

}  // namespace sbst::cosim
