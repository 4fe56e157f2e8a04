// The formal stage: a mutant against the good module in Yosys. Proved only
// when an induction over the matched signals of the two copies closes;
// Refuted with the inputs, cycle by cycle, of a bounded run whose outputs
// differ; Open when neither came out within the budget (or the mutation
// touches a clock, which the proof's model of time cannot see); Error when
// Yosys failed or a name cannot be given to it safely.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "mutate/mutate.hpp"

namespace sbst::mutate {

// Names the way a proof is made; a result kept under another is made again.
inline constexpr std::string_view kProofMethod = "struct-fwd 1";

enum class ProofVerdict : std::uint8_t { Proved, Refuted, Open, Error };
std::string_view proof_verdict_name(ProofVerdict v);  // "proved", "refuted", "open", "error"

// A bounded run that tells the mutant apart: the inputs of every cycle from
// the reset state Yosys assumes (every flip-flop at its initial value, else
// zero), up to the first cycle at which an output differs.
struct CounterexampleInput {
  std::string name;   // the module's input port
  std::string value;  // as Yosys prints it: a binary or hexadecimal literal ("32'h0000000a", "1'1")
};
struct CounterexampleOutput {
  std::string name;
  std::string good, mutant;
};
struct Counterexample {
  // 1-based: the cycle whose outputs differ; for a mutation that reaches a
  // clock, the step of half a cycle (the clock is then one of the inputs).
  unsigned cycle = 0;
  std::vector<std::vector<CounterexampleInput>> inputs;  // [cycle - 1]: the inputs of each cycle up to it
  std::vector<CounterexampleOutput> outputs;             // the outputs that differ at that cycle
};

struct Proof {
  ProofVerdict verdict = ProofVerdict::Error;
  // Refuted: the counterexample as text ("cycle 3: ports ... differ; inputs
  // per cycle: ..."), and the same as data.
  std::string counterexample;
  Counterexample trace;
  double seconds = 0;  // wall clock of every Yosys run the mutant took
  // The same by stage: the bounded search, the induction (every round of
  // it), the check of its base.
  double search_seconds = 0, induct_seconds = 0, base_seconds = 0;
  // What was shown, or why nothing was: "equiv_induct -seq 5: 212 signals
  // equal", "no difference within 20 cycles; induction left 3 signals
  // unproven", "the mutation drives a clock", "yosys: ...".
  std::string detail;
};

struct ProveOptions {
  std::vector<std::string> rtl;  // the Verilog of the module and everything under it
  std::string module;            // the module the mutations are of
  double seconds = 60;           // per mutant, for all of its Yosys runs together
  unsigned jobs = 0;             // prove_all: mutants at once; 0: one per core
  unsigned induct_depth = 5;     // equiv_induct -seq: the longest induction tried
  unsigned bmc_depth = 20;       // cycles of the bounded search for a counterexample
  // false: the induction alone, as if the bounded search had found nothing
  // (a mutant it refutes must then be left open, never proved).
  bool search = true;
  std::size_t memory_mb = 4096;  // the address space each Yosys may take (it also gets a CPU-time bound)
  std::string work_dir;          // scripts, logs and netlists; empty: a temporary folder, removed after
  std::function<void(std::size_t done, std::size_t total)> progress;  // prove_all, from any thread
};

// One mutant. Never throws for what Yosys does or for a name it is given:
// those are an Error proof with the reason.
Proof prove(const ProveOptions& o, const Mutation& m);

// Every mutant, in parallel over jobs; the proofs in the order of ms. The
// good module is read and elaborated once for all of them.
std::vector<Proof> prove_all(const ProveOptions& o, const std::vector<Mutation>& ms);

}  // namespace sbst::mutate
