#include "cosim/diff.hpp"
#include "run/format.hpp"
#include "run/json.hpp"

#include <bit>
#include <cstdio>

#include "isa/isa.hpp"
#include "util/file.hpp"

namespace sbst::cosim {

namespace {

using util::hex32;

constexpr std::size_t kHistory = 64;       // reference instructions kept behind the comparison point
constexpr std::size_t kLookahead = 16;     // reference commits looked at for a skipped write
constexpr std::uint64_t kQuietLimit = 1u << 20;  // retired instructions without a logged commit before giving up
constexpr unsigned kStaleWindow = 5;       // reads this close to a write may have seen the old value

// Commas go in from the right, so the positions still to come stay valid: 1234567 becomes 1234,567
// and then 1,234,567. Three digits or fewer stay as they are.
std::string grouped(std::uint64_t v) {
  std::string s = std::to_string(v);
  for (int i = static_cast<int>(s.size()) - 3; i > 0; i -= 3) s.insert(static_cast<std::size_t>(i), ",");
  return s;
}

using run::reg_text;

// Both sides go through canonical(), so two forms of an address that it maps to one value count as
// the same PC.
bool same_pc(std::uint32_t a, std::uint32_t b) { return core::canonical(a) == core::canonical(b); }

// The address counts for stores only and the register for register writes only; the field that
// does not apply is ignored.
bool same(const Observed& r, const Observed& e) {
  return same_pc(r.pc, e.pc) && r.store == e.store && r.value == e.value &&
         (r.store ? r.addr == e.addr : r.reg == e.reg);
}

// The result of a register instruction from its source values; nullopt for
// anything else.
std::optional<std::uint32_t> evaluate(std::uint32_t w, std::uint32_t s, std::uint32_t t) {
  using I = std::int32_t;
  const std::uint32_t imm = isa::imm16_sext(w), uimm = isa::imm16(w);
  switch (isa::decode(w)) {
    // ADD and SUB wrap like their unsigned forms: only the value matters here, not the overflow
    // exception.
    case isa::Op::ADD: case isa::Op::ADDU: return s + t;
    case isa::Op::SUB: case isa::Op::SUBU: return s - t;
    case isa::Op::AND: return s & t;
    case isa::Op::OR: return s | t;
    case isa::Op::XOR: return s ^ t;
    case isa::Op::NOR: return ~(s | t);
    case isa::Op::SLT: return static_cast<I>(s) < static_cast<I>(t) ? 1u : 0u;
    case isa::Op::SLTU: return s < t ? 1u : 0u;
    case isa::Op::SLL: return t << isa::sa(w);
    case isa::Op::SRL: return t >> isa::sa(w);
    case isa::Op::SRA: return static_cast<std::uint32_t>(static_cast<I>(t) >> isa::sa(w));
    // The mask keeps the low five bits, as the instruction does, and keeps the C++ shift defined:
    // s = 33 shifts by 1.
    case isa::Op::SLLV: return t << (s & 31);
    case isa::Op::SRLV: return t >> (s & 31);
    case isa::Op::SRAV: return static_cast<std::uint32_t>(static_cast<I>(t) >> (s & 31));
    case isa::Op::ADDI: case isa::Op::ADDIU: return s + imm;
    case isa::Op::SLTI: return static_cast<I>(s) < static_cast<I>(imm) ? 1u : 0u;
    // The immediate is sign-extended and then compared unsigned: 0xFFFF becomes 0xFFFFFFFF, so the
    // result is 1 for every s but 0xFFFFFFFF itself.
    case isa::Op::SLTIU: return s < imm ? 1u : 0u;
    case isa::Op::ANDI: return s & uimm;
    case isa::Op::ORI: return s | uimm;
    case isa::Op::XORI: return s ^ uimm;
    case isa::Op::LUI: return uimm << 16;
    // Loads end here too, as their value depends on memory; explain_value() then goes on to its
    // later diagnoses.
    default: return std::nullopt;
  }
}

}  // namespace

std::string_view diagnosis_name(Diagnosis d) {
  switch (d) {
    case Diagnosis::None: return "none";
    case Diagnosis::WrongValueIut: return "wrong-value-under-test";
    case Diagnosis::WrongValue: return "wrong-value";
    case Diagnosis::StaleRead: return "register-read-too-soon";
    case Diagnosis::PreviousContents: return "previous-contents";
    case Diagnosis::WrongRegister: return "wrong-register";
    case Diagnosis::WrongStore: return "wrong-store";
    case Diagnosis::WrongKind: return "store-or-write-mixed-up";
    case Diagnosis::MissingWrite: return "missing-write";
    case Diagnosis::DelaySlotSkipped: return "delay-slot-not-executed";
    case Diagnosis::ExtraWrite: return "extra-write";
    case Diagnosis::WrongPc: return "pc-went-elsewhere";
    case Diagnosis::LogEndedEarly: return "log-ended-early";
    case Diagnosis::ReferenceEnded: return "reference-ended";
    case Diagnosis::FromMemory: return "wrong-value-from-memory";
  }
  return "?";
}

// The reference's register file as it stood before the instruction being
// compared, with each register's previous value and when it was written.
struct DiffEngine::Shadow {
  std::uint32_t regs[32] = {};
  std::uint32_t prev[32] = {};
  std::uint64_t slot[32] = {};     // slot of the last write
  std::uint32_t pc[32] = {};       // its PC
  // Tells a register that was never written from one written in slot 0, which the slot field alone
  // cannot do.
  bool written[32] = {};
  void apply(const Retired& c) {
    // rd = 0 means no register write. Skipping it also keeps regs[0] at zero, which
    // explain_value() relies on when a source is $zero.
    if (!c.rd) return;
    // The old value has to be saved before the next line replaces it; the search for stale reads
    // works from prev.
    prev[c.rd] = regs[c.rd];
    regs[c.rd] = c.value;
    slot[c.rd] = c.slot;
    pc[c.rd] = c.pc;
    written[c.rd] = true;
  }
};

DiffEngine::DiffEngine(const run::Program& program, DiffOptions options)
    : program_(program),
      opt_([&] {
        options.run.max_instructions = options.max_instructions;
        return options;
      }()),
      map_(program_),
      ref_(program_, opt_.run, true),
      pending_(kHistory),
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
      o.value = c.data;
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
  // A spinning block is taken as a run when nothing waits before it (its
  // commits are compared straight from the values) and it commits at all
  // (a loop without a write is given up on as any quiet stretch).
  std::uint32_t* spin(const core::SpinBlock& s, std::uint64_t& passes, bool& stop) override {
    passes = 0;
    stop = false;
    if (!e_.runs_ok_ || !e_.ahead_.empty() || e_.run_.active || s.writes == 0 || e_.opt_.context > Run::kMaxContext)
      return nullptr;
    Run& r = e_.run_;
    r.pc = s.pc;
    r.len = s.len;
    r.writes = s.writes;
    r.base = e_.produced_ + 1;
    r.slot = s.slot;
    r.next = 0;
    r.index = 0;
    r.pass_base = r.base;
    r.started = false;
    r.spin_first = 0;
    r.spin_exception = false;
    unsigned w = 0;
    for (std::uint32_t p = 0; p < s.len; ++p) {
      r.words[p] = s.words[p];
      r.rd[p] = s.rd[p];
      r.prior[p] = static_cast<std::uint8_t>(w);
      const int spin = e_.spin_loop(s.pc + 4 * p);
      if (spin && !r.spin_first) {
        r.spin_first = r.base + p;
        r.spin_exception = spin == 2;
      }
      if (s.rd[p]) {
        r.at[w] = static_cast<std::uint8_t>(p);
        r.loose[w] = spin != 0;
        ++w;
      }
    }
    passes = Run::kValues / s.writes;
    return r.values.data();
  }
  bool spun(std::uint64_t passes, bool) override {
    Run& r = e_.run_;
    r.total = passes * r.writes;
    r.active = true;
    ++e_.runs_;
    e_.produced_ += passes * r.len;
    return false;  // nothing may follow the run until it is settled
  }
  static constexpr std::size_t kBatch = 256;

