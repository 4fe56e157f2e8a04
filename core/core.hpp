// The reference core: a little-endian MIPS-I integer core with branch delay
// slots, HI/LO, the exceptions of a core without a TLB, and a minimal CP0.
//
// It runs by basic block. A block is predecoded once (faults applied then),
// cached by its address and linked directly to its successors; in a run with
// no fault, a ROM block entered for the first time is not built: its words
// run one by one as they are decoded (the traced path builds it in place),
// and it is built to keep only when it is entered again (most of the image
// runs once). Spacers and
// nops have no micro-ops: they only advance the slot count. A plain branch
// whose delay slot leaves its operands alone is decided at the end of the
// block, with no micro-op of its own, and a block that branches back onto
// itself runs in a loop of its own (for one register operation, a loop
// compiled for that operation).
//
// The pipeline model (core/pipeline.hpp) says from which slot after a write
// a read sees it, for each kind of writer; a nearer read gets the value
// before that write. The hazard monitor counts every read within the model's
// window of its register's last write. Both are settled per block where
// possible: a block whose reads all stand beyond the window from any write
// inside it needs only an entry check against the writes of the window's
// slots before it, and runs on the fast path; a block that fails the check
// runs on the exact path, which keeps the window's writes with the values
// they replaced. HI, LO and CP0 are not part of the model: their writes are
// seen at once.
#pragma once

#include <algorithm>
#include <bitset>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/bus.hpp"
#include "core/commit.hpp"
#include "core/fault_effect.hpp"
#include "core/fault_hook.hpp"
#include "core/pipeline.hpp"
#include "core/predecode.hpp"
#include "core/uop.hpp"

namespace sbst::core {


// Cause.ExcCode values of the exceptions the core raises.
namespace exc {
inline constexpr unsigned kAdEL = 4;  // address error on a load or an instruction fetch
inline constexpr unsigned kAdES = 5;  // address error on a store
inline constexpr unsigned kIBE = 6;   // bus error on an instruction fetch
inline constexpr unsigned kDBE = 7;   // bus error on a load or store
inline constexpr unsigned kSys = 8;
inline constexpr unsigned kBp = 9;
inline constexpr unsigned kRI = 10;   // reserved instruction
inline constexpr unsigned kOv = 12;   // arithmetic overflow
}  // namespace exc
std::string_view exception_name(unsigned code);  // "Overflow", "Address Error (load or fetch)", ...

// CP0 register numbers the core keeps.
namespace cp0 {
inline constexpr unsigned kBadVAddr = 8;
inline constexpr unsigned kStatus = 12;
inline constexpr unsigned kCause = 13;
inline constexpr unsigned kEpc = 14;
inline constexpr unsigned kPrid = 15;
inline constexpr std::uint32_t kStatusBev = 1u << 22;  // boot exception vectors
inline constexpr std::uint32_t kCauseBd = 1u << 31;    // the exception was taken in a delay slot
}  // namespace cp0

struct ExceptionInfo {
  unsigned code = 0;
  std::uint32_t pc = 0;       // the instruction that raised it (the failed fetch's address)
  std::uint32_t word = 0;     // its word; 0 when the fetch itself failed
  bool fetch = false;         // raised by an instruction fetch
  std::uint32_t epc = 0, cause = 0, status = 0, badvaddr = 0;  // CP0 after the exception
  bool bd = false;
  bool has_address = false;   // a data access or fetch that failed, and its address
  std::uint32_t address = 0;
  std::uint64_t at = 0;       // instructions completed before it
};

struct Hazard {
  std::uint32_t writer_pc = 0, reader_pc = 0;
  unsigned reg = 0;
  unsigned distance = 0;      // slots from the write to the read, 1 to the model's window
  std::uint64_t at = 0;       // ordinal of the reading instruction
};

// A taken branch into a watched address (set by the caller): where it
// stood and the two operand values it read.
struct BranchRecord {
  bool valid = false;
  std::uint32_t pc = 0, a = 0, b = 0;  // a: rs, b: rt as the branch read them
  std::uint64_t at = 0;
};

inline constexpr std::uint32_t kResetVector = 0xBFC00000;
inline constexpr std::uint32_t kExceptionVector = 0xBFC00380;  // boot exception vectors (Status.BEV)
inline constexpr std::uint32_t kGeneralVector = 0x80000180;    // the vector once Status.BEV is cleared

// kseg0 alias of an address folded onto kseg1, where boot code is linked.
constexpr std::uint32_t canonical(std::uint32_t pc) {
  return (pc - 0x80000000u < 0x20000000u) ? pc + 0x20000000u : pc;
}

inline constexpr std::uint64_t kDefaultMaxInstructions = 1'000'000'000;

class Core {
 public:
  struct Config {
    Pipeline pipeline = Pipeline::NoForwarding;
    std::uint64_t max_instructions = kDefaultMaxInstructions;  // run() stops after this many in all
    unsigned hazards_kept = 16;
    bool exact_only = false;    // never the fast path (for checking it against the exact one)
    bool loop_kernels = true;   // a block looping onto itself runs in a loop of its own
  };

