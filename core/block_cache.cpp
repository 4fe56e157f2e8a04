// The cache of built blocks: finding a block by its PC (built on first
// entry), the links between blocks, and keeping blocks from one fault to the
// next (only those that hold a touched word are built again, in place).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "core/block.hpp"
#include "core/predecode.hpp"

namespace sbst::core {

Core::Block* Core::lookup(std::uint32_t pc) {
  if (!faults_ && !decoded_) [[likely]]
    if (const std::uint32_t off = pc - kResetVector; off < rom_bytes_ && !(off & 3)) {
      std::vector<std::uint64_t>& entered = cache_->entered;
      if (entered.empty()) entered.assign((rom_bytes_ / 4 + 63) / 64, 0);
      std::uint64_t& bits = entered[off / 256];
      const std::uint64_t bit = std::uint64_t{1} << ((off / 4) & 63);
      if (!(bits & bit)) {
        bits |= bit;
        cache_->once.kind = Block::Kind::Once;
        cache_->once.pc = pc;
        return &cache_->once;
      }
    }
  const auto [it, fresh] = cache_->blocks.try_emplace(pc);
  Block* b = &it->second;
  if (fresh) {
    cache_->fresh.push_back(b);
    fill(b, pc);
  }
  return b;
}

Core::Block* Core::pass(std::uint32_t pc) {
  BlockCache::Passing& ps = cache_->passing[cache_->next_passing++ % cache_->passing.size()];
  Block* const b = &ps.block;
  // The window may still name the block this entry held as the last one run.
  if (win_.tail_src == b) detach_tail();
  *b = Block{};
  b->fast.p = ps.fast.data();
  b->fast.cap = static_cast<std::uint32_t>(ps.fast.size());
  b->exact_uops = ps.exact.data();
  fill(b, pc);
  return b;
}

Core::Block* Core::link(Block* from, Block*& to, std::uint32_t pc) {
  Block* const b = lookup(pc);
  if (!cache_->is_passing(b)) {
    to = b;
    if (decoded_ && !in_decoded(pc)) cache_->odd_linkers.push_back(from);
  }
  return b;
}

void Core::set_decoded(std::shared_ptr<const DecodedRom> rom) {
  // Words that are not what the bus fetches would mislead: then none is used.
  if (rom)
    for (std::size_t i = 0; i < rom->words.size(); ++i) {
      std::uint32_t w = 0;
      if (!bus_.fetch(rom->base + static_cast<std::uint32_t>(4 * i), w) || w != rom->words[i]) {
        rom = nullptr;
        break;
      }
    }
  flush();
  decoded_ = std::move(rom);
  clean_.assign(decoded_ ? decoded_->words.size() : 0, 0);
  effect_of_word_.assign(clean_.size(), kNoEffect);
}

void Core::drop_odd_blocks() {
  auto odd = [&](const Block* b) { return b && !in_decoded(b->pc); };
  for (Block* b : cache_->odd_linkers) {
    if (odd(b->next_fall)) b->next_fall = nullptr;
    if (odd(b->next_taken)) b->next_taken = nullptr;
    if (odd(b->dyn_block)) {
      b->dyn_block = nullptr;
      b->dyn_pc = 1;
    }
  }
  std::erase_if(cache_->spans, [&](const BlockCache::Span& sp) { return !in_decoded(sp.pc); });
  std::erase_if(cache_->fresh, [&](const Block* b) { return odd(b); });
  std::erase_if(cache_->revived, [&](const auto& r) { return !in_decoded(r.first); });
  for (const Block* b : cache_->odd_blocks) cache_->blocks.erase(b->pc);
  cache_->odd_blocks.clear();
  cache_->odd_linkers.clear();
  win_.tail_src = nullptr;
  // Code in RAM was all outside the decoded ROM.
  std::fill(ram_code_pages_.begin(), ram_code_pages_.end(), 0);
  ram_has_code_ = false;
  flush_pending_ = false;
  cache_->odd = false;
}

void Core::refault(const FaultHook* faults, const std::vector<std::uint32_t>& touched) {
  const bool global_before = pipeline_fault_ != PipelineFault::None || pc_fault_;
  set_hook(faults);
  const bool global_after = pipeline_fault_ != PipelineFault::None || pc_fault_;
  // The words the faults change are no longer known to be left alone.
  if (decoded_)
    for (const std::uint32_t w : touched)
      if (w >= decoded_->base && (w - decoded_->base) / 4 < clean_.size()) clean_[(w - decoded_->base) / 4] = 0;
  if (decoded_)
    for (const std::uint32_t w : last_touched_)
      if (w >= decoded_->base && (w - decoded_->base) / 4 < clean_.size()) clean_[(w - decoded_->base) / 4] = 0;
  if (global_before || global_after || !decoded_) {
    flush();
    cache_->odd = false;
  } else {
    // Blocks outside the decoded ROM (a faulty core may jump through kseg0,
    // or into RAM) are not found by their words: they go, and so do the
    // links to them.
    if (cache_->odd) drop_odd_blocks();
    // Only the blocks that hold a touched word are predecoded again, in
    // place: the links other blocks keep to them stay good.
    const std::vector<std::uint32_t>& now = touched;
    const std::vector<std::uint32_t>& before = last_touched_;
    if (now.empty() && before.empty()) {
      reset();
      return;
    }
    // The blocks built since the last refault join the index.
    if (!cache_->fresh.empty()) {
      std::sort(cache_->fresh.begin(), cache_->fresh.end(), [](const Block* x, const Block* y) { return x->pc < y->pc; });
      const std::size_t old = cache_->spans.size();
      for (Block* b : cache_->fresh) cache_->spans.push_back({b->pc, b->pc + 4 * b->len, b});
      std::inplace_merge(cache_->spans.begin(), cache_->spans.begin() + static_cast<std::ptrdiff_t>(old), cache_->spans.end(),
                         [](const BlockCache::Span& x, const BlockCache::Span& y) { return x.pc < y.pc; });
      cache_->fresh.clear();
    }
    // A block revived since may have come out longer or shorter.
    std::sort(cache_->revived.begin(), cache_->revived.end());
    auto from = cache_->spans.begin();
    for (const auto& [pc, b] : cache_->revived) {
      from = std::lower_bound(from, cache_->spans.end(), pc,
                              [](const BlockCache::Span& sp, std::uint32_t at) { return sp.pc < at; });
      if (from != cache_->spans.end() && from->b == b) from->end = pc + 4 * b->len;
    }
    cache_->revived.clear();
    // One sweep: blocks by address against the words in order. A block
    // the new faults touch goes stale (copied first if no fault touched it
    // so far); one only the old faults touched is put back from its copy.
    auto n = now.begin();
    auto o = before.begin();
    for (const BlockCache::Span& sp : cache_->spans) {
      while (n != now.end() && *n < sp.pc) ++n;
      while (o != before.end() && *o < sp.pc) ++o;
      if (n == now.end() && o == before.end()) break;
      const bool by_new = n != now.end() && *n < sp.end;
      const bool by_old = o != before.end() && *o < sp.end;
      if (!by_new && !by_old) continue;
      Block* b = sp.b;
      if (b->kind != Block::Kind::Code && b->kind != Block::Kind::Stale) continue;
      if (by_new) {
        if (b->kind == Block::Kind::Code && !by_old && !b->saved) save(b);
        b->kind = Block::Kind::Stale;
        b->restore = false;
      } else {
        b->kind = Block::Kind::Stale;
        b->restore = b->saved != 0;
      }
    }
  }
  last_touched_ = touched;
  reset();
}

void Core::save(Block* b) {
  BlockCache::Saved& s = cache_->saved.emplace_back();
  s.block = *b;
  s.uops.assign(b->fast.begin(), b->fast.end());
  for (std::uint32_t k = 0; k < b->len; ++k) {
    const std::uint32_t a = b->pc + 4 * k;
    if (!in_decoded(a)) break;
    if (const std::uint32_t slot = effect_of_word_[(a - decoded_->base) >> 2]; slot != kNoEffect)
      s.effects.emplace_back(slot, effects_[slot]);
  }
  b->saved = static_cast<std::uint32_t>(cache_->saved.size());
}

void Core::revive(Block* b) {
  // Keep the micro-ops' storage; everything else as new. The links other
  // blocks keep to b stay good.
  UopRun f = b->fast;
  f.n = 0;
  Uop* const x = b->exact_uops;
  const std::uint32_t pc = b->pc, saved = b->saved;
  // Its own links are lookups of where it went; those that still go there stay.
  const Block old = *b;
  if (b->restore) {
    const BlockCache::Saved& s = cache_->saved[saved - 1];
    *b = s.block;
    std::copy(s.uops.begin(), s.uops.end(), f.p);
    f.n = static_cast<std::uint32_t>(s.uops.size());
    b->fast = f;
    b->exact_uops = x;
    b->exact_made = false;
    b->next_fall = b->next_taken = b->dyn_block = nullptr;
    b->dyn_pc = 1;
    b->saved = saved;
    for (const auto& [slot, e] : s.effects) effects_[slot] = e;
  } else {
    *b = Block{};
    b->fast = f;
    b->exact_uops = x;
    b->saved = saved;
    fill(b, pc);
  }
  if (b->fall_pc == old.fall_pc) b->next_fall = old.next_fall;
  if (b->term == Block::Term::Static && old.term == Block::Term::Static && b->target == old.target)
    b->next_taken = old.next_taken;
  if (b->term == Block::Term::Dynamic && old.term == Block::Term::Dynamic) {
    b->dyn_pc = old.dyn_pc;
    b->dyn_block = old.dyn_block;
  }
  cache_->revived.emplace_back(pc, b);
}

}  // namespace sbst::core