 private:
  DiffEngine& e_;
};

// The reference instructions not yet behind the comparison point, in order.
// ahead_ holds their logged commits, pending_ all of them.
bool DiffEngine::fill(std::size_t n) {
  while (ahead_.size() < n) {
    const std::size_t before = pending_.size();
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
  // The comparison is strict: the instruction with this ordinal stays at the front, so the shadow
  // holds the registers as that instruction found them.
  while (!pending_.empty() && pending_.front().ordinal < ordinal) {
    const Retired& c = pending_.front();
    shadow_->apply(c);
    // Only the first instruction inside a spin loop sets this, so finish_ordinal_ marks where the
    // program proper ended.
    if (!finish_ordinal_) {
      const int spin = spin_loop(c.pc);
      if (spin) {
        finish_ordinal_ = c.ordinal;
        exception_spin_ = spin == 2;
      }
    }
    // The popped instruction can still be reached through behind(), which is where retired() looks
    // for it later.
    pending_.pop_front();
  }
}

// Null when the instruction has dropped out of the history or has not been produced yet, so
// callers must test the result. The search is linear, but it runs only when a mismatch is being
// explained.
const Retired* DiffEngine::retired(std::uint64_t ordinal) const {
  for (std::size_t i = 0; i < pending_.size(); ++i)
    if (pending_[i].ordinal == ordinal) return &pending_[i];
  for (std::size_t i = 0; i < pending_.behind_size(); ++i)
    if (pending_.behind(i).ordinal == ordinal) return &pending_.behind(i);
  return nullptr;
}

// 1 inside the spin loop at test_finish, 2 inside the one at the exception entry.
int DiffEngine::spin_loop(std::uint32_t pc) const {
  pc = core::canonical(pc);
  // The unsigned difference checks both ends at once and covers three instructions: an offset of 8
  // is inside, 12 is not, and a PC below the start wraps to a large number. Only pc is
  // canonicalised, so test_finish must already have that form.
  if (pc - program_.test_finish < 12) return 1;
  if (pc - core::kExceptionVector < 12) return 2;
  return 0;
}

// Shows the next reference commit without taking it, or null when none will come. The result
// points into run_expected_ or ahead_, so it should not be kept across further calls. A run that
// is used up is settled first, which allows the next loop to be taken as a run.
const Observed* DiffEngine::expected() {
  if (run_.active && run_.next == run_.total) settle();
  bool more = true;
  if (!run_.active && ahead_.empty() && !div_ && !finished_) {
    runs_ok_ = true;
    more = fill(1);
    runs_ok_ = false;
  }
  if (run_.active) {  // a commit of it is still to come
    run_expected_ = run_commit(run_.next);
    return &run_expected_;
  }
  if (!more || !fill(1)) return nullptr;
  return &ahead_.front();
}

// The next commit of the run, against the RTL's: true when they agree (and
// it is taken), false to settle the run and compare as usual.
bool DiffEngine::take_run(const Observed& rtl) {
  Run& r = run_;
  if (!r.started) [[unlikely]] {
    pass(r.base);  // what retired before the run
    r.started = true;
  }
  const unsigned i = r.index;
  const unsigned at = r.at[i];
  // The instructions before this commit are behind the comparison point now.
  if (r.spin_first && !finish_ordinal_ && r.spin_first < r.pass_base + at) [[unlikely]] {
    finish_ordinal_ = r.spin_first;
    exception_spin_ = r.spin_exception;
  }
  const std::uint32_t pc = r.pc + 4 * at;
  const bool loose = r.loose[i];
  // The plain PC comparison comes first to spare the common case two calls of canonical().
  if (rtl.store || rtl.reg != r.rd[at] || (rtl.pc != pc && !same_pc(rtl.pc, pc)) ||
      (rtl.value != r.values[r.next] && !loose))
    return false;
  // The context takes the RTL's side now and the reference's when the run settles.
  r.rtl[r.next & r.rtl_mask] = rtl;
  if (loose) ++spin_commits_;
  ++run_commits_;
  ++rtl_commits_;
  ++agreed_;
  ++ref_logged_;
  ++r.next;
  // index walks the writes within a pass and pass_base the passes, which avoids a division for
  // each commit.
  if (++r.index == r.writes) {
    r.index = 0;
    r.pass_base += r.len;
  }
  return true;
}

// The run's retired instruction of this ordinal, as the core reports it
// commit by commit (an instruction that writes nothing carries the value
// its pass wrote last, as the traced path leaves it).
Retired DiffEngine::run_retired(std::uint64_t ordinal) const {
  const Run& r = run_;
  const std::uint64_t off = ordinal - r.base;
  // Say base = 101, three instructions a pass, the first and third writing. Ordinal 106 has offset
  // 5, so pass 1 and position 2, and its value is values[1 * 2 + 1] = values[3]. Ordinal 105
  // writes nothing and carries the value before that, values[2].
  const std::uint64_t pass = off / r.len;
  const std::uint32_t p = static_cast<std::uint32_t>(off % r.len);
  Retired x;
  x.slot = r.slot + off;
  x.pc = r.pc + 4 * p;
  x.word = r.words[p];
  x.rd = r.rd[p];
  const unsigned before = r.prior[p];
  if (r.rd[p]) x.value = r.values[pass * r.writes + before];
  else if (before) x.value = r.values[pass * r.writes + before - 1];
  x.ordinal = ordinal;
  return x;
}

// The run's commit i (from 0).
Observed DiffEngine::run_commit(std::uint64_t i) const {
  const Run& r = run_;
  const std::uint32_t at = r.at[i % r.writes];
  Observed o;
  o.ordinal = r.base + (i / r.writes) * r.len + at;
  o.pc = r.pc + 4 * at;
  o.reg = r.rd[at];
  o.value = r.values[i];
  return o;
}

// Lays the run out as the commit-by-commit path has it: the shadow register
// file and the history behind the comparison point as they stand after the
// commits taken, the instructions after it waiting, their commits ahead.
void DiffEngine::settle() {
  Run& r = run_;
  r.active = false;
  const std::uint64_t k = r.next;
  // One past the run's last ordinal; total / writes is the number of passes.
  const std::uint64_t end = r.base + (r.total / r.writes) * r.len;
  std::uint64_t from = r.base;  // first instruction still waiting
  // If no commit was taken, the shadow and the history stay as they are and the whole run is
  // queued as waiting.
  if (k) {
    // Only the newest pairs are rebuilt, at most opt_.context of them, and the ring still holds
    // the RTL side of each.
    for (std::uint64_t i = k > opt_.context ? k - opt_.context : 0; i < k; ++i) {
      ContextPair& c = context_.push_slot();
      c.rtl = r.rtl[i & r.rtl_mask];
      c.ref = run_commit(i);
    }
    // The instruction of the last commit taken stays in the waiting part, just as pass() leaves it
    // after an ordinary match.
    from = run_commit(k - 1).ordinal;
    // Two passes' writes make every register's last value and the one before it.
    const std::uint64_t w = r.writes;
    // The last commit taken is left out because its instruction still waits. With k = 10 and two
    // writes a pass, commits 5 to 8 are applied, which is two full passes.
    for (std::uint64_t i = k - 1 > 2 * w ? k - 1 - 2 * w : 0; i + 1 < k; ++i) {
      const Observed o = run_commit(i);
      shadow_->apply(run_retired(o.ordinal));
    }
    if (r.spin_first && !finish_ordinal_ && r.spin_first < from) {
      finish_ordinal_ = r.spin_first;
      exception_spin_ = r.spin_exception;
    }
    const std::uint64_t h = from - r.base > kHistory ? from - kHistory : r.base;
    // pending_ is empty at this point, since take_run() passed everything older before the first
    // commit. Each push and pop therefore sends exactly this instruction into the history.
    for (std::uint64_t o = h; o < from; ++o) {
      pending_.push_slot() = run_retired(o);
      pending_.pop_front();
    }
  }
  // Instructions from before the run can still be queued if nothing was taken; these go in behind
  // them, so the ordinals keep rising.
  for (std::uint64_t o = from; o < end; ++o) pending_.push_slot() = run_retired(o);
  for (std::uint64_t i = k; i < r.total; ++i) ahead_.push_slot() = run_commit(i);
}

DiffEngine::Verdict DiffEngine::feed(const LogRecord& r) {
  Observed o;
  o.line = r.line;
  o.pc = r.pc;
  o.store = r.store;
  o.reg = r.reg;
  o.addr = r.addr;
  o.value = r.value;
  return feed(o);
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
    runs_ok_ = true;
    more = fill(1);
    runs_ok_ = false;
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
    diverge(Diagnosis::ReferenceEnded, rtl, nullptr,
            "the reference run ended (" +
                std::string(ref_.end() == ReferenceStream::End::Limit ? "instruction limit" : "no further write") +
                ") while the RTL log goes on");
    return Verdict::Mismatch;
  }
  const Observed& e = ahead_.front();
  pass(e.ordinal);
  const bool spin = spin_loop(e.pc) != 0;
  // Nothing reads $t0 in the spin loops, and cores differ in what a read three
  // slots after its write sees: there only the PC and the register count.
  const bool match = same(rtl, e) || (spin && !rtl.store && !e.store && same_pc(rtl.pc, e.pc) && rtl.reg == e.reg);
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
  if (same_pc(rtl.pc, ref.pc)) explain_value(rtl, ref);
  else explain_pc(rtl, ref);
  return Verdict::Mismatch;
}