  // faults: nullptr for a working core; else it must outlive the core.
  Core(Bus& bus, const FaultHook* faults, Config config);
  ~Core();
  Core(const Core&) = delete;
  Core& operator=(const Core&) = delete;

  // Registers 0, pc 0xBFC00000, Status with BEV set; counters cleared.
  void reset();
  // Other faults (nullptr: none), then reset. Blocks holding a word of
  // touched (at least the words the new faults change) or of the touched of
  // the call before are predecoded again, or put back as they were before a
  // fault changed them; the others are kept, so a run with a fault that
  // touches a few words costs what a plain run does. A fault of the whole
  // core (pipeline, PC incrementer), before or after, throws every block
  // away. touched must be sorted; on the first call it must hold the words
  // the faults the core was made with change.
  void refault(const FaultHook* faults, const std::vector<std::uint32_t>& touched);
  // Other faults that change the same words into the same instructions as
  // the faults before, only with other values in their effects' run-time
  // hooks (core/repatch.cpp): every block stays; edit rewrites the effect
  // of each word fault is on, then reset. Neither these faults nor the ones
  // before may be faults of the whole core.
  void repatch(const FaultHook* faults, std::uint16_t fault, const std::function<void(FaultEffect&)>& edit);
  // A run's state between two blocks (core/checkpoint.cpp): registers, CP0,
  // the pipeline model's window, what the run recorded, its observations,
  // the RAM pages stored into. Blocks are no part of it.
  struct Checkpoint;
  // Taken where run_traced stopped for its sink (at the end of a block).
  // previous: the checkpoint taken before in the same run from reset, whose
  // RAM pages the new one shares where they have not been stored into
  // since; nullptr for the first. nullptr when the state cannot be taken
  // (code runs from RAM).
  std::shared_ptr<const Checkpoint> checkpoint(const Checkpoint* previous);
  // Right after refault or repatch, with the RAM as loaded: the run goes on
  // from c. The faults must not have changed a word the run executed before
  // c (they have not fired); observations: the core keeps the observations
  // c's run made (its faults watched the same transfers as these).
  void restore(const Checkpoint& c, bool observations);
  // Words decoded once elsewhere, used in place of decoding (kept alive by the
  // core). A word of them that the faults leave alone is predecoded again
  // from its lowered micro-ops there, without asking the hook.
  void set_decoded(std::shared_ptr<const DecodedRom> rom);

  // run() ends at the first fetch of any of these addresses (and of the two
  // exception vectors, always).
  void add_stop(std::uint32_t pc);
  // The address is no longer a stop (the exception vectors included).
  void remove_stop(std::uint32_t pc);
  // Taken branches to these addresses are recorded (see last_watched_branch).
  void set_watched(const std::vector<std::uint32_t>& targets);
  // The hazard monitor ignores reads by instructions in [begin, end).
  void add_hazard_exempt(std::uint32_t begin, std::uint32_t end);
  void set_max_instructions(std::uint64_t n) { cfg_.max_instructions = n; }

