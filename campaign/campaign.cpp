#include "campaign/campaign.hpp"

#include "campaign/checkpoints.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include "faults/glob.hpp"
#include "faults/hooks.hpp"
#include "image/include/frame.hpp"
#include "run/format.hpp"
#include "run/machine.hpp"
#include "run/report.hpp"
#include "util/file.hpp"

namespace sbst::campaign {

using util::hex32;

std::string_view outcome_name(Outcome o) {
  switch (o) {
    case Outcome::Failed: return "failed";
    case Outcome::Exception: return "exception";
    case Outcome::Limit: return "limit";
    case Outcome::Escaped: return "escaped";
  }
  return "?";
}

std::string_view triage_name(Triage t) {
  switch (t) {
    case Triage::None: return "";
    case Triage::NeverFired: return "never-fired";
    case Triage::Masked: return "masked";
    case Triage::Compared: return "compared";
  }
  return "";
}

std::string Place::text() const {
  std::string s = hex32(pc);
  if (unit.empty()) return s;
  s += " (" + unit;
  if (case_index) s += ", case " + std::to_string(case_index);
  return s + ")";
}

bool is_suite(const run::Program& program) { return program.test_count > image::kTestCount; }

std::vector<std::string> select(const std::string& filter, bool suite) {
  std::vector<std::string> v;
  for (const auto& n : (suite ? faults::Catalogue::suite() : faults::Catalogue::standard()).names())
    if (faults::glob_match(filter, n)) v.push_back(n);
  if (v.empty())
    throw CampaignError("--filter '" + filter + "' matches no fault of the catalogue (sbst faults --list names them)");
  return v;
}

std::string touch_key(const faults::FaultSpec& sp) {
  // Exactly what FaultSpec::apply's answer reads: bears_on's fields, the
  // decoder's bits and static target whole, and for the other hooks only
  // whether they are set.
  std::string k;
  auto put = [&k](std::uint64_t v) {
    k += std::to_string(v);
    k += ',';
  };
  auto bits = [&](const core::Bits& b) {
    put(b.keep);
    put(b.set);
    put(b.flip);
  };
  put(static_cast<unsigned>(sp.on));
  put(sp.ops);
  put(sp.reg);
  put(sp.spare_b);
  put(sp.delay_slot_only);
  put(sp.sa_zero_only);
  put(sp.at);
  put(static_cast<unsigned>(sp.reach));
  bits(sp.word);
  put(static_cast<unsigned>(sp.as));
  put(sp.imm_zext);
  put(sp.no_link);
  put(sp.as_nop);
  put(sp.annul_taken);
  put(sp.annul_not_taken);
  bits(sp.effect.target);
  put(sp.effect.observe);
  put(sp.effect.result.identity());
  put(sp.effect.dest != core::DestFault::None);
  put(static_cast<unsigned>(sp.pipeline));
  put(sp.pc);
  return k;
}

namespace {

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

Place place_of(const run::Program& p, std::uint32_t pc) {
  Place pl;
  pl.pc = pc;
  if (const run::UnitRange* u = p.unit_at(pc)) {
    pl.unit = u->name;
    pl.test = u->test;
  }
  if (p.records)
    if (const image::CaseRecord* c = p.records->case_at(run::canonical(pc))) pl.case_index = c->index;
  return pl;
}

run::Fault observer() {
  // Every conditional branch: where the image compares a value with another.
  static const std::shared_ptr<const faults::Member> m = [] {
    faults::Member o;
    o.name = "observe";
    o.spec.on = faults::FaultSpec::On::Transfers;
    o.spec.ops = faults::op_bit(isa::Op::BEQ) | faults::op_bit(isa::Op::BNE);
    o.spec.effect.observe = true;
    return std::make_shared<const faults::Member>(std::move(o));
  }();
  run::Fault f;
  f.member = m;
  return f;
}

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
run::RunOptions run_options(std::uint64_t limit) {
  run::RunOptions o;
  o.skip_delay = 1;
  o.max_instructions = limit;
  o.hazards_kept = 0;
  return o;
}

// Checkpoints of the fault-free run: enough that a fault's run starts close
// to where its first word runs, few enough that taking them costs little.
constexpr std::size_t kCheckpoints = 128;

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
                     const std::vector<std::uint32_t>& touched, const run::Checkpoint* from) {
    std::vector<run::Fault> faults;
    run::Fault f;
    f.member = member;
    faults.push_back(std::move(f));
    if (observe) faults.push_back(observer());
    run::Machine& m = observe ? *observing : *plain;
    std::shared_ptr<const faults::Member>& last = observe ? last_observing : last_plain;
    const faults::FaultSpec& spec = member->spec;
    // The fault comes first in the set, so its effects are its own (the
    // observer only marks them).
    const bool patched = patch_effects && last && spec.patches(last->spec);
    last = member;
    if (patched)
      return m.rerun_patched(std::move(faults), 0, [&spec](core::FaultEffect& e) { spec.patch(e); }, from, observe);
    return m.rerun(std::move(faults), touched, from, observe);
  }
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

