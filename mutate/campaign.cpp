// The campaign: the mutation list, one build that holds every mutant, the
// good run, the mutants under the lock-step checker, the equivalence check of
// the survivors the image never exercised, and the cache that lets a rerun
// do only what changed.
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "mutate/mutate.hpp"
#include "mutate/process.hpp"
#include "mutate/store.hpp"
#include "rom/parse.hpp"
#include "run/format.hpp"
#include "util/file.hpp"

namespace sbst::mutate {

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;
double since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

std::string sha(const std::string& s) {
  return rom::parse::sha256_hex({reinterpret_cast<const std::uint8_t*>(s.data()), s.size()});
}

std::string read_text(const std::string& path) {
  const auto b = util::read_file(path);
  return std::string(b.begin(), b.end());
}

std::string tool_version(const std::string& tool) {
  std::string v;
  run_process({tool, "--version"}, "", 30, [&](const std::string& l) {
    if (v.empty()) v = l;
  });
  return v;
}

unsigned width_for(std::size_t n) {
  unsigned w = 1;
  while ((std::size_t{1} << w) <= n) ++w;
  return w;
}

// Holds a lock on a file for as long as it lives: campaigns that share a
// cache folder wait for each other's builds.
class FileLock {
 public:
  explicit FileLock(const std::string& path) : fd_(::open(path.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0644)) {
    if (fd_ >= 0) flock(fd_, LOCK_EX);
  }
  ~FileLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  int fd_;
};

struct Build {
  std::string dir;
  std::string check, plain;  // the two simulations: with the lock-step checker, and without
};

struct Plan {
  const Options& o;
  std::string work;  // this campaign's folder in the cache
  std::vector<std::string> bench;
  std::string top;
  std::string rom, elf;
  std::string rtl_digest, image_digest;
  std::vector<std::string> kit_files;
  std::vector<std::string> bench_dirs;  // include folders
};

void need_tool(const std::string& tool, const char* package) {
  if (!on_path(tool))
    throw MutateError(kStatusTool, std::string(tool) + " not found (Debian package " + package + ")");
}

std::vector<std::string> yosys_reads(const std::vector<std::string>& rtl) {
  std::vector<std::string> out;
  for (const std::string& f : rtl) {
    const bool sv = f.size() > 3 && f.compare(f.size() - 3, 3, ".sv") == 0;
    out.push_back(std::string("read_verilog ") + (sv ? "-sv " : "") + f);
  }
  return out;
}

void run_yosys(const std::string& script_path, const std::string& script, const std::string& log) {
  util::write_file_atomic(script_path, script);
  const ProcessResult r = run_process({"yosys", "-q", "-l", log, "-s", script_path}, "", 0);
  if (r.status != 0)
    throw MutateError(kStatusSoftware, "yosys failed on " + script_path + ":\n" + r.tail);
}

// The mutations: Yosys's even sample over the module's netlist, or the lines
// of a file.
std::vector<Mutation> list_mutations(const Plan& p) {
  const Options& o = p.o;
  std::vector<std::string> lines;
  if (o.mutations) {
    std::istringstream in(read_text(*o.mutations));
    for (std::string l; std::getline(in, l);) {
      const std::size_t first = l.find_first_not_of(" \t");
      if (first == std::string::npos || l[first] == '#') continue;
      lines.push_back(l.substr(first));
    }
  } else {
    std::string s;
    for (const std::string& r : yosys_reads(o.rtl)) s += r + "\n";
    s += "prep -flatten -top " + o.module + "\n";
    s += "mutate -list " + std::to_string(o.mutants + 1) + " -seed " + std::to_string(o.seed) + " -none -o " +
         p.work + "/list.txt\n";
    run_yosys(p.work + "/list.ys", s, p.work + "/list.log");
    std::istringstream in(read_text(p.work + "/list.txt"));
    for (std::string l; std::getline(in, l);)
      if (!l.empty()) lines.push_back(l);
  }
  std::vector<Mutation> out;
  for (const std::string& l : lines) {
    Mutation m = parse_mutation(l);
    if (m.mode == "none") continue;
    out.push_back(std::move(m));
  }
  if (out.empty()) throw MutateError(kStatusBadInput, "no mutations to run" + (o.mutations ? " in " + *o.mutations : ""));
  return out;
}

// The netlist with every mutation behind mutsel, the wrapper, and the two
// Verilator builds, kept in the work folder until their inputs change.
Build make_build(const Plan& p, const std::vector<Mutation>& muts, Timing& t) {
  const Options& o = p.o;
  const unsigned width = width_for(muts.size());
  std::string script;
  for (const std::string& r : yosys_reads(o.rtl)) script += r + "\n";
  script += "prep -flatten -top " + o.module + "\n";
  for (std::size_t i = 0; i < muts.size(); ++i)
    script += "mutate -ctrl mutsel " + std::to_string(width) + " " + std::to_string(i + 1) +
              muts[i].command.substr(6) + "\n";
  script += "rename " + o.module + " " + o.module + "__mutants\n";
  script += "write_verilog -noattr " + p.work + "/netlist.v\n";

  std::string stamp_text = script;
  for (const std::string& f : p.bench) stamp_text += f + "\n" + read_text(f);
  for (const std::string& f : p.kit_files) stamp_text += f + "\n" + read_text(f);
  for (const std::string& d : p.bench_dirs) stamp_text += "incdir " + d + "\n";
  stamp_text += read_text(o.cosim_lib.empty() ? "/dev/null" : o.cosim_lib).size();
  stamp_text += tool_version("verilator") + "\n" + o.ldflags;
  const std::string stamp = sha(stamp_text);

  Build b;
  b.dir = p.work + "/build";
  b.check = b.dir + "/check/V" + p.top;
  b.plain = b.dir + "/plain/V" + p.top;
  fs::create_directories(b.dir);
  FileLock lock(b.dir + "/lock");
  std::string old;
  try {
    old = read_text(b.dir + "/stamp");
  } catch (const util::InputError&) {
  }
  if (old == stamp && fs::exists(b.check) && fs::exists(b.plain)) return b;

  if (o.note) o.note("building " + std::to_string(muts.size()) + " mutants of " + o.module);
  const auto t0 = Clock::now();
  fs::remove(b.dir + "/stamp");
  run_yosys(p.work + "/apply.ys", script, p.work + "/apply.log");
  std::size_t watched = 0;
  const std::string netlist = add_changed_output(read_text(p.work + "/netlist.v"), o.module + "__mutants", watched);
  if (watched != muts.size() && o.note)
    o.note("the netlist shows " + std::to_string(watched) + " of " + std::to_string(muts.size()) +
           " mutations' selects: the others are classed by their ports alone");
  util::write_file_atomic(p.work + "/netlist.v", netlist);
  const auto ports = netlist_ports(netlist, o.module + "__mutants");
  if (ports.empty()) throw MutateError(kStatusSoftware, "yosys wrote no ports for " + o.module + " in " + p.work + "/netlist.v");
  util::write_file_atomic(p.work + "/wrapper.sv", wrapper(o.module, ports, width));
  t.yosys = since(t0);

  const auto t1 = Clock::now();
  const unsigned jobs = std::max(1u, o.jobs / 2);
  auto one = [&](const std::string& name, bool lockstep, ProcessResult& res) {
    const std::string obj = b.dir + "/" + name;
    fs::remove_all(obj);
    std::vector<std::string> v = {"verilator", "--cc", "--exe", "--main", "--timing", "--x-assign", "fast",
                                  "--x-initial", "fast", "--timescale", "1ns/1ns", "-Wno-fatal", "-Wno-lint",
                                  "-Wno-style", "-Wno-UNOPTFLAT", "-Wno-MULTIDRIVEN", "--top-module", p.top,
                                  "-Mdir", obj, "-CFLAGS", "-O1"};
    if (lockstep) {
      v.insert(v.end(), {"+define+SBST_LOCKSTEP", "+incdir+" + o.cosim_include, "-CFLAGS",
                         "-include " + o.cosim_include + "/dpi.h"});
    }
    for (const std::string& d : p.bench_dirs) v.push_back("+incdir+" + d);
    for (const std::string& f : p.kit_files) v.push_back(f);
    for (const std::string& f : p.bench) v.push_back(f);
    v.push_back(p.work + "/wrapper.sv");
    v.push_back(p.work + "/netlist.v");
    if (lockstep) {
      v.push_back(o.kit + "/sbst_lockstep.sv");
      v.push_back(o.cosim_lib);
      if (!o.ldflags.empty()) v.insert(v.end(), {"-LDFLAGS", o.ldflags});
    }
    res = run_process(v, "", 0);
    if (res.status != 0) return;
    res = run_process({"make", "-C", obj, "-f", "V" + p.top + ".mk", "-j", std::to_string(jobs), "OPT_FAST=-O1",
                       "OPT_SLOW=-O1", "OPT_GLOBAL=-O1"},
                      "", 0);
  };
  ProcessResult rc, rp;
  std::thread th([&] { one("check", true, rc); });
  one("plain", false, rp);
  th.join();
  if (rc.status != 0) throw MutateError(kStatusSoftware, "the Verilator build with the checker failed:\n" + rc.tail);
  if (rp.status != 0) throw MutateError(kStatusSoftware, "the Verilator build failed:\n" + rp.tail);
  t.build = since(t1);
  util::write_file_atomic(b.dir + "/stamp", stamp);
  return b;
}

struct Sim {
  SimOutput out;
  ProcessResult proc;
};

Sim simulate(const std::string& binary, const std::vector<std::string>& plusargs, double seconds) {
  Sim s;
  std::vector<std::string> argv = {binary};
  argv.insert(argv.end(), plusargs.begin(), plusargs.end());
  s.proc = run_process(argv, "", seconds, [&](const std::string& l) { s.out.line(l); });
  if (s.proc.timed_out && s.out.end.empty()) s.out.end = "limit";
  return s;
}

std::vector<std::string> image_args(const Plan& p, std::size_t id, std::uint64_t limit) {
  return {"+rom=" + p.rom, "+sbst_image=" + p.elf, "+commit_log=/dev/null", "+mutsel=" + std::to_string(id),
          "+max_cycles=" + std::to_string(limit), "+sbst_mutate_limit=" + std::to_string(limit + 64)};
}

// One mutant on the image: under the checker, then (when the checker cut the
// run short) without it, for the verdict the board alone would give.
void run_mutant(const Plan& p, const Build& b, Result& r, std::uint64_t limit, double seconds) {
  const Sim c = simulate(b.check, image_args(p, r.id, limit), seconds);
  if (!c.out.lockstep_error.empty())
    throw MutateError(kStatusBadInput, "the lock-step checker: " + c.out.lockstep_error);
  // Activated: the mutated bit changed; where the netlist did not show it, the ports.
  r.ports_cycle = c.out.differ_cycle;
  r.activated_cycle = c.out.changed_cycle;
  if (!r.activated_cycle) r.activated_cycle = c.out.differ_cycle;
  r.lockstep = c.out.lockstep.empty() ? "ended-early" : c.out.lockstep;
  if (r.lockstep == "agree" && c.out.end == "finished") {
    auto [v, why] = verdict(c.out, limit);
    r.verdict = v;
    r.verdict_reason = why;
    r.end = c.out.end;
    r.status = v == "passed" ? Status::Survived : Status::Killed;
    return;
  }
  r.status = Status::Killed;
  read_report(c.out.report, r);
  SimOutput whole = c.out;
  if (r.lockstep == "mismatch") {
    const Sim plain = simulate(b.plain, image_args(p, r.id, limit), seconds);
    whole = plain.out;
  }
  r.end = whole.end.empty() ? "limit" : whole.end;
  auto [v, why] = verdict(whole, limit);
  r.verdict = v;
  r.verdict_reason = why;
}

// A program's run on one mutant (0: the good design): what it committed and how it ended.
struct ProgramRun {
  std::string log, end;
};

ProgramRun run_program(const Build& b, const std::string& rom, std::size_t id, const std::string& log,
                       unsigned instructions, double seconds) {
  const std::uint64_t limit = 40ull * instructions + 4000;
  const Sim s = simulate(b.plain,
                         {"+rom=" + rom, "+commit_log=" + log, "+mutsel=" + std::to_string(id),
                          "+max_cycles=" + std::to_string(limit), "+sbst_mutate_limit=" + std::to_string(limit + 64)},
                         seconds);
  ProgramRun r;
  r.end = s.out.end;
  try {
    r.log = read_text(log);
  } catch (const util::InputError&) {
    r.log = "(no log)";
  }
  fs::remove(log);
  return r;
}

// A survivor: does any random program make it commit something else than
// the good design, or end elsewhere?
void check_equivalence(const Build& b, Result& r, const std::vector<std::string>& programs,
                       const std::vector<ProgramRun>& good, const std::string& tmp, unsigned instructions,
                       double seconds) {
  for (std::size_t i = 0; i < programs.size(); ++i) {
    const ProgramRun m = run_program(b, programs[i], r.id, tmp + "/m" + std::to_string(r.id) + ".log", instructions, seconds);
    if (m.end != good[i].end || m.log != good[i].log) return;  // a program tells them apart: a real survivor
  }
  r.status = Status::Equivalent;
  r.equivalence = "random programs: the same commits in " + std::to_string(programs.size()) + " programs of " +
                  run::grouped(instructions) + " instructions";
}

void parallel_for(std::size_t n, unsigned jobs, const std::function<void(std::size_t)>& f,
                  const std::function<void(std::size_t)>& done) {
  std::atomic<std::size_t> next{0}, finished{0};
  std::mutex m;
  std::exception_ptr error;
  auto worker = [&] {
    for (;;) {
      const std::size_t i = next++;
      if (i >= n) return;
      try {
        f(i);
      } catch (...) {
        std::lock_guard<std::mutex> g(m);
        if (!error) error = std::current_exception();
        next = n;
        return;
      }
      const std::size_t d = ++finished;
      std::lock_guard<std::mutex> g(m);
      if (done) done(d);
    }
  };
  std::vector<std::thread> pool;
  for (unsigned j = 1; j < std::max(1u, std::min<unsigned>(jobs, static_cast<unsigned>(n))); ++j) pool.emplace_back(worker);
  worker();
  for (auto& t : pool) t.join();
  if (error) std::rethrow_exception(error);
}

}  // namespace

