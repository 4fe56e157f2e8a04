// Block building: predecoding a basic block once (faults applied then), its
// static hazard analysis and entry masks, and the links between blocks.
#include <algorithm>
#include <bit>

#include "core/block.hpp"
#include "core/predecode.hpp"

namespace sbst::core {

namespace {

bool decides(K cond, std::uint32_t a, std::uint32_t b) {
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
    if (decides(cond, a, b)) t = static_cast<std::uint8_t>(t | (1u << i));
  }
  return t;
}

}  // namespace

bool Core::in_decoded(std::uint32_t pc) const {
  return decoded_ && pc >= decoded_->base && (pc - decoded_->base) / 4 < decoded_->words.size();
}

// ---------------------------------------------------------------- words

[[gnu::always_inline]] inline bool Core::fetch_code(std::uint32_t a, std::uint32_t& w) {
  if (a & 3) return false;
  if (in_decoded(a)) {
    // The boot ROM, as the bus has it (set_decoded made sure).
    w = decoded_->words[(a - decoded_->base) >> 2];
    return true;
  }
  // The boot ROM straight from its words: no other device lies there.
  if (const std::uint32_t off = (a & 0x1FFFFFFFu) - kRomPhys; a - 0x80000000u < 0x40000000u && off < rom_bytes_) {
    w = rom_words_[off >> 2];
    return true;
  }
  if (!bus_.fetch(a, w)) return false;
  // A RAM page that holds code is noted, so that a store into it throws
  // the predecoded blocks away.
  const auto phys = translate(a);
  if (phys && *phys < ram_size_) {
    ram_code_pages_[*phys >> 12] = 1;
    ram_has_code_ = true;
  }
  return true;
}

bool Core::fetch_far(std::uint32_t a, std::uint32_t& w) { return fetch_code(a, w); }

[[gnu::always_inline]] inline std::size_t Core::decode_into(std::uint32_t at, std::uint32_t word, isa::Op& op, Insn& in, bool& dirty) {
  if (decoded_)
    if (const std::size_t i = decoded_->index(at, word); i != DecodedRom::npos) {
      if (dirty) in = Insn{};
      dirty = false;
      in.uop = decoded_->uops[i];
      op = decoded_->ops[i];
      return i;
    }
  op = isa::decode(word);
  if (dirty) in = Insn{};
  dirty = false;
  in.uop = decode_uop(word, at, op);
  return DecodedRom::npos;
}

[[gnu::always_inline]] inline bool Core::through_hook(const Site& site, Insn& in, std::size_t i, std::uint8_t bit, bool& dirty) {
  const bool changed = faults_ && faults_->apply(in, site);
  dirty = changed;
  if (!changed && i != DecodedRom::npos) clean_[i] |= bit;
  return changed;
}

[[gnu::always_inline]] inline std::size_t Core::clean_index(std::uint32_t at, std::uint32_t word, std::uint8_t bit) const {
  if (!decoded_) return DecodedRom::npos;
  const std::size_t i = decoded_->index(at, word);
  return i != DecodedRom::npos && (clean_[i] & bit) ? i : DecodedRom::npos;
}

void Core::place_effect(Insn& in) {
  in.effect.bad = with_sink(in.effect.bad);
  in.effect.good = with_sink(in.effect.good);
  // One slot per address: a block predecoded again overwrites its word's
  // effect, which the blocks that share the word and were kept agree with.
  std::uint32_t* at = nullptr;
  if (in_decoded(in.uop.pc)) {
    at = &effect_of_word_[(in.uop.pc - decoded_->base) >> 2];
  } else {
    const auto [it, fresh] = effect_at_.try_emplace(in.uop.pc, kNoEffect);
    at = &it->second;
  }
  if (*at == kNoEffect) {
    *at = static_cast<std::uint32_t>(effects_.size());
    effects_.push_back(in.effect);
  } else {
    effects_[*at] = in.effect;
  }
  in.effect_index = *at;
}

// Each position is written in place: one built aside and copied over would
// be read back whole right after its fields were written one by one.
[[gnu::always_inline]] inline void Core::FillScratch::add(const Insn& in) {
  Pos& p = pos.emplace_back();
  p.first = tmp.size();
  p.write = lower(in, tmp, p.reads);
  p.count = tmp.size() - p.first;
}

[[gnu::always_inline]] inline void Core::FillScratch::add(Uop u) {
  Pos& p = pos.emplace_back();
  p.first = tmp.size();
  p.write = lower_plain(u, 0, tmp, p.reads);
  p.count = tmp.size() - p.first;
}