  Seen seen(const run::RunResult& r) const {
    Seen v;
    std::size_t k = 0;
    v.progress.reserve(run::kProgressListed);  // prev points into it
    const run::ProgressLine* prev = nullptr;
    for (const run::BoardAccess& a : r.accesses) {
      if (!a.store || a.addr != image::board::kProgress) continue;
      const run::BranchRecord br = k < r.progress_branches.size() ? r.progress_branches[k] : run::BranchRecord{};
      ++k;
      if (v.progress.size() >= run::kProgressListed) break;
      v.progress.push_back(run::describe_progress(program, a, br, prev));
      prev = &v.progress.back();
    }
    const run::Judgement j = run::judge(r, limit);
    v.lamps = j.lamps;
    v.verdict = j.verdict;
    v.last_test = j.last_test;
    v.lamps_agree = j.lamps_agree;
    v.lamps_note = j.lamps_note;
    v.verdict_reason = j.reason;
    if (r.exception) v.exception_text = run::describe_exception(program, *r.exception);
    return v;
  }

  FaultResult one(Worker& w, std::size_t i, const faults::Member& member) const {
    auto m = std::make_shared<const faults::Member>(member);
    const std::vector<std::uint32_t>& touched = touched_of.words(i, m->spec);
    const run::Checkpoint* from = start_of(i, m->spec);
    const run::RunResult r = w.run(m, false, touched, from);
    const Seen rep = seen(r);
    FaultResult f;
    f.member = member;
    f.instructions = r.instructions;
    if (!r.firings.empty()) {
      f.firings = r.firings[0].count;
      if (f.firings) f.first_firing = place_of(program, r.firings[0].first_pc);
    }
    for (const auto& line : rep.progress)
      if (line.test >= 1 && !line.passed) f.tests_failed.push_back(line.test);
    std::sort(f.tests_failed.begin(), f.tests_failed.end());
    f.tests_failed.erase(std::unique(f.tests_failed.begin(), f.tests_failed.end()), f.tests_failed.end());
    const run::ProgressLine* first = nullptr;
    for (const auto& line : rep.progress)
      if (line.test >= 1 && !line.passed) {
        first = &line;
        break;
      }
    if (first) {
      f.first_test = first->test;
      if (first->why) {
        f.first_case = first->why->case_index;
        f.check = first->why->check;
      }
    }
    if (r.end == run::End::Finished) {
      if (rep.verdict == run::Verdict::Passed && rep.lamps_agree) {
        triage(w, f, m, touched, from);
        return f;
      }
      f.outcome = Outcome::Failed;
      f.lamps_passed = rep.lamps == run::Lamps::Passed && rep.verdict == run::Verdict::Failed;
      if (first && first->why) f.reason = first->why->text;
      else if (rep.verdict == run::Verdict::Passed) f.reason = "every test passed, but " + rep.lamps_note;
      else f.reason = rep.verdict_reason;
      if (f.lamps_passed) f.reason += "; the lamps show passed";
      return f;
    }
    // No verdict: the test that was running when the run ended.
    const std::uint32_t at = r.exception ? r.exception->pc : r.pc;
    int running = 0;
    if (const run::UnitRange* u = program.unit_at(at)) running = u->test;
    if (!running && rep.last_test < program.test_count) running = rep.last_test + 1;
    if (!f.first_test) f.first_test = running;
    if (running && std::find(f.tests_failed.begin(), f.tests_failed.end(), running) == f.tests_failed.end()) {
      f.tests_failed.push_back(running);
      std::sort(f.tests_failed.begin(), f.tests_failed.end());
    }
    if (r.end == run::End::Exception) {
      f.outcome = Outcome::Exception;
      f.reason = rep.exception_text;
      if (r.exception) f.first_case = place_of(program, r.exception->pc).case_index;
    } else {
      f.outcome = r.end == run::End::Limit ? Outcome::Limit : Outcome::Exception;
      f.reason = rep.verdict_reason + ", at " + place_of(program, r.pc).text();
    }
    return f;
  }