// To be called once the log is exhausted. The outcome is kept, so a second call gives the same
// verdict.
DiffEngine::Verdict DiffEngine::finish() {
  if (div_) return Verdict::Mismatch;
  if (finished_) return Verdict::Match;
  if (run_.active) settle();
  fill(1);
  if (!ahead_.empty()) pass(ahead_.front().ordinal);
  // The log may stop inside a spin loop, or just before the reference's first commit there. An
  // instruction of the loop that writes nothing may already have been passed, and then
  // finish_ordinal_ is set.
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
  // A reference with no further commit also counts as agreement, since the log then lacks nothing.
  if (at_end || ahead_.empty()) {
    finished_ = true;
    return Verdict::Match;
  }
  fill(kLookahead);
  // Stands in for the RTL commit that diverge() expects. It is removed again below, so the reports
  // say that the log ended instead of printing an empty commit.
  Observed none;
  ++ref_logged_;
  diverge(Diagnosis::LogEndedEarly, none, &ahead_.front(),
          "the RTL log ends after " + grouped(rtl_commits_) + " commits, but the run goes on: the reference's next commit is " +
              describe(ahead_.front()) + " at " + map_.where(ahead_.front().pc) +
              ". The simulation stopped early, the core hung, or it stopped writing back");
  div_->rtl.reset();
  return Verdict::Mismatch;
}

std::string DiffEngine::ending() const {
  if (!finish_ordinal_) return "the log ended with the reference still running";
  // finish_ordinal_ is the first instruction inside the loop, so one less is the number retired
  // before it: 1001 reads as 1,000 instructions.
  std::string s = exception_spin_ ? "the run ended in the exception spin loop at 0xBFC00380 after "
                                  : "the run reached test_finish (" + hex32(program_.test_finish) + ") after ";
  s += grouped(finish_ordinal_ - 1) + " instructions";
  if (spin_commits_) s += "; the log follows the spin loop for " + grouped(spin_commits_) + " more commits";
  return s;
}

std::string DiffEngine::describe(const Observed& o) const {
  if (o.store) return hex32(o.pc) + " store " + hex32(o.value) + " to " + hex32(o.addr);
  return hex32(o.pc) + " " + reg_text(o.reg) + " = " + hex32(o.value);
}

