// The core's state, CP0, stops and exceptions.
#include "core/core.hpp"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "core/block.hpp"
#include "core/fault_exec.hpp"

namespace sbst::core {

namespace {
// Limits only the stored list: exception_count goes on counting and last_exception still takes the
// newest.
constexpr std::size_t kExceptionsKept = 16;
}  // namespace

std::string_view pipeline_name(Pipeline p) { return p.name(); }

std::optional<Pipeline> parse_pipeline(std::string_view s) {
  for (const PipelineModel& m : pipeline_models())
    if (m.name == s) return Pipeline(m);
  return std::nullopt;
}

std::string pipeline_choices() {
  std::string s;
  const auto models = pipeline_models();
  for (std::size_t i = 0; i < models.size(); ++i) {
    // The separator goes before each name but the first, so three names read "a, b or c".
    if (i) s += i + 1 == models.size() ? " or " : ", ";
    s += models[i].name;
  }
  return s;
}

std::string_view exception_name(unsigned code) {
  switch (code) {
    case 0: return "Interrupt";
    case exc::kAdEL: return "Address Error (load or fetch)";
    case exc::kAdES: return "Address Error (store)";
    case exc::kIBE: return "Bus Error (instruction fetch)";
    case exc::kDBE: return "Bus Error (data)";
    case exc::kSys: return "Syscall";
    case exc::kBp: return "Breakpoint";
    case exc::kRI: return "Reserved Instruction";
    case 11: return "Coprocessor Unusable";
    case exc::kOv: return "Overflow";
    default: return "exception";
  }
}

Core::Core(Bus& bus, const FaultHook* faults, Config config)
    : bus_(bus), faults_(faults), cfg_(config), cache_(std::make_unique<BlockCache>()) {
  // Raw pointers into the bus's memories, so the bus must outlive the core. Sizes are cut down to
  // whole words.
  ram_ = bus_.ram().words();
  ram_size_ = bus_.ram().size() & ~3u;
  rom_words_ = bus_.rom().fetch_words();
  rom_bytes_ = bus_.rom().size() & ~3u;
  // One entry per 4 KiB page; the extra one covers a partial last page, so 0x1800 bytes get two.
  ram_code_pages_.assign((ram_size_ >> 12) + 1, 0);
  ram_dirty_.assign(ram_code_pages_.size(), 0);
  // An exception ends the run where it enters, so the core never spins there.
  marks_.stops = {kExceptionVector, kGeneralVector};
  // Indexed by the low ten bits of the word address, so addresses 4096 bytes apart share an entry:
  // a clear entry rules a stop out, a set one only suggests it.
  for (const std::uint32_t s : marks_.stops) marks_.filter[(s >> 2) & 1023u] = true;
  vis_ = cfg_.pipeline.visibility();
  if (!valid_model(vis_))
    throw std::invalid_argument("pipeline model '" + std::string(cfg_.pipeline.name()) +
                                "': a window of 1 to " + std::to_string(kMaxWindow) +
                                " slots, every writer seen within one slot past it");
  // The caller's choice is kept apart because set_hook() may force cfg_.exact_only on and must be
  // able to go back to it. Both this and vis_ have to be set before set_hook() runs, as it reads
  // them.
  exact_only_ = cfg_.exact_only;
  set_hook(faults_);
  reset();
}

Core::~Core() = default;

// Everything the previous hook switched on is undone first, so a null hook leaves a fault-free
// core. Registers and the run's records are left for reset().
void Core::set_hook(const FaultHook* faults) {
  faults_ = faults;
  firings_.assign(faults_ ? faults_->fault_count() : 0, Firing{});
  pipeline_fault_ = PipelineFault::None;
  pc_fault_ = false;
  pipeline_fault_id_ = pc_fault_id_ = kNoFault;
  exception_fault_ = ExceptionFault::None;
  exception_fault_id_ = kNoFault;
  cfg_.exact_only = exact_only_;
  win_.tail_slots = vis_.window;
  if (!faults_) return;
  pipeline_fault_ = faults_->pipeline(pipeline_fault_id_);
  pc_fault_ = faults_->pc_increment(pc_increment_, pc_fault_id_);
  exception_fault_ = faults_->exception(exception_fault_id_);
  // A pipeline fault is a matter of distances between blocks too: every
  // block runs on the exact path, with four slots of writes carried over
  // for a late write-back.
  if (pipeline_fault_ != PipelineFault::None) cfg_.exact_only = true;
  if (pipeline_fault_ == PipelineFault::LateWriteback || pipeline_fault_ == PipelineFault::LateZero) win_.tail_slots = vis_.window + 1;
}

void Core::reset() {
  std::fill(std::begin(arch_.regs), std::end(arch_.regs), 0u);
  arch_.pc = kResetVector;
  arch_.status = cp0::kStatusBev;
  arch_.cause = arch_.epc = arch_.badvaddr = 0;
  arch_.slot = 0;
  arch_.squashed = 0;
  win_.tail = 0;
  win_.tail_src = nullptr;
  std::fill(std::begin(win_.ring_slot), std::end(win_.ring_slot), kNoSlot);
  rec_.exception_count = 0;
  rec_.exceptions.clear();
  rec_.hazard_count = 0;
  rec_.hazards.clear();
  rec_.last_hazard_at = UINT64_MAX;
  rec_.last_branch = {};
  rec_.exact_runs = 0;
  std::fill(firings_.begin(), firings_.end(), Firing{});
  last_load_ = 0;
  observed_.clear();
  // RAM keeps its contents across a reset, and so do stops, watched targets and the hook. Cached
  // blocks survive too unless some came from RAM, where the next run may find other code.
  if (ram_has_code_) flush();
}

void Core::set_reg(unsigned r, std::uint32_t v) {
  // Register 0 must stay 0, so a write to it is ignored, as is a number out of range.
  if (r == 0 || r >= 32) return;
  arch_.regs[r] = v;
  // With no earlier writes left in flight, the next read gets the new value and not one from
  // before it.
  win_.tail = 0;
  win_.tail_src = nullptr;
}

std::uint32_t Core::cp0(unsigned r) const {
  switch (r) {
    case cp0::kBadVAddr: return arch_.badvaddr;
    case cp0::kStatus: return arch_.status;
    case cp0::kCause: return arch_.cause;
    case cp0::kEpc: return arch_.epc;
    default: return 0;  // PRId and the rest read 0
  }
}

void Core::mtc0(unsigned r, std::uint32_t v) {
  switch (r) {
    case cp0::kStatus: arch_.status = v; break;
    // With cause at 0x420, writing 0xFFFFFFFF gives 0x720.
    case cp0::kCause: arch_.cause = (arch_.cause & ~0x300u) | (v & 0x300u); break;  // only the two software interrupt bits
    case cp0::kEpc: arch_.epc = v; break;
    default: break;
  }
}

void Core::add_stop(std::uint32_t pc) {
  if (std::find(marks_.stops.begin(), marks_.stops.end(), pc) == marks_.stops.end()) marks_.stops.push_back(pc);
  // Set even for a stop already listed, which does no harm as entries are only ever switched on
  // here.
  marks_.filter[(pc >> 2) & 1023u] = true;
  flush();  // a cached block may run over the new stop
}

void Core::set_watched(const std::vector<std::uint32_t>& targets) {
  marks_.watched.clear();
  for (std::uint32_t t : targets) marks_.watched.push_back(canonical(t));
  flush();
}

void Core::add_hazard_exempt(std::uint32_t begin, std::uint32_t end) { marks_.exempt.push_back({begin, end}); }

// Copies what later reads need out of the block that tail_src points to, so that the block can go.
// It has to run while that block still exists.
void Core::detach_tail() {
  if (!win_.tail_src) return;
  for (std::uint32_t k = 1; k <= kMaxWindow; ++k) {
    win_.tail_pc[k - 1] = win_.tail_src->tail_pc(k);
    win_.tail_writer[k - 1] = win_.tail_src->tail_writer(k);
  }
  win_.tail_src = nullptr;
}

void Core::flush() {
  // Must come first: tail_src may point to a block that the next lines destroy. Block pointers
  // held by a caller go stale here as well and have to be looked up again.
  detach_tail();
  cache_->blocks.clear();
  cache_->uop_memory.rewind();
  cache_->spans.clear();
  cache_->fresh.clear();
  cache_->revived.clear();
  cache_->saved.clear();
  cache_->odd_blocks.clear();
  cache_->odd_linkers.clear();
  effects_.clear();
  effect_at_.clear();
  std::fill(effect_of_word_.begin(), effect_of_word_.end(), kNoEffect);
  std::fill(ram_code_pages_.begin(), ram_code_pages_.end(), 0);
  ram_has_code_ = false;
  flush_pending_ = false;
}

// ---------------------------------------------------------------- exceptions

Core::Block* Core::enter_exception(ExceptionInfo e) {
  // KUc/IEc pushed onto the previous and old pairs; kernel mode, interrupts off.
  arch_.status = (arch_.status & ~0x3Fu) | ((arch_.status << 2) & 0x3Cu);
  // Keeps the interrupt pending bits 8 to 15 and replaces the rest; code 8 outside a delay slot
  // sets 0x20.
  arch_.cause = (arch_.cause & 0x0000FF00u) | (e.code << 2) | (e.bd ? cp0::kCauseBd : 0u);
  arch_.epc = e.epc;
  if (exception_fault_ == ExceptionFault::EpcPlus4) [[unlikely]] {
    // Only the register is moved; the record e keeps the undisturbed address.
    arch_.epc += 4;
    fire(exception_fault_id_, e.pc, arch_.slot + 1);
  } else if (exception_fault_ == ExceptionFault::NoBd && e.bd) [[unlikely]] {
    arch_.cause &= ~cp0::kCauseBd;
    fire(exception_fault_id_, e.pc, arch_.slot + 1);
  }
  // Other exceptions, bus errors among them, leave the older badvaddr in place.
  if (e.code == exc::kAdEL || e.code == exc::kAdES) arch_.badvaddr = e.address;
  // Copied after the update, so the record shows the registers as the handler would find them, an
  // injected fault in cause included.
  e.status = arch_.status;
  e.cause = arch_.cause;
  e.badvaddr = arch_.badvaddr;
  ++rec_.exception_count;
  if (rec_.exceptions.size() < kExceptionsKept) rec_.exceptions.push_back(e);
  rec_.last_exception = e;
  // The exception empties the pipeline: every earlier write is visible.
  win_.tail = 0;
  win_.tail_src = nullptr;
  // The push above changes only the low six status bits, so BEV still selects the vector as it did
  // before.
  arch_.pc = (arch_.status & cp0::kStatusBev) ? kExceptionVector : kGeneralVector;
  return lookup(arch_.pc);
}

Core::Block* Core::raise(unsigned code, const Uop* u, const Block* b, std::uint64_t start, bool has_addr,
                         std::uint32_t addr) {
  ExceptionInfo e;
  e.code = code;
  e.pc = u->pc;
  // A failed fetch leaves e.word untouched, and the exception is raised all the same.
  bus_.fetch(u->pc, e.word);
  // A delay_pc of 0 marks a block without a delay slot. In one, EPC names the branch: a fault at
  // 0xBFC00104 gives 0xBFC00100.
  e.bd = b->delay_pc != 0 && u->pc == b->delay_pc;
  e.epc = e.bd ? u->pc - 4 : u->pc;
  e.has_address = has_addr;
  e.address = addr;
  // Blocks run straight on, one slot per word: a block at 0xBFC00100 that started in slot 40 and
  // faults at 0xBFC0010C stops in slot 43. With two slots squashed so far, the ordinal is 41.
  arch_.slot = start + ((u->pc - b->pc) >> 2);
  e.at = arch_.slot - arch_.squashed;
  return enter_exception(e);
}

// For an instruction that could not be fetched, so there is no block to work from: the caller
// passes the branch address, and arch_.slot must already be right.
Core::Block* Core::raise_fetch(unsigned code, std::uint32_t pc, bool bd, std::uint32_t branch_pc) {
  ExceptionInfo e;
  e.code = code;
  e.pc = pc;
  e.fetch = true;
  e.bd = bd;
  e.epc = bd ? branch_pc : pc;
  e.has_address = true;
  e.address = pc;
  e.at = arch_.slot - arch_.squashed;
  return enter_exception(e);
}

std::uint32_t Core::seen_value(const Visibility& m, unsigned r, std::uint64_t cur) const {
  // Newest first: the first write the read sees gave what the write after it
  // replaced (the register as it is, for the latest); none seen, the value
  // from before the earliest.
  std::uint32_t after = arch_.regs[r];
  // Say r holds 7, slot 9 replaced 5 and slot 8 replaced 3, and the window is 2. A read in slot 10
  // that sees writes from distance 2 skips slot 9 and returns 5; if it saw neither, it would
  // return 3.
  for (unsigned d = 1; d <= m.window; ++d) {
    const unsigned i = static_cast<unsigned>((cur - d) & 7);
    // The ring has eight entries reused by slot modulo 8, so the stored slot number tells a
    // current entry from a leftover.
    if (win_.ring_slot[i] != cur - d || win_.ring_reg[i] != r) continue;
    if (d >= m.seen[win_.ring_writer[i]]) return after;
    after = win_.ring_old[i];
  }
  return after;
}

// latest and earliest are distances back in slots to writes of r, with 0 for none; they index the
// ring of replaced values.
std::uint32_t Core::faulty_read(unsigned r, std::uint64_t cur, unsigned latest, unsigned earliest, const Uop* u) {
  // What the working core of this pipeline model reads.
  const std::uint32_t model = latest ? seen_value(vis_, r, cur) : arch_.regs[r];
  std::uint32_t v = model;
  switch (pipeline_fault_) {
    case PipelineFault::None: break;
    case PipelineFault::LateWriteback:
    case PipelineFault::LateZero: {
      unsigned first = earliest;
      // One slot past the window: the write the late write-back has not made yet.
      const unsigned past = vis_.window + 1;
      const unsigned i = static_cast<unsigned>((cur - past) & 7);
      if (cur >= past && win_.ring_slot[i] == cur - past && win_.ring_reg[i] == r) first = past;
      // The oldest unfinished write replaced the value from before all of them, so its ring_old is
      // what a register file that lags behind still holds.
      if (first) v = pipeline_fault_ == PipelineFault::LateZero ? 0 : win_.ring_old[(cur - first) & 7];
      break;
    }
    case PipelineFault::StaleZero:
      if (latest) v = 0;
      break;
    case PipelineFault::WrongStage:
      // Gives the value the latest write replaced, even where the model already sees that write.
      if (latest) v = win_.ring_old[(cur - latest) & 7];
      break;
  }
  // A fault counts as fired only when it changes the value read; a wrong path that delivers the
  // same value leaves no trace.
  if (v != model) fire(pipeline_fault_id_, u->pc, cur + 1);
  return v;
}

}  // namespace sbst::core
