// The campaign: the mutation list, the batches of mutants each built into
// one netlist and one Verilator build, the good run, the mutants under the
// lock-step checker, the random programs on the survivors, and the cache
// that keeps every result as it comes, so a rerun (or one after an
// interrupt) does only what is missing.
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

#include "mutate/mutate.hpp"
#include "mutate/process.hpp"
#include "mutate/programs.hpp"
#include "mutate/prove.hpp"
#include "mutate/store.hpp"
#include "rom/parse.hpp"
#include "run/format.hpp"
#include "util/file.hpp"

namespace sbst::mutate {

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;
double since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

const std::string& sha_of(const std::string& s, std::string& out) { return out = digest(s); }
std::string sha(const std::string& s) {
  std::string o;
  return sha_of(s, o);
}

std::string read_text(const std::string& path) {
  const auto b = util::read_file(path);
  return std::string(b.begin(), b.end());
}

// A failing query is an error, not a change: a changed version would drop
// every build and result kept for the old one.
std::string tool_version(const std::string& tool) {
  std::string v;
  const ProcessResult r = run_process({tool, "--version"}, "", Bounds{60, 4096}, [&](const std::string& l) {
    if (v.empty()) v = l;
  });
  if (!r.failure().empty() || r.status != 0 || v.empty())
    throw MutateError(kStatusSoftware, tool + " --version " +
                                           (!r.failure().empty() ? r.failure()
                                            : r.status != 0      ? "exited with status " + std::to_string(r.status)
                                                                 : std::string("printed nothing")) +
                                           ": its version is part of what every result is kept by");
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

// One batch's build: its mutants are 1..count on the select input.
struct Build {
  std::string dir;
  std::string check, plain;  // the two simulations: with the lock-step checker, and without
  bool built = false;        // now, not from the cache
};

struct Plan {
  const Options& o;
  std::string work;  // this campaign's folder in the cache
  std::vector<std::string> rtl;  // absolute
  std::vector<std::string> bench;
  std::string top;
  std::string rom, elf;
  std::vector<std::string> kit_files;
  std::vector<std::string> bench_dirs;  // include folders
  std::string build_base;               // what every build is made from but its mutations
  std::string bench_text;               // the bench's files, for the names it reaches into the module by
  Bounds tool;                          // Yosys and Verilator
  std::size_t sim_memory_mb = 0;
};

void need_tool(const std::string& tool, const char* package) {
  if (!on_path(tool))
    throw MutateError(kStatusTool, std::string(tool) + " not found (Debian package " + package + ")");
}

std::string yosys_reads(const std::vector<std::string>& rtl) {
  std::string out;
  for (const std::string& f : rtl) {
    const bool sv = f.size() > 3 && f.compare(f.size() - 3, 3, ".sv") == 0;
    out += std::string("read_verilog ") + (sv ? "-sv " : "") + yosys_path(f) + "\n";
  }
  return out;
}

// The first line of a tool's log that says what went wrong.
std::string first_error(const std::string& log_text, const std::vector<std::string>& marks) {
  std::istringstream in(log_text);
  for (std::string l; std::getline(in, l);)
    for (const std::string& m : marks)
      if (l.find(m) != std::string::npos) return util::printable(l.size() > 400 ? l.substr(0, 400) + "..." : l);
  return "";
}

// Yosys in the work folder, on a script that names nothing there but by a
// relative name. A failure to read the RTL is bad input (65), one after is 70.
void run_yosys(const Plan& p, const std::string& name, const std::string& script, bool reading) {
  util::write_file_atomic(p.work + "/" + name + ".ys", script);
  std::string log;
  const ProcessResult r = run_process({"yosys", "-q", "-s", name + ".ys"}, p.work, p.tool,
                                      [&](const std::string& l) { log += l + "\n"; }, p.work + "/" + name + ".log");
  if (!r.failure().empty())
    throw MutateError(kStatusSoftware, "yosys " + r.failure() + " on " + p.work + "/" + name + ".ys (bounds: " +
                                           run::grouped(p.o.memory_mb) + " MB, " + run::grouped(static_cast<std::uint64_t>(p.tool.seconds)) + " s)");
  if (r.status != 0) {
    std::string e = first_error(log, {"ERROR:"});
    if (e.empty()) e = util::printable(r.tail.substr(0, 400));
    throw MutateError(reading ? kStatusBadInput : kStatusSoftware,
                      std::string(reading ? "yosys cannot read the RTL: " : "yosys failed: ") + e + " (the log: " + p.work +
                          "/" + name + ".log)");
  }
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
    std::string s = yosys_reads(p.rtl);
    s += "prep -flatten -top " + o.module + "\n";
    s += "mutate -list " + std::to_string(o.mutants + 1) + " -seed " + std::to_string(o.seed) + " -none -o list.txt\n";
    run_yosys(p, "list", s, true);
    std::istringstream in(read_text(p.work + "/list.txt"));
    for (std::string l; std::getline(in, l);)
      if (!l.empty()) lines.push_back(l);
  }
  std::vector<Mutation> out;
  for (const std::string& l : lines) {
    Mutation m = parse_mutation(l);
    if (m.mode == "none") continue;
    if (!plain_identifier(m.module) && !m.module.empty())
      throw MutateError(kStatusBadInput, "a mutation of the module '" + util::printable(m.module) + "', which is no plain name: '" + util::printable(l) + "'");
    // A script's word is split off at a ';' that ends it, a '#' starts a
    // comment and a '"' a string; no name here may do either (a cell's name
    // holds its file's, which may hold a ';' or a '#' inside).
    {
      std::istringstream words(m.command);
      for (std::string w; words >> w;)
        if (w.back() == ';' || w[0] == '#' || w.find('"') != std::string::npos ||
            std::any_of(w.begin(), w.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; }))
          throw MutateError(kStatusBadInput, "a mutation whose names Yosys cannot be given safely: '" + util::printable(l) + "'");
    }
    out.push_back(std::move(m));
  }
  if (out.empty()) throw MutateError(kStatusBadInput, "no mutations to run" + (o.mutations ? " in " + *o.mutations : ""));
  if (out.size() > kMaxMutants)
    throw MutateError(kStatusBadInput, std::to_string(out.size()) + " mutations: at most " + run::grouped(kMaxMutants) + " in one campaign");
  refine_places(out);
  return out;
}