// Records the divergence from the queues as they stand, so the lookahead has to be filled
// beforehand. ref is null when the reference has ended, and the place then comes from the RTL's
// PC.
void DiffEngine::diverge(Diagnosis kind, const Observed& rtl, const Observed* ref, std::string diagnosis) {
  Divergence d;
  d.kind = kind;
  d.rtl_commit = rtl_commits_;
  d.ref_commit = ref_logged_;
  d.rtl = rtl;
  if (ref) {
    d.ref = *ref;
    d.place = map_.at(ref->pc);
    // A second place is kept only when the two sides stand at different PCs. With an early end of
    // the log there is no RTL PC to look up.
    if (!same_pc(rtl.pc, ref->pc) && kind != Diagnosis::LogEndedEarly) d.rtl_place = map_.at(rtl.pc);
  } else {
    d.place = map_.at(rtl.pc);
  }
  d.diagnosis = std::move(diagnosis);
  for (std::size_t i = 0; i < context_.size(); ++i) d.context.push_back(context_[i]);
  // With a reference commit given, ahead_[0] is that commit, so the list of what follows starts at
  // 1. It stops at six entries.
  for (std::size_t i = ref ? 1 : 0; i < ahead_.size() && d.ref_next.size() < 6; ++i) d.ref_next.push_back(ahead_[i]);
  // From here on feed(), finish() and expected() treat the comparison as over. The case notes are
  // added afterwards because they are written into div_.
  div_ = std::move(d);
  if (ref) add_case_notes(div_->place);
}

void DiffEngine::add_case_notes(const Place& p) {
  if (!p.kase) return;
  const image::CaseRecord& c = *p.kase;
  // c.end is one past the case, so the last instruction shown is at end - 4.
  div_->notes.push_back("case     test " + std::to_string(c.test) + " case " + std::to_string(c.index) + " (" + c.tmpl +
                        "), " + hex32(c.begin) + "-" + hex32(c.end - 4));
  div_->notes.push_back("vector   " + ImageMap::vector_text(c));
  std::string checks;
  for (const auto& ch : c.checks) {
    if (!checks.empty()) checks += "; ";
    const std::uint32_t w = program_.word_at(ch.at).value_or(0);
    checks += ch.what + " at " + hex32(ch.at) + " (" + isa::disassemble(w, ch.at) + ")";
  }
  if (!checks.empty()) div_->notes.push_back("checks   " + checks);
  char pw[64];
  // The test number fills the top byte and the number before it the low 24 bits: test 5 gives
  // 0x05000004.
  std::snprintf(pw, sizeof pw, "0x%02X%06X", static_cast<unsigned>(c.test), static_cast<unsigned>(c.test - 1));
  div_->notes.push_back("board    a failure here shows as progress word " + std::string(pw) +
                        " (when the tests before it passed)");
}

void DiffEngine::explain_value(const Observed& rtl, const Observed& ref) {
  const Place p = map_.at(ref.pc);
  const Retired* ins = retired(ref.ordinal);
  const std::uint32_t w = ins ? ins->word : program_.word_at(ref.pc).value_or(0);
  const std::string insn = isa::disassemble(w, ref.pc);
  if (rtl.store != ref.store) {
    diverge(Diagnosis::WrongKind, rtl, &ref,
            rtl.store ? "the RTL logs a store where " + insn + " writes " + reg_text(ref.reg)
                      : "the RTL logs a register write where " + insn + " stores");
    return;
  }
  if (!rtl.store && rtl.reg != ref.reg) {
    diverge(Diagnosis::WrongRegister, rtl, &ref,
            "a write to the wrong register: " + insn + " writes " + reg_text(ref.reg) + ", the RTL wrote " +
                reg_text(rtl.reg) + (rtl.value == ref.value ? " (with the right value)" : " = " + hex32(rtl.value)) +
                ": the destination field is decoded or routed wrongly");
    return;
  }
  const Shadow& sh = *shadow_;
  if (rtl.store && rtl.addr != ref.addr) {
    // The base register as the log shows it agrees (every write to it so far
    // matched): when the addresses differ in a few bits, the adder's result
    // lost or gained them on its way to the memory.
    const unsigned base = isa::rs(w);
    const std::uint32_t bits = rtl.addr ^ ref.addr;
    const int n = std::popcount(bits);
    std::string why = " (the base register or the offset went wrong)";
    if (n <= 3) {
      std::string names;
      for (unsigned b = 0; b < 32; ++b)
        if ((bits >> b) & 1) {
          if (!names.empty()) names += " and ";
          names += std::to_string(b) + ((ref.addr >> b) & 1 ? " (cleared on the RTL)" : " (set on the RTL)");
        }
      why = ": the addresses differ in bit" + std::string(n > 1 ? "s " : " ") + names + ". The base register " +
            reg_text(base) + " = " + hex32(sh.regs[base]) +
            (sh.written[base] ? " agrees with the reference (its last write, " + hex32(sh.pc[base]) + ", matched)"
                              : " was never written: it holds its reset value on both sides") +
            " and the offset is the word's own, so the address path after the adder, or the memory's decode, " +
            (n > 1 ? "drops or flips these bits" : "drops or flips this bit");
    }
    diverge(Diagnosis::WrongStore, rtl, &ref,
            "a store to the wrong address: " + insn + " stores to " + hex32(ref.addr) + ", the RTL to " +
                hex32(rtl.addr) + why);
    return;
  }
  const std::string bits = rtl.store ? std::string() : load_bit_note(ins, rtl.value, ref.value);
  if (!rtl.store && explain_from_memory(rtl, ref, ins, insn, bits)) return;
  const std::uint64_t slot = ins ? ins->slot : 0;
  // A value the instruction gives with one of its sources as it was before
  // its latest write: the core read that register too soon.
  const std::uint32_t reads = isa::reads_mask(w);
  const unsigned rs = isa::rs(w), rt = isa::rt(w);
  for (unsigned r = 1; r < 32 && ins; ++r) {
    if (!((reads >> r) & 1) || !sh.written[r] || slot <= sh.slot[r] || slot - sh.slot[r] > kStaleWindow) continue;
    std::optional<std::uint32_t> v;
    if (rtl.store) {
      if (r == rt) v = sh.prev[r];
    } else {
      const std::uint32_t s = r == rs ? sh.prev[r] : sh.regs[rs];
      const std::uint32_t t = r == rt ? sh.prev[r] : sh.regs[rt];
      v = evaluate(w, s, t);
    }
    if (v && *v == rtl.value && *v != ref.value) {
      const unsigned d = static_cast<unsigned>(slot - sh.slot[r]);
      diverge(Diagnosis::StaleRead, rtl, &ref,
              "the core reads a register too soon after its write: it read " + reg_text(r) + " too soon: " + insn +
                  " gives " + hex32(rtl.value) +
                  " with the previous contents of " + reg_text(r) + " (" + hex32(sh.prev[r]) + "), not with " +
                  hex32(sh.regs[r]) + " that " + isa::disassemble(program_.word_at(sh.pc[r]).value_or(0), sh.pc[r]) +
                  " at " + hex32(sh.pc[r]) + " wrote " + std::to_string(d) + " slots earlier (" +
                  std::to_string(d - 1) + " between). The core needs more slots between a write and its reader " +
                  "than the image gives, or it forwards wrongly");
      return;
    }
  }
  std::string sources;
  for (unsigned r = 1; r < 32; ++r)
    if ((reads >> r) & 1) sources += (sources.empty() ? " with " : ", ") + reg_text(r) + " = " + hex32(sh.regs[r]);
  if (!rtl.store && rtl.value == sh.regs[ref.reg] && rtl.value != ref.value) {
    diverge(Diagnosis::PreviousContents, rtl, &ref,
            "the value is " + reg_text(ref.reg) + "'s previous contents (" + hex32(rtl.value) + "): " + insn + sources +
                " gives " + hex32(ref.value) + ". The write carried the old value: the core read a register too soon " +
                "after its write (it needs more slots than the image gives, or forwards wrongly), or the result " +
                "never reached the register" +
                (ins && ins->mem == core::Commit::Mem::Load
                     ? std::string(", or the load read a word that its store never reached (") + hex32(ins->addr) +
                           "), or it read another word (an address bit the memory path drops or sticks)"
                     : std::string()) +
                bits);
    return;
  }
  const std::string got = rtl.store ? "stored " + hex32(rtl.value) : "wrote " + hex32(rtl.value);
  std::string load;
  if (ins && ins->mem == core::Commit::Mem::Load) load = " (loaded from " + hex32(ins->addr) + ")";
  if (p.role == Role::Iut) {
    std::string expect;
    if (p.kase)
      for (const auto* f : ImageMap::expected_fields(*p.kase))
        expect += (expect.empty() ? "" : ", ") + hex32(f->value) + " (" + f->name + ")";
    diverge(Diagnosis::WrongValueIut, rtl, &ref,
            "a wrong value from the instruction under test: " + insn + sources + " gives " + hex32(ref.value) + load +
                (expect.empty() ? "" : "; the case expects " + expect) + "; the RTL " + got + bits);
    return;
  }
  diverge(rtl.store ? Diagnosis::WrongStore : Diagnosis::WrongValue, rtl, &ref,
          "a wrong value from " + p.text + ": " + insn + sources + " gives " + hex32(ref.value) + load + "; the RTL " +
              got + ". This instruction is not under test here, so the fault lies in " +
              std::string(isa::info(isa::decode(w)).name) + " itself or in what feeds it" + bits);
}

