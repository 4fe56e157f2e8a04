// A mutation campaign on a core's RTL: Yosys picks mutations evenly over the
// module's netlist and puts them, a batch at a time, behind a select input;
// a Verilator build of each batch runs the image on each mutant under the
// lock-step checker, and each mutant is killed (where, by which check),
// survives (and whether the image ever made it show at the core's ports), is
// not told apart from the good core by any program run, or is proved
// equivalent to it by the formal stage (and only by it).
#pragma once

#include <atomic>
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

// Mutants per netlist: more make every run of the batch dearer, fewer make
// more builds (measured on the kit's core: bench/mutate_campaign.sh).
inline constexpr std::size_t kDefaultBatch = 100;
inline constexpr std::size_t kMaxMutants = 100000;
// A good design that retires nothing in its first this many cycles stops the campaign.
inline constexpr std::uint64_t kFirstCommitCycles = 20000;

// One mutation as Yosys lists it ("mutate -mode inv -module ... -cell ...").
struct Mutation {
  std::string command;  // the line Yosys listed, without its -ctrl part
  std::string mode;     // inv, const0, const1, cnot0, cnot1
  std::string module, cell, port, wire;
  int portbit = -1, ctrlbit = -1, wirebit = -1;
  std::vector<std::string> src;  // "file:line.col-line.col", as listed
  std::string file;              // where the mutated cell stands: its file (a submodule's, through the flattening)
  unsigned line = 0;             // and line
  std::string instance;          // the instance path of a submodule's cell ("u_pipe.u_rf"); empty at the top
};

// "mutate -mode inv -module m -cell c ..." into its fields; MutateError for a
// line that is not such a command.
Mutation parse_mutation(const std::string& line);
// A flattened submodule's cell placed at its instance's line (one of its src
// places) is placed at its own logic's line instead: the sources are read.
void refine_places(std::vector<Mutation>& ms);
// "sbst_core.v:291" (the file's name without its folder); "?" without a line.
std::string place(const Mutation& m);

// What the runs of a mutant showed. Killed: the image told it apart.
// Survived: the image did not (a random program may have). NotDistinguished:
// neither the image nor any random program run told it apart; nothing says it
// cannot be. Equivalent: the formal stage proved it so; nothing else sets it.
enum class Status : std::uint8_t { Killed, Survived, NotDistinguished, Equivalent };
std::string_view status_name(Status s);  // "killed", "survived", "not-distinguished", "equivalent"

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
  // A survivor the image did not kill, run on the random programs: the
  // first program that told it apart ("random program 3 of 16", or the formal
  // check's counterexample), or for one not distinguished, which programs
  // were run and agreed.
  std::string told_apart_by;
  std::string programs_run;
  // The first random program during which the mutant's ports differed from
  // the good copy's ("random program 3, cycle 120"); empty: none did.
  std::string program_ports;
  // The formal stage: "proved", "refuted", "open", "error"; empty: not run.
  std::string proof;
  std::string proof_detail;
  std::string counterexample;
  double proof_seconds = 0;
  bool cached = false;

  bool by_verdict() const { return status == Status::Killed && verdict != "passed"; }
};

struct Summary {
  std::size_t mutants = 0, killed = 0, killed_failed = 0, killed_none = 0, killed_lockstep = 0;
  std::size_t survived = 0, never_activated = 0, activated = 0, told_apart = 0;
  std::size_t not_distinguished = 0, equivalent = 0, cached = 0;
  std::size_t proved = 0, refuted = 0, open = 0, proof_errors = 0;
  // Killed over every mutant not proved equivalent: what was shown.
  double score() const {
    const std::size_t n = mutants - equivalent;
    return n ? static_cast<double>(killed) / static_cast<double>(n) : 1.0;
  }
  // Killed over the mutants some run told apart (the not-distinguished left
  // out too): an upper bound, were every one of them equivalent.
  double score_distinguished() const {
    const std::size_t n = mutants - equivalent - not_distinguished;
    return n ? static_cast<double>(killed) / static_cast<double>(n) : 1.0;
  }
};

struct Timing {
  double yosys = 0, build = 0, good = 0, mutants = 0, equivalence = 0, prove = 0, total = 0;
  std::size_t batches = 0;  // netlists built now
  std::size_t runs = 0;  // simulator runs of mutants (cached ones not counted)
  double run_seconds = 0;  // the mutants' runs added up, as if one job ran them all
};