  // Why an escape escaped: it never fired, or its values never reached a
  // comparison (a second run watches every comparison's operands against
  // the fault-free run's), or they did and the comparison still passed.
  void triage(Worker& w, FaultResult& f, const std::shared_ptr<const faults::Member>& m,
              const std::vector<std::uint32_t>& touched, const run::Checkpoint* from) const {
    f.outcome = Outcome::Escaped;
    if (!f.firings) {
      f.triage = Triage::NeverFired;
      f.reason = "never fired: the executed path never exercises it (" + f.member.klass + ")";
      return;
    }
    const run::RunResult r = w.run(m, true, touched, from);
    const auto& seen = r.observations;
    const std::string fired = "fired " + run::grouped(f.firings) + (f.firings == 1 ? " time" : " times") +
                              ", first at " + f.first_firing->text();
    const std::size_t n = std::min(seen.size(), baseline.size());
    for (std::size_t i = 0; i < n; ++i) {
      const auto& a = seen[i];
      const auto& b = baseline[i];
      if (a.pc == b.pc && a.a == b.a && a.b == b.b) continue;
      f.triage = Triage::Compared;
      if (a.pc != b.pc) {
        f.reason = fired + "; it changed the path through the comparisons (" + place_of(program, a.pc).text() +
                   " where a working core compares at " + place_of(program, b.pc).text() + "), and every test still passed";
      } else {
        f.reason = fired + "; the comparison at " + place_of(program, a.pc).text() + " read " + hex32(a.a) + ", " +
                   hex32(a.b) + " where a working core reads " + hex32(b.a) + ", " + hex32(b.b) + ", and still passed";
      }
      return;
    }
    if (seen.size() != baseline.size()) {
      f.triage = Triage::Compared;
      f.reason = fired + "; it changed how many comparisons run (" + run::grouped(seen.size()) + " instead of " +
                 run::grouped(baseline.size()) + "), and every test still passed";
      return;
    }
    f.triage = Triage::Masked;
    f.reason = fired + "; the changed value never reached a comparison (masked)";
  }
};

}  // namespace