// A load's wrong value in a log of register writes alone: the store that
// left the word there is not in the log, so the load is the first place the
// fault shows. The store the reference made to that word is named.
// For a load that read a wrong value: the word it got stands at an address a
// few bits away, as the reference's stores left it ("" when none does).
std::string DiffEngine::load_bit_note(const Retired* ins, std::uint32_t got, std::uint32_t want) const {
  if (!ins || ins->mem != core::Commit::Mem::Load || got == want) return {};
  const std::uint32_t word = ins->addr & 0x1FFFFFFCu;
  for (unsigned b = 2; b < 29; ++b) {
    const auto it = stores_seen_.find(word ^ (1u << b));
    if (it == stores_seen_.end() || it->second.value != got) continue;
    const StoreSeen& st = it->second;
    const bool set = (ins->addr >> b) & 1;
    return ". The value the RTL loaded is the word at " + hex32(st.addr) + ", as the reference's store at " +
           hex32(st.pc) + " (" + map_.where(st.pc) + ") left it: the two addresses differ in bit " + std::to_string(b) +
           " only (" + (set ? "set in the load's address, clear in the store's" : "clear in the load's address, set in the store's") +
           "). The address path after the adder, or the memory's decode, drops or flips bit " + std::to_string(b) +
           " (for this load, or for a store)";
  }
  return {};
}

bool DiffEngine::explain_from_memory(const Observed& rtl, const Observed& ref, const Retired* ins,
                                     const std::string& insn, const std::string& bits) {
  if (stores_compared_ || !ins || ins->mem != core::Commit::Mem::Load || rtl.reg != ref.reg) return false;
  // Only a word a store left there: anything else the load got wrong itself.
  const auto it = stores_seen_.find(ins->addr & 0x1FFFFFFCu);
  if (it == stores_seen_.end()) return false;
  // The same byte or halfword with another extension is the load's own doing.
  const isa::Op op = isa::decode(ins->word);
  const std::uint32_t lanes = op == isa::Op::LB || op == isa::Op::LBU   ? 0xFFu
                              : op == isa::Op::LH || op == isa::Op::LHU ? 0xFFFFu
                                                                        : 0xFFFFFFFFu;
  if (lanes != 0xFFFFFFFFu && ((rtl.value ^ ref.value) & lanes) == 0) return false;
  const StoreSeen& st = it->second;
  const std::uint32_t sw = program_.word_at(st.pc).value_or(0);
  diverge(Diagnosis::FromMemory, rtl, &ref,
          "a wrong value from memory: " + insn + " loads " + hex32(ref.value) + " from " + hex32(ins->addr) +
              ", the RTL " + hex32(rtl.value) + ". The log has no store lines, so the stores are not compared and " +
              "this load is the first commit that shows the fault: the reference's store to that word was " +
              isa::disassemble(sw, st.pc) + " at " + hex32(st.pc) + " (" + map_.where(st.pc) + "), storing " +
              hex32(st.value) + " to " + hex32(st.addr) + " at instruction " + grouped(st.ordinal) +
              ". That store went wrong on the RTL (another address or value, or it was lost), a store elsewhere " +
              "landed on this word, or this load read another word (an address bit the memory path drops or " +
              "sticks). A log with its stores (PC M ADDR VALUE) shows which" + bits);
  return true;
}

