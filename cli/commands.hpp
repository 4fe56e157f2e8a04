// The subcommands of sbst. Each lives in its own file and parses its own options.
#pragma once

namespace sbst::cli {

int build_main(int argc, char** argv);   // cli/build.cpp
int run_main(int argc, char** argv);     // cli/run.cpp
int disasm_main(int argc, char** argv);  // cli/disasm.cpp
int trace_main(int argc, char** argv);   // cli/trace.cpp
int diff_main(int argc, char** argv);    // cli/diff.cpp
int explain_main(int argc, char** argv); // cli/explain.cpp

}  // namespace sbst::cli