// A file that includes itself (or a file that includes it back) would make
// Yosys and Verilator read for ever: refused before either runs.
void refuse_include_cycles(const std::vector<std::string>& files, const std::vector<std::string>& dirs) {
  std::map<std::string, int> state;  // 1 on the path now, 2 done
  std::vector<std::string> path;
  std::function<void(const std::string&)> visit = [&](const std::string& f) {
    std::error_code ec;
    const std::string key = fs::weakly_canonical(f, ec).string();
    if (state[key] == 2) return;
    if (state[key] == 1) {
      std::string chain;
      bool on = false;
      for (const std::string& q : path) {
        if (fs::weakly_canonical(q, ec).string() == key) on = true;
        if (on) chain += util::printable(q) + " -> ";
      }
      throw MutateError(kStatusBadInput, util::printable(f) + " includes itself (" + chain + util::printable(f) +
                                             "): the tools would read it for ever");
    }
    state[key] = 1;
    path.push_back(f);
    std::string text;
    try {
      text = read_text(f);
    } catch (const util::InputError&) {
    }
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) {
      const std::size_t at = l.find("`include");
      if (at == std::string::npos || l.find("//") < at) continue;
      const std::size_t q1 = l.find('"', at), q2 = q1 == std::string::npos ? q1 : l.find('"', q1 + 1);
      if (q2 == std::string::npos) continue;
      const std::string name = l.substr(q1 + 1, q2 - q1 - 1);
      std::vector<std::string> tries;
      if (!name.empty() && name[0] == '/') tries.push_back(name);
      else {
        tries.push_back((fs::path(f).parent_path() / name).string());
        for (const std::string& d : dirs) tries.push_back((fs::path(d) / name).string());
        tries.push_back(name);
      }
      for (const std::string& t : tries) {
        if (fs::is_regular_file(t, ec)) {
          visit(t);
          break;
        }
      }
    }
    path.pop_back();
    state[key] = 2;
  };
  for (const std::string& f : files) visit(f);
}

std::string binary_digest(const std::string& path) {
  try {
    return sha(read_text(path));
  } catch (const util::InputError&) {
    return "";
  }
}