[[gnu::always_inline]] inline void Core::FillScratch::add(const DecodedRom::Lowered& l) {
  Pos& p = pos.emplace_back();
  p.first = tmp.size();
  p.reads = l.reads;
  p.write = l.write;
  p.count = l.count;
  tmp.insert(tmp.end(), l.uops, l.uops + l.count);
}

[[gnu::always_inline]] inline const Uop* Core::take_word(std::uint32_t a, std::uint32_t w, bool& hooked) {
  FillScratch& fs = fill_;
  if (const std::size_t i = clean_index(a, w, 1); i != DecodedRom::npos) {
    fs.add(decoded_->lowered[i]);
    hooked = false;
    return &decoded_->uops[i];
  }
  if (!faults_ && !decoded_) {
    // No fault to ask: the word is lowered straight from its decoding.
    if (fs.in_dirty) {
      fs.in = Insn{};
      fs.in_dirty = false;
    }
    const Uop u = decode_uop(w, a, isa::decode(w));
    fs.add(u);
    fs.in.uop = u;
    hooked = true;
    return &fs.in.uop;
  }
  Site site{a, w, isa::Op::INVALID, false};
  const std::size_t k = decode_into(a, w, site.op, fs.in, fs.in_dirty);
  if (!through_hook(site, fs.in, k, 1, fs.in_dirty) && k != DecodedRom::npos) {
    fs.add(decoded_->lowered[k]);
  } else {
    if (fs.in.faulty) place_effect(fs.in);
    fs.add(fs.in);
  }
  hooked = true;
  return &fs.in.executed();
}

void Core::take_delay_slot(std::uint32_t ds, std::uint32_t dw) {
  FillScratch& fs = fill_;
  if (const std::size_t i = clean_index(ds, dw, 2); i != DecodedRom::npos && !is_control(decoded_->uops[i].kind)) {
    fs.add(decoded_->lowered[i]);
    return;
  }
  Site dsite{ds, dw, isa::Op::INVALID, true};
  Insn& din = fs.din;
  const std::size_t di = decode_into(ds, dw, dsite.op, din, fs.din_dirty);
  if (is_control(din.uop.kind)) {
    // The architecture leaves a transfer in a delay slot undefined; this core refuses it.
    din = Insn{};
    din.uop.kind = K::Reserved;
    din.uop.pc = ds;
  } else {
    if (!through_hook(dsite, din, di, 2, fs.din_dirty) && di != DecodedRom::npos) {
      fs.add(decoded_->lowered[di]);
      return;
    }
    if (din.faulty && is_control(din.effect.bad.kind)) din.faulty = false;  // the slot cannot become a transfer
    if (din.faulty) place_effect(din);
  }
  fs.add(din);
}

// ---------------------------------------------------------------- blocks

void Core::collect(Block* b, std::uint32_t pc, std::uint32_t w) {
  FillScratch& fs = fill_;
  std::uint32_t a = pc;
  for (;;) {
    bool hooked = false;
    const Uop* ex = take_word(a, w, hooked);  // what the word executes as
    if (is_control(ex->kind)) {
      b->term = (ex->kind == K::Jr || ex->kind == K::Jalr) ? Block::Term::Dynamic : Block::Term::Static;
      b->target = ex->imm;
      if (hooked) {
        const Insn& in = fs.in;
        if (in.annul_taken) b->flags |= Block::kAnnulTaken;
        if (in.annul_not_taken) b->flags |= Block::kAnnulNotTaken;
        if (in.annul_taken || in.annul_not_taken) b->annul_fault = in.annul_fault;
      }
      const std::uint32_t ds = a + 4;
      b->delay_pc = ds;
      b->fall_pc = ds + 4;
      std::uint32_t dw = 0;
      if (!fetch_code(ds, dw)) {
        b->flags |= Block::kDelayFetchFault;
        b->fault_code = exc::kIBE;
        return;
      }
      take_delay_slot(ds, dw);
      return;
    }
    // A PC incrementer with a stuck bit sends the next fetch elsewhere: the
    // block ends here and a marker counts the firing.
    if (pc_fault_ && pc_increment_(a + 4) != a + 4) {
      Insn mark;
      mark.faulty = true;
      mark.effect.fault = pc_fault_id_;
      mark.effect.fires_always = true;
      mark.effect.good.kind = mark.effect.bad.kind = K::Nop;
      mark.effect.good.pc = mark.effect.bad.pc = a;
      place_effect(mark);
      std::uint32_t unused = 0;
      lower(mark, fs.tmp, unused);
      fs.pos.back().count = fs.tmp.size() - fs.pos.back().first;
      b->term = Block::Term::Fall;
      b->fall_pc = pc_increment_(a + 4);
      return;
    }
    a += 4;
    if (fs.pos.size() >= kMaxBlock || is_stop(a) || !fetch_code(a, w)) {
      b->term = Block::Term::Fall;
      b->fall_pc = a;
      return;
    }
  }
}

