#include "campaign/campaign.hpp"

#include "campaign/campaign_parts.hpp"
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
  // Reached only by a value outside the enumeration, since every enumerator returns above.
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

// The case is printed only inside a unit's parentheses: a place with no unit gives the bare
// address, and case 0 leaves the case out.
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

using namespace campaign_impl;

namespace {

// Checkpoints of the fault-free run: enough that a fault's run starts close
// to where its first word runs, few enough that taking them costs little.
constexpr std::size_t kCheckpoints = 128;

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