// A batch's netlist, wrapper and two Verilator builds, in a folder named by
// everything they are made from; a build is used again only when both
// binaries still have the digests they were built with.
Build make_build(const Plan& p, const std::vector<Mutation>& muts, unsigned make_jobs, const std::function<void(const std::string&)>& note) {
  const Options& o = p.o;
  const unsigned width = width_for(muts.size());
  std::string script = yosys_reads(p.rtl);
  script += "prep -flatten -top " + o.module + "\n";
  // The design before its mutations, for its clock (a mutation may drive a flip-flop's).
  script += "write_verilog -noattr good.v\n";
  for (std::size_t i = 0; i < muts.size(); ++i)
    script += "mutate -ctrl mutsel " + std::to_string(width) + " " + std::to_string(i + 1) + muts[i].command.substr(6) + "\n";
  script += "rename " + o.module + " " + o.module + "__mutants\n";
  script += "write_verilog -noattr netlist.v\n";
  const std::string stamp = sha(p.build_base + script);

  Build b;
  b.dir = p.work + "/build-" + stamp.substr(0, 20);
  b.check = b.dir + "/check/V" + p.top;
  b.plain = b.dir + "/plain/V" + p.top;
  fs::create_directories(b.dir);
  FileLock lock(b.dir + "/lock");
  std::string done;
  try {
    done = read_text(b.dir + "/done");
  } catch (const util::InputError&) {
  }
  if (!done.empty() && done == binary_digest(b.check) + "\n" + binary_digest(b.plain) + "\n") return b;

  if (note) note("building " + std::to_string(muts.size()) + " mutants of " + o.module);
  fs::remove(b.dir + "/done");
  Plan q = p;
  q.work = b.dir;
  run_yosys(q, "apply", script, false);
  std::string netlist = read_text(b.dir + "/netlist.v");
  const std::string mod = o.module + "__mutants";
  const auto raw_ports = netlist_ports(netlist, mod);
  if (raw_ports.empty()) throw MutateError(kStatusSoftware, "yosys wrote no ports for " + o.module + " in " + b.dir + "/netlist.v");
  const std::string clock = clock_of(read_text(b.dir + "/good.v"), o.module, netlist_ports(read_text(b.dir + "/good.v"), o.module));
  if (clock.empty())
    throw MutateError(kStatusBadInput, o.module + " has no clock: no flip-flop of it is clocked by one of its inputs "
                                                  "(sbst mutate runs a clocked module in lock-step; give --module of the one that holds this)");
  std::size_t watched = 0;
  netlist = add_changed_output(netlist, mod, clock, watched);
  if (watched != muts.size() && note)
    note("the netlist shows " + std::to_string(watched) + " of " + std::to_string(muts.size()) +
         " mutations' selects: the others are classed by their ports alone");
  util::write_file_atomic(b.dir + "/netlist.v", netlist);
  const auto ports = netlist_ports(netlist, mod);
  const auto taps = taps_for(p.bench_text, netlist, mod);
  util::write_file_atomic(b.dir + "/wrapper.sv", wrapper(o.module, ports, width, clock, taps));

  auto one = [&](const std::string& name, bool lockstep, ProcessResult& res, std::string& log) {
    const std::string obj = b.dir + "/" + name;
    fs::remove_all(obj);
    fs::create_directories(obj);
    std::vector<std::string> v = {"verilator", "--cc", "--exe", "--main", "--timing", "--x-assign", "fast",
                                  "--x-initial", "fast", "--timescale", "1ns/1ns", "-Wno-fatal", "-Wno-lint",
                                  "-Wno-style", "-Wno-UNOPTFLAT", "-Wno-MULTIDRIVEN", "--top-module", p.top,
                                  "-Mdir", obj, "-CFLAGS", "-O1",
                                  // the verdict is read from the bench's lines; its exit status would end
                                  // the run before the wrapper's final block prints the end line
                                  "+define+SBST_EXIT_ZERO"};
    if (o.exception_handler) v.push_back("+define+SBST_TB_EXC_HANDLER");
    if (lockstep) {
      v.insert(v.end(), {"+define+SBST_LOCKSTEP", "+incdir+" + o.cosim_include, "-CFLAGS",
                         "-include " + o.cosim_include + "/dpi.h"});
    }
    for (const std::string& d : p.bench_dirs) v.push_back("+incdir+" + d);
    for (const std::string& f : p.kit_files) v.push_back(f);
    for (const std::string& f : p.bench) v.push_back(f);
    v.push_back(b.dir + "/wrapper.sv");
    v.push_back(b.dir + "/netlist.v");
    if (lockstep) {
      v.push_back(o.kit + "/sbst_lockstep.sv");
      v.push_back(o.cosim_lib);
      if (!o.ldflags.empty()) v.insert(v.end(), {"-LDFLAGS", o.ldflags});
    }
    log = obj + "/verilator.log";
    res = run_process(v, "", p.tool, {}, log);
    if (res.status != 0 || !res.failure().empty()) return;
    // Verilator's run-time objects are the same for every batch: compiled
    // once for its version and flags, and copied into each build (newer
    // than their sources, so make takes them as they are).
    const std::string runtime =
        p.work + "/../runtime-" + sha(p.build_base.substr(p.build_base.find("\nverilator ")) + (lockstep ? "check" : "plain")).substr(0, 20);
    static const char* const kRuntime[] = {"verilated.o", "verilated_dpi.o", "verilated_threads.o", "verilated_timing.o"};
    bool have_runtime = true;
    for (const char* f : kRuntime) have_runtime = have_runtime && fs::is_regular_file(runtime + "/" + f);
    if (have_runtime) {
      std::error_code ec;
      for (const char* f : kRuntime) fs::copy_file(runtime + "/" + f, obj + "/" + f, fs::copy_options::overwrite_existing, ec);
    }
    log = obj + "/make.log";
    res = run_process({"make", "-C", obj, "-f", "V" + p.top + ".mk", "-j", std::to_string(make_jobs), "OPT_FAST=-O1",
                       "OPT_SLOW=-O1", "OPT_GLOBAL=-O1"},
                      "", p.tool, {}, log);
    if (res.status == 0 && res.failure().empty() && !have_runtime) {
      std::error_code ec;
      fs::create_directories(runtime, ec);
      for (const char* f : kRuntime) {
        const std::string tmp = runtime + "/." + f + "." + std::to_string(getpid()) + "." + name;
        if (fs::copy_file(obj + "/" + f, tmp, fs::copy_options::overwrite_existing, ec)) fs::rename(tmp, runtime + "/" + f, ec);
      }
    }
  };
  ProcessResult rc, rp;
  std::string lc, lp;
  std::thread th([&] { one("check", true, rc, lc); });
  one("plain", false, rp, lp);
  th.join();
  for (auto [res, log, what] : {std::tuple<ProcessResult*, std::string*, const char*>{&rc, &lc, "with the checker "},
                                {&rp, &lp, ""}}) {
    if (res->failure().empty() && res->status == 0) continue;
    std::string text;
    try {
      text = read_text(*log);
    } catch (const util::InputError&) {
    }
    std::string e = first_error(text, {"%Error", "error:", "undefined reference", "Error "});
    if (e.empty()) e = res->failure().empty() ? "exit status " + std::to_string(res->status) : res->failure();
    std::string hint;
    if (text.find("PINNOTFOUND") != std::string::npos)
      hint = "; the bench sets a parameter or a port of " + o.module +
             " that the mutated netlist does not have (it is built with the module's own parameter values: give them "
             "their values in the RTL, or mutate the module the bench instantiates without overrides)";
    else if (text.find("in dotted scope") != std::string::npos)
      hint = "; the bench reaches into " + o.module +
             " by a hierarchical name that the flattened netlist does not hold: bring that signal out as a port of " +
             o.module + " (or tap a wire of it that Yosys keeps)";
    throw MutateError(kStatusSoftware, std::string("the Verilator build ") + what + "failed: " + e + hint + " (the log: " + *log + ")");
  }
  b.built = true;
  util::write_file_atomic(b.dir + "/done", binary_digest(b.check) + "\n" + binary_digest(b.plain) + "\n");
  return b;
}