bool Core::analyse(Block* b) const {
  const std::vector<FillScratch::Pos>& pos = fill_.pos;
  const unsigned window = vis_.window;
  // Distances inside the block are fixed.
  int last[32];
  std::fill(std::begin(last), std::end(last), -1);
  bool hazard = false;
  for (std::uint32_t p = 0; p < b->len; ++p) {
    for (std::uint32_t m = pos[p].reads; m; m &= m - 1) {
      const unsigned r = static_cast<unsigned>(std::countr_zero(m));
      if (last[r] >= 0) {
        if (static_cast<unsigned>(static_cast<int>(p) - last[r]) <= window) hazard = true;
      } else {
        // Against the write k slots before the block: reads up to window - k slots in.
        if (p + 1 <= window) b->m1 |= 1u << r;
        if (p + 2 <= window) b->m2 |= 1u << r;
        if (p + 3 <= window) b->m3 |= 1u << r;
      }
    }
    if (pos[p].write) last[pos[p].write] = static_cast<int>(p);
  }
  for (std::uint32_t k = 1; k <= kMaxWindow && k <= b->len; ++k) {
    const FillScratch::Pos& at = pos[b->len - k];
    b->tail |= at.write << (8 * (k - 1));
    // Only a model that tells writers apart reads them (seen_value).
    if (at.write && !vis_.uniform()) b->tail_writers |= static_cast<std::uint32_t>(writer_at(at.first, at.count, at.write)) << (8 * (k - 1));
  }
  b->self_ok = !(((b->m1 >> (b->tail & 0xFF)) | (b->m2 >> ((b->tail >> 8) & 0xFF)) | (b->m3 >> (b->tail >> 16))) & 1u);
  return hazard;
}

Writer Core::writer_at(std::size_t first, std::size_t count, unsigned write) const {
  // The micro-op that makes the write: the instruction's last one to write the register.
  Writer w = Writer::Alu;
  for (std::size_t i = first; i < first + count; ++i)
    if (fill_.tmp[i].d == write) w = writer_of(fill_.tmp[i]);
  return w;
}

void Core::emit(Block* b) {
  const std::vector<FillScratch::Pos>& pos = fill_.pos;
  const std::vector<Uop>& tmp = fill_.tmp;
  std::vector<Uop>& out = fill_.out;
  out.clear();
  // The positions' micro-ops lie in tmp one after the other: those before
  // the tail's slots go over at once; a Save goes before each write of the tail.
  const std::uint32_t tail = b->len > kMaxWindow ? b->len - kMaxWindow : 0;
  if (tail) out.insert(out.end(), tmp.begin(), tmp.begin() + static_cast<std::ptrdiff_t>(pos[tail].first));
  for (std::uint32_t p = tail; p < b->len; ++p) {
    if (p + kMaxWindow >= b->len && pos[p].write) {
      Uop sv;
      sv.kind = K::Save;
      sv.s = static_cast<std::uint8_t>(pos[p].write);
      sv.imm = b->len - 1 - p;
      sv.pc = b->pc + 4 * p;
      out.push_back(sv);
    }
    out.insert(out.end(), tmp.begin() + static_cast<std::ptrdiff_t>(pos[p].first),
               tmp.begin() + static_cast<std::ptrdiff_t>(pos[p].first + pos[p].count));
  }
}

void Core::defer_branch(Block* b) {
  // A plain branch whose delay slot leaves its operands alone is decided at
  // the end of the block: one micro-op fewer on the fast path, which runs
  // without it; the exact path gets it back (Block::exact).
  if (!b->delay_pc || (b->flags & Block::kDelayFetchFault)) return;
  const Uop* ct = nullptr;
  std::vector<Uop>& out = fill_.out;
  for (const Uop& u : out)
    if (is_control(u.kind)) ct = &u;
  for (const Uop& u : out)
    if (u.kind == K::Faulty && is_control(static_cast<K>(u.imm2))) ct = nullptr;
  if (!ct) return;
  const unsigned slot_write = fill_.pos.back().write;
  const bool plain = ct->kind == K::Beq || ct->kind == K::Bne || ct->kind == K::Blez || ct->kind == K::Bgtz ||
                     ct->kind == K::Bltz || ct->kind == K::Bgez || ct->kind == K::Always || ct->kind == K::Never ||
                     ct->kind == K::J;
  if (!plain || (slot_write != 0 && (slot_write == ct->s || slot_write == ct->t))) return;
  b->cond = ct->kind;
  b->cs = ct->s;
  b->ct = ct->t;
  b->cond_table = truth_table(ct->kind);
  b->deferred = *ct;
  b->cut = static_cast<std::uint32_t>(ct - out.data());
  out.erase(out.begin() + b->cut);
}