std::string default_kit() {
#ifdef SBST_SOURCE_DIR
  if (fs::exists(std::string(SBST_SOURCE_DIR) + "/hdl/sbst_memsys.v")) return std::string(SBST_SOURCE_DIR) + "/hdl";
#endif
#ifdef SBST_INSTALL_PREFIX
  return std::string(SBST_INSTALL_PREFIX) + "/share/sbst/hdl";
#else
  return "/usr/local/share/sbst/hdl";
#endif
}

std::string default_cosim_include() {
#ifdef SBST_SOURCE_DIR
  if (fs::exists(std::string(SBST_SOURCE_DIR) + "/cosim/sbst_cosim.svh")) return std::string(SBST_SOURCE_DIR) + "/cosim";
#endif
#ifdef SBST_INSTALL_PREFIX
  return std::string(SBST_INSTALL_PREFIX) + "/include/sbst";
#else
  return "/usr/local/include/sbst";
#endif
}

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

std::string default_ldflags() {
#if defined(__SANITIZE_ADDRESS__)
  return "-fsanitize=address,undefined";
#else
  return "";
#endif
}

std::string default_cache() {
  if (const char* x = std::getenv("XDG_CACHE_HOME"); x && *x) return std::string(x) + "/sbst/mutate";
  if (const char* h = std::getenv("HOME"); h && *h) return std::string(h) + "/.cache/sbst/mutate";
  return "sbst-mutate-cache";
}

