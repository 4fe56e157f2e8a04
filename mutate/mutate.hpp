// A mutation campaign on a core's RTL: Yosys picks mutations evenly over the
// module's netlist and puts every one of them behind a select input, one
// Verilator build runs the image on each mutant under the lock-step checker,
// and each mutant is killed (where, by which check), survives (and whether the
// image ever made it show at the core's ports) or proves equivalent to the
// good core.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "util/exit.hpp"
#include "util/file.hpp"

namespace sbst::mutate {

// A campaign that cannot go on: a tool missing or failing, the good design
// failing the image, bad input. status is the exit code it calls for.
class MutateError : public std::runtime_error {
 public:
  MutateError(int status, const std::string& what)
      : std::runtime_error(util::printable(what, util::Breaks::Keep)), status_(status) {}
  int status() const { return status_; }

 private:
  int status_;
};

inline constexpr int kStatusBadInput = util::kExitBadInput;  // an input file, or the good design fails the image
inline constexpr int kStatusTool = util::kExitUnavailable;   // yosys or verilator missing
inline constexpr int kStatusSoftware = util::kExitSoftware;  // a tool failed on input it should take

// One mutation as Yosys lists it ("mutate -mode inv -module ... -cell ...").
struct Mutation {
  std::string command;  // the line Yosys listed, without its -ctrl part
  std::string mode;     // inv, const0, const1, cnot0, cnot1
  std::string module, cell, port, wire;
  int portbit = -1, ctrlbit = -1, wirebit = -1;
  std::vector<std::string> src;  // "file:line.col-line.col", as listed
  std::string file;              // the first src with a line: where the mutation stands
  unsigned line = 0;
};

// "mutate -mode inv -module m -cell c ..." into its fields; MutateError for a
// line that is not such a command.
Mutation parse_mutation(const std::string& line);
// "sbst_core.v:291" (the file's name without its folder); "?" without a line.
std::string place(const Mutation& m);

// What a run of the image on a mutant showed.
enum class Status : std::uint8_t { Killed, Survived, Equivalent };
std::string_view status_name(Status s);  // "killed", "survived", "equivalent"

struct Result {
  std::size_t id = 0;  // 1-based, as the select input chooses it
  Mutation mutation;
  Status status = Status::Survived;
  // The board's verdict on the whole run: "passed", "failed", "none".
  std::string verdict;
  std::string verdict_reason;  // "19 of 20 tests passed", "an exception ended the run"
  std::string end;             // how the bench's run ended: finished, exception, exception-vector, limit
  // Killed: the lock-step checker's first wrong commit (or what the reference
  // did next when the run stopped early).
  std::string lockstep;   // "mismatch", "ended-early", "agree"
  int test = 0;           // the test of the first wrong commit; 0 outside any test
  int case_index = 0;     // its case (1-based); 0 outside a case
  std::string where;      // "n8_slt case 1 (case_slt): instruction under test (slt $v0, $t0, $t1)"
  std::string diagnosis;  // "wrong-value-under-test"
  std::string diagnosis_text;
  std::uint64_t commit = 0;  // the 1-based RTL commit that differed (0: the log ended early)
  // The first cycle at which the mutated bit differed from the bit it
  // replaces (the mutation changed its signal; none: never), and the first at
  // which the mutant's ports differed from a good copy's fed the same inputs.
  std::optional<std::uint64_t> activated_cycle;
  std::optional<std::uint64_t> ports_cycle;
  // Equivalent: by which check ("random programs: 16 programs, 24,000 instructions").
  std::string equivalence;
  bool cached = false;

