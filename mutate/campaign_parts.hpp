// The campaign's parts, one file each: the tools it drives (tools.cpp), the
// mutation list and the inputs' checks (inputs.cpp), a batch's netlist and
// Verilator builds (build.cpp), the runs on a build (simulate.cpp) and the
// formal stage over what no run killed (formal_stage.cpp); campaign.cpp puts
// them together. Not for use outside mutate/.
#pragma once

#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "mutate/mutate.hpp"
#include "mutate/process.hpp"
#include "mutate/store.hpp"
#include "util/file.hpp"

namespace sbst::mutate::detail {

using Clock = std::chrono::steady_clock;
inline double since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

inline std::string sha(const std::string& s) { return digest(s); }
using util::read_text;

inline unsigned width_for(std::size_t n) {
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
  std::string checker;                        // the kit's lock-step checker for Verilator
  std::vector<std::string> verilator_flags;   // the kit's: every build of its bench takes them
  std::vector<std::string> make_flags;
  std::vector<Parameter> params;              // the bench's instance sets them: the netlist is built with them
};

// tools.cpp
// A failing query is an error, not a change: a changed version would drop
// every build and result kept for the old one.
std::string tool_version(const std::string& tool);
void need_tool(const std::string& tool, const char* package);
std::string yosys_reads(const std::vector<std::string>& rtl);
// The script's lines that give the module the bench's parameter values.
std::string yosys_params(const Plan& p);
// The first line of a tool's log that says what went wrong.
std::string first_error(const std::string& log_text, const std::vector<std::string>& marks);
// Yosys in the work folder, on a script that names nothing there but by a
// relative name. A failure to read the RTL is bad input (65), one after is 70.
void run_yosys(const Plan& p, const std::string& name, const std::string& script, bool reading);
// The digest of a file's bytes; empty when it cannot be read.
std::string binary_digest(const std::string& path);
// f(0..n-1) on `jobs` threads; the first exception stops the rest and is rethrown.
void parallel_for(std::size_t n, unsigned jobs, const std::function<void(std::size_t)>& f,
                  const std::function<void(std::size_t)>& done);

// inputs.cpp
// The mutations: Yosys's even sample over the module's netlist, or the lines
// of a file.
std::vector<Mutation> list_mutations(const Plan& p);
// A file that includes itself (or a file that includes it back) would make
// Yosys and Verilator read for ever: refused before either runs.
void refuse_include_cycles(const std::vector<std::string>& files, const std::vector<std::string>& dirs);
// Checks a name that goes into a tool's input: a plain identifier or nothing.
void need_identifier(const std::string& what, const std::string& name);

// build.cpp
// A batch's netlist, wrapper and two Verilator builds, in a folder named by
// everything they are made from; a build is used again only when both
// binaries still have the digests they were built with.
Build make_build(const Plan& p, const std::vector<Mutation>& muts, unsigned make_jobs, const std::function<void(const std::string&)>& note);

// simulate.cpp
struct Sim {
  SimOutput out;
  ProcessResult proc;
};

Sim simulate(const std::string& binary, const std::vector<std::string>& plusargs, const Bounds& bounds);
// A run that did not run to its end is an error of the campaign: never a
// kill, never kept. The simulation exits 0, 1 or 2 (the verdict) at its end.
void must_have_run(const Sim& s, const std::string& what, bool checker);
std::vector<std::string> image_args(const Plan& p, std::size_t id, std::uint64_t limit);
// One mutant on the image: under the checker, then (when the checker cut the
// run short) without it, for the verdict the board alone would give.
void run_mutant(const Plan& p, const Build& b, std::size_t local, Result& r, std::uint64_t limit, const Bounds& bounds);

// A program's run on one mutant (0: the good design): what it committed and how it ended.
struct ProgramRun {
  std::string log, end;
  std::optional<std::uint64_t> differ;
};

constexpr unsigned kProgramInstructions = 1500;

ProgramRun run_program(const Build& b, const std::string& rom, std::size_t local, const std::string& log,
                       const Bounds& bounds, const std::string& what);

// formal_stage.cpp
// Every mutant of `mine` no run killed, against the good module: only a
// proof makes one equivalent; a counterexample tells one apart. Proofs are
// kept in the store by what decides them.
void formal_stage(const Options& o, const std::vector<std::string>& rtl, const std::string& rtl_digest,
                  const std::string& work, unsigned jobs, Store& store, std::vector<Result>& mine, Timing& t);

}  // namespace sbst::mutate::detail