// The whole campaign, as its reports show it.
struct Campaign {
  std::string module;
  std::vector<std::string> rtl, bench;
  std::string top;
  std::string image;         // "built-in image, seed 1, tests 8" or the ELF's path
  std::string suite;         // of a built-in image: "seed" or "full"; empty for an image file
  std::string suite_fallback;  // why the seed image ran where the full suite is the default; empty: it did not
  std::string rtl_digest, image_digest;
  std::uint64_t seed = 1;    // of the mutation list
  std::string mutations;     // the file of mutate lines run instead of a pick; empty: Yosys's pick
  std::size_t requested = 0;
  std::uint64_t good_cycles = 0, limit = 0;
  unsigned programs = 0;     // random programs per equivalence check
  bool programs_all = false; // ... over every MIPS-I integer instruction
  std::string shard;         // "2/4" for one share's file; empty for a whole campaign
  std::size_t total = 0;     // mutants of the whole campaign (every share's)
  std::string programs_text; // "16 random programs of 1,500 instructions (seed 1, the image's instructions)"
  bool proved = false;       // the formal stage ran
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
  bool programs_full = true;       // the whole MIPS-I table (HI/LO, CP0, the unaligned forms, exceptions); false: as programs_all says
  bool directed = true;            // then the short directed programs of each instruction class
  // The image resumes from its own exception handler (the full suite): the
  // bench ends its run at test_finish alone (SBST_TB_EXC_HANDLER).
  bool exception_handler = false;
  int test_count = 20;             // the tests the image's test_end counts
  // The image: its ELF bytes and its ROM (one 32-bit word per line, as $readmemh reads).
  std::string image_name;
  std::string suite;               // of a built-in image ("seed", "full"), for the report; empty for an image file
  std::string suite_fallback;      // why the seed image stands in for the default full suite, for the report
  std::vector<std::uint8_t> image_elf;
  std::string image_hex;
  std::vector<std::uint32_t> image_text;  // the text words, for the instruction set of the random programs
  std::string cache;               // results and builds are kept here
  std::string kit;                 // hdl/ of the kit (its kit.txt names the rest)
  std::string cosim_include;       // the folder of sbst_cosim.svh and dpi.h
  std::string cosim_lib;           // libsbst_cosim.a
  std::string ldflags;             // extra link flags of the build with the checker (a library with sanitizers in)
  unsigned shard_index = 1, shard_count = 1;
  std::size_t batch = 0;           // mutants per netlist at most; 0: the measured default (kDefaultBatch)
  std::size_t memory_mb = 8192;    // address space of each tool and simulation
  double tool_seconds = 3600;      // wall clock of each Yosys and Verilator run
  std::string version;             // of sbst: part of every key
  bool prove = false;              // the formal stage on every survivor and not-distinguished mutant
  double prove_seconds = 60;       // its budget per mutant
  // Results kept in the cache so far (cached or stored by this run), for the
  // line an interrupt prints; may be null.
  std::atomic<std::uint64_t>* kept = nullptr;
  std::function<void(const std::string&)> note;                // a line of progress (may be empty)
  std::function<void(std::size_t done, std::size_t total)> progress;
};

// The kit's manifest, DIR/kit.txt: its files (absolute, in the manifest's
// order) and the flags of a Verilator build of its bench. MutateError (65)
// naming the file for a missing manifest, an unknown kind of line, a file it
// names that is not there, or a kit without its modules, bench or checker.
struct Kit {
  std::string manifest;
  std::vector<std::string> modules, bench, attach, core, checker_sv, checker_v, scripts, docs;
  std::vector<std::string> verilator_flags, make_flags;
};
Kit read_kit(const std::string& dir);

// Why a bench cannot run an image with the full suite's exception handler
// (a handler at the vector that resumes the program), in words; empty: it
// can. The kit's bench says it can by testing SBST_TB_EXC_HANDLER (it then
// ends a run at test_finish alone); a bench that never tests it stops at the
// vector, and one whose attach file defines SBST_NO_EXCEPTIONS drives no
// exception from the core. What is read: the bench's files (the kit's bench
// when none is given) and the include files of their folders, as the build
// takes them. MutateError (65) for a kit or a file that cannot be read.
std::string bench_without_handler(const std::vector<std::string>& bench, const std::string& kit);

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
inline constexpr const char* kMutateSchema = "sbst-mutate/2";
std::string text(const Campaign& c);
std::string json(const Campaign& c);
std::string html(const Campaign& c);

