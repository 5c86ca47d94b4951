#pragma once

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace prismark::gfx {

// A queue of small records in one block that grows to the most it has held and never shrinks, so
// that a steady stream of them allocates nothing. The caller provides the locking.
template <typename T>
class Fifo {
 public:
  bool empty() const { return size_ == 0; }
  size_t size() const { return size_; }
  T& front() { return slots_[head_]; }
  const T& front() const { return slots_[head_]; }
  // Counted from the front.
  T& operator[](size_t i) { return slots_[Wrap(head_ + i)]; }
  const T& operator[](size_t i) const { return slots_[Wrap(head_ + i)]; }

  void PushBack(T value) {
    Grow();
    slots_[Wrap(head_ + size_)] = std::move(value);
    ++size_;
  }
  void PushFront(T value) {
    Grow();
    head_ = Wrap(head_ + slots_.size() - 1);
    slots_[head_] = std::move(value);
    ++size_;
  }
  void PopFront() {
    head_ = Wrap(head_ + 1);
    --size_;
  }

 private:
  static constexpr size_t kFirstCapacity = 16;

  size_t Wrap(size_t i) const { return i < slots_.size() ? i : i - slots_.size(); }
  void Grow() {
    if (size_ < slots_.size()) return;
    std::vector<T> grown(std::max(kFirstCapacity, slots_.size() * 2));
    for (size_t i = 0; i < size_; ++i) grown[i] = std::move((*this)[i]);
    slots_ = std::move(grown);
    head_ = 0;
  }

  std::vector<T> slots_;
  size_t head_ = 0;
  size_t size_ = 0;
};

}  // namespace prismark::gfx