void Core::classify(Block* b, bool hazard) const {
  // A block shorter than the tail would carry writes from before it.
  if (hazard || b->len < kMaxWindow || (b->flags & (Block::kAnnulTaken | Block::kAnnulNotTaken | Block::kDelayFetchFault)))
    b->flags |= Block::kExact;
  if (b->term == Block::Term::Static &&
      std::find(marks_.watched.begin(), marks_.watched.end(), canonical(b->target)) != marks_.watched.end())
    b->flags |= Block::kWatch;
  if (cfg_.loop_kernels && !(b->flags & (Block::kExact | Block::kWatch)) && b->cond != K::Count &&
      b->term == Block::Term::Static && b->target == b->pc && b->self_ok)
    b->spins = std::all_of(b->fast.begin(), b->fast.end(), [](const Uop& u) { return spins_with(u.kind); });
}

void Core::fill(Block* b, std::uint32_t pc) {
  b->pc = pc;
  if (!in_decoded(pc)) {
    cache_->odd = true;
    if (decoded_) cache_->odd_blocks.push_back(b);
  }
  ++rec_.blocks_built;
  if (is_stop(pc)) {
    b->kind = Block::Kind::Stop;
    return;
  }
  std::uint32_t w = 0;
  if (!fetch_code(pc, w)) {
    b->kind = Block::Kind::FetchFault;
    b->fault_code = (pc & 3) ? exc::kAdEL : exc::kIBE;
    return;
  }
  fill_.pos.clear();
  fill_.tmp.clear();
  collect(b, pc, w);
  b->len = static_cast<std::uint32_t>(fill_.pos.size());
  const bool hazard = analyse(b);
  emit(b);
  defer_branch(b);
  // Built in scratch space, kept at the size it came to.
  const std::vector<Uop>& out = fill_.out;
  if (out.size() > b->fast.cap && cache_->is_passing(b)) {
    // A block built in place keeps its room in its ring entry.
    for (BlockCache::Passing& ps : cache_->passing)
      if (&ps.block == b) {
        ps.fast.resize(out.size());
        ps.exact.resize(out.size() + 1);
        b->fast.p = ps.fast.data();
        b->fast.cap = static_cast<std::uint32_t>(out.size());
        b->exact_uops = ps.exact.data();
      }
  } else if (out.size() > b->fast.cap) {
    b->fast.p = static_cast<Uop*>(cache_->uop_memory.allocate(out.size() * sizeof(Uop), alignof(Uop)));
    b->fast.cap = static_cast<std::uint32_t>(out.size());
    b->exact_uops = nullptr;  // too small for these
  }
  std::copy(out.begin(), out.end(), b->fast.p);
  b->fast.n = static_cast<std::uint32_t>(out.size());
  classify(b, hazard);
}

void Core::Block::make_exact(Arena& memory) {
  if (!exact_uops) exact_uops = static_cast<Uop*>(memory.allocate((fast.cap + 1) * sizeof(Uop), alignof(Uop)));
  Uop* const e = std::copy(fast.begin(), fast.begin() + cut, exact_uops);
  *e = deferred;
  std::copy(fast.begin() + cut, fast.end(), e + 1);
  exact_made = true;
}

Core::Block* Core::successor(Block* b, bool taken, std::uint32_t target, std::uint32_t a, std::uint32_t bv) {
  if ((b->flags & Block::kWatch) && taken) [[unlikely]]
    rec_.last_branch = {true, b->delay_pc - 4, a, bv, arch_.slot - 1 - arch_.squashed};
  if (flush_pending_) [[unlikely]] {
    // A store went into predecoded code: every block goes, b with them.
    const std::uint32_t next = taken ? target : b->fall_pc;
    flush();
    return lookup(next);
  }
  if (!taken) return b->next_fall ? b->next_fall : link(b, b->next_fall, b->fall_pc);
  if (b->term == Block::Term::Static) return b->next_taken ? b->next_taken : link(b, b->next_taken, target);
  // A faulty core may jump anywhere, even to the address that marks an empty cache.
  if (target != b->dyn_pc || !b->dyn_block) {
    Block* const nb = lookup(target);
    if (cache_->is_passing(nb)) return nb;
    b->dyn_block = nb;
    b->dyn_pc = target;
    if (decoded_ && !in_decoded(target)) cache_->odd_linkers.push_back(b);
  }
  return b->dyn_block;
}

}  // namespace sbst::core