  enum class Stop : std::uint8_t {
    Address,  // about to fetch a stop address (pc())
    Limit,    // max_instructions executed; pc() is the next instruction
    Sink,     // run_traced: the sink asked to stop; pc() is the next block
  };
  Stop run();
  // As run(), on the exact path, reporting every retired instruction to sink
  // (core/traced.cpp). Much slower than run(), which it leaves untouched.
  Stop run_traced(CommitSink& sink);

  // ---- state
  std::uint32_t reg(unsigned r) const { return r < 32 ? arch_.regs[r] : 0; }
  // A register set from outside counts as written long ago.
  void set_reg(unsigned r, std::uint32_t v);
  std::uint32_t hi() const { return arch_.regs[kHi]; }
  std::uint32_t lo() const { return arch_.regs[kLo]; }
  std::uint32_t pc() const { return arch_.pc; }
  void set_pc(std::uint32_t pc) { arch_.pc = pc; }
  std::uint32_t cp0(unsigned r) const;
  std::uint64_t instructions() const { return arch_.slot; }
  // Slots a squashed delay slot passed through as a bubble: it retired nothing.
  std::uint64_t squashed() const { return arch_.squashed; }
  // Instructions retired: the slots less the squashed ones.
  std::uint64_t retired() const { return arch_.slot - arch_.squashed; }
  Pipeline pipeline() const { return cfg_.pipeline; }

  std::uint64_t exception_count() const { return rec_.exception_count; }
  const std::vector<ExceptionInfo>& exceptions() const { return rec_.exceptions; }  // the first few
  const ExceptionInfo& last_exception() const { return rec_.last_exception; }      // valid if exception_count()
  std::uint64_t hazard_count() const { return rec_.hazard_count; }
  const std::vector<Hazard>& hazards() const { return rec_.hazards; }  // the first hazards_kept
  const BranchRecord& last_watched_branch() const { return rec_.last_branch; }
  // How often each fault of the hook fired since reset, by its index.
  const std::vector<Firing>& firings() const { return firings_; }
  // The operands of every executed transfer a hook observes, in order.
  const std::vector<Observation>& observations() const { return observed_; }

  // The 4 KiB pages of data RAM (by physical address >> 12) the core stored
  // into since the last clear_ram_dirty(), one byte each (non-zero: stored into).
  const std::vector<std::uint8_t>& ram_dirty_pages() const { return ram_dirty_; }
  void clear_ram_dirty() { std::fill(ram_dirty_.begin(), ram_dirty_.end(), 0); }

  // Statistics: blocks predecoded and how many block runs took the exact path.
  std::size_t blocks_built() const { return rec_.blocks_built; }
  std::uint64_t exact_runs() const { return rec_.exact_runs; }