void DiffEngine::explain_pc(const Observed& rtl, const Observed& ref) {
  // The RTL logs what the reference logged last, again.
  if (!context_.empty()) {
    const Observed& last = context_.back().ref;
    if (same_pc(rtl.pc, last.pc) && rtl.store == last.store && (rtl.store || rtl.reg == last.reg)) {
      diverge(Diagnosis::ExtraWrite, rtl, &ref,
              "an extra write: the RTL wrote again from " + hex32(rtl.pc) + " (" + map_.where(rtl.pc) +
                  "), which retired just before; the instruction executed twice (a replay after a stall or a " +
                  "flush that did not cancel it)");
      return;
    }
  }
  const Retired* ins = retired(ref.ordinal);
  const std::uint32_t w = ins ? ins->word : program_.word_at(ref.pc).value_or(0);
  // The reference's commit stands in a delay slot: whatever the branch did,
  // that instruction had to run next.
  const std::uint32_t prev = program_.word_at(ref.pc - 4).value_or(0);
  const Retired* before = retired(ref.ordinal - 1);
  if (isa::is_control_transfer(prev) && before && same_pc(before->pc, ref.pc - 4)) {
    const Retired* after = retired(ref.ordinal + 1);
    const bool taken = after && !same_pc(after->pc, ref.pc + 4);
    diverge(Diagnosis::DelaySlotSkipped, rtl, &ref,
            "a delay slot not executed: " + isa::disassemble(w, ref.pc) + " at " + hex32(ref.pc) +
                " stands in the delay slot of " + isa::disassemble(prev, ref.pc - 4) + " (" +
                (taken ? "taken" : "not taken") + " here) and runs before the " + (taken ? "target" : "next word") +
                "; the RTL's log has no " + describe(ref) + " and goes on with " + describe(rtl) + " (" +
                map_.where(rtl.pc) + "). The core squashes the delay slot" +
                (taken ? " of a taken branch or jump" : " of a branch that is not taken"));
    return;
  }
  // The RTL's commit is the one the reference makes after this instruction's:
  // its write was skipped (the value may differ as a consequence).
  for (std::size_t k = 1; k < ahead_.size(); ++k) {
    const Observed& a = ahead_[k];
    if (!same_pc(rtl.pc, a.pc) || rtl.store != a.store || (rtl.store ? rtl.addr != a.addr : rtl.reg != a.reg)) continue;
    bool one = true, stores = true;
    for (std::size_t i = 0; i < k; ++i) {
      one = one && ahead_[i].ordinal == ahead_[0].ordinal;
      stores = stores && ahead_[i].store;
    }
    // Store lines the log lacks, one instruction's or several in a row.
    if (stores && !one) {
      diverge(Diagnosis::MissingWrite, rtl, &ref,
              "missing stores: the log has no store line for " + isa::disassemble(w, ref.pc) + " at " + hex32(ref.pc) +
                  " (" + describe(ref) + ") nor for the " + std::to_string(k - 1) + " stores after it, and goes on with " +
                  describe(rtl) +
                  (rtl_store_lines_ == 0
                       ? std::string(". The log holds no store line at all: a log of register writes alone is ") +
                             "compared on them when --stores is auto (the default)"
                       : std::string(": the core skipped the stores, or the testbench does not log them all")));
      return;
    }
    if (!one) break;
    std::string then;
    if (rtl.value != a.value)
      then = "; the RTL's next commit then carries " + hex32(rtl.value) + " where the reference has " + hex32(a.value) +
             ", as the missing write implies";
    diverge(Diagnosis::MissingWrite, rtl, &ref,
            "a missing write: " + isa::disassemble(w, ref.pc) + " at " + hex32(ref.pc) + " writes " +
                (ref.store ? "memory (" + describe(ref) + ")" : reg_text(ref.reg) + " = " + hex32(ref.value)) +
                ", and the RTL log goes on with the next commit without it: the instruction was skipped, or it " +
                "executed without writing back" + then);
    return;
  }
  const Place rp = map_.at(rtl.pc);
  if (rp.role == Role::SpinException) {
    std::string after = context_.empty() ? "before its first commit" : "after " + describe(context_.back().rtl);
    diverge(Diagnosis::WrongPc, rtl, &ref,
            "the RTL took an exception: its next commit comes from the exception spin loop at 0xBFC00380, " + after +
                ". The reference's next commit is " + describe(ref) + " (" + map_.where(ref.pc) +
                "); the instruction that raised it stands between the two");
    return;
  }
  std::string culprit = transfer_culprit(rtl);
  if (!culprit.empty()) {
    diverge(Diagnosis::WrongPc, rtl, &ref,
            "the PC went elsewhere: the reference's next commit is " + describe(ref) + " (" + map_.where(ref.pc) +
                "), the RTL's is " + describe(rtl) + " (" + map_.where(rtl.pc) + "). " + culprit);
    return;
  }
  // The last control transfer the reference retired before its commit.
  const Retired* br = nullptr;
  for (std::size_t i = pending_.behind_size(); i-- > 0;)
    if (isa::is_control_transfer(pending_.behind(i).word)) {
      br = &pending_.behind(i);
      break;
    }
  std::string s = "the PC went elsewhere: the reference's next commit is " + describe(ref) + " (" + map_.where(ref.pc) +
                  "), the RTL's is " + describe(rtl) + " (" + map_.where(rtl.pc) + ")";
  if (br) {
    const Retired* after_slot = retired(br->ordinal + 2);
    const bool taken = after_slot && !same_pc(after_slot->pc, br->pc + 8);
    const Place bp = map_.at(br->pc);
    s += ". The last branch or jump before it, " + isa::disassemble(br->word, br->pc) + " at " + hex32(br->pc) + " (" +
         bp.text + "), was " + (taken ? "taken by the reference" : "not taken by the reference");
    if (taken) s += " (to " + hex32(after_slot->pc) + ")";
    s += taken ? ": on the RTL it was not taken, or went to another target"
               : ": on the RTL it was taken, or control went astray after it";
    if (bp.role == Role::Iut) s += ". That branch is the instruction under test of this case";
  }
  diverge(Diagnosis::WrongPc, rtl, &ref, s);
}

// "$t0 = 0x..., $t1 = 0x...": the registers the instruction of that ordinal
// read, as they stood when it ran (from the history behind the comparison
// point; a register written since without its earlier value there is left out).
std::string DiffEngine::operand_values(std::uint32_t word, std::uint64_t ordinal) const {
  const std::uint32_t reads = isa::reads_mask(word);
  std::string s;
  for (unsigned r = 1; r < 32; ++r) {
    if (!((reads >> r) & 1)) continue;
    std::optional<std::uint32_t> v;
    bool later = false;
    for (std::size_t i = pending_.behind_size(); i-- > 0;) {
      const Retired& c = pending_.behind(i);
      if (c.ordinal >= ordinal) {
        later = later || c.rd == r;
        continue;
      }
      if (c.rd == r) {
        v = c.value;
        break;
      }
    }
    if (!v && !later) v = shadow_->regs[r];
    if (v) s += (s.empty() ? "" : ", ") + reg_text(r) + " = " + hex32(*v);
  }
  return s;
}