// ---------------------------------------------------------------- the parts, for the tests

// A line-by-line reading of what a simulation printed.
struct SimOutput {
  std::string end;  // finished, exception, exception-vector, limit, mismatch; empty: none printed
  std::string lockstep;  // mismatch, agree, ended-early, or empty
  std::string lockstep_error;  // the checker could not open its image
  // The checker's result line (its JSON, read): written at the end of every run.
  bool result = false;
  std::uint64_t agreed = 0, commit = 0;
  int test = 0, case_index = 0;
  std::string where, diagnosis, diagnosis_text;
  bool wrapper_end = false;    // the wrapper's last line: the run reached its end
  bool wrapper_start = false;  // the wrapper's first line: the bench instantiates the module
  bool bench_end = false;      // the bench's end line ("NAME: end WHY ... cycles N")
  std::optional<std::uint64_t> differ_cycle;
  std::optional<std::uint64_t> changed_cycle;  // the mutated bit first differed from the one it replaces
  std::uint64_t cycles = 0;
  std::uint32_t mask = 0, a = 0, b = 0, progress = 0, done = 0;
  bool mask_written = false, a_written = false, b_written = false, progress_written = false, done_written = false;
  void line(const std::string& s);
};

// The verdict the board's outputs give a run that ended so: "passed",
// "failed" or "none", and its reason.
// tests: how many the image holds (the full suite's 73, a small image's 20).
std::pair<std::string, std::string> verdict(const SimOutput& s, std::uint64_t limit, int tests = 20);

// The members of one line of JSON that holds an object of strings, numbers,
// booleans and nulls (as text; a string unescaped); false for anything else.
bool read_flat_json(const std::string& line, std::vector<std::pair<std::string, std::string>>& out);

// Whether a name is a plain Verilog identifier (letters, digits, _ and $, not
// a digit or $ first): what a module, a top or a parameter may be called here.
bool plain_identifier(const std::string& s);
// A file's name as a Yosys script takes it: absolute, in double quotes.
// MutateError (65) for a name Yosys cannot be given safely (a double quote,
// a control character: a newline would end the command).
std::string yosys_path(const std::string& path);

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
// taps: hierarchical names the bench reaches into the module by (see taps_for).
struct Tap {
  std::string path;   // "u_issue.valid", as the bench names it below the module's instance
  std::string wire;   // the netlist's wire: "\\u_issue.valid " (escaped) or "valid"
  int msb = 0, lsb = 0;
  bool vector = false;
};
// A parameter the bench gives the module's instance: #(.NAME(VALUE)).
struct Parameter {
  std::string name, value;  // value: a literal (8, 32'hBFC0_0000, "fast")
};
// params: declared by the wrapper so the bench's override binds; the netlist
// inside is already built with their values.
std::string wrapper(const std::string& module, const std::vector<Port>& ports, unsigned select_width,
                    const std::string& clock, const std::vector<Tap>& taps = {}, const std::vector<Parameter>& params = {});
// The parameter values the bench's instances of the module set, by name. The
// netlist is built with them (Yosys's chparam), so they must be literals, the
// same in every instance. MutateError (65) for a positional override, a value
// that is no literal, or instances that set different values.
std::vector<Parameter> instance_parameters(const std::string& bench_text, const std::string& module);
// The module's clock: the input that clocks its flip-flops in the netlist
// (clk, clock or clk_i when several do); empty for a module with none.
std::string clock_of(const std::string& netlist, const std::string& module, const std::vector<Port>& ports);
// The names a bench reaches into the module by: every dotted name in the
// bench's text whose part after its first name is a wire of the flattened
// netlist (a submodule's "u_issue.valid", or the module's own "wb_pc").
std::vector<Tap> taps_for(const std::string& bench_text, const std::string& netlist, const std::string& module);
// The netlist with one more output, high while the selected mutation's bit
// differs from the bit it replaces (the mutation changed its signal); found
// counts the mutations it watches (0: the layout was not Yosys's, nothing added).
inline constexpr const char* kChangedPort = "mut_changed";
std::string add_changed_output(const std::string& netlist, const std::string& module, const std::string& clock,
                               std::size_t& found);

}  // namespace sbst::mutate