 private:
  struct Block;
  struct Flow;
  struct FastRegs;
  template <Visibility V>
  struct ExactRegs;
  template <Visibility V>
  Stop loop();
  template <Visibility V>
  struct TracedRegs;
  template <Visibility V>
  Stop loop_traced(CommitSink& sink);
  // One block on the exact path, one commit per retired instruction; more
  // is cleared when the sink asks to stop.
  template <Visibility V, bool Limited>
  Block* run_traced_block(Block* b, CommitSink& sink, bool& more);
  // A spinning block offered to the sink, its passes run in one go: false
  // when it is not offered or the sink declines it; else b is where the run
  // goes on and more is cleared when the sink asks to stop.
  bool spin_traced(Block*& b, CommitSink& sink, bool& more);
  // The words from pc on as an instruction fetch reads them, or nullptr.
  const std::uint32_t* code_words(std::uint32_t pc);
  // Fast blocks back to back, until one needs the exact path, a stop or a fault.
  Block* run_fast(Block* b);
  // A block that loops onto itself, pass after pass while its branch is
  // taken and the limit allows; nullptr, or the exception vector's block.
  Block* run_kernel(Block* b, std::uint64_t& slot, bool& taken);
  template <K Op>
  void spin1(const Block* b, std::uint64_t& slot, bool& taken);
  template <K Op, K Cond>
  void spin1(const Block* b, std::uint64_t& slot, bool& taken);
  // One block on the exact path; nullptr when the instruction limit is reached in it.
  template <Visibility V, bool limited>
  Block* run_exact(Block* b);
  // The ROM block at pc entered for the first time (Block::Kind::Once), run
  // on the exact path word by word as it is decoded, never built: most of
  // the image runs once. nullptr when the instruction limit is reached in it.
  // Trace: what it reports of each word (Untraced, or the traced path's
  // commits), and the register view it runs with.
  template <Visibility V, class Trace>
  Block* run_once(std::uint32_t pc, Trace& trace);
  template <Visibility V>
  struct Untraced;
  template <Visibility V>
  struct OnceTraced;
  // One micro-op: 0, or the exception it raises. The semantics live here only.
  template <class Regs>
  unsigned step(Regs& rg, const Uop* u, std::uint64_t start, const Block* b, Flow& f);
  // A faulty instruction: its effect's hooks around the semantics of step.
  template <class Regs>
  struct FaultRegs;
  template <class Regs>
  unsigned step_faulty(Regs& rg, const Uop* u, std::uint64_t start, const Block* b, Flow& f);
  template <class Regs>
  unsigned faulty_memory(FaultRegs<Regs>& fr, const FaultEffect& e, const Uop* u, Flow& f);
  void fire(std::uint16_t fault, std::uint32_t pc, std::uint64_t at);
  // A read as a core with a pipeline fault makes it; latest and earliest are
  // the distances of the writes of r within the window (0: none).
  std::uint32_t faulty_read(unsigned r, std::uint64_t cur, unsigned latest, unsigned earliest, const Uop* u);
  // Where execution goes after b, through the cached links.
  Block* successor(Block* b, bool taken, std::uint32_t target, std::uint32_t a, std::uint32_t bv);

  // The block at pc, predecoded on its first use.
  Block* lookup(std::uint32_t pc);
  // The block at pc built in place, in the next entry of the ring
  // (BlockCache::passing), for a first entry.
  Block* pass(std::uint32_t pc);
  // lookup(pc), kept in to (a link of from) unless it is a block built in place.
  Block* link(Block* from, Block*& to, std::uint32_t pc);
  // Block building (core/build.cpp). fill predecodes the block at pc into
  // b: collect takes its words through the hook into fill_, analyse finds
  // its entry masks and tail (true: a hazard inside it), emit writes its
  // micro-ops (into fill_.out), defer_branch takes a plain branch out of the
  // fast path's, classify settles the path it runs on.
  void fill(Block* b, std::uint32_t pc);
  // A stale block predecoded again in place, through the hook as it is now.
  void revive(Block* b);
  // A copy of b as it is, for revive to put back.
  void save(Block* b);
  void collect(Block* b, std::uint32_t pc, std::uint32_t first_word);
  bool analyse(Block* b) const;
  // The writer of the instruction whose micro-ops are fill_.tmp[first, first + count).
  Writer writer_at(std::size_t first, std::size_t count, unsigned write) const;
  void emit(Block* b);
  void defer_branch(Block* b);
  void classify(Block* b, bool hazard) const;
  // One word of a block, its micro-ops appended to fill_: what it executes
  // as (hooked: fill_.in holds it, annulment and all); its delay slot.
  const Uop* take_word(std::uint32_t pc, std::uint32_t word, bool& hooked);
  void take_delay_slot(std::uint32_t pc, std::uint32_t word);
  // The word an instruction fetch at a reads; RAM pages holding code are noted.
  bool fetch_code(std::uint32_t a, std::uint32_t& w);
  // The same for the files that run a first entry: the ROM's words inline,
  // the rest through fetch_far (fetch_code, out of line).
  bool fetch_word(std::uint32_t a, std::uint32_t& w);
  bool fetch_far(std::uint32_t a, std::uint32_t& w);
  // Decodes word into in, from the decoded ROM when the word is in it (its
  // index there, else DecodedRom::npos). in is reused from word to word:
  // only a hook that changed it (dirty) leaves more than its micro-op to
  // start afresh.
  std::size_t decode_into(std::uint32_t at, std::uint32_t word, isa::Op& op, Insn& in, bool& dirty);
  // The word through the hook: true when the hook changed it. A word of the
  // decoded ROM (index i) that it leaves alone is noted as such in clean_.
  bool through_hook(const Site& site, Insn& in, std::size_t i, std::uint8_t bit, bool& dirty);
  // A word the hook is known to leave alone (bit: 1 outside a delay slot, 2
  // inside one): its index in the decoded ROM, else DecodedRom::npos.
  std::size_t clean_index(std::uint32_t at, std::uint32_t word, std::uint8_t bit) const;
  // A faulty instruction's effect (in.faulty) goes into effects_; its micro-op refers to it.
  void place_effect(Insn& in);
  void set_hook(const FaultHook* faults);
  bool in_decoded(std::uint32_t pc) const;  // pc is a word of decoded_
  // Throws away the blocks outside the decoded ROM and the links to them.
  void drop_odd_blocks();
  void flush();
  bool is_stop(std::uint32_t pc) const;
  // Whether b may run on the fast path after writes t (packed as tail_).
  bool entry_ok(const Block* b, std::uint32_t t) const;

