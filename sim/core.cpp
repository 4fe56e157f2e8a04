#include "sim/core.hpp"

#include <algorithm>
#include <bit>

#include "sim/predecode.hpp"
#include "sim/program.hpp"

namespace sbst::sim {

namespace {

constexpr std::uint32_t kMaxBlock = 1024;               // instructions in one block at most
constexpr std::uint64_t kNoSlot = UINT64_MAX / 2;        // a ring entry that holds no write
constexpr std::size_t kExceptionsKept = 16;

// The micro-ops a spinning block may hold: register operations that cannot
// raise an exception and touch nothing but the register file.
constexpr bool spins_with(K k) {
  switch (k) {
    case K::Nop: case K::Addu: case K::Subu: case K::And: case K::Or: case K::Xor: case K::Nor:
    case K::Slt: case K::Sltu: case K::Sllv: case K::Srlv: case K::Srav: case K::Sll: case K::Srl:
    case K::Sra: case K::Rotl: case K::Addiu: case K::Slti: case K::Sltiu: case K::Andi: case K::Ori:
    case K::Xori: case K::Li: case K::AddiuNoCarry: case K::OrImmAfter: case K::Save:
      return true;
    default:
      return false;
  }
}

// The register operations, defined once for the micro-op interpreter and
// the one-operation loop kernels: x and y are the values of the s and t
// operands (those the operation reads), imm the predecoded immediate.
template <K Op>
[[gnu::always_inline]] constexpr std::uint32_t alu(std::uint32_t x, std::uint32_t y, std::uint32_t imm) {
  using I = std::int32_t;
  using U = std::uint32_t;
  if constexpr (Op == K::Addu) return x + y;
  else if constexpr (Op == K::Subu) return x - y;
  else if constexpr (Op == K::And) return x & y;
  else if constexpr (Op == K::Or) return x | y;
  else if constexpr (Op == K::Xor) return x ^ y;
  else if constexpr (Op == K::Nor) return ~(x | y);
  else if constexpr (Op == K::Slt) return static_cast<I>(x) < static_cast<I>(y) ? 1u : 0u;
  else if constexpr (Op == K::Sltu) return x < y ? 1u : 0u;
  else if constexpr (Op == K::Sllv) return y << (x & 31);
  else if constexpr (Op == K::Srlv) return y >> (x & 31);
  else if constexpr (Op == K::Srav) return static_cast<U>(static_cast<I>(y) >> (x & 31));
  else if constexpr (Op == K::Sll) return y << imm;
  else if constexpr (Op == K::Srl) return y >> imm;
  else if constexpr (Op == K::Sra) return static_cast<U>(static_cast<I>(y) >> imm);
  else if constexpr (Op == K::Rotl) return std::rotl(y, static_cast<int>(imm));
  else if constexpr (Op == K::Addiu) return x + imm;
  else if constexpr (Op == K::Slti) return static_cast<I>(x) < static_cast<I>(imm) ? 1u : 0u;
  else if constexpr (Op == K::Sltiu) return x < imm ? 1u : 0u;
  else if constexpr (Op == K::Andi) return x & imm;
  else if constexpr (Op == K::Ori) return x | imm;
  else if constexpr (Op == K::Xori) return x ^ imm;
  else if constexpr (Op == K::Li) return imm;
  // An adder that drops the carry out of bit 15 (a fault).
  else if constexpr (Op == K::AddiuNoCarry) return (((x >> 16) + (imm >> 16)) << 16) | ((x + imm) & 0xFFFFu);
  else static_assert(Op == K::Addu, "not a register operation");
}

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
constexpr unsigned outcome_index(std::uint32_t a, std::uint32_t b) {
  return (a == b ? 1u : 0u) | ((a >> 31) << 1) | (static_cast<std::int32_t>(a) <= 0 ? 4u : 0u);
}

bool holds(K cond, std::uint32_t a, std::uint32_t b) {
  switch (cond) {
    case K::Beq: return holds<K::Beq>(a, b);
    case K::Bne: return holds<K::Bne>(a, b);
    case K::Blez: return holds<K::Blez>(a, b);
    case K::Bgtz: return holds<K::Bgtz>(a, b);
    case K::Bltz: return holds<K::Bltz>(a, b);
    case K::Bgez: return holds<K::Bgez>(a, b);
    case K::Never: return holds<K::Never>(a, b);
    default: return holds<K::Always>(a, b);
  }
}

// The decision of cond for each outcome_index, from operands that produce it.
std::uint8_t truth_table(K cond) {
  std::uint8_t t = 0;
  for (unsigned i = 0; i < 8; ++i) {
    const std::uint32_t a = (i & 2) ? 0xFFFFFFFFu : (i & 4) ? 0u : 1u;
    const std::uint32_t b = (i & 1) ? a : a + 1;
    if (holds(cond, a, b)) t = static_cast<std::uint8_t>(t | (1u << i));
  }
  return t;
}

}  // namespace

std::string_view pipeline_name(Pipeline p) { return p == Pipeline::Ideal ? "ideal" : "no-forwarding"; }

std::optional<Pipeline> parse_pipeline(std::string_view s) {
  if (s == "no-forwarding") return Pipeline::NoForwarding;
  if (s == "ideal") return Pipeline::Ideal;
  return std::nullopt;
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

// A predecoded basic block: straight-line instructions up to and including
// the delay slot of the first control transfer.
struct Core::Block {
  enum class Kind : std::uint8_t { Code, Stop, FetchFault };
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
  std::uint32_t pc = 0;
  std::uint32_t len = 0;        // instructions, delay slot included
  std::uint32_t fall_pc = 0;    // where execution goes on when nothing is taken
  std::uint32_t delay_pc = 0;   // the delay slot, 0 without a transfer
  std::uint32_t target = 0;     // static target of the transfer
  // Entry check: registers read in the first three slots before any write of
  // them in the block; m1 against the write one slot before the block, m2 two
  // slots before, m3 three.
  std::uint32_t m1 = 0, m2 = 0, m3 = 0;
  std::uint32_t tail = 0;       // registers the last three slots write, packed as Core::tail_
  std::uint32_t tail_pc[3] = {};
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
  Block* next_fall = nullptr;
  Block* next_taken = nullptr;
  std::uint32_t dyn_pc = 1;     // last target of a register jump (1 is never a fetchable address)
  Block* dyn_block = nullptr;
  std::vector<Uop> uops;  // the exact path's
  std::vector<Uop> fast;  // the fast path's: the same, without a deferred transfer
};

Core::Core(Bus& bus, FaultSet faults, Config config) : bus_(bus), faults_(std::move(faults)), cfg_(config) {
  ram_ = bus_.ram().words();
  ram_size_ = bus_.ram().size() & ~3u;
  ram_code_pages_.assign((ram_size_ >> 12) + 1, 0);
  // An exception ends the run where it enters, so the core never spins there.
  stops_ = {kExceptionVector, kGeneralVector};
  reset();
}

Core::~Core() = default;

void Core::reset() {
  std::fill(std::begin(regs_), std::end(regs_), 0u);
  pc_ = kResetVector;
  status_ = cp0::kStatusBev;
  cause_ = epc_ = badvaddr_ = 0;
  slot_ = 0;
  tail_ = 0;
  tail_src_ = nullptr;
  std::fill(std::begin(ring_slot_), std::end(ring_slot_), kNoSlot);
  exception_count_ = 0;
  exceptions_.clear();
  hazard_count_ = 0;
  hazards_.clear();
  last_hazard_at_ = UINT64_MAX;
  last_branch_ = {};
  exact_runs_ = 0;
  if (ram_has_code_) flush();
}

void Core::set_reg(unsigned r, std::uint32_t v) {
  if (r == 0 || r >= 32) return;
  regs_[r] = v;
  tail_ = 0;
  tail_src_ = nullptr;
}

std::uint32_t Core::cp0(unsigned r) const {
  switch (r) {
    case cp0::kBadVAddr: return badvaddr_;
    case cp0::kStatus: return status_;
    case cp0::kCause: return cause_;
    case cp0::kEpc: return epc_;
    default: return 0;  // PRId and the rest read 0
  }
}

void Core::mtc0(unsigned r, std::uint32_t v) {
  switch (r) {
    case cp0::kStatus: status_ = v; break;
    case cp0::kCause: cause_ = (cause_ & ~0x300u) | (v & 0x300u); break;  // only the two software interrupt bits
    case cp0::kEpc: epc_ = v; break;
    default: break;
  }
}

void Core::add_stop(std::uint32_t pc) {
  if (std::find(stops_.begin(), stops_.end(), pc) == stops_.end()) stops_.push_back(pc);
  flush();  // a cached block may run over the new stop
}

void Core::set_watched(const std::vector<std::uint32_t>& targets) {
  watched_.clear();
  for (std::uint32_t t : targets) watched_.push_back(canonical(t));
  flush();
}

void Core::add_hazard_exempt(std::uint32_t begin, std::uint32_t end) { exempt_.push_back({begin, end}); }

void Core::remove_stop(std::uint32_t pc) {
  stops_.erase(std::remove(stops_.begin(), stops_.end(), pc), stops_.end());
  flush();  // a cached stop block must go
}

bool Core::is_stop(std::uint32_t pc) const { return std::find(stops_.begin(), stops_.end(), pc) != stops_.end(); }

void Core::flush() {
  if (tail_src_) {
    std::copy(std::begin(tail_src_->tail_pc), std::end(tail_src_->tail_pc), tail_pc_);
    tail_src_ = nullptr;
  }
  blocks_.clear();
  std::fill(ram_code_pages_.begin(), ram_code_pages_.end(), 0);
  ram_has_code_ = false;
  flush_pending_ = false;
}

// ---------------------------------------------------------------- building blocks

Core::Block* Core::lookup(std::uint32_t pc) {
  auto it = blocks_.find(pc);
  if (it != blocks_.end()) return it->second.get();
  return build(pc);
}

Core::Block* Core::build(std::uint32_t pc) {
  auto owned = std::make_unique<Block>();
  Block* b = owned.get();
  b->pc = pc;
  blocks_.emplace(pc, std::move(owned));
  ++blocks_built_;

  // Fetching a word for predecoding; RAM pages that hold code are noted so
  // that a store into them throws the predecoded blocks away.
  auto fetch = [&](std::uint32_t a, std::uint32_t& w) {
    if (a & 3) return false;
    if (!bus_.fetch(a, w)) return false;
    const auto phys = translate(a);
    if (phys && *phys < ram_size_) {
      ram_code_pages_[*phys >> 12] = 1;
      ram_has_code_ = true;
    }
    return true;
  };

  if (is_stop(pc)) {
    b->kind = Block::Kind::Stop;
    return b;
  }
  std::uint32_t w = 0;
  if (!fetch(pc, w)) {
    b->kind = Block::Kind::FetchFault;
    b->fault_code = (pc & 3) ? exc::kAdEL : exc::kIBE;
    return b;
  }

  struct Pos {
    std::uint32_t reads = 0;
    unsigned write = 0;
    std::size_t first = 0, count = 0;
  };
  std::vector<Pos> pos;
  std::vector<Uop> tmp;
  auto add = [&](const Insn& in) {
    Pos p;
    p.first = tmp.size();
    p.write = lower(in, tmp, p.reads);
    p.count = tmp.size() - p.first;
    pos.push_back(p);
  };

  std::uint32_t a = pc;
  for (;;) {
    const Site site{a, w, isa::decode(w), false};
    Insn in = decode_insn(w, a);
    faults_.apply(in, site);
    add(in);
    if (is_control(in.uop.kind)) {
      b->term = (in.uop.kind == K::Jr || in.uop.kind == K::Jalr) ? Block::Term::Dynamic : Block::Term::Static;
      b->target = in.uop.imm;
      if (in.annul_taken) b->flags |= Block::kAnnulTaken;
      if (in.annul_not_taken) b->flags |= Block::kAnnulNotTaken;
      const std::uint32_t ds = a + 4;
      b->delay_pc = ds;
      b->fall_pc = ds + 4;
      std::uint32_t dw = 0;
      if (!fetch(ds, dw)) {
        b->flags |= Block::kDelayFetchFault;
        b->fault_code = exc::kIBE;
        break;
      }
      const Site dsite{ds, dw, isa::decode(dw), true};
      Insn din = decode_insn(dw, ds);
      if (is_control(din.uop.kind)) {
        // The architecture leaves a transfer in a delay slot undefined; this core refuses it.
        din = Insn{};
        din.uop.kind = K::Reserved;
        din.uop.pc = ds;
      } else {
        faults_.apply(din, dsite);
      }
      add(din);
      break;
    }
    a += 4;
    if (pos.size() >= kMaxBlock || is_stop(a) || !fetch(a, w)) {
      b->term = Block::Term::Fall;
      b->fall_pc = a;
      break;
    }
  }
  b->len = static_cast<std::uint32_t>(pos.size());

  // Static hazard analysis: distances inside the block are fixed.
  int last[32];
  std::fill(std::begin(last), std::end(last), -1);
  bool hazard = false;
  for (std::uint32_t p = 0; p < b->len; ++p) {
    for (std::uint32_t m = pos[p].reads; m; m &= m - 1) {
      const unsigned r = static_cast<unsigned>(std::countr_zero(m));
      if (last[r] >= 0) {
        if (static_cast<int>(p) - last[r] < 4) hazard = true;
      } else {
        if (p <= 2) b->m1 |= 1u << r;
        if (p <= 1) b->m2 |= 1u << r;
        if (p == 0) b->m3 |= 1u << r;
      }
    }
    if (pos[p].write) last[pos[p].write] = static_cast<int>(p);
  }
  for (std::uint32_t k = 1; k <= 3 && k <= b->len; ++k) {
    const std::uint32_t p = b->len - k;
    b->tail |= pos[p].write << (8 * (k - 1));
    b->tail_pc[k - 1] = pc + 4 * p;
  }

  // The micro-ops, with a Save before each write of the last three slots.
  b->uops.reserve(tmp.size() + 3);
  for (std::uint32_t p = 0; p < b->len; ++p) {
    if (p + 3 >= b->len && pos[p].write) {
      Uop sv;
      sv.kind = K::Save;
      sv.s = static_cast<std::uint8_t>(pos[p].write);
      sv.imm = b->len - 1 - p;
      sv.pc = pc + 4 * p;
      b->uops.push_back(sv);
    }
    b->uops.insert(b->uops.end(), tmp.begin() + static_cast<std::ptrdiff_t>(pos[p].first),
                   tmp.begin() + static_cast<std::ptrdiff_t>(pos[p].first + pos[p].count));
  }

  b->self_ok = !(((b->m1 >> (b->tail & 0xFF)) | (b->m2 >> ((b->tail >> 8) & 0xFF)) | (b->m3 >> (b->tail >> 16))) & 1u);
  // Defer a plain branch's decision to the end of the block when its delay
  // slot leaves the operands alone: one micro-op fewer on the fast path.
  b->fast = b->uops;
  if (b->delay_pc && !(b->flags & Block::kDelayFetchFault)) {
    const Uop* ct = nullptr;
    for (const Uop& u : b->uops)
      if (is_control(u.kind)) ct = &u;
    const unsigned slot_write = pos.back().write;
    const bool plain = ct && (ct->kind == K::Beq || ct->kind == K::Bne || ct->kind == K::Blez || ct->kind == K::Bgtz ||
                              ct->kind == K::Bltz || ct->kind == K::Bgez || ct->kind == K::Always ||
                              ct->kind == K::Never || ct->kind == K::J);
    if (plain && (slot_write == 0 || (slot_write != ct->s && slot_write != ct->t))) {
      b->cond = ct->kind;
      b->cs = ct->s;
      b->ct = ct->t;
      b->cond_table = truth_table(ct->kind);
      b->fast.erase(b->fast.begin() + (ct - b->uops.data()));
    }
  }

  if (hazard || b->len < 3 || (b->flags & (Block::kAnnulTaken | Block::kAnnulNotTaken | Block::kDelayFetchFault)))
    b->flags |= Block::kExact;
  if (b->term == Block::Term::Static &&
      std::find(watched_.begin(), watched_.end(), canonical(b->target)) != watched_.end())
    b->flags |= Block::kWatch;
  if (cfg_.loop_kernels && !(b->flags & (Block::kExact | Block::kWatch)) && b->cond != K::Count &&
      b->term == Block::Term::Static && b->target == pc && b->self_ok)
    b->spins = std::all_of(b->fast.begin(), b->fast.end(), [](const Uop& u) { return spins_with(u.kind); });
  return b;
}

// ---------------------------------------------------------------- the pipeline model

bool Core::entry_ok(const Block* b, std::uint32_t t) const {
  return !(((b->m1 >> (t & 0xFF)) | (b->m2 >> ((t >> 8) & 0xFF)) | (b->m3 >> (t >> 16))) & 1u);
}

void Core::ring_in(std::uint64_t start) {
  for (unsigned k = 1; k <= 3; ++k) {
    const unsigned r = (tail_ >> (8 * (k - 1))) & 0xFF;
    const unsigned i = static_cast<unsigned>((start - k) & 3);
    if (r && start >= k) {
      ring_slot_[i] = start - k;
      ring_reg_[i] = static_cast<std::uint8_t>(r);
      ring_old_[i] = tail_old_[k - 1];
      ring_pc_[i] = tail_src_ ? tail_src_->tail_pc[k - 1] : tail_pc_[k - 1];
    } else {
      ring_slot_[i] = kNoSlot;
    }
  }
  ring_slot_[start & 3] = kNoSlot;
}

void Core::ring_out(std::uint64_t end) {
  std::uint32_t t = 0;
  for (unsigned k = 1; k <= 3; ++k) {
    const unsigned i = static_cast<unsigned>((end - k) & 3);
    if (end >= k && ring_slot_[i] == end - k) {
      t |= static_cast<std::uint32_t>(ring_reg_[i]) << (8 * (k - 1));
      tail_old_[k - 1] = ring_old_[i];
      tail_pc_[k - 1] = ring_pc_[i];
    }
  }
  tail_ = t;
  tail_src_ = nullptr;
}

template <Pipeline P>
std::uint32_t Core::xread(unsigned r, const Uop* u, std::uint64_t cur) {
  unsigned latest = 0, earliest = 0;  // distances of the in-window writes of r
  for (unsigned d = 1; d <= 3; ++d) {
    const unsigned i = static_cast<unsigned>((cur - d) & 3);
    if (ring_slot_[i] == cur - d && ring_reg_[i] == r) {
      if (!latest) latest = d;
      earliest = d;
    }
  }
  if (!latest) return regs_[r];
  note_hazard(ring_pc_[(cur - latest) & 3], u->pc, r, latest, cur);
  // The value before the earliest write in the window: the one the register
  // file still holds three slots later on a core without forwarding.
  if constexpr (P == Pipeline::NoForwarding) return ring_old_[(cur - earliest) & 3];
  return regs_[r];
}

void Core::xwrite(unsigned r, std::uint32_t v, const Uop* u, std::uint64_t cur) {
  if (r != 0 && r < 32) {
    const unsigned i = static_cast<unsigned>(cur & 3);
    if (ring_slot_[i] != cur) {  // a second write in the same slot keeps the first one's old value
      ring_slot_[i] = cur;
      ring_reg_[i] = static_cast<std::uint8_t>(r);
      ring_old_[i] = regs_[r];
      ring_pc_[i] = u->pc;
    }
  }
  regs_[r] = v;
}

void Core::note_hazard(std::uint32_t writer_pc, std::uint32_t reader_pc, unsigned r, unsigned distance,
                       std::uint64_t cur) {
  for (const auto& [b, e] : exempt_)
    if (reader_pc >= b && reader_pc < e) return;
  if (cur == last_hazard_at_ && r == last_hazard_reg_) return;  // both operands name the same register
  last_hazard_at_ = cur;
  last_hazard_reg_ = r;
  ++hazard_count_;
  if (hazards_.size() < cfg_.hazards_kept) hazards_.push_back({writer_pc, reader_pc, r, distance, cur + 1});
}

// ---------------------------------------------------------------- memory

void Core::note_ram_store(std::uint32_t phys) {
  if (ram_has_code_ && ram_code_pages_[phys >> 12]) flush_pending_ = true;
}

unsigned Core::access(K kind, std::uint32_t flags, std::uint32_t addr, std::uint32_t rt, std::uint32_t& value,
                      const Access& who) {
  const bool store = is_store(kind);
  unsigned bytes = 4;
  bool partial = false;  // lwl, lwr, swl, swr: any alignment, one word
  switch (kind) {
    case K::Lb: case K::Lbu: case K::Sb: bytes = 1; break;
    case K::Lh: case K::Lhu: case K::Sh: bytes = 2; break;
    case K::Lwl: case K::Lwr: case K::Swl: case K::Swr: partial = true; break;
    default: break;
  }
  if (!partial && (addr & (bytes - 1))) return store ? exc::kAdES : exc::kAdEL;
  const auto phys = translate(addr);
  if (!phys) return exc::kDBE;
  Device* dev = bus_.device_at(*phys);
  if (!dev) return exc::kDBE;
  std::uint32_t off = *phys - dev->base();
  const bool ram = dev == &bus_.ram();
  if (ram) {
    if (flags & kMemIgnoreBit2) off &= ~4u;
    if (flags & kMemIgnoreBit3) off &= ~8u;
  }
  if (store && dev == &bus_.board() && (flags & kMemBoardStoreError)) return exc::kDBE;

  if (partial) {
    const unsigned b = off & 3;
    const bool whole = (kind == K::Lwl || kind == K::Swl) ? b == 3 : b == 0;
    if (dev == &bus_.board() && !whole) return exc::kDBE;  // the board takes whole words only
    std::uint32_t w = 0;
    if (!(dev == &bus_.board() && store) && !dev->load(off & ~3u, 4, w, who)) return exc::kDBE;
    std::uint32_t nw = 0;
    switch (kind) {
      case K::Lwl: value = (b == 3 ? 0 : rt & (0xFFFFFFFFu >> (8 * (b + 1)))) | (w << (8 * (3 - b))); return 0;
      case K::Lwr: value = (rt & ~(0xFFFFFFFFu >> (8 * b))) | (w >> (8 * b)); return 0;
      case K::Swl: nw = (w & ~(0xFFFFFFFFu >> (8 * (3 - b)))) | (rt >> (8 * (3 - b))); break;
      default: nw = (b == 0 ? 0 : w & (0xFFFFFFFFu >> (8 * (4 - b)))) | (rt << (8 * b)); break;
    }
    if (!dev->store(off & ~3u, 4, nw, who)) return exc::kDBE;
    if (ram) note_ram_store(*phys);
    return 0;
  }

  if (store) {
    if (ram && (flags & kMemStoreLost)) return 0;
    std::uint32_t v = rt;
    unsigned n = bytes;
    if (ram && (flags & kMemStoreLowHalf) && bytes == 4) n = 2;  // the upper byte enables never fire
    if (!dev->store(off, n, v, who)) return exc::kDBE;
    if (ram) note_ram_store(*phys);
    return 0;
  }
  std::uint32_t v = 0;
  if (!dev->load(off, bytes, v, who)) return exc::kDBE;
  if (ram && (flags & kMemLoadZero)) v = 0;
  if (kind == K::Lb) v = static_cast<std::uint32_t>(static_cast<std::int8_t>(v));
  if (kind == K::Lh) v = static_cast<std::uint32_t>(static_cast<std::int16_t>(v));
  value = v;
  return 0;
}

// ---------------------------------------------------------------- exceptions

Core::Block* Core::enter_exception(ExceptionInfo e) {
  // KUc/IEc pushed onto the previous and old pairs; kernel mode, interrupts off.
  status_ = (status_ & ~0x3Fu) | ((status_ << 2) & 0x3Cu);
  cause_ = (cause_ & 0x0000FF00u) | (e.code << 2) | (e.bd ? cp0::kCauseBd : 0u);
  epc_ = e.epc;
  if (e.code == exc::kAdEL || e.code == exc::kAdES) badvaddr_ = e.address;
  e.status = status_;
  e.cause = cause_;
  e.badvaddr = badvaddr_;
  ++exception_count_;
  if (exceptions_.size() < kExceptionsKept) exceptions_.push_back(e);
  // The exception empties the pipeline: every earlier write is visible.
  tail_ = 0;
  tail_src_ = nullptr;
  pc_ = (status_ & cp0::kStatusBev) ? kExceptionVector : kGeneralVector;
  return lookup(pc_);
}

Core::Block* Core::raise(unsigned code, const Uop* u, const Block* b, std::uint64_t start, bool has_addr,
                         std::uint32_t addr) {
  ExceptionInfo e;
  e.code = code;
  e.pc = u->pc;
  bus_.fetch(u->pc, e.word);
  e.bd = b->delay_pc != 0 && u->pc == b->delay_pc;
  e.epc = e.bd ? u->pc - 4 : u->pc;
  e.has_address = has_addr;
  e.address = addr;
  e.at = start + ((u->pc - b->pc) >> 2);
  slot_ = e.at;
  return enter_exception(e);
}

Core::Block* Core::raise_fetch(unsigned code, std::uint32_t pc, bool bd, std::uint32_t branch_pc) {
  ExceptionInfo e;
  e.code = code;
  e.pc = pc;
  e.fetch = true;
  e.bd = bd;
  e.epc = bd ? branch_pc : pc;
  e.has_address = true;
  e.address = pc;
  e.at = slot_;
  return enter_exception(e);
}

// ---------------------------------------------------------------- execution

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
  std::uint32_t* r;
  std::uint32_t read(unsigned i, const Uop*) const { return r[i]; }
  void write(unsigned i, std::uint32_t v, const Uop*) { r[i] = v; }
};

// Register access on the exact path: reads checked against the last three writes.
template <Pipeline P>
struct Core::ExactRegs {
  static constexpr bool kExact = true;
  Core* c;
  std::uint64_t cur = 0;  // slot of the instruction being executed
  std::uint32_t read(unsigned i, const Uop* u) { return c->xread<P>(i, u, cur); }
  void write(unsigned i, std::uint32_t v, const Uop* u) { c->xwrite(i, v, u, cur); }
};

template <class Regs>
[[gnu::always_inline]] inline unsigned Core::step(Regs& rg, const Uop* u, std::uint64_t start, const Block* b,
                                                  Flow& f) {
  auto R = [&](unsigned r) { return rg.read(r, u); };
  auto W = [&](unsigned r, std::uint32_t v) { rg.write(r, v, u); };
  auto who = [&] { return Access{u->pc, start + ((u->pc - b->pc) >> 2) + 1}; };
  auto failed = [&](unsigned code, std::uint32_t addr) {
    f.has_addr = true;
    f.addr = addr;
    return code;
  };
  // An aligned word in data RAM, or nullptr for what the slow access handles.
  auto ram = [&](std::uint32_t a) -> std::uint32_t* {
    const std::uint32_t p = a & 0x1FFFFFFFu;
    return (a - 0x80000000u < 0x40000000u && p < ram_size_ && !(a & 3)) ? ram_ + (p >> 2) : nullptr;
  };
  using I = std::int32_t;
  using U = std::uint32_t;

  switch (u->kind) {
    case K::Nop: R(u->s); R(u->t); break;
    case K::Addu: W(u->d, alu<K::Addu>(R(u->s), R(u->t), 0)); break;
    case K::Add: {
      const U x = R(u->s), y = R(u->t), r = x + y;
      if (((x ^ r) & (y ^ r)) >> 31) return exc::kOv;
      W(u->d, r);
      break;
    }
    case K::Subu: W(u->d, alu<K::Subu>(R(u->s), R(u->t), 0)); break;
    case K::Sub: {
      const U x = R(u->s), y = R(u->t), r = x - y;
      if (((x ^ y) & (x ^ r)) >> 31) return exc::kOv;
      W(u->d, r);
      break;
    }
    case K::And: W(u->d, alu<K::And>(R(u->s), R(u->t), 0)); break;
    case K::Or: W(u->d, alu<K::Or>(R(u->s), R(u->t), 0)); break;
    case K::Xor: W(u->d, alu<K::Xor>(R(u->s), R(u->t), 0)); break;
    case K::Nor: W(u->d, alu<K::Nor>(R(u->s), R(u->t), 0)); break;
    case K::Slt: W(u->d, alu<K::Slt>(R(u->s), R(u->t), 0)); break;
    case K::Sltu: W(u->d, alu<K::Sltu>(R(u->s), R(u->t), 0)); break;
    case K::Sllv: W(u->d, alu<K::Sllv>(R(u->s), R(u->t), 0)); break;
    case K::Srlv: W(u->d, alu<K::Srlv>(R(u->s), R(u->t), 0)); break;
    case K::Srav: W(u->d, alu<K::Srav>(R(u->s), R(u->t), 0)); break;
    case K::Sll: W(u->d, alu<K::Sll>(0, R(u->t), u->imm)); break;
    case K::Srl: W(u->d, alu<K::Srl>(0, R(u->t), u->imm)); break;
    case K::Sra: W(u->d, alu<K::Sra>(0, R(u->t), u->imm)); break;
    case K::Rotl: W(u->d, alu<K::Rotl>(0, R(u->t), u->imm)); break;
    case K::Addiu: W(u->d, alu<K::Addiu>(R(u->s), 0, u->imm)); break;
    case K::Addi: {
      const U x = R(u->s), r = x + u->imm;
      if (((x ^ r) & (u->imm ^ r)) >> 31) return exc::kOv;
      W(u->d, r);
      break;
    }
    case K::Slti: W(u->d, alu<K::Slti>(R(u->s), 0, u->imm)); break;
    case K::Sltiu: W(u->d, alu<K::Sltiu>(R(u->s), 0, u->imm)); break;
    case K::Andi: W(u->d, alu<K::Andi>(R(u->s), 0, u->imm)); break;
    case K::Ori: W(u->d, alu<K::Ori>(R(u->s), 0, u->imm)); break;
    case K::Xori: W(u->d, alu<K::Xori>(R(u->s), 0, u->imm)); break;
    case K::Li: W(u->d, alu<K::Li>(0, 0, u->imm)); break;
    case K::AddiuNoCarry: W(u->d, alu<K::AddiuNoCarry>(R(u->s), 0, u->imm)); break;
    case K::OrImmAfter: W(u->d, regs_[u->d] | u->imm); break;
    case K::Mult: {
      const std::int64_t p = static_cast<std::int64_t>(static_cast<I>(R(u->s))) * static_cast<I>(R(u->t));
      regs_[kHi] = static_cast<U>(static_cast<std::uint64_t>(p) >> 32);
      regs_[kLo] = static_cast<U>(p);
      break;
    }
    case K::Multu: {
      const std::uint64_t p = static_cast<std::uint64_t>(R(u->s)) * R(u->t);
      regs_[kHi] = static_cast<U>(p >> 32);
      regs_[kLo] = static_cast<U>(p);
      break;
    }
    case K::Div: {
      const I n = static_cast<I>(R(u->s)), q = static_cast<I>(R(u->t));
      // The architecture leaves division by zero undefined: this core gives
      // quotient -1 (1 for a negative dividend) and the dividend as remainder.
      if (q == 0) {
        regs_[kLo] = n >= 0 ? 0xFFFFFFFFu : 1u;
        regs_[kHi] = static_cast<U>(n);
      } else if (n == INT32_MIN && q == -1) {
        regs_[kLo] = static_cast<U>(n);
        regs_[kHi] = 0;
      } else {
        regs_[kLo] = static_cast<U>(n / q);
        regs_[kHi] = static_cast<U>(n % q);
      }
      break;
    }
    case K::Divu: {
      const U n = R(u->s), q = R(u->t);
      regs_[kLo] = q ? n / q : 0xFFFFFFFFu;
      regs_[kHi] = q ? n % q : n;
      break;
    }
    case K::Mfhi: W(u->d, regs_[kHi]); break;
    case K::Mflo: W(u->d, regs_[kLo]); break;
    case K::Mthi: regs_[kHi] = R(u->s); break;
    case K::Mtlo: regs_[kLo] = R(u->s); break;
    case K::Mfc0: W(u->d, cp0(u->imm)); break;
    case K::Mtc0: mtc0(u->imm, R(u->t)); break;
    case K::Rfe: status_ = (status_ & ~0xFu) | ((status_ >> 2) & 0xFu); break;
    case K::Lw: {
      const U a = R(u->s) + u->imm;
      U v = 0;
      if (const U* p = ram(a)) v = *p;
      else if (const unsigned e = access(K::Lw, 0, a, 0, v, who())) return failed(e, a);
      W(u->d, v);
      break;
    }
    case K::Sw: {
      const U a = R(u->s) + u->imm, v = R(u->t);
      if (U* p = ram(a)) {
        *p = v;
        if (ram_has_code_) note_ram_store(a & 0x1FFFFFFFu);
      } else {
        U unused = 0;
        if (const unsigned e = access(K::Sw, 0, a, v, unused, who())) return failed(e, a);
      }
      break;
    }
    case K::Lb: case K::Lbu: case K::Lh: case K::Lhu: case K::Lwl: case K::Lwr: {
      const U a = R(u->s) + u->imm;
      const U old = (u->kind == K::Lwl || u->kind == K::Lwr) ? R(u->t) : 0;
      U v = 0;
      if (const unsigned e = access(u->kind, 0, a, old, v, who())) return failed(e, a);
      W(u->d, v);
      break;
    }
    case K::Sb: case K::Sh: case K::Swl: case K::Swr: {
      const U a = R(u->s) + u->imm, v = R(u->t);
      U unused = 0;
      if (const unsigned e = access(u->kind, 0, a, v, unused, who())) return failed(e, a);
      break;
    }
    case K::MemFaulty: {
      const K ok = static_cast<K>(u->imm2 >> 16);
      const U a = R(u->s) + u->imm;
      const U tv = (is_store(ok) || ok == K::Lwl || ok == K::Lwr) ? R(u->t) : 0;
      U v = 0;
      if (const unsigned e = access(ok, u->imm2 & 0xFFFFu, a, tv, v, who())) return failed(e, a);
      if (is_load(ok)) W(u->d, v);
      break;
    }
    case K::Syscall: return exc::kSys;
    case K::Break: return exc::kBp;
    case K::Reserved: return exc::kRI;
    case K::Save:
      if constexpr (!Regs::kExact) tail_old_[u->imm] = regs_[u->s];
      break;
    case K::Beq: f.a = R(u->s); f.b = R(u->t); f.taken = holds<K::Beq>(f.a, f.b); f.target = u->imm; break;
    case K::Bne: f.a = R(u->s); f.b = R(u->t); f.taken = holds<K::Bne>(f.a, f.b); f.target = u->imm; break;
    case K::Blez: f.a = R(u->s); f.taken = holds<K::Blez>(f.a, 0); f.target = u->imm; break;
    case K::Bgtz: f.a = R(u->s); f.taken = holds<K::Bgtz>(f.a, 0); f.target = u->imm; break;
    case K::Bltz: f.a = R(u->s); f.taken = holds<K::Bltz>(f.a, 0); f.target = u->imm; break;
    case K::Bgez: f.a = R(u->s); f.taken = holds<K::Bgez>(f.a, 0); f.target = u->imm; break;
    case K::Bltzal:
      f.a = R(u->s);
      f.taken = holds<K::Bltz>(f.a, 0);
      W(u->d, u->imm2);
      f.target = u->imm;
      break;
    case K::Bgezal:
      f.a = R(u->s);
      f.taken = holds<K::Bgez>(f.a, 0);
      W(u->d, u->imm2);
      f.target = u->imm;
      break;
    case K::Always: f.a = R(u->s); f.b = R(u->t); f.taken = true; f.target = u->imm; break;
    case K::Never: f.a = R(u->s); f.b = R(u->t); f.taken = false; f.target = u->imm; break;
    case K::AlwaysLink: f.a = R(u->s); f.b = R(u->t); W(u->d, u->imm2); f.taken = true; f.target = u->imm; break;
    case K::NeverLink: f.a = R(u->s); f.b = R(u->t); W(u->d, u->imm2); f.taken = false; f.target = u->imm; break;
    case K::J: f.taken = true; f.target = u->imm; break;
    case K::Jal: W(u->d, u->imm2); f.taken = true; f.target = u->imm; break;
    case K::Jr: f.target = R(u->s); f.taken = true; break;
    case K::Jalr: f.target = R(u->s); W(u->d, u->imm2); f.taken = true; break;
    case K::Count: break;
  }
  return 0;
}

Core::Block* Core::successor(Block* b, bool taken, std::uint32_t target, std::uint32_t a, std::uint32_t bv) {
  if ((b->flags & Block::kWatch) && taken) [[unlikely]]
    last_branch_ = {true, b->delay_pc - 4, a, bv, slot_ - 1};
  if (flush_pending_) [[unlikely]] {
    flush();
    return lookup(taken ? target : b->fall_pc);
  }
  if (!taken) return b->next_fall ? b->next_fall : (b->next_fall = lookup(b->fall_pc));
  if (b->term == Block::Term::Static) return b->next_taken ? b->next_taken : (b->next_taken = lookup(target));
  if (target != b->dyn_pc) {
    b->dyn_block = lookup(target);
    b->dyn_pc = target;
  }
  return b->dyn_block;
}


// A loop made of one register operation and its branch, with the operation
// known at compile time: the pass is a few machine instructions.
template <K Op, K Cond>
void Core::spin1(const Block* b, std::uint64_t& slot_io, bool& taken_out) {
  std::uint32_t* const r = regs_;
  const Uop u = b->fast.front();
  const std::uint64_t limit = cfg_.max_instructions;
  const std::uint32_t len = b->len;
  const unsigned cs = b->cs, ct = b->ct;
  std::uint64_t slot = slot_io;
  bool taken;
  do {
    r[u.d] = alu<Op>(r[u.s], r[u.t], u.imm);
    slot += len;
    taken = holds<Cond>(r[cs], r[ct]);
  } while (taken && slot + len <= limit);
  slot_io = slot;
  taken_out = taken;
}

template <K Cond>
Core::Block* Core::spin(Block* b, std::uint64_t& slot_io, bool& taken_out) {
  if (b->fast.size() == 1) {
    switch (b->fast.front().kind) {
      case K::Addu: spin1<K::Addu, Cond>(b, slot_io, taken_out); return nullptr;
      case K::Subu: spin1<K::Subu, Cond>(b, slot_io, taken_out); return nullptr;
      case K::And: spin1<K::And, Cond>(b, slot_io, taken_out); return nullptr;
      case K::Or: spin1<K::Or, Cond>(b, slot_io, taken_out); return nullptr;
      case K::Xor: spin1<K::Xor, Cond>(b, slot_io, taken_out); return nullptr;
      case K::Nor: spin1<K::Nor, Cond>(b, slot_io, taken_out); return nullptr;
      case K::Slt: spin1<K::Slt, Cond>(b, slot_io, taken_out); return nullptr;
      case K::Sltu: spin1<K::Sltu, Cond>(b, slot_io, taken_out); return nullptr;
      case K::Sllv: spin1<K::Sllv, Cond>(b, slot_io, taken_out); return nullptr;
      case K::Srlv: spin1<K::Srlv, Cond>(b, slot_io, taken_out); return nullptr;
      case K::Srav: spin1<K::Srav, Cond>(b, slot_io, taken_out); return nullptr;
      case K::Sll: spin1<K::Sll, Cond>(b, slot_io, taken_out); return nullptr;
      case K::Srl: spin1<K::Srl, Cond>(b, slot_io, taken_out); return nullptr;
      case K::Sra: spin1<K::Sra, Cond>(b, slot_io, taken_out); return nullptr;
      case K::Rotl: spin1<K::Rotl, Cond>(b, slot_io, taken_out); return nullptr;
      case K::Addiu: spin1<K::Addiu, Cond>(b, slot_io, taken_out); return nullptr;
      case K::Slti: spin1<K::Slti, Cond>(b, slot_io, taken_out); return nullptr;
      case K::Sltiu: spin1<K::Sltiu, Cond>(b, slot_io, taken_out); return nullptr;
      case K::Andi: spin1<K::Andi, Cond>(b, slot_io, taken_out); return nullptr;
      case K::Ori: spin1<K::Ori, Cond>(b, slot_io, taken_out); return nullptr;
      case K::Xori: spin1<K::Xori, Cond>(b, slot_io, taken_out); return nullptr;
      case K::Li: spin1<K::Li, Cond>(b, slot_io, taken_out); return nullptr;
      case K::AddiuNoCarry: spin1<K::AddiuNoCarry, Cond>(b, slot_io, taken_out); return nullptr;
      default: break;
    }
  }
  FastRegs rg{regs_};
  const std::uint64_t limit = cfg_.max_instructions;
  const std::uint32_t len = b->len;
  const Uop* const first = b->fast.data();
  const Uop* const last = first + b->fast.size();
  const unsigned cs = b->cs, ct = b->ct;
  std::uint64_t slot = slot_io;
  bool taken;
  Flow f;
  do {
    for (const Uop* u = first; u != last; ++u) {
      // Spinning blocks hold register operations only (see build), which
      // keeps this loop's switch small.
      if (!spins_with(u->kind)) __builtin_unreachable();
      step(rg, u, slot, b, f);
    }
    slot += len;
    taken = holds<Cond>(regs_[cs], regs_[ct]);
  } while (taken && slot + len <= limit);
  slot_io = slot;
  taken_out = taken;
  return nullptr;
}

Core::Block* Core::run_fast(Block* b) {
  FastRegs rg{regs_};
  const std::uint64_t limit = cfg_.max_instructions;
  std::uint64_t slot = slot_;
  for (;;) {
    if (b->spins) {
      bool taken = false;
      Block* vec = nullptr;
      switch (b->cond) {
        case K::Bne: vec = spin<K::Bne>(b, slot, taken); break;
        case K::Beq: vec = spin<K::Beq>(b, slot, taken); break;
        case K::Blez: vec = spin<K::Blez>(b, slot, taken); break;
        case K::Bgtz: vec = spin<K::Bgtz>(b, slot, taken); break;
        case K::Bltz: vec = spin<K::Bltz>(b, slot, taken); break;
        case K::Bgez: vec = spin<K::Bgez>(b, slot, taken); break;
        case K::Never: vec = spin<K::Never>(b, slot, taken); break;
        default: vec = spin<K::Always>(b, slot, taken); break;
      }
      if (vec) return vec;
      tail_ = b->tail;
      tail_src_ = b;
      slot_ = slot;
      if (taken) return b;  // the limit comes within the next pass: the caller takes it from here
      Block* nb = b->next_fall ? b->next_fall : (b->next_fall = lookup(b->fall_pc));
      if (nb->kind == Block::Kind::Code && !(nb->flags & Block::kExact) && slot + nb->len <= limit &&
          entry_ok(nb, b->tail)) {
        b = nb;
        continue;
      }
      return nb;
    }
    Flow f;
    const std::uint64_t start = slot;
    for (const Uop *u = b->fast.data(), *e = u + b->fast.size(); u != e; ++u)
      if (const unsigned x = step(rg, u, start, b, f)) [[unlikely]]
        return raise(x, u, b, start, f.has_addr, f.addr);
    if (b->cond != K::Count) {
      f.a = regs_[b->cs];
      f.b = regs_[b->ct];
      f.target = b->target;
      f.taken = (b->cond_table >> outcome_index(f.a, f.b)) & 1u;
    }
    slot = start + b->len;
    // The cached link, or the slow way (first use, a recorded branch, a flush).
    Block* nb = nullptr;
    if (!((b->flags & Block::kWatch) | flush_pending_)) [[likely]] {
      if (!f.taken) nb = b->next_fall;
      else if (b->term == Block::Term::Static) nb = b->next_taken;
      else if (f.target == b->dyn_pc) nb = b->dyn_block;
    }
    if (!nb) [[unlikely]] {
      slot_ = slot;
      tail_ = b->tail;
      tail_src_ = b;
      nb = successor(b, f.taken, f.target, f.a, f.b);
    }
    // A block that loops onto itself meets its own writes at the entry; that
    // was settled when it was built.
    if (nb == b) {
      if (b->self_ok && slot + b->len <= limit) [[likely]] continue;
    } else if (nb->kind == Block::Kind::Code && !(nb->flags & Block::kExact) && slot + nb->len <= limit &&
               entry_ok(nb, b->tail)) {
      b = nb;
      continue;
    }
    slot_ = slot;
    tail_ = b->tail;
    tail_src_ = b;
    return nb;
  }
}

template <Pipeline P, bool Limited>
Core::Block* Core::run_exact(Block* b) {
  const std::uint64_t start = slot_;
  ring_in(start);
  ++exact_runs_;
  ExactRegs<P> rg{this};
  Flow f;
  auto stop_at_limit = [&]() -> Block* {
    slot_ = cfg_.max_instructions;
    pc_ = b->pc + static_cast<std::uint32_t>(4 * (slot_ - start));
    tail_ = 0;
    tail_src_ = nullptr;
    return nullptr;
  };
  const std::uint32_t len = b->len;
  for (const Uop *u = b->uops.data(), *e = u + b->uops.size(); u != e; ++u) {
    rg.cur = start + ((u->pc - b->pc) >> 2);
    if constexpr (Limited)
      if (rg.cur >= cfg_.max_instructions) return stop_at_limit();
    if (const unsigned x = step(rg, u, start, b, f)) return raise(x, u, b, start, f.has_addr, f.addr);
    // A squashed delay slot (the rest of the block) has no effect, but it
    // still passes through the pipeline as a bubble and takes its slot.
    if (is_control(u->kind) && (b->flags & (f.taken ? Block::kAnnulTaken : Block::kAnnulNotTaken))) break;
  }
  if constexpr (Limited)
    if (start + len > cfg_.max_instructions) return stop_at_limit();
  slot_ = start + len;
  ring_out(slot_);
  if (b->flags & Block::kDelayFetchFault) return raise_fetch(b->fault_code, b->delay_pc, true, b->delay_pc - 4);
  return successor(b, f.taken, f.target, f.a, f.b);
}

template <Pipeline P>
Core::Stop Core::loop() {
  Block* b = lookup(pc_);
  for (;;) {
    if (b->kind != Block::Kind::Code) [[unlikely]] {
      if (b->kind == Block::Kind::Stop) {
        pc_ = b->pc;
        return Stop::Address;
      }
      b = raise_fetch(b->fault_code, b->pc, false, 0);
      continue;
    }
    if (slot_ + b->len > cfg_.max_instructions) [[unlikely]] {
      b = run_exact<P, true>(b);
      if (!b) return Stop::Limit;
    } else if ((b->flags & Block::kExact) || cfg_.exact_only || !entry_ok(b, tail_)) {
      b = run_exact<P, false>(b);
    } else {
      b = run_fast(b);
    }
  }
}

Core::Stop Core::run() {
  if (slot_ >= cfg_.max_instructions) return Stop::Limit;
  return cfg_.pipeline == Pipeline::Ideal ? loop<Pipeline::Ideal>() : loop<Pipeline::NoForwarding>();
}

// ---------------------------------------------------------------- the traced path
//
// The same exact path, instruction by instruction, with what each retired
// instruction wrote and accessed. run() never comes here, so tracing costs the
// fast path nothing.

// The exact path's register access, remembering the reads and the last write
// of the instruction being executed.
template <Pipeline P>
struct Core::TracedRegs {
  static constexpr bool kExact = true;
  Core* c;
  std::uint64_t cur = 0;
  std::uint32_t reads[2] = {};
  unsigned nreads = 0;
  unsigned rd = 0;
  std::uint32_t value = 0;
  std::uint32_t read(unsigned i, const Uop* u) {
    const std::uint32_t v = c->xread<P>(i, u, cur);
    if (nreads < 2) reads[nreads++] = v;
    return v;
  }
  void write(unsigned i, std::uint32_t v, const Uop* u) {
    c->xwrite(i, v, u, cur);
    if (i != 0 && i < 32) {
      rd = i;
      value = v;
    }
  }
};

template <Pipeline P, bool Limited>
Core::Block* Core::run_traced_block(Block* b, CommitSink& sink, bool& more) {
  const std::uint64_t start = slot_;
  ring_in(start);
  ++exact_runs_;
  TracedRegs<P> rg{this};
  Flow f;
  const Uop* u = b->uops.data();
  const Uop* const e = u + b->uops.size();
  for (std::uint32_t p = 0; p < b->len; ++p) {
    const std::uint64_t cur = start + p;
    const std::uint32_t pc = b->pc + 4 * p;
    if constexpr (Limited) {
      if (cur >= cfg_.max_instructions) {
        slot_ = cfg_.max_instructions;
        pc_ = pc;
        tail_ = 0;
        tail_src_ = nullptr;
        return nullptr;
      }
    }
    rg.cur = cur;
    rg.nreads = 0;
    rg.rd = 0;
    Commit c;
    c.slot = cur;
    c.pc = pc;
    bus_.fetch(pc, c.word);
    bool squash = false;
    for (; u != e && u->pc == pc; ++u) {
      const unsigned reads_before = rg.nreads;
      if (const unsigned x = step(rg, u, start, b, f)) return raise(x, u, b, start, f.has_addr, f.addr);
      K kind = u->kind;
      if (kind == K::MemFaulty) kind = static_cast<K>(u->imm2 >> 16);
      if (is_load(kind) || is_store(kind)) {
        c.mem = is_store(kind) ? Commit::Mem::Store : Commit::Mem::Load;
        c.addr = rg.reads[reads_before] + u->imm;
        c.data = is_store(kind) ? rg.reads[reads_before + 1] : rg.value;
      }
      if (is_control(u->kind) && (b->flags & (f.taken ? Block::kAnnulTaken : Block::kAnnulNotTaken))) squash = true;
    }
    c.rd = static_cast<std::uint8_t>(rg.rd);
    c.value = rg.value;
    if (!sink.commit(c)) more = false;
    // A squashed delay slot passes as a bubble: it takes its slot and retires nothing.
    if (squash) break;
  }
  slot_ = start + b->len;
  ring_out(slot_);
  if (b->flags & Block::kDelayFetchFault) return raise_fetch(b->fault_code, b->delay_pc, true, b->delay_pc - 4);
  return successor(b, f.taken, f.target, f.a, f.b);
}

template <Pipeline P>
Core::Stop Core::loop_traced(CommitSink& sink) {
  Block* b = lookup(pc_);
  for (;;) {
    if (b->kind != Block::Kind::Code) {
      if (b->kind == Block::Kind::Stop) {
        pc_ = b->pc;
        return Stop::Address;
      }
      b = raise_fetch(b->fault_code, b->pc, false, 0);
      continue;
    }
    bool more = true;
    if (slot_ + b->len > cfg_.max_instructions) {
      b = run_traced_block<P, true>(b, sink, more);
      if (!b) return Stop::Limit;
    } else {
      b = run_traced_block<P, false>(b, sink, more);
    }
    if (!more) {
      pc_ = b->pc;
      return Stop::Sink;
    }
  }
}

Core::Stop Core::run_traced(CommitSink& sink) {
  if (slot_ >= cfg_.max_instructions) return Stop::Limit;
  return cfg_.pipeline == Pipeline::Ideal ? loop_traced<Pipeline::Ideal>(sink)
                                          : loop_traced<Pipeline::NoForwarding>(sink);
}

}  // namespace sbst::sim
