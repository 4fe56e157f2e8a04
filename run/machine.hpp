// A whole board (the program must outlive it): the program in its boot ROM, data RAM, the board control
// registers and the reference core, wired together and run from reset.
//
//   run::Program prog = run::Program::from_image(image::build_image(1));
//   run::Machine m(prog, {});            // default options: no-forwarding, skip 1
//   run::RunResult r = m.run();          // to test_finish, the exception vector or the limit
//   r.board.progress, r.accesses, r.instructions, r.hazard_count ...
//
// Faults are parsed against the program (their scopes need its units and case
// records): opts.faults.push_back(run::parse_fault("slt-unsigned@iut", prog)).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/bus.hpp"
#include "core/core.hpp"
#include "run/board.hpp"
#include "run/faults.hpp"
#include "run/program.hpp"

namespace sbst::run {

namespace cp0 = core::cp0;
namespace exc = core::exc;
using core::BranchRecord;
using core::Bus;
using core::Core;
using core::ExceptionInfo;
using core::Hazard;
using core::kDefaultMaxInstructions;
using core::Pipeline;
using core::parse_pipeline;
using core::pipeline_choices;
using core::pipeline_models;
using core::pipeline_name;
inline constexpr std::uint32_t kDefaultRamSize = core::kDefaultRamSize;

struct RunOptions {
  Pipeline pipeline = Pipeline::NoForwarding;
  std::uint32_t skip_delay = 1;            // what skip_delay_reg reads (non-zero: no pauses)
  std::vector<SkipChange> skip_changes;    // later reads that read something else
  std::uint64_t max_instructions = kDefaultMaxInstructions;
  std::uint32_t ram_size = kDefaultRamSize;
  std::vector<Fault> faults;
  unsigned hazards_kept = 16;
  bool exact_only = false;    // every block on the exact path: slower, for checking the fast one
  bool loop_kernels = true;   // self-looping blocks in loops of their own (off: for measuring)
};

enum class End : std::uint8_t {
  Finished,   // first fetch of test_finish
  Exception,  // first fetch of the exception vector after an exception
  Vector,     // first fetch of the exception vector without one (execution ran into it)
  Limit,      // max_instructions executed
  Stopped,    // first fetch of an address the caller added with core().add_stop()
};
std::string_view end_name(End e);  // "finished", "exception", "exception-vector", "limit", "stopped"

struct RunResult {
  End end = End::Limit;
  std::uint32_t pc = 0;                       // the address about to be fetched
  std::uint64_t instructions = 0;             // retired before it (a squashed delay slot is none)
  std::uint64_t squashed = 0;                 // delay slots squashed on the way (a fault's bubbles)
  std::optional<ExceptionInfo> exception;     // the exception that ended the run
  int test_count = 20;                        // the tests of the program (its records', else the boot image's 20)
  std::uint64_t hazard_count = 0;
  std::vector<Hazard> hazards;                // the first few
  BoardState board;
  std::vector<BoardAccess> accesses;          // the board register accesses in order (the first Board::kLogLimit)
  std::uint64_t access_count = 0;             // all of them
  std::uint64_t progress_count = 0;           // stores to progress_reg
  // For each store to progress_reg, in order: the last taken branch into an
  // inst_error before it, as the core recorded it (invalid if none).
  std::vector<BranchRecord> progress_branches;
  std::uint64_t skip_reads = 0;
  // For each fault of the run (in options order), how often it fired: how
  // often it changed what a working core would have done.
  std::vector<core::Firing> firings;
  std::vector<core::Observation> observations;  // the transfers an observer fault watched
};

// A run's state between two blocks, to resume other runs of the same
// program on other machines from (Machine::checkpoint).
struct Checkpoint {
  std::uint64_t slot = 0;  // instructions executed before it, squashed slots included
  std::shared_ptr<const Core::Checkpoint> core;
  Board::Saved board;
  std::vector<BranchRecord> progress_branches;
  std::uint64_t progress_count = 0;
  std::vector<std::uint8_t> pages;  // the RAM pages it holds, one byte each (non-zero: held)
};

class Machine {
 public:
  // ProgramError when a RAM segment does not fit into ram_size.
  Machine(const Program& program, RunOptions options);

  // Runs from the current state (reset after construction) to the first
  // fetch of test_finish or of the exception vector, or to the limit.
  RunResult run();

  // Runs the program again from reset with other faults: the board and the
  // RAM as after construction (after the first rerun, only the pages the
  // core stored into are put back: RAM written from outside the core is not), the core keeping the blocks no word of touched
  // is in (the words the new faults change, and on the first rerun those of the faults the machine was made with;
  // the core adds the last rerun's: see Core::refault).
  // from: resumed from there, not from reset (see Core::restore);
  // observations: the faults watch the transfers the checkpoint's run watched.
  RunResult rerun(std::vector<Fault> faults, const std::vector<std::uint32_t>& touched,
                  const Checkpoint* from = nullptr, bool observations = false);
  // As rerun, for faults that change the same words into the same
  // instructions as the last run's, only with other values in their
  // run-time hooks (faults::FaultSpec::patches): the core keeps every
  // block, and edit rewrites the effects of fault (its index in faults).
  RunResult rerun_patched(std::vector<Fault> faults, std::uint16_t fault,
                          const std::function<void(core::FaultEffect&)>& edit, const Checkpoint* from = nullptr,
                          bool observations = false);
  // The state where core().run_traced() stopped for its sink; previous: the
  // checkpoint taken before in the same run from reset (the RAM pages not
  // stored into since are shared), or nullptr. Empty when the core cannot
  // take it (see Core::checkpoint). Only for a machine that takes nothing
  // but checkpoints after its run from reset: it loses track of the pages
  // stored into before.
  std::optional<Checkpoint> checkpoint(const Checkpoint* previous);

  // Called on every board access as it happens, with the core's last
  // watched branch at that moment.
  void on_board_access(std::function<void(const BoardAccess&, const BranchRecord&)> f) { listener_ = std::move(f); }

  Core& core() { return *core_; }
  Bus& bus() { return *bus_; }
  Board& board() { return *board_; }
  const Program& program() const { return program_; }
  const RunOptions& options() const { return options_; }

 private:
  void load_ram();
  // The board and RAM as after construction, the run's records cleared, faults in place.
  // from: the pages it holds are not put back (it writes them all).
  void renew(std::vector<Fault> faults, const Checkpoint* from);
  void resume(const Checkpoint& from, bool observations);
  const Program& program_;
  RunOptions options_;
  FaultSet faults_;
  std::unique_ptr<Board> board_;
  std::unique_ptr<Bus> bus_;
  std::unique_ptr<Core> core_;
  std::vector<BranchRecord> progress_branches_;
  std::uint64_t progress_count_ = 0;
  std::function<void(const BoardAccess&, const BranchRecord&)> listener_;
  std::vector<std::uint32_t> ram_init_;  // the RAM as loaded, once rerun has needed it
};

// Convenience: one run of a program.
RunResult run_program(const Program& program, const RunOptions& options);

}  // namespace sbst::run
