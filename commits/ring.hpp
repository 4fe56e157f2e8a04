// A queue over a power-of-two ring of slots that grows when full: the
// commit streams push and pop millions of small records a second, and a
// deque's chunk allocations cost more than the records themselves.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

namespace sbst::cosim {

// keep: the last ones popped stay readable (behind(), oldest first), so a
// reader's recent history costs no copy.
template <class T>
class Ring {
 public:
  explicit Ring(std::size_t keep = 0) : keep_(keep) {
    std::size_t n = 64;
    while (n < 2 * keep + 1) n *= 2;
    slots_.resize(n);
    mask_ = n - 1;
  }
  bool empty() const { return head_ == tail_; }
  std::size_t size() const { return tail_ - head_; }
  T& front() { return slots_[head_ & mask_]; }
  const T& front() const { return slots_[head_ & mask_]; }
  const T& back() const { return slots_[(tail_ - 1) & mask_]; }
  T& operator[](std::size_t i) { return slots_[(head_ + i) & mask_]; }
  const T& operator[](std::size_t i) const { return slots_[(head_ + i) & mask_]; }
  void push_back(const T& v) { push_slot() = v; }
  // A slot at the back, to be filled in place.
  T& push_slot() {
    if (size() + keep_ > mask_) [[unlikely]] grow();  // mask_ + 1 slots
    return slots_[tail_++ & mask_];
  }
  void pop_front() { ++head_; }
  void clear() { head_ = tail_ = 0; }
  // The last ones popped, kept: keep of them once as many were popped.
  std::size_t behind_size() const { return head_ < keep_ ? head_ : keep_; }
  const T& behind(std::size_t i) const { return slots_[(head_ - behind_size() + i) & mask_]; }

 private:
  void grow() {
    const std::size_t b = behind_size(), n = size();
    std::vector<T> bigger(slots_.size() * 2);
    for (std::size_t i = 0; i < b + n; ++i) bigger[i] = std::move(slots_[(head_ - b + i) & mask_]);
    head_ = b;
    tail_ = b + n;
    slots_.swap(bigger);
    mask_ = slots_.size() - 1;
  }
  std::vector<T> slots_;
  std::size_t mask_;
  std::size_t keep_;
  std::size_t head_ = 0, tail_ = 0;
};

// The last few of a stream: a push overwrites the oldest once limit are
// kept, so keeping them costs one copy and no pop.
template <class T>
class Recent {
 public:
  explicit Recent(std::size_t limit) : limit_(limit) {
    std::size_t n = 1;
    while (n < limit) n *= 2;
    slots_.resize(n);
    mask_ = n - 1;
  }
  bool empty() const { return size() == 0; }
  std::size_t size() const { return pushed_ < limit_ ? pushed_ : limit_; }
  void push(const T& v) {
    if (!limit_) return;
    slots_[pushed_++ & mask_] = v;
  }
  // The slot of the next push, to be filled in place (with limit 0, one
  // that is never read).
  T& push_slot() { return slots_[pushed_++ & mask_]; }
  // Oldest first.
  const T& operator[](std::size_t i) const { return slots_[(pushed_ - size() + i) & mask_]; }
  const T& back() const { return slots_[(pushed_ - 1) & mask_]; }

 private:
  std::vector<T> slots_;
  std::size_t mask_ = 0;
  std::size_t limit_;
  std::size_t pushed_ = 0;
};

}  // namespace sbst::cosim
