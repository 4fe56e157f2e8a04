// The tools the campaign drives: their versions, Yosys on a script, the
// first error of a log, and the pool of jobs the runs share.
#include <algorithm>
#include <exception>
#include <filesystem>
#include <mutex>
#include <sstream>
#include <thread>

#include "mutate/campaign_parts.hpp"
#include "run/format.hpp"

namespace sbst::mutate::detail {

namespace fs = std::filesystem;

// Takes the first line that is not empty and ignores later ones.
std::string tool_version(const std::string& tool) {
  std::string v;
  const ProcessResult r = run_process({tool, "--version"}, "", Bounds{60, 4096}, [&](const std::string& l) {
    if (v.empty()) v = l;
  });
  // An empty version is never returned: a failed run, a non-zero exit and silence each raise, with
  // the message chosen in that order.
  if (!r.failure().empty() || r.status != 0 || v.empty())
    throw MutateError(kStatusSoftware, tool + " --version " +
                                           (!r.failure().empty() ? r.failure()
                                            : r.status != 0      ? "exited with status " + std::to_string(r.status)
                                                                 : std::string("printed nothing")) +
                                           ": its version is part of what every result is kept by");
  return v;
}

void need_tool(const std::string& tool, const char* package) {
  if (!on_path(tool))
    throw MutateError(kStatusTool, std::string(tool) + " not found (Debian package " + package + ")");
}

// One read command per file, in the order given. yosys_path quotes the name, or raises if it
// cannot be written in a script.
std::string yosys_reads(const std::vector<std::string>& rtl) {
  std::string out;
  for (const std::string& f : rtl) {
    // The length test comes first because size() - 3 would wrap on a shorter name. A file called
    // just ".sv" is read as plain Verilog.
    const bool sv = f.size() > 3 && f.compare(f.size() - 3, 3, ".sv") == 0;
    out += std::string("read_verilog ") + (sv ? "-sv " : "") + yosys_path(f) + "\n";
  }
  return out;
}

std::string yosys_params(const Plan& p) {
  std::string out;
  for (const Parameter& q : p.params) out += "chparam -set " + q.name + " " + q.value + " " + p.o.module + "\n";
  return out;
}

// The first line of a tool's log that says what went wrong.
std::string first_error(const std::string& log_text, const std::vector<std::string>& marks) {
  // The earliest line with any of the marks wins, whatever the order of the marks. Long lines are
  // cut at 400 characters; an empty result means that no mark was found.
  std::istringstream in(log_text);
  for (std::string l; std::getline(in, l);)
    for (const std::string& m : marks)
      if (l.find(m) != std::string::npos) return util::printable(l.size() > 400 ? l.substr(0, 400) + "..." : l);
  return "";
}

// Yosys in the work folder, on a script that names nothing there but by a
// relative name. A failure to read the RTL is bad input (65), one after is 70.
void run_yosys(const Plan& p, const std::string& name, const std::string& script, bool reading) {
  // Yosys runs with the work folder as its current one, so the script is named without a path.
  // Script and log stay there for the messages below to point at.
  util::write_file_atomic(p.work + "/" + name + ".ys", script);
  std::string log;
  const ProcessResult r = run_process({"yosys", "-q", "-s", name + ".ys"}, p.work, p.tool,
                                      [&](const std::string& l) { log += l + "\n"; }, p.work + "/" + name + ".log");
  // Looked at before the exit status, and reported as a software failure even while reading.
  if (!r.failure().empty())
    throw MutateError(kStatusSoftware, "yosys " + r.failure() + " on " + p.work + "/" + name + ".ys (bounds: " +
                                           run::grouped(p.o.memory_mb) + " MB, " + run::grouped(static_cast<std::uint64_t>(p.tool.seconds)) + " s)");
  if (r.status != 0) {
    std::string e = first_error(log, {"ERROR:"});
    // Without an "ERROR:" line, the end of the output has to serve as the reason.
    if (e.empty()) e = util::printable(r.tail.substr(0, 400));
    throw MutateError(reading ? kStatusBadInput : kStatusSoftware,
                      std::string(reading ? "yosys cannot read the RTL: " : "yosys failed: ") + e + " (the log: " + p.work +
                          "/" + name + ".log)");
  }
}

// An unreadable file gives an empty string instead of an exception, so callers must not take that
// for a digest.
std::string binary_digest(const std::string& path) {
  try {
    return sha(read_text(path));
  } catch (const util::InputError&) {
    return "";
  }
}

// Calls f once for each index below n unless a call fails, in no fixed order and from several
// threads, so f must bear running for different indexes at once. done is called by one thread at a
// time.
void parallel_for(std::size_t n, unsigned jobs, const std::function<void(std::size_t)>& f,
                  const std::function<void(std::size_t)>& done) {
  std::atomic<std::size_t> next{0}, finished{0};
  std::mutex m;
  std::exception_ptr error;
  auto worker = [&] {
    for (;;) {
      // The atomic increment hands each index to one worker only.
      const std::size_t i = next++;
      if (i >= n) return;
      try {
        f(i);
      } catch (...) {
        std::lock_guard<std::mutex> g(m);
        if (!error) error = std::current_exception();
        // Stops further indexes from being handed out; calls already running finish. Only the
        // first exception is kept.
        next = n;
        return;
      }
      // Counted before the lock is taken, so done may get 3 before 2. It also runs outside the try
      // block and must not throw: in a pool thread that would end the program.
      const std::size_t d = ++finished;
      std::lock_guard<std::mutex> g(m);
      if (done) done(d);
    }
  };
  std::vector<std::thread> pool;
  // Starts at 1 because the calling thread works too: 8 jobs for 3 items make 2 threads plus the
  // caller. With n or jobs at 0 no thread is started.
  for (unsigned j = 1; j < std::max(1u, std::min<unsigned>(jobs, static_cast<unsigned>(n))); ++j) pool.emplace_back(worker);
  worker();
  // The workers use this function's locals by reference, so they have to be joined before it
  // returns or rethrows.
  for (auto& t : pool) t.join();
  if (error) std::rethrow_exception(error);
}

}  // namespace sbst::mutate::detail
