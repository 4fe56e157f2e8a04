/*
 * Wires a program's ROM, its RAM segments, the board registers and the core together, runs them to
 * a stop address or the instruction limit, and turns the core's state into a RunResult.
 * Construction loads RAM and sets the stops; run() then drives the core and names the ending from
 * the pc it stopped at. Reruns use the same objects: renew() puts board, RAM and records back, the
 * core takes the new faults, and a checkpoint, if given, is laid over that before run().
 */
#include "run/machine.hpp"

#include <algorithm>
#include <cstdio>

namespace sbst::run {

std::string_view end_name(End e) {
  switch (e) {
    case End::Finished: return "finished";
    case End::Exception: return "exception";
    case End::Vector: return "exception-vector";
    case End::Limit: return "limit";
    case End::Stopped: return "stopped";
  }
  return "?";
}

Machine::Machine(const Program& program, RunOptions options) : program_(program), options_(std::move(options)) {
  board_ = std::make_unique<Board>(options_.skip_delay, options_.skip_changes);
  bus_ = std::make_unique<Bus>(std::span<const std::uint32_t>(program_.rom), options_.ram_size);
  bus_->attach(*board_);
  load_ram();
  Core::Config cfg;
  cfg.pipeline = options_.pipeline;
  cfg.max_instructions = options_.max_instructions;
  cfg.hazards_kept = options_.hazards_kept;
  cfg.exact_only = options_.exact_only;
  cfg.loop_kernels = options_.loop_kernels;
  faults_ = FaultSet(options_.faults);
  core_ = std::make_unique<Core>(*bus_, faults_.empty() ? nullptr : &faults_, cfg);
  core_->add_stop(program_.test_finish);
  // With a handler, the exceptions the cases expect run through it; one that
  // no case expects ends in its spin loop.
  if (program_.exception_spin) {
    core_->remove_stop(kExceptionVector);
    core_->add_stop(program_.exception_spin);
  }
  core_->set_watched(program_.inst_errors());
  // The loops the program ends in spin on a register they write within
  // three slots; nothing uses the value, so their reads are no hazards.
  const EndLoops ends = program_.end_loops();
  for (const EndLoops::Loop& loop : {ends.finish, ends.exception})
    if (loop.found) core_->add_hazard_exempt(loop.begin, loop.end);

  // The callback captures this, so a Machine has to stay at its address once built. It runs inside
  // the store or load, when the core's last watched branch is still the one before this access.
  board_->on_access([this](const BoardAccess& a) {
    const BranchRecord& br = core_->last_watched_branch();
    if (a.store && a.addr == image::board::kProgress) {
      // The count goes on after the list is full, so progress_count can exceed the number of
      // branches kept.
      ++progress_count_;
      if (progress_branches_.size() < Board::kLogLimit) progress_branches_.push_back(br);
    }
    if (listener_) listener_(a, br);
  });
}

void Machine::load_ram() {
  for (const auto& seg : program_.ram_init) {
    const std::uint64_t size = std::max<std::uint64_t>(seg.memsz, seg.bytes.size());
    // size is 64 bits wide, so the sum can't wrap: physical 0xFFFFFFF0 plus 0x20 bytes gives
    // 0x100000010 and is refused. A segment ending exactly at ram_size fits.
    if (seg.phys + size > options_.ram_size) {
      char b[128];
      std::snprintf(b, sizeof b, "a segment loads %llu bytes at physical 0x%08X, past the end of %u bytes of RAM",
                    static_cast<unsigned long long>(size), seg.phys, options_.ram_size);
      throw ProgramError(b);
    }
    bus_->ram().fill(seg.phys, seg.bytes);
  }
}

RunResult Machine::rerun(std::vector<Fault> faults, const std::vector<std::uint32_t>& touched,
                         const Checkpoint* from, bool observations) {
  // renew() comes first because it rebuilds faults_, which the core is then pointed at, and
  // because it clears the board and progress records that resume() fills in.
  renew(std::move(faults), from);
  core_->refault(faults_.empty() ? nullptr : &faults_, touched);
  if (from) resume(*from, observations);
  return run();
}

RunResult Machine::rerun_patched(std::vector<Fault> faults, std::uint16_t fault,
                                 const std::function<void(core::FaultEffect&)>& edit, const Checkpoint* from,
                                 bool observations) {
  renew(std::move(faults), from);
  core_->repatch(faults_.empty() ? nullptr : &faults_, fault, edit);
  if (from) resume(*from, observations);
  return run();
}

std::optional<Checkpoint> Machine::checkpoint(const Checkpoint* previous) {
  Checkpoint c;
  // The pages the core's checkpoint takes: those before and those stored into since.
  c.pages = core_->ram_dirty_pages();
  // A page held earlier stays held: previous {1,0,0} and now {0,0,1} give {1,0,1}. renew() relies
  // on this when it leaves held pages alone.
  if (previous)
    for (std::size_t pg = 0; pg < c.pages.size() && pg < previous->pages.size(); ++pg) c.pages[pg] |= previous->pages[pg];
  c.core = core_->checkpoint(previous ? previous->core.get() : nullptr);
  if (!c.core) return std::nullopt;
  c.slot = core_->instructions();
  c.board = board_->save();
  c.progress_branches = progress_branches_;
  c.progress_count = progress_count_;
  return c;
}

void Machine::resume(const Checkpoint& from, bool observations) {
  core_->restore(*from.core, observations);
  board_->restore(from.board);
  progress_branches_ = from.progress_branches;
  progress_count_ = from.progress_count;
}

void Machine::renew(std::vector<Fault> faults, const Checkpoint* from) {
  options_.faults = std::move(faults);
  faults_ = FaultSet(options_.faults);
  board_->reset();
  core::Memory& ram = bus_->ram();
  if (ram_init_.empty()) {
    // The first rerun has no copy of the loaded RAM yet, so it rebuilds all of it and keeps the
    // result for later reruns.
    std::fill(ram.words(), ram.words() + ram.word_count(), 0u);
    load_ram();
    ram_init_.assign(ram.words(), ram.words() + ram.word_count());
  } else {
    // Only the pages the core stored into differ from the RAM as loaded.
    const std::vector<std::uint8_t>& dirty = core_->ram_dirty_pages();
    constexpr std::size_t kPageWords = 4096 / 4;
    for (std::size_t pg = 0; pg < dirty.size(); ++pg) {
      if (!dirty[pg] || (from && pg < from->pages.size() && from->pages[pg])) continue;
      const std::size_t first = pg * kPageWords;
      if (first >= ram_init_.size()) break;
      // The last page may be partial: 5000 bytes of RAM are 1250 words, so page 1 starts at word
      // 1024 and copies 226.
      const std::size_t n = std::min(kPageWords, ram_init_.size() - first);
      std::copy_n(ram_init_.begin() + static_cast<std::ptrdiff_t>(first), n, ram.words() + first);
    }
  }
  // Cleared only after the loop above has read the marks; from here they record the coming run's
  // stores alone.
  core_->clear_ram_dirty();
  progress_branches_.clear();
  progress_count_ = 0;
}

RunResult Machine::run() {
  const Core::Stop stop = core_->run();
  RunResult r;
  r.pc = core_->pc();
  r.instructions = core_->retired();
  r.squashed = core_->squashed();
  // The limit is tested before any address, since a run cut off there may have its pc anywhere,
  // even on a stop.
  if (stop == Core::Stop::Limit) {
    r.end = End::Limit;
  } else if (r.pc == program_.test_finish) {
    r.end = End::Finished;
  } else if (program_.exception_spin && r.pc == program_.exception_spin) {
    // With a handler, earlier exceptions may have been expected and returned from, so the last one
    // is what led to the spin loop. Without a handler the first one ends the run, hence front()
    // below.
    r.end = core_->exception_count() ? End::Exception : End::Vector;
    if (core_->exception_count()) r.exception = core_->last_exception();
  } else if (r.pc != kExceptionVector && r.pc != kGeneralVector) {
    r.end = End::Stopped;
  } else if (core_->exception_count()) {
    r.end = End::Exception;
    r.exception = core_->exceptions().front();
  } else {
    r.end = End::Vector;
  }
  // Other endings report the first exception too, so a Finished run whose handler dealt with some
  // has this field set; end tells whether an exception stopped it.
  if (!r.exception && core_->exception_count()) r.exception = core_->exceptions().front();
  r.test_count = program_.test_count;
  r.hazard_count = core_->hazard_count();
  r.hazards = core_->hazards();
  r.board = board_->state();
  r.accesses = board_->log();
  r.access_count = board_->accesses();
  r.progress_count = progress_count_;
  r.progress_branches = progress_branches_;
  r.skip_reads = board_->skip_reads();
  r.firings = core_->firings();
  r.observations = core_->observations();
  return r;
}

RunResult run_program(const Program& program, const RunOptions& options) {
  Machine m(program, options);
  return m.run();
}

}  // namespace sbst::run