struct Sim {
  SimOutput out;
  ProcessResult proc;
};

Sim simulate(const std::string& binary, const std::vector<std::string>& plusargs, const Bounds& bounds) {
  Sim s;
  std::vector<std::string> argv = {binary};
  argv.insert(argv.end(), plusargs.begin(), plusargs.end());
  s.proc = run_process(argv, "", bounds, [&](const std::string& l) { s.out.line(l); });
  return s;
}

// A run that did not run to its end is an error of the campaign: never a
// kill, never kept. The simulation exits 0, 1 or 2 (the verdict) at its end.
void must_have_run(const Sim& s, const std::string& what, bool checker) {
  const std::string last = s.proc.tail.empty() ? "" : util::printable(s.proc.tail.substr(s.proc.tail.rfind('\n', s.proc.tail.size() - 2) + 1));
  if (const std::string f = s.proc.failure(); !f.empty()) {
    if (s.proc.timed_out)
      throw MutateError(kStatusSoftware, what + ": the simulation ran past its wall-clock bound without reaching its "
                                                "cycle limit, and was ended (a hung simulator, or a machine far too loaded)");
    throw MutateError(kStatusSoftware, what + ": the simulation " + f);
  }
  if (s.proc.status > 2)
    throw MutateError(kStatusSoftware, what + ": the simulation exited with status " + std::to_string(s.proc.status) +
                                           (last.empty() ? "" : " (" + last.substr(0, 200) + ")"));
  // The bench's end line, or the wrapper's (a bench's final block may end
  // the simulation with its verdict before the wrapper's runs).
  if (!s.out.wrapper_end && !s.out.bench_end)
    throw MutateError(kStatusSoftware, what + ": the simulation wrote no end line (NAME: end ..., or sbst_mutate: cycles N): it did not run to its end" +
                                           (last.empty() ? "" : " (its last line: " + last.substr(0, 200) + ")"));
  if (checker && !s.out.result)
    throw MutateError(kStatusSoftware, what + ": the lock-step checker wrote no result line (sbst_lockstep: result {...})");
}

