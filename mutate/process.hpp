// Running the tools the campaign drives (yosys, verilator, make, the built
// simulation): argv, no shell, the output read line by line as it comes, a
// wall-clock limit after which the child (only the child) is killed.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace sbst::mutate {

struct ProcessResult {
  int status = -1;         // exit status; -1 killed by a signal or the time limit
  bool timed_out = false;
  bool spawned = true;     // false: the program could not be started
  std::string tail;        // the last lines of its output (for error messages)
};

// Runs argv[0] (looked up on PATH) in dir (empty: here) with stdout and
// stderr joined; each line goes to on_line as it arrives. seconds <= 0: no limit.
ProcessResult run_process(const std::vector<std::string>& argv, const std::string& dir, double seconds,
                          const std::function<void(const std::string&)>& on_line = {});

// Whether a program is on PATH.
bool on_path(const std::string& program);

}  // namespace sbst::mutate
