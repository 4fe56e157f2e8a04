// The core's insides, shared by its files: the predecoded block, the
// register views of the two paths, and the branch conditions that the
// micro-op interpreter and the loop kernels share (the register operations
// are in core/ops.hpp).
// Not for users of the core: include core/core.hpp.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <memory_resource>
#include <span>
#include <unordered_map>
#include <vector>

#include "core/arena.hpp"
#include "core/core.hpp"
#include "core/ops.hpp"
#include "core/uop.hpp"

namespace sbst::core {

inline constexpr std::uint64_t kNoSlot = UINT64_MAX / 2;  // a ring entry that holds no write
inline constexpr std::uint32_t kMaxBlock = 1024;          // instructions in one block at most

// Branch conditions on the operand values, for deferred decisions.
template <K Cond>
[[gnu::always_inline]] constexpr bool holds(std::uint32_t a, std::uint32_t b) {
  if constexpr (Cond == K::Bne) return a != b;
  else if constexpr (Cond == K::Beq) return a == b;
  else if constexpr (Cond == K::Blez) return static_cast<std::int32_t>(a) <= 0;
  else if constexpr (Cond == K::Bgtz) return static_cast<std::int32_t>(a) > 0;
  else if constexpr (Cond == K::Bltz) return static_cast<std::int32_t>(a) < 0;
  else if constexpr (Cond == K::Bgez) return static_cast<std::int32_t>(a) >= 0;
  else if constexpr (Cond == K::Never) return false;
  else return true;  // Always, J
}

// A branch decision as a table lookup: the index says whether a equals b,
// whether a is negative and whether it is at most zero.
inline constexpr unsigned outcome_index(std::uint32_t a, std::uint32_t b) {
  return (a == b ? 1u : 0u) | ((a >> 31) << 1) | (static_cast<std::int32_t>(a) <= 0 ? 4u : 0u);
}

// Micro-ops kept in the block arena: a block built again (refault) reuses
// its room when the new ones fit.
struct UopRun {
  Uop* p = nullptr;
  std::uint32_t n = 0, cap = 0;
  const Uop* data() const { return p; }
  std::size_t size() const { return n; }
  bool empty() const { return n == 0; }
  const Uop* begin() const { return p; }
  const Uop* end() const { return p + n; }
  const Uop& front() const { return p[0]; }
  const Uop& operator[](std::size_t i) const { return p[i]; }
};

// A predecoded basic block: straight-line instructions up to and including
// the delay slot of the first control transfer.
struct Core::Block {
  // Stale: a block refault found a changed word in; it is predecoded again
  // in place when execution next enters it (most of a faulty run never
  // reaches most of the blocks a fault touches).
  // Once: a ROM block entered for the first time in a run with no fault,
  // run word by word where it stands and built nowhere (Core::run_once);
  // only its pc is set.
  enum class Kind : std::uint8_t { Code, Stop, FetchFault, Stale, Once };
  enum class Term : std::uint8_t { Fall, Static, Dynamic };
  enum Flags : std::uint8_t {
    kExact = 1,             // always run on the exact path
    kWatch = 2,             // a taken transfer is recorded (its target is watched)
    kAnnulTaken = 4,        // fault: the delay slot does not run when the transfer is taken
    kAnnulNotTaken = 8,     // fault: ... when it is not
    kDelayFetchFault = 16,  // the delay slot cannot be fetched
  };
  Kind kind = Kind::Code;
  Term term = Term::Fall;
  std::uint8_t flags = 0;
  std::uint8_t fault_code = 0;  // FetchFault and kDelayFetchFault: the exception
  std::uint16_t annul_fault = kNoFault;  // the fault that squashes the delay slot (kAnnul*), for its counter
  std::uint32_t pc = 0;
  std::uint32_t len = 0;        // instructions, delay slot included
  std::uint32_t fall_pc = 0;    // where execution goes on when nothing is taken
  std::uint32_t delay_pc = 0;   // the delay slot, 0 without a transfer
  std::uint32_t target = 0;     // static target of the transfer
  // Entry check: registers read within the model's window from the block's
  // start before any write of them in the block; m1 against the write one
  // slot before the block, m2 two slots before, m3 three (kMaxWindow).
  std::uint32_t m1 = 0, m2 = 0, m3 = 0;
  std::uint32_t tail = 0;       // registers the last kMaxWindow slots write, packed as Core::win_.tail
  std::uint32_t tail_writers = 0;  // their Writer, packed the same way
  // The address of the k-th slot from the end (k = 1..kMaxWindow), 0 past the block's start.
  std::uint32_t tail_pc(std::uint32_t k) const { return k <= len ? pc + 4 * (len - k) : 0; }
  std::uint8_t tail_writer(std::uint32_t k) const { return static_cast<std::uint8_t>(tail_writers >> (8 * (k - 1))); }
  bool self_ok = false;          // entry check passes when the block follows itself
  // The fast path decides a plain conditional branch after the delay slot,
  // from the registers (the slot writes neither operand): cond is its kind,
  // or K::Count when the transfer stays a micro-op.
  K cond = K::Count;
  std::uint8_t cs = 0, ct = 0;
  std::uint8_t cond_table = 0;  // bit outcome_index(a, b) set when the branch is taken
  // A block that branches back onto itself with a deferred decision, stores
  // nothing and passes its own entry check: the fast path runs it in a loop of its own.
  bool spins = false;
  bool exact_made = false;      // exact_uops holds the exact path's micro-ops
  // A stale block that the faults no longer touch is put back as it was
  // before they did, from its copy (saved: its index + 1 in BlockCache::saved).
  bool restore = false;
  std::uint32_t saved = 0;
  Block* next_fall = nullptr;
  Block* next_taken = nullptr;
  std::uint32_t dyn_pc = 1;     // last target of a register jump (1 is never a fetchable address)
  std::uint32_t cut = 0;
  Block* dyn_block = nullptr;
  // The fast path's micro-ops: a deferred transfer is not among them, but
  // kept in deferred, which stood at index cut.
  UopRun fast;
  Uop deferred;
  // The exact path's micro-ops: fast, or for a deferred transfer fast with
  // it put back (made in the arena on the block's first run on the exact
  // path, room for fast.cap + 1 of them).
  std::span<const Uop> exact(Arena& memory) {
    if (cond == K::Count) return {fast.data(), fast.size()};
    if (!exact_made) [[unlikely]]
      make_exact(memory);
    return {exact_uops, fast.size() + 1};
  }