std::vector<std::string> image_args(const Plan& p, std::size_t id, std::uint64_t limit) {
  return {"+rom=" + p.rom, "+sbst_image=" + p.elf, "+commit_log=/dev/null", "+mutsel=" + std::to_string(id),
          "+max_cycles=" + std::to_string(limit), "+sbst_mutate_limit=" + std::to_string(limit + 64),
          "+sbst_lockstep_result"};
}

// One mutant on the image: under the checker, then (when the checker cut the
// run short) without it, for the verdict the board alone would give.
void run_mutant(const Plan& p, const Build& b, std::size_t local, Result& r, std::uint64_t limit, const Bounds& bounds) {
  const std::string what = "mutant " + std::to_string(r.id);
  const Sim c = simulate(b.check, image_args(p, local, limit), bounds);
  if (!c.out.lockstep_error.empty())
    throw MutateError(kStatusBadInput, "the lock-step checker: " + c.out.lockstep_error);
  must_have_run(c, what, true);
  // Activated: the mutated bit changed; where the netlist did not show it, the ports.
  r.ports_cycle = c.out.differ_cycle;
  r.activated_cycle = c.out.changed_cycle;
  if (!r.activated_cycle) r.activated_cycle = c.out.differ_cycle;
  r.lockstep = c.out.lockstep;
  if (r.lockstep == "agree" && c.out.end == "finished") {
    auto [v, why] = verdict(c.out, limit, p.o.test_count);
    r.verdict = v;
    r.verdict_reason = why;
    r.end = c.out.end;
    r.status = v == "passed" ? Status::Survived : Status::Killed;
    return;
  }
  r.status = Status::Killed;
  r.commit = c.out.commit;
  r.test = c.out.test;
  r.case_index = c.out.case_index;
  r.where = c.out.where;
  r.diagnosis = c.out.diagnosis;
  r.diagnosis_text = c.out.diagnosis_text;
  SimOutput whole = c.out;
  if (r.lockstep == "mismatch") {
    const Sim plain = simulate(b.plain, image_args(p, local, limit), bounds);
    must_have_run(plain, what + " (without the checker)", false);
    whole = plain.out;
  }
  r.end = whole.end.empty() ? "limit" : whole.end;
  auto [v, why] = verdict(whole, limit, p.o.test_count);
  r.verdict = v;
  r.verdict_reason = why;
}

// A program's run on one mutant (0: the good design): what it committed and how it ended.
struct ProgramRun {
  std::string log, end;
  std::optional<std::uint64_t> differ;
};

constexpr unsigned kProgramInstructions = 1500;

ProgramRun run_program(const Build& b, const std::string& rom, std::size_t local, const std::string& log,
                       const Bounds& bounds, const std::string& what) {
  const std::uint64_t limit = 40ull * kProgramInstructions + 4000;
  const Sim s = simulate(b.plain,
                         {"+rom=" + rom, "+commit_log=" + log, "+mutsel=" + std::to_string(local),
                          "+max_cycles=" + std::to_string(limit), "+sbst_mutate_limit=" + std::to_string(limit + 64)},
                         bounds);
  must_have_run(s, what, false);
  ProgramRun r;
  r.end = s.out.end;
  r.differ = s.out.differ_cycle;
  try {
    r.log = read_text(log);
  } catch (const util::InputError&) {
    r.log = "(no log)";
  }
  fs::remove(log);
  return r;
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
    if (r.proof == "proved") ++s.proved;
    else if (r.proof == "refuted") ++s.refuted;
    else if (r.proof == "open") ++s.open;
    else if (r.proof == "error") ++s.proof_errors;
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
        if (!r.told_apart_by.empty()) ++s.told_apart;
        break;
      case Status::NotDistinguished: ++s.not_distinguished; break;
      case Status::Equivalent: ++s.equivalent; break;
    }
  }
  return s;
}

namespace {

// Checks a name that goes into a tool's input: a plain identifier or nothing.
void need_identifier(const std::string& what, const std::string& name) {
  if (!plain_identifier(name))
    throw MutateError(kStatusBadInput, what + " '" + util::printable(name) +
                                           "' is not a plain Verilog name (letters, digits, _ and $; not a digit first)");
}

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
  return std::string("p1\t") + (r.status == Status::NotDistinguished ? "not-distinguished" : "survived") + "\t" +
         r.told_apart_by + "\t" + r.programs_run + "\t" + r.program_ports;
}