  // The exact path's view of the last three slots' writes.
  void ring_in(std::uint64_t start);
  // The tail's addresses and writers copied out of the block that left it
  // (tail_src), which is about to go or change.
  void detach_tail();
  void ring_out(std::uint64_t end);
  template <Visibility V>
  std::uint32_t xread(unsigned r, const Uop* u, std::uint64_t cur);
  // What a read of r at slot cur sees under model v, the writes in the
  // window being known to hold one of r (at distance latest).
  std::uint32_t seen_value(const Visibility& v, unsigned r, std::uint64_t cur) const;
  template <Visibility V>
  void xwrite(unsigned r, std::uint32_t v, const Uop* u, std::uint64_t cur);
  // The model the run takes: V, or the configured one for a model known at run time.
  template <Visibility V>
  Visibility model() const {
    if constexpr (V.runtime()) return vis_;
    else return V;
  }
  void note_hazard(std::uint32_t writer_pc, std::uint32_t reader_pc, unsigned r, unsigned distance,
                   std::uint64_t cur);

  // Loads and stores other than an aligned lw/sw to RAM. 0 or an exception code.
  unsigned access(K kind, std::uint32_t flags, std::uint32_t addr, std::uint32_t rt_value,
                  std::uint32_t& value, const Access& who);
  void note_ram_store(std::uint32_t addr);
  Block* raise(unsigned code, const Uop* u, const Block* b, std::uint64_t start, bool has_addr,
               std::uint32_t addr);
  Block* raise_fetch(unsigned code, std::uint32_t pc, bool bd, std::uint32_t branch_pc);
  Block* enter_exception(ExceptionInfo e);
  void mtc0(unsigned r, std::uint32_t v);

  // ---- what the core runs against
  Bus& bus_;
  const FaultHook* faults_;
  Config cfg_;
  Visibility vis_;           // cfg_.pipeline's
  bool exact_only_ = false;  // as configured (a pipeline fault forces the exact path)
  std::shared_ptr<const DecodedRom> decoded_;
  std::vector<std::uint32_t> last_touched_;  // refault's touched of the call before
  // For each word of decoded_: bit 0 set when the hook left it alone outside
  // a delay slot, bit 1 inside one (as far as fill has seen; refault clears
  // the words it is told the faults change).
  std::vector<std::uint8_t> clean_;

  // ---- architectural state
  struct Arch {
    std::uint32_t regs[kRegSlots] = {};
    std::uint32_t pc = 0;
    std::uint32_t status = 0, cause = 0, epc = 0, badvaddr = 0;
    std::uint64_t slot = 0;  // instructions executed: the slot of the next one
    std::uint64_t squashed = 0;  // squashed delay slots among them
  };
  Arch arch_;