 private:
  Uop* exact_uops = nullptr;
  void make_exact(Arena& memory);
  friend class Core;
};

// The blocks by address (a node of the map keeps its block in place), and
// the index refault searches.
struct Core::BlockCache {
  // Blocks and their micro-ops come from arenas: the nodes through a
  // recycler, which reuses those a flush frees, the micro-ops straight,
  // given back all at once by a flush.
  Arena node_memory;
  Recycler node_pool{node_memory};
  std::pmr::unordered_map<std::uint32_t, Block> blocks{&node_pool};
  Arena uop_memory;
  // Where each block starts and ends (a block that holds no instruction
  // ends where it starts).
  struct Span {
    std::uint32_t pc = 0, end = 0;  // a stale block: as it was last built
    Block* b = nullptr;
  };
  std::vector<Span> spans;        // blocks by address
  std::vector<Block*> fresh;      // built since spans was brought up to date
  std::vector<std::pair<std::uint32_t, Block*>> revived;  // stale blocks predecoded again since then, by address
  // Copies of blocks as no fault touched them, with the effects of their
  // words (an observer's), taken when a fault is about to change them.
  struct Saved {
    Block block;
    std::vector<Uop> uops;
    std::vector<std::pair<std::uint32_t, FaultEffect>> effects;  // by slot in Core::effects_
  };
  std::vector<Saved> saved;
  bool odd = false;               // a block outside the decoded ROM was built
  // With a decoded ROM: the blocks built outside it, and the blocks that
  // were linked to one (refault throws the first away and unlinks them from the second).
  std::vector<Block*> odd_blocks, odd_linkers;
  // A run with no fault and no decoded ROM builds a ROM block, the first
  // time it is entered, in the next entry of a ring and keeps it nowhere:
  // straight-line code runs once, and storing its blocks (their micro-ops,
  // the map's nodes, the pages they touch) costs more than building them.
  // Entered a second time, it is built to keep. No link points to a block
  // in the ring; the ring holds a few, so that the block running and the
  // one before it stay whole while the next is built.
  struct Passing {
    Block block;
    std::vector<Uop> fast, exact;  // exact: one more than fast
  };
  std::array<Passing, 4> passing;
  unsigned next_passing = 0;
  // The marker lookup hands out for a ROM block entered for the first time
  // (Kind::Once): the exact path's loop runs it word by word, without
  // building it; the traced path builds it in the ring.
  Block once;
  Block once_view;  // the block run_once runs, as far as raise and successor look at it
  std::vector<std::uint64_t> entered;  // ROM words a block started at, one bit each
  bool is_passing(const Block* b) const {
    return (b >= &passing.front().block && b <= &passing.back().block) || b == &once;
  }
};

// What a block's control transfer decided, and the address of a failed access.
struct Core::Flow {
  bool taken = false;
  bool has_addr = false;
  std::uint32_t target = 0, a = 0, b = 0;  // a, b: the branch's operands as it read them
  std::uint32_t addr = 0;
};

// Register access on the fast path: the register file as it stands.
struct Core::FastRegs {
  static constexpr bool kExact = false;
  static constexpr bool kInFault = false;
  std::uint32_t* r;
  std::uint32_t read(unsigned i, const Uop*) const { return r[i]; }
  void write(unsigned i, std::uint32_t v, const Uop*) { r[i] = v; }
};

inline bool Core::fetch_word(std::uint32_t a, std::uint32_t& w) {
  // The ROM's words straight, as fetch_code has them.
  if (const std::uint32_t off = a - kResetVector; off < rom_bytes_ && !(off & 3)) {
    w = rom_words_[off >> 2];
    return true;
  }
  return fetch_far(a, w);
}

// Asked of every word a block is built from: inline, the filter mostly answers.
inline bool Core::is_stop(std::uint32_t pc) const {
  return marks_.filter[(pc >> 2) & 1023u] && std::find(marks_.stops.begin(), marks_.stops.end(), pc) != marks_.stops.end();
}

// Whether b may run on the fast path after writes t (packed as Core::win_.tail):
// no register it reads in its first three slots was written within three
// slots before it.
inline bool Core::entry_ok(const Block* b, std::uint32_t t) const {
  return !(((b->m1 >> (t & 0xFF)) | (b->m2 >> ((t >> 8) & 0xFF)) | (b->m3 >> (t >> 16))) & 1u);
}

}  // namespace sbst::core
