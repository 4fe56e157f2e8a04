// Memory for predecoded blocks. A run builds thousands of blocks at once, each
// touched once when built, and freed all together. The arena takes memory from the system in large
// chunks instead, hands it out in order and takes it back all at once, so
// that a core that builds its blocks again (a fault campaign) reuses pages it
// has already touched.
#pragma once

#include <cstddef>
#include <memory_resource>
#include <vector>

namespace sbst::core {

class Arena : public std::pmr::memory_resource {
 public:
  Arena() = default;
  ~Arena() override;
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;

  // Everything handed out is free again; the chunks stay for the next use.
  void rewind();

 private:
  struct Chunk {
    char* base;
    std::size_t size;
  };
  void* do_allocate(std::size_t bytes, std::size_t align) override;
  void do_deallocate(void*, std::size_t, std::size_t) override {}
  bool do_is_equal(const std::pmr::memory_resource& o) const noexcept override { return this == &o; }
  void grow(std::size_t bytes);

  std::vector<Chunk> chunks_;
  std::size_t current_ = 0;  // the chunk being handed out
  char* next_ = nullptr;
  char* end_ = nullptr;
};

// Small pieces of one arena, each size handed out again once given back
// (the nodes of a map that is emptied and filled again); large ones (a map's
// bucket array) come from the heap.
class Recycler : public std::pmr::memory_resource {
 public:
  explicit Recycler(Arena& upstream) : upstream_(upstream) {}

 private:
  static constexpr std::size_t kStep = 16, kLargest = 1024;
  struct Free {
    Free* next;
  };
  void* do_allocate(std::size_t bytes, std::size_t align) override;
  void do_deallocate(void* p, std::size_t bytes, std::size_t align) override;
  bool do_is_equal(const std::pmr::memory_resource& o) const noexcept override { return this == &o; }

  Arena& upstream_;
  Free* free_[kLargest / kStep + 1] = {};
};

}  // namespace sbst::core