bool decode_programs(const std::string& v, Result& r) {
  std::vector<std::string> f;
  std::size_t start = 0;
  for (;;) {
    const std::size_t t = v.find('\t', start);
    f.push_back(v.substr(start, t == std::string::npos ? std::string::npos : t - start));
    if (t == std::string::npos) break;
    start = t + 1;
  }
  if (f.size() != 5 || f[0] != "p1" || (f[1] != "survived" && f[1] != "not-distinguished") || f[3].empty()) return false;
  if (f[1] == "survived" && f[2].empty()) return false;
  r.status = f[1] == "survived" ? Status::Survived : Status::NotDistinguished;
  r.told_apart_by = f[2];
  r.programs_run = f[3];
  r.program_ports = f[4];
  return true;
}

}  // namespace

Campaign run(const Options& o) {
  const auto t_start = Clock::now();
  if (o.rtl.empty()) throw MutateError(kStatusBadInput, "no RTL files to mutate");
  if (o.module.empty()) throw MutateError(kStatusBadInput, "no module to mutate");
  if (o.shard_count < 1 || o.shard_index < 1 || o.shard_index > o.shard_count || o.shard_count > kMaxMutants)
    throw MutateError(kStatusBadInput, "a shard K/N needs 1 <= K <= N <= " + std::to_string(kMaxMutants));
  if (o.cache.empty()) throw MutateError(kStatusBadInput, "the cache folder is an empty name");
  need_identifier("the module", o.module);
  Campaign c;
  c.module = o.module;
  c.image = o.image_name;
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
  if (bench.empty()) bench = {o.kit + "/core/sbst_tb.v"};
  c.rtl = o.rtl;
  c.bench = bench;
  c.top = top;
  std::vector<std::string> rtl;
  for (const std::string& f : o.rtl) rtl.push_back(fs::absolute(f).lexically_normal().string());
  for (const std::string& f : rtl) (void)yosys_path(f);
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
  std::string bench_text, cosim_digest;
  try {
    for (const auto& list : {rtl, bench, bench_includes, kit_files, std::vector<std::string>{o.kit + "/sbst_lockstep.sv"}})
      for (const std::string& f : list) rtl_text += f + "\n" + sha(read_text(f)) + "\n";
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
  rtl_text += "yosys " + yosys_version + "\n";
  c.rtl_digest = sha(rtl_text);
  c.image_digest = rom::parse::sha256_hex(o.image_elf);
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
  Plan p{o, work, rtl, bench, top, "", "", kit_files, bench_dirs, "", bench_text, Bounds{o.tool_seconds, o.memory_mb},
         o.ldflags.find("sanitize") == std::string::npos ? o.memory_mb : 0};
  p.build_base = "build 2\n" + c.rtl_digest + "\ncosim " + cosim_digest + "\nverilator " + verilator_version + "\nldflags " +
                 o.ldflags + "\ninclude " + o.cosim_include + "\n";
  for (const std::string& d : bench_dirs) p.build_base += "incdir " + d + "\n";
  if (o.exception_handler) p.build_base += "define SBST_TB_EXC_HANDLER\n";
  p.rom = work + "/image-" + c.image_digest.substr(0, 16) + ".hex";
  p.elf = work + "/image-" + c.image_digest.substr(0, 16) + ".elf";
  if (binary_digest(p.rom) != sha(o.image_hex)) util::write_file_atomic(p.rom, o.image_hex);
  if (binary_digest(p.elf) != c.image_digest) util::write_file_atomic(p.elf, o.image_elf);

  // The list is made once for its inputs and kept.
  const auto t_list = Clock::now();
  std::vector<Mutation> muts;
  {
    FileLock lock(work + "/list.lock");
    muts = list_mutations(p);
  }
  c.total = muts.size();
  c.timing.yosys = since(t_list);

  Store store(fs::absolute(o.cache).lexically_normal().string() + "/results");
  // Everything that decides a result but the mutation and the cycle limit.
  const std::string base_key = "results 3\n" + c.rtl_digest + "\n" + c.image_digest + "\ncosim " + cosim_digest +
                               "\nverilator " + verilator_version + "\nsbst " + self_digest(o.version) + "\nldflags " +
                               o.ldflags + "\nmax_cycles " + std::to_string(o.max_cycles) + "\n";
  const unsigned jobs = o.jobs ? o.jobs : std::max(1u, std::thread::hardware_concurrency());

  // This share's mutants, in batches of at most K: a batch is one netlist and one build.
  std::vector<Result> mine;
  for (std::size_t i = 0; i < muts.size(); ++i) {
    if (i % o.shard_count != o.shard_index - 1) continue;
    Result r;
    r.id = i + 1;
    r.mutation = muts[i];
    mine.push_back(std::move(r));
  }
  const std::size_t K = std::max<std::size_t>(1, o.batch ? o.batch : kDefaultBatch);
  const std::size_t batches = (mine.size() + K - 1) / K;
  std::vector<std::optional<Build>> builds(batches);
  std::mutex build_lock;
  Timing& t = c.timing;
  auto batch_of = [&](std::size_t k) { return k / K; };
  auto build_batches = [&](const std::vector<std::size_t>& which) {
    std::vector<std::size_t> need;
    for (std::size_t b : which)
      if (!builds[b]) need.push_back(b);
    if (need.empty()) return;
    const auto t0 = Clock::now();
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
          if (built.built) ++t.batches;
          builds[b] = std::move(built);
        },
        {});
    t.build += since(t0);
  };

  // The good run, kept like a mutant's result, read only when it holds a run.
  const std::string good_key = sha(base_key + "good");
  std::uint64_t good_cycles = 0;
  double good_seconds = 0;
  if (auto g = store.get(good_key)) {
    std::istringstream in(*g);
    std::string tag;
    in >> tag >> good_cycles >> good_seconds;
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
    const Build& b = spare ? *spare : *builds[0];
    std::string files;
    for (const std::string& f : o.rtl) files += (files.empty() ? "" : ", ") + f;
    const std::string who = files + " (" + o.module + ")";
    // A short run first: a design that retires nothing says so at once, not at the limit.
    {
      const Sim s = simulate(b.check, image_args(p, 0, kFirstCommitCycles), Bounds{3600, p.sim_memory_mb});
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
      throw MutateError(kStatusBadInput, what);
    }
    if (!s.out.cycles) throw MutateError(kStatusBadInput, who + ": the good design's run took 0 cycles");
    good_cycles = s.out.cycles;
    store.put(good_key, "good2 " + std::to_string(good_cycles) + " " + std::to_string(good_seconds));
  }
  c.good_cycles = good_cycles;
  c.limit = o.max_cycles ? o.max_cycles : 2 * good_cycles + 1000;
  // Timeouts are the cycle limit; the wall clock only stops a simulator that hangs.
  const Bounds sim_bounds{120 + 50 * good_seconds * (static_cast<double>(c.limit) / static_cast<double>(good_cycles)),
                          p.sim_memory_mb};
  const std::string results_key = base_key + "limit " + std::to_string(c.limit) + "\n";
  const std::vector<DirectedProgram> directed = o.directed ? directed_programs() : std::vector<DirectedProgram>{};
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

  auto image_key = [&](const Result& r) { return sha(results_key + r.mutation.command); };
  auto prog_key = [&](const Result& r) { return sha(programs_key + r.mutation.command); };
  std::vector<std::size_t> todo;
  std::atomic<std::uint64_t> local_kept{0};
  std::atomic<std::uint64_t>& kept = o.kept ? *o.kept : local_kept;
  for (std::size_t i = 0; i < mine.size(); ++i) {
    Result& r = mine[i];
    bool image_done = false;
    if (auto v = store.get(image_key(r))) image_done = decode_result(*v, r) && (r.status == Status::Killed || r.status == Status::Survived);
    bool prog_done = image_done && (r.status == Status::Killed || !any_programs);
    if (image_done && !prog_done)
      if (auto v = store.get(prog_key(r))) prog_done = decode_programs(*v, r);
    if (image_done && prog_done) {
      r.cached = true;
      ++kept;
      continue;
    }
    if (!image_done) {
      Result fresh;
      fresh.id = r.id;
      fresh.mutation = r.mutation;
      r = std::move(fresh);
    }
    todo.push_back(i);
  }
  if (!todo.empty()) {
    std::set<std::size_t> need;
    for (std::size_t i : todo) need.insert(batch_of(i));
    build_batches(std::vector<std::size_t>(need.begin(), need.end()));
    if (o.note) o.note("running " + std::to_string(todo.size()) + " mutants, " + std::to_string(jobs) + " at a time");
    // The random programs and the good design's run of each, for the survivors.
    const std::string tmp = work + "/tmp-" + std::to_string(getpid());
    fs::create_directories(tmp);
    std::vector<std::string> programs, labels;
    std::vector<ProgramRun> good;
    std::once_flag programs_made;
    auto make_programs = [&] {
      auto keep = [&](const std::string& text, const std::string& label) {
        const std::string path = work + "/program-" + sha(text).substr(0, 16) + ".hex";
        if (binary_digest(path) != sha(text)) util::write_file_atomic(path, text);
        programs.push_back(path);
        labels.push_back(label);
      };
      for (unsigned k = 0; k < o.programs; ++k) {
        const std::uint64_t seed = o.program_seed * 1000 + k;
        keep(o.programs_full ? rom_hex(full_program(seed, kProgramInstructions))
                             : random_program_hex(o.image_text, seed, kProgramInstructions, o.programs_all),
             "random program " + std::to_string(k + 1) + " of " + std::to_string(o.programs));
      }
      for (const DirectedProgram& d : directed) keep(rom_hex(d.words), "directed program " + d.name);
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
          Result& r = mine[todo[k]];
          const std::size_t i = todo[k];
          const Build& b = *builds[batch_of(i)];
          const std::size_t local = i % K + 1;
          const auto r0 = Clock::now();
          if (r.verdict.empty()) {
            run_mutant(p, b, local, r, c.limit, sim_bounds);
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
    t.equivalence = equivalence_seconds;
    t.runs = image_runs;
  }
  // The formal stage: every mutant no run killed, against the good module.
  // Only a proof makes one equivalent; a counterexample tells one apart.
  if (o.prove) {
    c.proved = true;
    const std::string proof_base = "proof 1 " + std::string(kProofMethod) + "\n" + c.rtl_digest + "\nseconds " + std::to_string(o.prove_seconds) + "\n";
    auto proof_key = [&](const Result& r) { return sha(proof_base + r.mutation.command); };
    auto apply = [&](Result& r) {
      if (r.proof == "proved") {
        r.status = Status::Equivalent;
      } else if (r.proof == "refuted" && r.status == Status::NotDistinguished) {
        r.status = Status::Survived;
        r.told_apart_by = "the formal check's counterexample";
      }
    };
    std::vector<std::size_t> open;
    for (std::size_t i = 0; i < mine.size(); ++i) {
      Result& r = mine[i];
      if (r.status != Status::Survived && r.status != Status::NotDistinguished) continue;
      if (auto v = store.get(proof_key(r))) {
        std::vector<std::string> f;
        std::size_t start = 0;
        for (;;) {
          const std::size_t tab = v->find('\t', start);
          f.push_back(v->substr(start, tab == std::string::npos ? std::string::npos : tab - start));
          if (tab == std::string::npos) break;
          start = tab + 1;
        }
        if (f.size() == 5 && f[0] == "q1" && (f[1] == "proved" || f[1] == "refuted" || f[1] == "open")) {
          r.proof = f[1];
          r.proof_detail = f[2];
          r.counterexample = f[3];
          try {
            r.proof_seconds = std::stod(f[4]);
          } catch (const std::exception&) {
          }
          apply(r);
          continue;
        }
      }
      open.push_back(i);
    }
    if (!open.empty()) {
      if (o.note) o.note("proving " + std::to_string(open.size()) + " mutants, " + std::to_string(jobs) + " at a time");
      const auto t0 = Clock::now();
      ProveOptions po;
      po.rtl = rtl;
      po.module = o.module;
      po.seconds = o.prove_seconds;
      po.jobs = jobs;
      po.memory_mb = o.memory_mb;
      po.work_dir = work + "/prove";
      fs::create_directories(po.work_dir);
      std::vector<Mutation> ms;
      for (std::size_t i : open) ms.push_back(mine[i].mutation);
      const std::vector<Proof> proofs = prove_all(po, ms);
      for (std::size_t k = 0; k < open.size() && k < proofs.size(); ++k) {
        Result& r = mine[open[k]];
        const Proof& pr = proofs[k];
        r.proof = std::string(proof_verdict_name(pr.verdict));
        r.proof_detail = pr.detail;
        r.counterexample = pr.counterexample;
        r.proof_seconds = pr.seconds;
        apply(r);
        // An error is not kept: the next run tries again.
        if (pr.verdict != ProofVerdict::Error) {
          std::string cx = pr.counterexample;
          for (char& ch : cx)
            if (ch == '\t' || ch == '\n') ch = ' ';
          std::string detail = pr.detail;
          for (char& ch : detail)
            if (ch == '\t' || ch == '\n') ch = ' ';
          store.put(proof_key(r), "q1\t" + r.proof + "\t" + detail + "\t" + cx + "\t" + std::to_string(pr.seconds));
        }
      }
      t.prove = since(t0);
    }
  }
  c.results = std::move(mine);
  c.summary = summarise(c.results);
  t.total = since(t_start);
  return c;
}

}  // namespace sbst::mutate