Campaign run(const run::Program& program, const Options& options) {
  const std::vector<std::string> names = options.names.empty() ? select(options.filter, is_suite(program)) : options.names;
  for (const auto& n : names)
    if (!faults::find_member(n)) throw CampaignError("no fault of the catalogue is named '" + n + "'");
  Campaign c;
  c.source = program.source;
  c.seed = program.seed;
  c.records = program.has_records();
  c.filter = options.filter;
  c.tests = program.test_count;

  // The fault-free run: it must pass, and it sets the limit.
  run::RunOptions plain;
  plain.skip_delay = 1;
  plain.faults.push_back(observer());
  const run::RunResult base = run::run_program(program, plain);
  const run::Judgement j = run::judge(base, plain.max_instructions);
  if (base.end != run::End::Finished || j.verdict != run::Verdict::Passed)
    throw CampaignError(program.source + ": the image does not pass on a working core (" + j.reason +
                        "), so a campaign would mean nothing");
  c.baseline_instructions = base.instructions;
  // A faulty core may take a longer path; one that runs past twice the
  // fault-free run and some is looping.
  c.limit = 2 * base.instructions + 10'000;

  const faults::Words index(std::make_shared<const core::DecodedRom>(core::kResetVector, program.rom));
  const auto decoded = index.decoded();
  std::vector<faults::Member> members;
  members.reserve(names.size());
  for (const auto& n : names) members.push_back(*faults::find_member(n));
  // The checkpoints' run watches the comparisons, as the triage's runs do.
  run::RunOptions traced = run_options(c.limit);
  traced.faults.push_back(observer());
  const Checkpoints checkpoints =
      options.resume ? Checkpoints(program, traced, base.instructions, kCheckpoints) : Checkpoints();
  TouchedCache touched(members, index, checkpoints);
  Runner runner{program, c.limit, base.observations, touched};
  c.faults.resize(members.size());

  unsigned jobs = options.jobs ? options.jobs : std::max(1u, std::thread::hardware_concurrency());
  jobs = static_cast<unsigned>(std::min<std::size_t>(jobs, members.size()));
  // The workers take the faults in runs of neighbours of one touch key (the
  // catalogue lists a family's members side by side), so that a worker's
  // next fault mostly changes the words its last one did: its blocks are
  // patched or put back, not predecoded again (the first fault of a run
  // costs most). The longest runs go first and the short ones fill in at
  // the end, so that the workers finish close together; a very long run is
  // cut into pieces of at most kChunk.
  std::vector<std::pair<std::size_t, std::size_t>> chunks;  // [begin, end)
  constexpr std::size_t kChunk = 128;
  for (std::size_t i = 0, j = 0; i < members.size(); i = j) {
    for (j = i + 1; j < members.size() && touched.key_of(j) == touched.key_of(i);) ++j;
    const std::size_t pieces = (j - i + kChunk - 1) / kChunk;
    for (std::size_t k = 0; k < pieces; ++k) chunks.emplace_back(i + (j - i) * k / pieces, i + (j - i) * (k + 1) / pieces);
  }
  std::stable_sort(chunks.begin(), chunks.end(),
                   [](const auto& x, const auto& y) { return x.second - x.first > y.second - y.first; });
  std::atomic<std::size_t> next{0}, done{0};
  std::exception_ptr error;
  std::atomic<bool> failed{false};
  // Workers that could be set up, and workers that have stopped either way.
  std::atomic<unsigned> started{0}, stopped{0};
  std::atomic<bool> short_of_memory{false};
  auto work = [&] {
    try {
      Worker w;
      w.patch_effects = options.patch_effects;
      try {
        for (std::unique_ptr<run::Machine>* m : {&w.plain, &w.observing}) {
          *m = std::make_unique<run::Machine>(program, runner.options());
          (*m)->core().set_decoded(decoded);
        }
      } catch (const std::bad_alloc&) {
        // Memory for one more worker's boards is not there: the others go on.
        short_of_memory = true;
        stopped.fetch_add(1);
        return;
      }
      started.fetch_add(1);
      for (std::size_t k; !failed && (k = next.fetch_add(1)) < chunks.size();)
        for (std::size_t i = chunks[k].first; i < chunks[k].second && !failed; ++i) {
          c.faults[i] = runner.one(w, i, members[i]);
          done.fetch_add(1);
        }
    } catch (...) {
      if (!failed.exchange(true)) error = std::current_exception();
    }
    stopped.fetch_add(1);
  };
  // A thread the system will not give (a tasks limit, an address-space
  // limit) is no error: the campaign runs on the threads it got, this one
  // included.
  std::vector<std::thread> threads;
  const unsigned wanted = options.progress ? jobs : jobs - 1;
  std::string refused;
  for (unsigned t = 0; t < wanted; ++t) {
    try {
      threads.emplace_back(work);
    } catch (const std::system_error& e) {
      refused = e.code().message();
      break;
    }
  }
  const unsigned workers = static_cast<unsigned>(threads.size()) + (options.progress && !threads.empty() ? 0 : 1);
  if (options.progress && !threads.empty()) {
    // This thread reports; the workers run.
    while (done.load() < members.size() && !failed && stopped.load() < workers) {
      options.progress(done.load(), members.size());
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  } else {
    work();
  }
  for (auto& t : threads) t.join();
  if (error) std::rethrow_exception(error);
  if (started.load() == 0) throw std::bad_alloc();  // not one worker could be set up
  if (started.load() < jobs && options.fewer_jobs)
    options.fewer_jobs(started.load(), jobs, refused.empty() || short_of_memory ? "memory ran short" : refused);
  if (options.progress) options.progress(members.size(), members.size());

  // The summary and the matrix.
  Summary& s = c.summary;
  for (const FaultResult& f : c.faults) {
    ++s.run;
    switch (f.outcome) {
      case Outcome::Failed: ++s.failed; break;
      case Outcome::Exception: ++s.exception; break;
      case Outcome::Limit: ++s.limit; break;
      case Outcome::Escaped: ++s.escaped; break;
    }
    if (f.triage == Triage::NeverFired) ++s.never_fired;
    if (f.triage == Triage::Masked) ++s.masked;
    if (f.triage == Triage::Compared) ++s.compared;
    if (f.lamps_passed) ++s.lamps_passed;
    MatrixRow* row = nullptr;
    for (auto& r : c.matrix)
      if (r.family == f.member.family) row = &r;
    if (!row) {
      c.matrix.push_back({f.member.family, 0, std::vector<std::size_t>(static_cast<std::size_t>(c.tests), 0), 0, 0, 0, 0, 0});
      row = &c.matrix.back();
    }
    ++row->faults;
    switch (f.outcome) {
      case Outcome::Failed:
        if (f.first_test >= 1 && f.first_test <= c.tests) ++row->by_test[static_cast<std::size_t>(f.first_test - 1)];
        else ++row->no_test;
        break;
      case Outcome::Exception: ++row->exception; break;
      case Outcome::Limit: ++row->limit; break;
      case Outcome::Escaped: (f.triage == Triage::NeverFired ? row->never_fired : row->escaped) += 1; break;
    }
  }
  return c;
}

}  // namespace sbst::campaign
