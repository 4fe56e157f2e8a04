// Running the tools the campaign drives (yosys, verilator, make, the built
// simulation): argv, no shell, the output read line by line as it comes. Each
// child runs in a process group of its own, under a bound of address space
// and of wall-clock time, and dies with sbst: killed when sbst is (a parent
// death signal), and ended with its whole group when sbst takes SIGINT,
// SIGTERM or SIGHUP (interrupt_on_signals).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace sbst::mutate {

struct ProcessResult {
  int status = -1;         // exit status; -1 when it did not exit (a signal, the time limit, never started)
  int signal = 0;          // the signal that ended it (0: none)
  bool timed_out = false;  // the wall-clock bound ended it
  bool spawned = true;     // false: the program could not be started
  std::string error;       // why it could not be started ("fork: Resource temporarily unavailable")
  std::string tail;        // the last lines of its output (for error messages)
  // What went wrong, in words, for a run that did not exit normally; empty when it exited.
  std::string failure() const;
};

struct Bounds {
  double seconds = 0;          // wall clock; <= 0: none
  std::size_t memory_mb = 0;   // address space; 0: none
};

// Runs argv[0] (looked up on PATH) in dir (empty: here) with stdout and
// stderr joined; each line goes to on_line as it arrives, and, when log is not
// empty, every line to that file.
ProcessResult run_process(const std::vector<std::string>& argv, const std::string& dir, const Bounds& bounds,
                          const std::function<void(const std::string&)>& on_line = {}, const std::string& log = "");

// Whether a program is on PATH.
bool on_path(const std::string& program);

// From now on SIGINT, SIGTERM and SIGHUP end every child's process group,
// print "sbst mutate: interrupted: N results kept in CACHE; the same command
// resumes" (N read from kept) and end sbst with 128 + the signal.
void interrupt_on_signals(const std::string& cache, const std::atomic<std::uint64_t>* kept);

}  // namespace sbst::mutate
