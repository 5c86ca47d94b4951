#pragma once

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <span>

#include "qor/base/byte_order.h"

namespace qor::graphics {

// Reads a stretch of a command buffer's big-endian words, which may wrap at the buffer's end.
// Nothing may be read beyond remaining().
class RingReader {
 public:
  // `guest_address` is the physical address of `buffer`; the stretch starts at word `position`.
  RingReader(std::span<const uint32_t> buffer, uint32_t guest_address, uint32_t position,
             uint32_t count)
      : buffer_(buffer), guest_address_(guest_address), position_(position), remaining_(count) {}

  uint32_t remaining() const { return remaining_; }
  // Of the next word.
  uint32_t guest_address() const { return guest_address_ + 4 * position_; }

  // In host byte order.
  uint32_t Read() {
    const uint32_t word = ByteSwap(buffer_[position_]);
    Skip(1);
    return word;
  }

  // Up to `count` words as they stand in memory: fewer when the buffer wraps first.
  std::span<const uint32_t> ReadRun(uint32_t count) {
    const auto run =
        buffer_.subspan(position_, std::min<size_t>(count, buffer_.size() - position_));
    Skip(run.size());
    return run;
  }

  // The next `count` words as a reader of their own.
  RingReader Take(uint32_t count) {
    const RingReader part(buffer_, guest_address_, position_, count);
    Skip(count);
    return part;
  }

  void Skip(uint32_t count) {
    assert(count <= remaining_);
    remaining_ -= count;
    position_ += count;
    if (position_ >= buffer_.size()) position_ -= buffer_.size();
  }

 private:
  std::span<const uint32_t> buffer_;
  uint32_t guest_address_;
  uint32_t position_;
  uint32_t remaining_;
};

}  // namespace qor::graphics