  bool by_verdict() const { return status == Status::Killed && verdict != "passed"; }
};

struct Summary {
  std::size_t mutants = 0, killed = 0, killed_failed = 0, killed_none = 0, killed_lockstep = 0;
  std::size_t survived = 0, never_activated = 0, activated = 0, equivalent = 0, cached = 0;
  // Killed over the mutants that are not equivalent.
  double score() const {
    const std::size_t n = mutants - equivalent;
    return n ? static_cast<double>(killed) / static_cast<double>(n) : 1.0;
  }
};

struct Timing {
  double yosys = 0, build = 0, good = 0, mutants = 0, equivalence = 0, total = 0;
  std::size_t runs = 0;  // simulator runs of mutants (cached ones not counted)
  double run_seconds = 0;  // the mutants' runs added up, as if one job ran them all
};

// The whole campaign, as its reports show it.
struct Campaign {
  std::string module;
  std::vector<std::string> rtl, bench;
  std::string top;
  std::string image;         // "built-in image, seed 1, tests 8" or the ELF's path
  std::string rtl_digest, image_digest;
  std::uint64_t seed = 1;    // of the mutation list
  std::string mutations;     // the file of mutate lines run instead of a pick; empty: Yosys's pick
  std::size_t requested = 0;
  std::uint64_t good_cycles = 0, limit = 0;
  unsigned programs = 0;     // random programs per equivalence check
  bool programs_all = false; // ... over every MIPS-I integer instruction
  std::string shard;         // "2/4" for one share's file; empty for a whole campaign
  std::vector<Result> results;  // by id
  Summary summary;
  Timing timing;
};

Summary summarise(const std::vector<Result>& results);

// What the campaign runs on, and how.
struct Options {
  std::vector<std::string> rtl;    // the Verilog of the module (and everything under it)
  std::string module;              // the module to mutate
  std::vector<std::string> bench;  // the bench's files (the kit's own files are added); empty: the reference bench
  std::string top;                 // the bench's top module (default: sbst_tb)
  std::size_t mutants = 1000;
  std::uint64_t seed = 1;
  std::optional<std::string> mutations;  // a file of Yosys mutate lines to run instead of a sampled list
  unsigned jobs = 0;               // 0: one per core
  std::uint64_t max_cycles = 0;    // 0: twice the good run's cycles
  unsigned programs = 16;          // random programs per equivalence check
  std::uint64_t program_seed = 1;
  bool programs_all = false;       // draw from every MIPS-I integer instruction, not only the image's
  // The image: its ELF bytes and its ROM (one 32-bit word per line, as $readmemh reads).
  std::string image_name;
  std::vector<std::uint8_t> image_elf;
  std::string image_hex;
  std::vector<std::uint32_t> image_text;  // the text words, for the instruction set of the random programs
  std::string cache;               // results and builds are kept here
  std::string kit;                 // hdl/ of the kit (sbst_memsys.v ...)
  std::string cosim_include;       // the folder of sbst_cosim.svh and dpi.h
  std::string cosim_lib;           // libsbst_cosim.a
  std::string ldflags;             // extra link flags of the build with the checker (a library with sanitizers in)
  unsigned shard_index = 1, shard_count = 1;
  std::function<void(const std::string&)> note;                // a line of progress (may be empty)
  std::function<void(std::size_t done, std::size_t total)> progress;
};

// Where the kit lives by default: beside the source tree this tool was built
// from, else under the install prefix.
std::string default_kit();
std::string default_cosim_include();
std::string default_cosim_lib();
std::string default_cache();
// What the default library needs at its link: the sanitizers this tool was built with, or nothing.
std::string default_ldflags();

// Runs the campaign (this share of it with shard_count > 1). MutateError when
// it cannot: a tool missing, the good design failing or disagreeing.
Campaign run(const Options& o);

// A share's results as a file, and the whole campaign from the files of all
// shares. MutateError naming the file for one that is not such a file, for
// shares of different campaigns, or for a share missing.
std::string shard_file(const Campaign& c);
Campaign merge(const std::vector<std::string>& paths);

// The reports. The JSON document's schema:
inline constexpr const char* kMutateSchema = "sbst-mutate/1";
std::string text(const Campaign& c);
std::string json(const Campaign& c);
std::string html(const Campaign& c);

// ---------------------------------------------------------------- the parts, for the tests

// A line-by-line reading of what a simulation printed.
struct SimOutput {
  std::string end;  // finished, exception, exception-vector, limit, mismatch; empty: none printed
  std::string lockstep;  // mismatch, agree, ended-early, or empty
  std::string lockstep_error;  // the checker could not open its image
  std::string report;    // the checker's report lines
  std::optional<std::uint64_t> differ_cycle;
  std::optional<std::uint64_t> changed_cycle;  // the mutated bit first differed from the one it replaces
  std::uint64_t cycles = 0;
  std::uint32_t mask = 0, a = 0, b = 0, progress = 0, done = 0;
  bool mask_written = false, a_written = false, b_written = false, progress_written = false, done_written = false;
  void line(const std::string& s);
};

// The verdict the board's outputs give a run that ended so: "passed",
// "failed" or "none", and its reason.
std::pair<std::string, std::string> verdict(const SimOutput& s, std::uint64_t limit);

// From the checker's report: the test, case, place, diagnosis and commit.
void read_report(const std::string& report, Result& r);

// Random programs over the instruction set of the text words: the ROM as
// $readmemh reads it, from 0xBFC00000, ending at test_finish (0xBFC00100).
// all: every MIPS-I integer instruction instead (no coprocessor instructions).
std::string random_program_hex(const std::vector<std::uint32_t>& text, std::uint64_t seed, unsigned instructions,
                               bool all = false);

// The wrapper that takes the place of the mutated module: the same name and
// ports; inside, the mutants' netlist (module `name`__mutants) chosen by
// +mutsel=K and a good copy fed the same inputs, whose ports it compares.
struct Port {
  std::string dir;  // input, output, inout
  int msb = 0, lsb = 0;
  bool vector = false;
  std::string name;
};
std::vector<Port> netlist_ports(const std::string& verilog, const std::string& module);
std::string wrapper(const std::string& module, const std::vector<Port>& ports, unsigned select_width);
// The module's clock: its input clk, clock or clk_i, else its first one-bit input.
std::string clock_of(const std::vector<Port>& ports);
// The netlist with one more output, high while the selected mutation's bit
// differs from the bit it replaces (the mutation changed its signal); found
// counts the mutations it watches (0: the layout was not Yosys's, nothing added).
inline constexpr const char* kChangedPort = "mut_changed";
std::string add_changed_output(const std::string& netlist, const std::string& module, std::size_t& found);

}  // namespace sbst::mutate
