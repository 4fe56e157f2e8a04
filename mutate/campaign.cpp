// The campaign: the mutation list, the batches of mutants each built into
// one netlist and one Verilator build, the good run, the mutants under the
// lock-step checker, the random programs on the survivors, and the cache
// that keeps every result as it comes, so a rerun (or one after an
// interrupt) does only what is missing.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

#include "mutate/campaign_parts.hpp"
#include "mutate/programs.hpp"
#include "rom/parse.hpp"
#include "run/format.hpp"

namespace sbst::mutate {

namespace fs = std::filesystem;

// The source tree is compiled in as a path but tested when the program runs, by its kit.txt, so a
// binary used away from its checkout falls through to the install prefix, then to /usr/local. The
// last two are returned without a test, and a missing kit shows up later, when run_campaign reads
// it.
std::string default_kit() {
#ifdef SBST_SOURCE_DIR
  if (fs::exists(std::string(SBST_SOURCE_DIR) + "/hdl/kit.txt")) return std::string(SBST_SOURCE_DIR) + "/hdl";
#endif
#ifdef SBST_INSTALL_PREFIX
  return std::string(SBST_INSTALL_PREFIX) + "/share/sbst/hdl";
#else
  return "/usr/local/share/sbst/hdl";
#endif
}

std::string default_cosim_include() {
#ifdef SBST_SOURCE_DIR
  if (fs::exists(std::string(SBST_SOURCE_DIR) + "/lockstep/sbst_cosim.svh")) return std::string(SBST_SOURCE_DIR) + "/lockstep";
#endif
#ifdef SBST_INSTALL_PREFIX
  return std::string(SBST_INSTALL_PREFIX) + "/include/sbst";
#else
  return "/usr/local/include/sbst";
#endif
}

// The order is the same as for the kit, but the test is for the archive itself: a build folder in
// which the library has not been made yet gives way to the installed one. run_campaign checks that
// the chosen file exists and says how to build it.
std::string default_cosim_lib() {
#ifdef SBST_BUILD_DIR
  if (fs::exists(std::string(SBST_BUILD_DIR) + "/lib/libsbst_cosim.a")) return std::string(SBST_BUILD_DIR) + "/lib/libsbst_cosim.a";
#endif
#ifdef SBST_INSTALL_PREFIX
  return std::string(SBST_INSTALL_PREFIX) + "/lib/libsbst_cosim.a";
#else
  return "/usr/local/lib/libsbst_cosim.a";
#endif
}

// A library built with AddressSanitizer needs the sanitizer's run-time when the simulation is
// linked. run_campaign also looks for the word "sanitize" in these flags to set the simulations'
// memory figure, so a changed spelling here must keep that word.
std::string default_ldflags() {
#if defined(__SANITIZE_ADDRESS__)
  return "-fsanitize=address,undefined";
#else
  return "";
#endif
}

// A variable that is set but empty counts as unset. With neither variable the name is relative, so
// the cache then depends on the folder the program is started in.
std::string default_cache() {
  if (const char* x = std::getenv("XDG_CACHE_HOME"); x && *x) return std::string(x) + "/sbst/mutate";
  if (const char* h = std::getenv("HOME"); h && *h) return std::string(h) + "/.cache/sbst/mutate";
  return "sbst-mutate-cache";
}

// The groups nest: killed is the sum of failed, none and lockstep, survived is the sum of
// activated and never activated, and told_apart is a part of survived. Proof outcomes are counted
// on their own, whatever the status, so they must not be added to the status counts.
Summary summarise(const std::vector<Result>& results) {
  Summary s;
  for (const Result& r : results) {
    ++s.mutants;
    if (r.cached) ++s.cached;
    if (r.proof == "proved") ++s.proved;
    else if (r.proof == "refuted") ++s.refuted;
    else if (r.proof == "open") ++s.open;
    else if (r.proof == "error") ++s.proof_errors;
    switch (r.status) {
      case Status::Killed:
        ++s.killed;
        // A kill whose verdict is neither "failed" nor "none" is credited to the lock-step
        // checker, so a new verdict string would land there unless it gets a branch of its own.
        if (r.verdict == "failed") ++s.killed_failed;
        else if (r.verdict == "none") ++s.killed_none;
        else ++s.killed_lockstep;
        break;
      case Status::Survived:
        ++s.survived;
        if (r.activated_cycle) ++s.activated;
        else ++s.never_activated;
        if (!r.told_apart_by.empty()) ++s.told_apart;
        break;
      case Status::NotDistinguished: ++s.not_distinguished; break;
      case Status::Equivalent: ++s.equivalent; break;
    }
  }
  return s;
}

namespace detail {
namespace {

// Hashing the running executable makes a rebuilt program with an unchanged version string miss the
// old results, as its way of judging a run may have changed. Where /proc/self/exe cannot be read,
// the version alone has to tell builds apart.
std::string self_digest(const std::string& version) {
  std::string d = version;
  try {
    d += " " + sha(read_text("/proc/self/exe"));
  } catch (const util::InputError&) {
  }
  return d;
}

// The programs' part of a result: status, told apart by, run, ports.
std::string encode_programs(const Result& r) {
  // Fields are separated by tabs and empty ones keep their place, so there are five even when
  // nothing told the mutant apart or no port differed. The leading tag names the layout: change it
  // together with decode_programs when the fields change, and old records are then run again.
  return std::string("p1\t") + (r.status == Status::NotDistinguished ? "not-distinguished" : "survived") + "\t" +
         r.told_apart_by + "\t" + r.programs_run + "\t" + r.program_ports;
}

// Reads what encode_programs wrote. On false, r is untouched, because the fields are checked
// before the first assignment; the caller relies on this to keep the image run's result and redo
// the programs alone.
bool decode_programs(const std::string& v, Result& r) {
  std::vector<std::string> f;
  std::size_t start = 0;
  // Unlike reading words from a stream, this split keeps empty fields: "a", tab, tab, "b" gives
  // three. The last field ends at npos, which also ends the loop.
  for (;;) {
    const std::size_t t = v.find('\t', start);
    f.push_back(v.substr(start, t == std::string::npos ? std::string::npos : t - start));
    if (t == std::string::npos) break;
    start = t + 1;
  }
  if (f.size() != 5 || f[0] != "p1" || (f[1] != "survived" && f[1] != "not-distinguished") || f[3].empty()) return false;
  // With programs run, a mutant stays a survivor because some program told it apart, so a
  // survivor's record without that program's name is refused.
  if (f[1] == "survived" && f[2].empty()) return false;
  r.status = f[1] == "survived" ? Status::Survived : Status::NotDistinguished;
  r.told_apart_by = f[2];
  r.programs_run = f[3];
  r.program_ports = f[4];
  return true;
}

}  // namespace

// The steps depend on each other: the input digests name the work folder, the mutation list in it
// fixes the ids and batches, the good run sets the cycle limit, and the limit is part of every
// mutant's key. Bad input is reported by a MutateError, mostly before the first costly tool run.
Campaign run_campaign(const Options& o) {
  const auto t_start = Clock::now();
  if (o.rtl.empty()) throw MutateError(kStatusBadInput, "no RTL files to mutate");
  if (o.module.empty()) throw MutateError(kStatusBadInput, "no module to mutate");
  if (o.shard_count < 1 || o.shard_index < 1 || o.shard_index > o.shard_count || o.shard_count > kMaxMutants)
    throw MutateError(kStatusBadInput, "a shard K/N needs 1 <= K <= N <= " + std::to_string(kMaxMutants));
  if (o.cache.empty()) throw MutateError(kStatusBadInput, "the cache folder is an empty name");
  // The name goes bare into the Yosys script and into generated Verilog, so it has to be checked
  // before either is written.
  need_identifier("the module", o.module);
  Campaign c;
  c.module = o.module;
  c.image = o.image_name;
  c.suite = o.suite;
  c.suite_fallback = o.suite_fallback;
  c.seed = o.seed;
  if (o.mutations) c.mutations = *o.mutations;
  c.requested = o.mutants;
  c.programs = o.programs;
  c.programs_all = o.programs_all;
  if (o.shard_count > 1) c.shard = std::to_string(o.shard_index) + "/" + std::to_string(o.shard_count);

  // The inputs and their digests: what the results are kept by.
  std::vector<std::string> bench = o.bench;
  const std::string top = o.top.empty() ? "sbst_tb" : o.top;
  need_identifier("the bench's top", top);
  // The kit's modules (the memory system, the board, the commit log, the bus
  // adapters), its bench and its checker, as its manifest names them.
  const Kit kit = read_kit(o.kit);
  if (bench.empty()) bench = kit.bench;
  c.rtl = o.rtl;
  c.bench = bench;
  c.top = top;
  std::vector<std::string> rtl;
  // Absolute, normalised names make "./a.v" and "a.v" give the same digest. The names are hashed
  // along with the contents, so a moved source tree counts as a new input; c.rtl keeps the names
  // as the user gave them.
  for (const std::string& f : o.rtl) rtl.push_back(fs::absolute(f).lexically_normal().string());
  for (const std::string& f : rtl) (void)yosys_path(f);
  const std::vector<std::string>& kit_files = kit.modules;
  // The bench's folders are include folders (its attach_*.vh, say); what they hold is part of the digest.
  std::vector<std::string> bench_dirs, bench_includes;
  for (const std::string& f : bench) {
    const std::string dir = fs::path(f).parent_path().empty() ? "." : fs::path(f).parent_path().string();
    // A linear search instead of a set keeps the folders in the order of the bench files. Include
    // folders are searched in that order, so it can decide which of two headers with one name is
    // used.
    if (std::find(bench_dirs.begin(), bench_dirs.end(), dir) != bench_dirs.end()) continue;
    bench_dirs.push_back(dir);
    // With the error code, a folder that cannot be opened gives an empty range instead of an
    // exception.
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec))
      if (e.path().extension() == ".vh" || e.path().extension() == ".svh") bench_includes.push_back(e.path().string());
  }
  // Directory order is unspecified; without the sort the same files could give another digest on
  // another machine or run.
  std::sort(bench_includes.begin(), bench_includes.end());
  std::string rtl_text = "module " + o.module + "\ntop " + top + "\n";
  std::string bench_text, cosim_digest;
  try {
    for (const auto& list : {rtl, bench, bench_includes, kit_files, kit.checker_sv, std::vector<std::string>{kit.manifest}})
      for (const std::string& f : list) rtl_text += f + "\n" + sha(read_text(f)) + "\n";
    // The plain text is kept beside the digest because make_build searches it for the taps, and
    // the module's instance parameters are read from it below.
    for (const std::string& f : bench) bench_text += read_text(f) + "\n";
    for (const std::string& f : bench_includes) bench_text += read_text(f) + "\n";
    if (o.mutations) rtl_text += "mutations " + sha(read_text(*o.mutations)) + "\n";
    if (!fs::exists(o.cosim_lib)) throw util::InputError(o.cosim_lib + ": no lock-step library (build it: cmake --build build --target sbst_cosim_lib, or give --cosim-lib)");
    cosim_digest = sha(read_text(o.cosim_lib));
    for (const std::string& f : {o.cosim_include + "/sbst_cosim.svh", o.cosim_include + "/dpi.h"})
      cosim_digest += " " + sha(read_text(f));
  } catch (const util::InputError& e) {
    throw MutateError(kStatusBadInput, e.what());
  }
  {
    std::vector<std::string> all = rtl;
    all.insert(all.end(), bench.begin(), bench.end());
    refuse_include_cycles(all, bench_dirs);
  }
  need_tool("yosys", "yosys");
  need_tool("verilator", "verilator");
  const std::string yosys_version = tool_version("yosys"), verilator_version = tool_version("verilator");
  // Yosys makes the mutation list, so its version belongs to rtl_digest and through it to the
  // list's key. Verilator's version enters the build and result keys alone: after a change of
  // Verilator the list stands, and the builds and runs are redone.
  rtl_text += "yosys " + yosys_version + "\n";
  c.rtl_digest = sha(rtl_text);
  c.image_digest = rom::parse::sha256_hex(o.image_elf);
  // The shard and the image are left out on purpose of sharing: shards 1/4 and 2/4 of one campaign
  // get the same key, so the same folder and the same list, which is what makes their shares add
  // up to the whole.
  const std::string list_key =
      sha(c.rtl_digest + "\nseed " + std::to_string(o.seed) + "\nmutants " + std::to_string(o.mutants));
  const std::string cache_dir = fs::absolute(o.cache).lexically_normal().string();
  // The builds live in the cache, and Verilator's make cannot build in a
  // folder whose name holds what make reads as syntax.
  for (char ch : cache_dir)
    if (static_cast<unsigned char>(ch) <= 0x20 || std::string("#$:;\\'\"%*?[]=|&<>()`").find(ch) != std::string::npos)
      throw MutateError(kStatusBadInput, "the cache folder " + util::printable(cache_dir) + " holds '" +
                                             util::printable(std::string(1, ch)) +
                                             "', in which Verilator's make cannot build: give --cache a plain folder name");
  const std::string work = cache_dir + "/" + list_key.substr(0, 16);
  fs::create_directories(work);
  // The initialisation is by position and must follow the order of Plan's members; the empty
  // strings are filled in below. The simulations get 0 as their memory figure under a sanitizer,
  // since AddressSanitizer reserves far more address space than an ordinary limit would allow.
  Plan p{o, work, rtl, bench, top, "", "", kit_files, bench_dirs, "", bench_text, Bounds{o.tool_seconds, o.memory_mb},
         o.ldflags.find("sanitize") == std::string::npos ? o.memory_mb : 0, kit.checker_sv.front(), kit.verilator_flags,
         kit.make_flags, instance_parameters(bench_text, o.module)};
  if (o.prove && !p.params.empty())
    throw MutateError(kStatusBadInput, "--prove with a bench that sets parameters of " + o.module +
                                           ": the formal stage checks the module at its own parameter values; run it without --prove, or "
                                           "give the parameters their values in the RTL");
  // The order of these lines matters. make_build hashes the whole text for a build's folder, but
  // names the shared run-time objects by the part from "\nverilator " on. What changes those
  // objects must therefore come after that line, and what differs from design to design, such as
  // the RTL digest, before it.
  p.build_base = "build 2\n" + c.rtl_digest + "\ncosim " + cosim_digest + "\nverilator " + verilator_version + "\nldflags " +
                 o.ldflags + "\ninclude " + o.cosim_include + "\n";
  for (const auto& f : kit.verilator_flags) p.build_base += "verilator-flag " + f + "\n";
  for (const auto& f : kit.make_flags) p.build_base += "make-flag " + f + "\n";
  for (const Parameter& q : p.params) p.build_base += "parameter " + q.name + " " + q.value + "\n";
  for (const std::string& d : bench_dirs) p.build_base += "incdir " + d + "\n";
  if (o.exception_handler) p.build_base += "define SBST_TB_EXC_HANDLER\n";
  p.rom = work + "/image-" + c.image_digest.substr(0, 16) + ".hex";
  p.elf = work + "/image-" + c.image_digest.substr(0, 16) + ".elf";
  // Both files are named by the ELF's digest, and their contents are compared before use, so a
  // damaged or outdated copy is replaced while a good one is left alone for other processes that
  // may be reading it.
  if (binary_digest(p.rom) != sha(o.image_hex)) util::write_file_atomic(p.rom, o.image_hex);
  if (binary_digest(p.elf) != c.image_digest) util::write_file_atomic(p.elf, o.image_elf);