  // ---- the pipeline model's window of recent writes
  struct Window {
    // The window's writes: register (0: none) packed 8 bits each,
    // one slot ago in the low byte; the values they replaced; their PCs
    // (from tail_src when a fast block ran last).
    std::uint32_t tail = 0;
    std::uint32_t tail_old[4] = {};
    std::uint32_t tail_pc[4] = {};
    std::uint8_t tail_writer[4] = {};
    const Block* tail_src = nullptr;
    unsigned tail_slots = kMaxWindow;  // slots of writes the tail carries between blocks
    // The exact path's ring, indexed by slot & 7 (a late-writeback fault
    // keeps four slots' writes; the tail then packs four registers).
    std::uint64_t ring_slot[8] = {};
    std::uint8_t ring_reg[8] = {};
    std::uint32_t ring_old[8] = {};
    std::uint32_t ring_pc[8] = {};
    std::uint8_t ring_writer[8] = {};  // a Writer, kept only for a model that tells writers apart
  };
  Window win_;

  // ---- memory: direct views of data RAM for aligned word accesses and of
  // the boot ROM for predecoding; the RAM pages that hold code or were stored into
  std::uint32_t* ram_ = nullptr;
  std::uint32_t ram_size_ = 0;
  const std::uint32_t* rom_words_ = nullptr;
  std::uint32_t rom_bytes_ = 0;
  std::vector<std::uint8_t> ram_code_pages_;  // 4 KiB pages of RAM holding predecoded code
  std::vector<std::uint8_t> ram_dirty_;       // 4 KiB pages of RAM the core stored into
  bool ram_has_code_ = false;
  bool flush_pending_ = false;                // a store went into predecoded code

  // ---- addresses the caller marked
  struct Marks {
    std::vector<std::uint32_t> stops;
    // Set for every word address a stop has had (by (pc >> 2) mod 1024): a
    // clear bit says a word is no stop without a search.
    std::bitset<1024> filter;
    std::vector<std::uint32_t> watched;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> exempt;
  };
  Marks marks_;

  // ---- the predecoded blocks (core/block.hpp)
  struct BlockCache;
  std::unique_ptr<BlockCache> cache_;
  // Scratch space of block building: each instruction's reads, write and
  // micro-ops (in tmp), and the word and delay slot going through the hook.
  struct FillScratch {
    struct Pos {
      std::uint32_t reads = 0;
      unsigned write = 0;
      std::size_t first = 0, count = 0;
    };
    std::vector<Pos> pos;
    std::vector<Uop> tmp;
    std::vector<Uop> out;  // the block's micro-ops as emit and defer_branch leave them
    Insn in, din;
    bool in_dirty = false, din_dirty = false;  // more than the micro-op changed since new
    void add(const Insn& in);
    void add(Uop plain);  // a word no fault bears on
    void add(const DecodedRom::Lowered& l);
  };
  FillScratch fill_;

  // ---- what the run leaves for the caller
  struct Records {
    std::uint64_t exception_count = 0;
    std::vector<ExceptionInfo> exceptions;
    ExceptionInfo last_exception;
    std::uint64_t hazard_count = 0;
    std::vector<Hazard> hazards;
    std::uint64_t last_hazard_at = UINT64_MAX;
    unsigned last_hazard_reg = 0;
    BranchRecord last_branch;
    std::size_t blocks_built = 0;
    std::uint64_t exact_runs = 0;
  };
  Records rec_;

  // ---- faults: the effects of the faulty instructions predecoded so far,
  // the firing counters, and the faults that are not about one instruction
  // (the faulty-instruction interpreter, core/fault_exec.hpp, uses these by name)
  std::vector<FaultEffect> effects_;
  // The slot of each faulty word's effect: by word for the decoded ROM, by address elsewhere.
  static constexpr std::uint32_t kNoEffect = UINT32_MAX;
  std::vector<std::uint32_t> effect_of_word_;
  std::unordered_map<std::uint32_t, std::uint32_t> effect_at_;
  std::vector<Firing> firings_;
  PipelineFault pipeline_fault_ = PipelineFault::None;
  std::uint16_t pipeline_fault_id_ = kNoFault;
  ExceptionFault exception_fault_ = ExceptionFault::None;
  std::uint16_t exception_fault_id_ = kNoFault;
  bool pc_fault_ = false;
  Bits pc_increment_;
  std::uint16_t pc_fault_id_ = kNoFault;
  std::uint32_t last_load_ = 0;  // the value the last faulty load path returned
  std::vector<Observation> observed_;
};

}  // namespace sbst::core