Summary summarise(const std::vector<Result>& results) {
  Summary s;
  for (const Result& r : results) {
    ++s.mutants;
    if (r.cached) ++s.cached;
    switch (r.status) {
      case Status::Killed:
        ++s.killed;
        if (r.verdict == "failed") ++s.killed_failed;
        else if (r.verdict == "none") ++s.killed_none;
        else ++s.killed_lockstep;
        break;
      case Status::Survived:
        ++s.survived;
        if (r.activated_cycle) ++s.activated;
        else ++s.never_activated;
        break;
      case Status::Equivalent: ++s.equivalent; break;
    }
  }
  return s;
}

Campaign run(const Options& o) {
  const auto t_start = Clock::now();
  if (o.rtl.empty()) throw MutateError(kStatusBadInput, "no RTL files to mutate");
  if (o.module.empty()) throw MutateError(kStatusBadInput, "no module to mutate");
  if (o.shard_count < 1 || o.shard_index < 1 || o.shard_index > o.shard_count)
    throw MutateError(kStatusBadInput, "a shard K/N needs 1 <= K <= N");
  Campaign c;
  c.module = o.module;
  c.rtl = o.rtl;
  c.bench = o.bench;
  c.image = o.image_name;
  c.seed = o.seed;
  if (o.mutations) c.mutations = *o.mutations;
  c.requested = o.mutants;
  c.programs = o.programs;
  c.programs_all = o.programs_all;
  if (o.shard_count > 1) c.shard = std::to_string(o.shard_index) + "/" + std::to_string(o.shard_count);

  // The inputs and their digests: what the results are kept by.
  std::vector<std::string> bench = o.bench;
  std::string top = o.top.empty() ? "sbst_tb" : o.top;
  if (bench.empty()) bench = {o.kit + "/core/sbst_tb.v"};
  c.bench = bench;
  c.top = top;
  // The kit's modules (the memory system, the board, the commit log, the bus
  // adapters); its Icarus checker is the Verilator one's namesake and stays out.
  std::vector<std::string> kit_files;
  {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(o.kit, ec)) {
      const std::string name = e.path().filename().string();
      if (e.path().extension() == ".v" && name.rfind("sbst_", 0) == 0 && name != "sbst_lockstep.v")
        kit_files.push_back(e.path().string());
    }
    std::sort(kit_files.begin(), kit_files.end());
    if (kit_files.empty()) throw MutateError(kStatusBadInput, o.kit + ": no kit here (sbst_memsys.v ...; give --kit DIR)");
  }
  // The bench's folders are include folders (its attach_*.vh, say); what they hold is part of the digest.
  std::vector<std::string> bench_dirs, bench_includes;
  for (const std::string& f : bench) {
    const std::string dir = fs::path(f).parent_path().empty() ? "." : fs::path(f).parent_path().string();
    if (std::find(bench_dirs.begin(), bench_dirs.end(), dir) != bench_dirs.end()) continue;
    bench_dirs.push_back(dir);
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec))
      if (e.path().extension() == ".vh" || e.path().extension() == ".svh") bench_includes.push_back(e.path().string());
  }
  std::sort(bench_includes.begin(), bench_includes.end());
  std::string rtl_text = "module " + o.module + "\ntop " + top + "\n";
  try {
    for (const auto& list : {o.rtl, bench, bench_includes, kit_files, std::vector<std::string>{o.kit + "/sbst_lockstep.sv"}})
      for (const std::string& f : list) rtl_text += f + "\n" + sha(read_text(f)) + "\n";
    if (o.mutations) rtl_text += "mutations " + sha(read_text(*o.mutations)) + "\n";
    if (!fs::exists(o.cosim_lib)) throw util::InputError(o.cosim_lib + ": no lock-step library (build it: cmake --build build --target sbst_cosim_lib, or give --cosim-lib)");
  } catch (const util::InputError& e) {
    throw MutateError(kStatusBadInput, e.what());
  }
  need_tool("yosys", "yosys");
  need_tool("verilator", "verilator");
  rtl_text += tool_version("yosys") + "\n";
  c.rtl_digest = sha(rtl_text);
  c.image_digest = rom::parse::sha256_hex(o.image_elf);
  const std::string list_key =
      sha(c.rtl_digest + "\nseed " + std::to_string(o.seed) + "\nmutants " + std::to_string(o.mutants));
  const std::string work = o.cache + "/" + list_key.substr(0, 16);
  fs::create_directories(work);
  Plan p{o, work, bench, top, "", "", c.rtl_digest, c.image_digest, kit_files, bench_dirs};
  p.rom = work + "/image-" + c.image_digest.substr(0, 16) + ".hex";
  p.elf = work + "/image-" + c.image_digest.substr(0, 16) + ".elf";
  if (!fs::exists(p.rom)) util::write_file_atomic(p.rom, o.image_hex);
  if (!fs::exists(p.elf)) util::write_file_atomic(p.elf, o.image_elf);

  // The list is made once for its inputs and kept.
  const auto t_list = Clock::now();
  std::vector<Mutation> muts;
  {
    FileLock lock(work + "/list.lock");
    muts = list_mutations(p);
  }
  c.timing.yosys = since(t_list);

  Store store(o.cache + "/results");
  const std::string base_key = c.rtl_digest + "\n" + c.image_digest + "\nprograms v2 " + std::to_string(o.programs) +
                               " " + std::to_string(o.program_seed) + (o.programs_all ? " all" : "") + "\nlimit " + std::to_string(o.max_cycles) + "\n";
  // The good run, kept like a mutant's.
  std::optional<Build> build;
  Timing& t = c.timing;
  auto get_build = [&]() -> const Build& {
    if (!build) build = make_build(p, muts, t);
    return *build;
  };
  const std::string good_key = sha(base_key + "good");
  std::uint64_t good_cycles = 0;
  double good_seconds = 0;
  if (auto g = store.get(good_key)) {
    good_cycles = std::stoull(g->substr(0, g->find('\t')));
    good_seconds = std::stod(g->substr(g->find('\t') + 1));
  } else {
    const Build& b = get_build();
    const auto t0 = Clock::now();
    const Sim s = simulate(b.check, image_args(p, 0, o.max_cycles ? o.max_cycles : 50'000'000), 3600);
    good_seconds = since(t0);
    t.good = good_seconds;
    if (!s.out.lockstep_error.empty())
      throw MutateError(kStatusBadInput, "the lock-step checker: " + s.out.lockstep_error);
    SimOutput whole = s.out;
    if (s.out.lockstep == "mismatch")  // cut short at the first wrong commit: the verdict needs the whole run
      whole = simulate(b.plain, image_args(p, 0, o.max_cycles ? o.max_cycles : 50'000'000), 3600).out;
    auto [v, why] = verdict(whole, o.max_cycles ? o.max_cycles : 50'000'000);
    if (s.out.lockstep != "agree" || v != "passed") {
      std::string files;
      for (const std::string& f : o.rtl) files += (files.empty() ? "" : ", ") + f;
      std::string what = files + " (" + o.module + "): the good design does not pass the image: ";
      if (whole.end.empty()) what += "the bench printed no end line (NAME: end finished|exception|limit ...)";
      else what += "the board's verdict is " + v + " (" + why + ")";
      if (s.out.lockstep != "agree") {
        Result first;
        read_report(s.out.report, first);
        what += "; the lock-step checker " +
                std::string(s.out.lockstep == "mismatch" ? "disagrees at RTL commit " + run::grouped(first.commit)
                                                         : "says the run ended early") +
                (first.where.empty() ? "" : ", " + first.where) +
                (first.diagnosis.empty() ? "" : ": " + first.diagnosis) + " (sbst diff on its commit log explains it)";
      }
      throw MutateError(kStatusBadInput, what);
    }
    good_cycles = s.out.cycles;
    store.put(good_key, std::to_string(good_cycles) + "\t" + std::to_string(good_seconds));
  }
  c.good_cycles = good_cycles;
  c.limit = o.max_cycles ? o.max_cycles : 2 * good_cycles + 1000;
  const double seconds = 30 + 20 * good_seconds * (static_cast<double>(c.limit) / std::max<std::uint64_t>(1, good_cycles));

  // This share's mutants; each one's result is kept by the RTL, the mutation and the image.
  std::vector<Result> mine;
  for (std::size_t i = 0; i < muts.size(); ++i) {
    if (i % o.shard_count != o.shard_index - 1) continue;
    Result r;
    r.id = i + 1;
    r.mutation = muts[i];
    mine.push_back(std::move(r));
  }
  auto key_of = [&](const Result& r) { return sha(base_key + r.mutation.command); };
  std::vector<std::size_t> todo;
  for (std::size_t i = 0; i < mine.size(); ++i) {
    if (auto v = store.get(key_of(mine[i]))) {
      if (decode_result(*v, mine[i])) {
        mine[i].cached = true;
        continue;
      }
    }
    todo.push_back(i);
  }
  if (!todo.empty()) {
    const Build& b = get_build();
    const unsigned jobs = o.jobs ? o.jobs : std::max(1u, std::thread::hardware_concurrency());
    if (o.note) o.note("running " + std::to_string(todo.size()) + " mutants, " + std::to_string(jobs) + " at a time");
    const auto t0 = Clock::now();
    std::mutex sum_lock;
    parallel_for(
        todo.size(), jobs,
        [&](std::size_t k) {
          const auto r0 = Clock::now();
          run_mutant(p, b, mine[todo[k]], c.limit, seconds);
          const double d = since(r0);
          std::lock_guard<std::mutex> g(sum_lock);
          t.run_seconds += d;
        },
        [&](std::size_t d) {
          if (o.progress) o.progress(d, todo.size());
        });
    t.mutants = since(t0);
    t.runs = todo.size();
    // The survivors: equivalent, when no random program tells them from the good design.
    std::vector<std::size_t> quiet;
    for (std::size_t i : todo)
      if (mine[i].status == Status::Survived) quiet.push_back(i);
    if (!quiet.empty() && o.programs) {
      const auto t1 = Clock::now();
      const unsigned instructions = 1500;
      const std::string tmp = work + "/tmp-" + std::to_string(getpid());
      fs::create_directories(tmp);
      std::vector<std::string> programs;
      for (unsigned k = 0; k < o.programs; ++k) {
        const std::string path = work + "/program-v2-" + std::string(o.programs_all ? "all-" : "") +
                                 std::to_string(o.program_seed) + "-" + std::to_string(k) + ".hex";
        if (!fs::exists(path))
          util::write_file_atomic(path, random_program_hex(o.image_text, o.program_seed * 1000 + k, instructions,
                                                           o.programs_all));
        programs.push_back(path);
      }
      std::vector<ProgramRun> good(programs.size());
      parallel_for(
          programs.size(), jobs,
          [&](std::size_t k) {
            good[k] = run_program(b, programs[k], 0, tmp + "/g" + std::to_string(k) + ".log", instructions, 60);
          },
          {});
      if (o.note) o.note("checking " + std::to_string(quiet.size()) + " survivors on random programs");
      parallel_for(
          quiet.size(), jobs,
          [&](std::size_t k) { check_equivalence(b, mine[quiet[k]], programs, good, tmp, instructions, 60); }, {});
      fs::remove_all(tmp);
      t.equivalence = since(t1);
    }
    for (std::size_t i : todo) store.put(key_of(mine[i]), encode_result(mine[i]));
  }
  c.results = std::move(mine);
  c.summary = summarise(c.results);
  t.total = since(t_start);
  return c;
}

}  // namespace sbst::mutate