  // The list is made once for its inputs and kept.
  const auto t_list = Clock::now();
  std::vector<Mutation> muts;
  {
    // Shards started together share this folder; the lock makes the later ones wait for the list.
    // Its scope ends at once, so they do not wait for this shard's builds and runs.
    FileLock lock(work + "/list.lock");
    muts = list_mutations(p);
  }
  c.total = muts.size();
  c.timing.yosys = since(t_list);

  // The results lie outside the list's folder, and their keys hold neither the list's seed nor its
  // length. A campaign that draws another sample of the same design thus finds the mutants it has
  // in common with an earlier one.
  Store store(fs::absolute(o.cache).lexically_normal().string() + "/results");
  // Everything that decides a result but the mutation and the cycle limit.
  const std::string base_key = "results 3\n" + c.rtl_digest + "\n" + c.image_digest + "\ncosim " + cosim_digest +
                               "\nverilator " + verilator_version + "\nsbst " + self_digest(o.version) + "\nldflags " +
                               o.ldflags + "\nmax_cycles " + std::to_string(o.max_cycles) + "\n";
  // hardware_concurrency may return 0 when the count is unknown, hence the floor of one.
  const unsigned jobs = o.jobs ? o.jobs : std::max(1u, std::thread::hardware_concurrency());

  // This share's mutants, in batches of at most K: a batch is one netlist and one build.
  std::vector<Result> mine;
  for (std::size_t i = 0; i < muts.size(); ++i) {
    // Shares are dealt round robin: shard 2/3 takes i = 1, 4, 7, which are ids 2, 5 and 8. The id
    // is the place in the whole list, so results of different shards can be put together without
    // renumbering.
    if (i % o.shard_count != o.shard_index - 1) continue;
    Result r;
    r.id = i + 1;
    r.mutation = muts[i];
    mine.push_back(std::move(r));
  }
  const std::size_t K = std::max<std::size_t>(1, o.batch ? o.batch : kDefaultBatch);
  // Rounded up: 10 mutants with K = 4 make 3 batches, the last of 2. A share without mutants makes
  // 0, and the good run below then needs a build of its own.
  const std::size_t batches = (mine.size() + K - 1) / K;
  std::vector<std::optional<Build>> builds(batches);
  std::mutex build_lock;
  Timing& t = c.timing;
  auto batch_of = [&](std::size_t k) { return k / K; };
  // Builds the named batches that have no build yet, so it can be called for batch 0 first and for
  // the rest later. The mutants of batch b are those at b * K up to (b + 1) * K in this share, the
  // same division that batch_of and the select numbers use.
  auto build_batches = [&](const std::vector<std::size_t>& which) {
    std::vector<std::size_t> need;
    for (std::size_t b : which)
      if (!builds[b]) need.push_back(b);
    if (need.empty()) return;
    const auto t0 = Clock::now();
    // Each batch runs two Verilator builds side by side, so the jobs are shared over twice the
    // batches. With 16 jobs and 3 batches, 3 are built at once with make -j 2, 12 compilers in
    // all; with 8 jobs and 10 batches, 4 at once with make -j 1.
    const unsigned at_once = std::max(1u, std::min<unsigned>(static_cast<unsigned>(need.size()), std::max(1u, jobs / 2)));
    const unsigned make_jobs = std::max(1u, jobs / (2 * at_once));
    parallel_for(
        need.size(), at_once,
        [&](std::size_t k) {
          const std::size_t b = need[k];
          std::vector<Mutation> ms;
          for (std::size_t i = b * K; i < std::min(mine.size(), (b + 1) * K); ++i) ms.push_back(mine[i].mutation);
          Build built = make_build(p, ms, make_jobs, o.note);
          std::lock_guard<std::mutex> g(build_lock);
          // A build taken over from an earlier run comes back with built unset and is not counted.
          if (built.built) ++t.batches;
          builds[b] = std::move(built);
        },
        {});
    t.build += since(t0);
  };

