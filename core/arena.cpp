#include "core/arena.hpp"

#include <algorithm>
#include <cstdint>
#include <new>

namespace sbst::core {

namespace {

constexpr std::size_t kFirst = std::size_t{1} << 20;  // the first chunk; each next one doubles

}  // namespace

Arena::~Arena() {
  for (const Chunk& c : chunks_) ::operator delete(c.base);
}

void Arena::rewind() {
  current_ = 0;
  next_ = chunks_.empty() ? nullptr : chunks_[0].base;
  end_ = chunks_.empty() ? nullptr : chunks_[0].base + chunks_[0].size;
}

void Arena::grow(std::size_t bytes) {
  // A chunk kept from before the last rewind comes first.
  while (current_ + 1 < chunks_.size()) {
    const Chunk& c = chunks_[++current_];
    if (c.size >= bytes) {
      next_ = c.base;
      end_ = c.base + c.size;
      return;
    }
  }
  std::size_t size = chunks_.empty() ? kFirst : 2 * chunks_.back().size;
  size = std::max(size, (bytes + kFirst - 1) / kFirst * kFirst);
  // From the heap: memory a process has freed before (an image built and
  // dropped) is used again before the system is asked for more.
  char* const base = static_cast<char*>(::operator new(size));
  chunks_.push_back({base, size});
  current_ = chunks_.size() - 1;
  next_ = base;
  end_ = base + size;
}

void* Arena::do_allocate(std::size_t bytes, std::size_t align) {
  for (;;) {
    if (next_) {
      char* const p = reinterpret_cast<char*>((reinterpret_cast<std::uintptr_t>(next_) + align - 1) & ~(align - 1));
      if (p <= end_ && static_cast<std::size_t>(end_ - p) >= bytes) {
        next_ = p + bytes;
        return p;
      }
    }
    grow(bytes + align);
  }
}

void* Recycler::do_allocate(std::size_t bytes, std::size_t align) {
  if (bytes > kLargest || align > kStep) return ::operator new(bytes, std::align_val_t{align});
  const std::size_t c = (bytes + kStep - 1) / kStep;
  if (Free* f = free_[c]) {
    free_[c] = f->next;
    return f;
  }
  return upstream_.allocate(std::max(c * kStep, sizeof(Free)), kStep);
}

void Recycler::do_deallocate(void* p, std::size_t bytes, std::size_t align) {
  if (bytes > kLargest || align > kStep) return ::operator delete(p, std::align_val_t{align});
  const std::size_t c = (bytes + kStep - 1) / kStep;
  free_[c] = new (p) Free{free_[c]};
}

}  // namespace sbst::core