// The control transfer that explains where the RTL went: among those the
// reference retired between the last agreeing commit and its next one, the
// first whose other way (the target for one the reference did not take,
// the fall-through for one it took) leads straight, through words that log
// nothing, to the word of the RTL's next commit. Empty when none does.
std::string DiffEngine::transfer_culprit(const Observed& rtl) {
  const std::uint64_t after = context_.empty() ? 0 : context_.back().ref.ordinal;
  const std::uint32_t to = core::canonical(rtl.pc);
  // Whether a word logs nothing on the way.
  auto quiet = [&](std::uint32_t w) {
    if (isa::writes_mask(w) & ~1u) return false;
    return !(stores_compared_ && (w >> 26) >= 0x28 && (w >> 26) <= 0x2E);  // a store
  };
  // true when a core that starts at pc runs straight to `to` with no commit
  // before it, following the transfers that always go one way (j, b).
  auto leads_to = [&](std::uint32_t pc) {
    pc = core::canonical(pc);
    for (unsigned n = 0; n < 64; ++n, pc += 4) {
      if (pc == to) return true;
      const auto w = program_.word_at(pc);
      if (!w || !quiet(*w)) return false;
      if (!isa::is_control_transfer(*w)) continue;
      if (pc + 4 == to) return true;  // its delay slot
      const isa::Op op = isa::decode(*w);
      const bool always = op == isa::Op::J || (op == isa::Op::BEQ && isa::rs(*w) == isa::rt(*w));
      const auto slot = program_.word_at(pc + 4);
      if (!always || !slot || !quiet(*slot)) return false;
      pc = (op == isa::Op::J ? isa::jump_target(pc, *w) : isa::branch_target(pc, *w)) - 4;
    }
    return false;
  };
  for (std::size_t i = 0; i < pending_.behind_size(); ++i) {
    const Retired& c = pending_.behind(i);
    if (c.ordinal <= after || !isa::is_control_transfer(c.word)) continue;
    const Retired* next = retired(c.ordinal + 2);  // after the delay slot
    if (!next) continue;
    const bool taken = !same_pc(next->pc, c.pc + 8);
    const isa::Op op = isa::decode(c.word);
    const bool conditional = op != isa::Op::J && op != isa::Op::JAL && op != isa::Op::JR && op != isa::Op::JALR;
    const std::string insn = isa::disassemble(c.word, c.pc) + " at " + hex32(c.pc) + " (" + map_.at(c.pc).text + ")";
    const std::string ops = operand_values(c.word, c.ordinal);
    const std::string with = ops.empty() ? "" : " with " + ops;
    if (conditional && !taken && leads_to(isa::branch_target(c.pc, c.word)))
      return "The branch that explains it is " + insn + with + ": taken on the RTL, not taken by the reference " +
             "(the RTL's next commit lies in the block at its target " + hex32(isa::branch_target(c.pc, c.word)) + ")";
    if (conditional && taken && leads_to(c.pc + 8)) {
      // A branch to the word after the one past its slot looks the same when
      // it is taken to a target one word early (an offset counted from the
      // branch, not from its delay slot).
      const std::uint32_t early = isa::branch_target(c.pc, c.word) - 4;
      const std::string or_early = leads_to(early) ? "; or it was taken to " + hex32(early) +
                                                         ", one word before its target, which the log cannot tell apart here"
                                                   : "";
      return "The branch that explains it is " + insn + with + ": not taken on the RTL, taken by the reference " +
             "(to " + hex32(next->pc) + "; the RTL's next commit lies in the block after its delay slot" + or_early + ")";
    }
    if (!conditional && leads_to(c.pc + 8))
      return "The jump that explains it is " + insn + with + ": the RTL fell through it, where the reference went to " +
             hex32(next->pc);
  }
  // A jump or taken branch whose target went wrong: the last one before the divergence.
  for (std::size_t i = pending_.behind_size(); i-- > 0;) {
    const Retired& c = pending_.behind(i);
    if (c.ordinal <= after) break;
    if (!isa::is_control_transfer(c.word)) continue;
    const Retired* next = retired(c.ordinal + 2);
    if (!next || same_pc(next->pc, c.pc + 8)) continue;
    const std::string insn = isa::disassemble(c.word, c.pc) + " at " + hex32(c.pc) + " (" + map_.at(c.pc).text + ")";
    const std::string ops = operand_values(c.word, c.ordinal);
    return "The transfer that explains it is " + insn + (ops.empty() ? "" : " with " + ops) +
           ": on the RTL it went elsewhere, towards " + hex32(rtl.pc) + " (" + map_.where(rtl.pc) + "), not to " +
           hex32(next->pc) + " as on the reference";
  }
  return {};
}

// ---------------------------------------------------------------- reports

namespace {

// The register name is padded to five characters so that the values of successive lines stand
// below each other.
std::string line_of(const DiffEngine& e, const Observed& o, bool rtl) {
  char b[64];
  if (o.store) std::snprintf(b, sizeof b, "%08x  store %08x to %08x", o.pc, o.value, o.addr);
  else std::snprintf(b, sizeof b, "%08x  %-5s = %08x", o.pc, reg_text(o.reg).c_str(), o.value);
  std::string s = b;
  (void)rtl;
  (void)e;
  return s;
}

std::string json_str(const std::string& s) {
  std::string o = "\"";
  for (char c : s) {
    switch (c) {
      case '"': o += "\\\""; break;
      case '\\': o += "\\\\"; break;
      case '\n': o += "\\n"; break;
      case '\t': o += "\\t"; break;
      default:
        // The cast keeps bytes from 0x80 up out of this branch where char is signed; they are
        // copied unchanged. Other control characters become a six-character escape, which fits the
        // buffer with its terminator.
        if (static_cast<unsigned char>(c) < 0x20) {
          char b[8];
          std::snprintf(b, sizeof b, "\\u%04x", static_cast<unsigned>(c));
          o += b;
        } else {
          o += c;
        }
    }
  }
  return o + "\"";
}

// An RTL commit is identified by its log line and a reference commit by its instruction number, as
// neither side has the other's.
std::string json_commit(const Observed& o, bool rtl) {
  std::string s = "{";
  if (rtl) s += "\"line\": " + std::to_string(o.line) + ", ";
  else s += "\"instruction\": " + std::to_string(o.ordinal) + ", ";
  s += "\"pc\": " + json_str(hex32(o.pc));
  if (o.store) s += ", \"store\": true, \"addr\": " + json_str(hex32(o.addr));
  else s += ", \"reg\": " + std::to_string(o.reg) + ", \"reg_name\": " + json_str(reg_text(o.reg));
  s += ", \"value\": " + json_str(hex32(o.value)) + "}";
  return s;
}

}  // namespace