  // The good run, kept like a mutant's result, read only when it holds a run.
  const std::string good_key = sha(base_key + "good");
  // 0 means that the good run is not known; a real run of 0 cycles is refused further down, so the
  // two cannot be confused.
  std::uint64_t good_cycles = 0;
  double good_seconds = 0;
  if (auto g = store.get(good_key)) {
    std::istringstream in(*g);
    std::string tag;
    in >> tag >> good_cycles >> good_seconds;
    // A record with another tag or one that does not parse is treated as absent, and the good
    // design is run again.
    if (tag != "good2" || !in || !good_cycles) good_cycles = 0;
  }
  if (!good_cycles) {
    // A share with no mutant of its own still runs the good design, on a
    // build of the campaign's first mutation.
    std::optional<Build> spare;
    if (mine.empty()) {
      const auto t0 = Clock::now();
      spare = make_build(p, {muts.front()}, std::max(1u, jobs / 2), o.note);
      if (spare->built) ++t.batches;
      t.build += since(t0);
    } else {
      build_batches({0});
    }
    // One build is enough: make_build numbers its mutations from 1, so select 0 is the unmutated
    // design in every batch.
    const Build& b = spare ? *spare : *builds[0];
    std::string files;
    for (const std::string& f : o.rtl) files += (files.empty() ? "" : ", ") + f;
    const std::string who = files + " (" + o.module + ")";
    // A short run first: a design that retires nothing says so at once, not at the limit.
    {
      const Sim s = simulate(b.check, image_args(p, 0, kFirstCommitCycles), Bounds{3600, p.sim_memory_mb});
      // The checks go from the most particular cause to the most general, so that the user reads
      // the reason and not its consequence: a checker that failed to start, a module the bench
      // does not hold, a run that broke, and then a design that retired nothing.
      if (!s.out.lockstep_error.empty()) throw MutateError(kStatusBadInput, "the lock-step checker: " + s.out.lockstep_error);
      if (s.proc.failure().empty() && s.proc.status <= 2 && !s.out.wrapper_start)
        throw MutateError(kStatusBadInput, who + ": the bench " + top + " never instantiates " + o.module +
                                               " (the wrapper that takes its place printed nothing): give the module the bench runs");
      must_have_run(s, "the good design", true);
      if (s.out.agreed == 0 && s.out.lockstep != "agree")
        throw MutateError(kStatusBadInput, who + ": the good design retired nothing in its first " + run::grouped(kFirstCommitCycles) +
                                               " cycles (the reset's polarity, no fetch, a bus that never answers, or retire signals the bench does not see)");
    }
    const std::uint64_t cap = o.max_cycles ? o.max_cycles : 50'000'000;
    const auto t0 = Clock::now();
    const Sim s = simulate(b.check, image_args(p, 0, cap), Bounds{3600, p.sim_memory_mb});
    good_seconds = since(t0);
    t.good = good_seconds;
    if (!s.out.lockstep_error.empty()) throw MutateError(kStatusBadInput, "the lock-step checker: " + s.out.lockstep_error);
    must_have_run(s, "the good design", true);
    SimOutput whole = s.out;
    if (s.out.lockstep == "mismatch") {  // cut short at the first wrong commit: the verdict needs the whole run
      const Sim w = simulate(b.plain, image_args(p, 0, cap), Bounds{3600, p.sim_memory_mb});
      must_have_run(w, "the good design (without the checker)", false);
      whole = w.out;
    }
    auto [v, why] = verdict(whole, cap, p.o.test_count);
    // Both judges must be content. A board that passes does not excuse a disagreement with the
    // reference, since each mutant would then be killed for the good design's own fault.
    if (s.out.lockstep != "agree" || v != "passed") {
      std::string what = who + ": the good design does not pass the image: ";
      if (whole.end.empty()) what += "the bench printed no end line (NAME: end finished|exception|limit ...)";
      else what += "the board's verdict is " + v + " (" + why + ")";
      if (s.out.lockstep != "agree") {
        what += "; the lock-step checker " +
                std::string(s.out.lockstep == "mismatch" ? "disagrees at RTL commit " + run::grouped(s.out.commit)
                                                         : "says the run ended early") +
                (s.out.where.empty() ? "" : ", " + s.out.where) +
                (s.out.diagnosis.empty() ? "" : ": " + s.out.diagnosis) + " (sbst diff on its commit log explains it)";
      }
      // The full suite asks of a core every MIPS-I instruction and exception.
      if (o.suite == "full") what += "; --suite seed runs the boot image's twenty tests alone";
      throw MutateError(kStatusBadInput, what);
    }
    if (!s.out.cycles) throw MutateError(kStatusBadInput, who + ": the good design's run took 0 cycles");
    good_cycles = s.out.cycles;
    // Stored after the checks, so a good design that fails is run again next time and its message
    // shown again. The seconds are kept too, because the wall clock bound below needs them even
    // when the run is not repeated.
    store.put(good_key, "good2 " + std::to_string(good_cycles) + " " + std::to_string(good_seconds));
  }
  c.good_cycles = good_cycles;
  // A mutant may take twice the good run and 1,000 cycles more: 12,000 good cycles give a limit of
  // 25,000. The constant leaves room when the good run is very short.
  c.limit = o.max_cycles ? o.max_cycles : 2 * good_cycles + 1000;
  // Timeouts are the cycle limit; the wall clock only stops a simulator that hangs.
  const Bounds sim_bounds{120 + 50 * good_seconds * (static_cast<double>(c.limit) / static_cast<double>(good_cycles)),
                          p.sim_memory_mb};
  const std::string results_key = base_key + "limit " + std::to_string(c.limit) + "\n";
  const std::vector<DirectedProgram> directed = o.directed ? directed_programs() : std::vector<DirectedProgram>{};
  // This sentence is both shown to the user and hashed into programs_key. It must go on naming
  // what selects the programs (count, length, seed, instruction set), and rewording it makes the
  // kept program results unreachable.
  c.programs_text = o.programs ? std::to_string(o.programs) + " random programs of " + run::grouped(kProgramInstructions) +
                                     " instructions (seed " + std::to_string(o.program_seed) + ", " +
                                     (o.programs_full  ? "the whole MIPS-I table"
                                      : o.programs_all ? "the MIPS-I integer instructions"
                                                       : "the image's instructions") +
                                     ")"
                               : "";
  if (!directed.empty())
    c.programs_text += (c.programs_text.empty() ? "" : " and ") + std::to_string(directed.size()) + " directed programs";
  const bool any_programs = o.programs || !directed.empty();
  const std::string programs_key = results_key + "programs 3 " + c.programs_text + "\n";

