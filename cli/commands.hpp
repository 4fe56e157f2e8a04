// The subcommands of sbst. Each lives in its own file and parses its own options.
#pragma once

namespace sbst::cli {

int build_main(int argc, char** argv);   // cli/build.cpp
int run_main(int argc, char** argv);     // cli/run.cpp
int disasm_main(int argc, char** argv);  // cli/disasm.cpp
int faults_main(int argc, char** argv);  // cli/faults.cpp

}  // namespace sbst::cli