// Said only when it is news: a layout other than the plain one, or stores
// left out; the plain full log's report is the one the lock-step API gives.
std::string DiffEngine::log_note() const {
  std::string s;
  const bool register_only = stores_decided_ && !stores_compared_;
  if (!register_only && (log_format_.empty() || log_format_ == "pc-reg-value")) return s;
  if (!log_format_.empty())
    s += "log " + log_format_ + (log_format_detected_ ? " (detected from its first lines)" : " (as given)");
  std::string stores;
  if (stores_decided_ && !stores_compared_) {
    if (opt_.stores == StoreRule::No)
      stores = "compared on register writes alone (--stores no)";
    else
      stores = "compared on register writes alone: the log has no store line by the reference's first store" +
               (first_ref_store_ ? " (" + describe(*first_ref_store_) + ", instruction " +
                                       grouped(first_ref_store_->ordinal) + ")"
                                 : std::string()) +
               "; --stores yes compares stores";
    if (skipped_store_lines_) stores += "; " + grouped(skipped_store_lines_) + " later store lines skipped";
  } else if (stores_decided_ && !log_format_.empty()) {
    stores = "register writes and stores compared";
  }
  if (!stores.empty()) s += (s.empty() ? "" : ", ") + stores;
  return s.empty() ? s : s + "\n";
}

std::string DiffEngine::report_text() const {
  std::string s = log_note();
  if (!div_) {
    s += "no divergence: " + grouped(agreed_) + " commits agree; " + ending() + "\n";
    return s;
  }
  const Divergence& d = *div_;
  if (d.rtl) {
    s += "divergence at RTL commit " + grouped(d.rtl_commit) + " (log line " + grouped(d.rtl->line) +
         ") and reference commit " + grouped(d.ref_commit);
    if (d.ref) s += " (instruction " + grouped(d.ref->ordinal) + ")";
    s += "\n";
  } else {
    s += "the RTL log ended after " + grouped(d.rtl_commit) + " commits; the reference's commit " + grouped(d.ref_commit) +
         (d.ref ? " (instruction " + grouped(d.ref->ordinal) + ")" : std::string()) + " is next\n";
  }
  s += "  RTL        " + (d.rtl ? line_of(*this, *d.rtl, true) : std::string("(log ended)")) + "\n";
  s += "  reference  " + (d.ref ? line_of(*this, *d.ref, false) : std::string("(run ended)")) + "\n";
  s += "  where      " + map_.where(d.ref ? d.ref->pc : d.rtl->pc) + "\n";
  if (d.rtl_place) s += "  RTL at     " + map_.where(d.rtl->pc) + "\n";
  for (const auto& n : d.notes) s += "  " + n + "\n";
  s += "diagnosis  " + std::string(diagnosis_name(d.kind)) + ": " + d.diagnosis + "\n";
  if (!d.context.empty()) {
    s += "context    the last " + std::to_string(d.context.size()) + " agreeing commits\n";
    for (const auto& c : d.context) {
      char b[32];
      std::snprintf(b, sizeof b, "%10s  ", grouped(c.rtl.line).c_str());
      s += "  line " + std::string(b) + line_of(*this, c.ref, false) + "  " + map_.where(c.ref.pc) + "\n";
    }
  }
  if (!d.ref_next.empty()) {
    s += "reference  then\n";
    for (const auto& o : d.ref_next) s += "  " + line_of(*this, o, false) + "  " + map_.where(o.pc) + "\n";
  }
  return s;
}

std::string DiffEngine::report_json() const {
  std::string s = "{\n";
  s += "  \"schema\": \"" + std::string(run::kDiffSchema) + "\",\n";
  s += "  \"agreed\": " + std::to_string(agreed_) + ",\n";
  s += "  \"log\": {\"format\": " + (log_format_.empty() ? std::string("null") : json_str(log_format_)) +
       ", \"detected\": " + (log_format_detected_ ? "true" : "false") + ", \"stores\": " +
       json_str(!stores_decided_ ? "undecided" : stores_compared_ ? "compared" : "not-compared") +
       ", \"stores_rule\": " +
       json_str(opt_.stores == StoreRule::Auto ? "auto" : opt_.stores == StoreRule::Yes ? "yes" : "no") +
       ", \"store_lines\": " + std::to_string(rtl_store_lines_) +
       ", \"cut_line\": " + (cut_line_ ? std::to_string(cut_line_) : std::string("null")) + "},\n";
  if (!div_) {
    s += "  \"divergence\": null,\n  \"ending\": " + json_str(ending()) + "\n}\n";
    return s;
  }
  const Divergence& d = *div_;
  s += "  \"divergence\": {\n";
  s += "    \"diagnosis\": " + json_str(std::string(diagnosis_name(d.kind))) + ",\n";
  s += "    \"text\": " + json_str(d.diagnosis) + ",\n";
  s += "    \"rtl_commit\": " + std::to_string(d.rtl_commit) + ",\n";
  s += "    \"ref_commit\": " + std::to_string(d.ref_commit) + ",\n";
  s += "    \"rtl\": " + (d.rtl ? json_commit(*d.rtl, true) : std::string("null")) + ",\n";
  s += "    \"ref\": " + (d.ref ? json_commit(*d.ref, false) : std::string("null")) + ",\n";
  const Place& p = d.place;
  s += "    \"place\": {\"unit\": " + json_str(p.unit) + ", \"test\": " + std::to_string(p.test) +
       ", \"case\": " + std::to_string(p.kase ? p.kase->index : 0) + ", \"template\": " +
       json_str(p.kase ? p.kase->tmpl : std::string()) + ", \"role\": " + json_str(p.text) + "},\n";
  if (p.kase) {
    // An array, so that every member has a fixed name whatever the template's fields are.
    s += "    \"vector\": [";
    bool first = true;
    for (const auto& f : p.kase->vector) {
      s += std::string(first ? "" : ", ") + "{\"name\": " + json_str(f.name) + ", \"value\": " +
           json_str(hex32(f.value)) + "}";
      first = false;
    }
    s += "],\n";
  }
  if (d.rtl_place) s += "    \"rtl_place\": " + json_str(map_.where(d.rtl->pc)) + ",\n";
  s += "    \"context\": [";
  for (std::size_t i = 0; i < d.context.size(); ++i)
    s += std::string(i ? ", " : "") + "{\"rtl\": " + json_commit(d.context[i].rtl, true) +
         ", \"ref\": " + json_commit(d.context[i].ref, false) + "}";
  s += "],\n    \"reference_next\": [";
  for (std::size_t i = 0; i < d.ref_next.size(); ++i) s += std::string(i ? ", " : "") + json_commit(d.ref_next[i], false);
  s += "]\n  }\n}\n";
  return s;
}

}  // namespace sbst::cosim