  // The key takes the mutation's command and not its id, so a mutant keeps its result when its
  // place in the list, its shard or its batch changes.
  auto image_key = [&](const Result& r) { return sha(results_key + r.mutation.command); };
  auto prog_key = [&](const Result& r) { return sha(programs_key + r.mutation.command); };
  std::vector<std::size_t> todo;
  std::atomic<std::uint64_t> local_kept{0};
  // With a counter from the caller, the number of finished mutants can be read while the campaign
  // runs and still holds if it ends by an exception.
  std::atomic<std::uint64_t>& kept = o.kept ? *o.kept : local_kept;
  for (std::size_t i = 0; i < mine.size(); ++i) {
    Result& r = mine[i];
    bool image_done = false;
    // The image's record can say killed or survived and nothing more; a later status comes from
    // the programs or the formal stage, so any other value here means that the run has to be
    // repeated.
    if (auto v = store.get(image_key(r))) image_done = decode_result(*v, r) && (r.status == Status::Killed || r.status == Status::Survived);
    // A killed mutant needs no programs, and without programs the image's result is the whole
    // result.
    bool prog_done = image_done && (r.status == Status::Killed || !any_programs);
    if (image_done && !prog_done)
      if (auto v = store.get(prog_key(r))) prog_done = decode_programs(*v, r);
    if (image_done && prog_done) {
      r.cached = true;
      ++kept;
      continue;
    }
    // A refused record may have been partly decoded into r, so it starts afresh with its id and
    // mutation. When the image's result is good and the programs' is missing, r is kept, and its
    // filled verdict tells the worker below to skip the image run.
    if (!image_done) {
      Result fresh;
      fresh.id = r.id;
      fresh.mutation = r.mutation;
      r = std::move(fresh);
    }
    todo.push_back(i);
  }
  if (!todo.empty()) {
    // Batches whose mutants are all answered from the cache are not built; the set drops repeats.
    std::set<std::size_t> need;
    for (std::size_t i : todo) need.insert(batch_of(i));
    build_batches(std::vector<std::size_t>(need.begin(), need.end()));
    if (o.note) o.note("running " + std::to_string(todo.size()) + " mutants, " + std::to_string(jobs) + " at a time");
    // The random programs and the good design's run of each, for the survivors.
    const std::string tmp = work + "/tmp-" + std::to_string(getpid());
    // The process id keeps apart the logs of shards that run at the same time in one work folder.
    fs::create_directories(tmp);
    std::vector<std::string> programs, labels;
    std::vector<ProgramRun> good;
    // The programs and the good design's runs of them are made when the first survivor asks, so a
    // campaign in which every mutant is killed does not pay for them. Other workers wait in
    // call_once until good is complete, and read it afterwards without a lock.
    std::once_flag programs_made;
    auto make_programs = [&] {
      auto keep = [&](const std::string& text, const std::string& label) {
        const std::string path = work + "/program-" + sha(text).substr(0, 16) + ".hex";
        if (binary_digest(path) != sha(text)) util::write_file_atomic(path, text);
        programs.push_back(path);
        labels.push_back(label);
      };
      for (unsigned k = 0; k < o.programs; ++k) {
        // Each program seed has a block of 1,000: seed 7 gives 7000, 7001, 7002 and so on. Two
        // seeds share no program seed as long as a campaign asks for at most 1,000 programs.
        const std::uint64_t seed = o.program_seed * 1000 + k;
        keep(o.programs_full ? rom_hex(full_program(seed, kProgramInstructions))
                             : random_program_hex(o.image_text, seed, kProgramInstructions, o.programs_all),
             "random program " + std::to_string(k + 1) + " of " + std::to_string(o.programs));
      }
      for (const DirectedProgram& d : directed) keep(rom_hex(d.words), "directed program " + d.name);
      // Select 0 is the same design in each build, so any would do; the one of the first mutant to
      // run is certain to have been built above.
      const Build& b = *builds[batch_of(todo.front())];
      good.resize(programs.size());
      for (std::size_t k = 0; k < programs.size(); ++k)
        good[k] = run_program(b, programs[k], 0, tmp + "/g" + std::to_string(k) + ".log", sim_bounds,
                              "the good design on " + labels[k]);
    };
    const auto t0 = Clock::now();
    std::mutex sum_lock;
    double equivalence_seconds = 0;
    std::atomic<std::size_t> image_runs{0};
    parallel_for(
        todo.size(), jobs,
        [&](std::size_t k) {
          // Each worker has a Result of its own, so r needs no lock; the shared sums are guarded
          // at the end.
          Result& r = mine[todo[k]];
          const std::size_t i = todo[k];
          const Build& b = *builds[batch_of(i)];
          // The mutant's select within its batch, counted from 1 as make_build numbers them: with
          // K = 4, i = 5 lies in batch 1 and has select 2.
          const std::size_t local = i % K + 1;
          const auto r0 = Clock::now();
          if (r.verdict.empty()) {
            run_mutant(p, b, local, r, c.limit, sim_bounds);
            // Kept before the programs start, so an interrupt during them costs this mutant its
            // program runs but not its image run.
            store.put(image_key(r), encode_result(r));
            ++image_runs;
          }
          const double d = since(r0);
          double e = 0;
          if (r.status == Status::Survived && any_programs) {
            const auto e0 = Clock::now();
            std::call_once(programs_made, make_programs);
            r.told_apart_by.clear();
            r.program_ports.clear();
            for (std::size_t q = 0; q < programs.size(); ++q) {
              const ProgramRun m = run_program(b, programs[q], local, tmp + "/m" + std::to_string(r.id) + ".log", sim_bounds,
                                               "mutant " + std::to_string(r.id) + " on " + labels[q]);
              // A difference at the ports is noted for the report and does not end the search.
              // What counts as telling apart is the end of the run or its log, so a mutant can
              // differ at its ports and still be not distinguished.
              if (m.differ && r.program_ports.empty()) r.program_ports = labels[q] + ", cycle " + std::to_string(*m.differ);
              if (m.end != good[q].end || m.log != good[q].log) {
                r.told_apart_by = labels[q];
                break;
              }
            }
            r.programs_run = "the image and " + c.programs_text;
            if (r.told_apart_by.empty()) r.status = Status::NotDistinguished;
            store.put(prog_key(r), encode_programs(r));
            e = since(e0);
          }
          // Counted after the results are stored, so the number does not run ahead of what a rerun
          // would find.
          ++kept;
          std::lock_guard<std::mutex> g(sum_lock);
          t.run_seconds += d;
          equivalence_seconds += e;
        },
        [&](std::size_t d) {
          if (o.progress) o.progress(d, todo.size());
        });
    fs::remove_all(tmp);
    t.mutants = since(t0);
    // Added up over the workers, as run_seconds is; with several jobs it can be more than the
    // elapsed time in t.mutants.
    t.equivalence = equivalence_seconds;
    t.runs = image_runs;
  }
  // The formal stage: every mutant no run killed, against the good module.
  if (o.prove) {
    c.proved = true;
    // Works on the results in place and has to come before summarise, which counts the proofs and
    // the statuses it leaves.
    formal_stage(o, rtl, c.rtl_digest, work, jobs, store, mine, t);
  }
  c.results = std::move(mine);
  c.summary = summarise(c.results);
  t.total = since(t_start);
  return c;
}

}  // namespace detail

Campaign run(const Options& o) { return detail::run_campaign(o); }

}  // namespace sbst::mutate
