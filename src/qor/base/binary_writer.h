#pragma once

#include <bit>
#include <cassert>
#include <cstdint>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "qor/base/bits.h"
#include "qor/base/byte_order.h"

namespace qor {

// Builds a file or a datagram in memory, with numbers in one byte order.
class BinaryWriter {
 public:
  explicit BinaryWriter(std::endian order) : order_(order) {}

  size_t size() const { return bytes_.size(); }
  const std::vector<uint8_t>& bytes() const { return bytes_; }
  std::vector<uint8_t> Take() { return std::move(bytes_); }
  // Keeps the memory for the next use.
  void Clear() { bytes_.clear(); }

  template <typename T>
  void Write(T value) {
    Zeros(sizeof(T));
    Patch(size() - sizeof(T), value);
  }
  void U8(uint8_t value) { Write(value); }
  void U16(uint16_t value) { Write(value); }
  void U32(uint32_t value) { Write(value); }
  void U64(uint64_t value) { Write(value); }
  void F32(float value) { Write(value); }

  void Bytes(std::span<const uint8_t> bytes) {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
  }
  void Text(std::string_view text) { bytes_.insert(bytes_.end(), text.begin(), text.end()); }
  void CString(std::string_view text) {
    Text(text);
    U8(0);
  }
  void Zeros(size_t count) { bytes_.resize(size() + count); }
  void Align(size_t alignment) { bytes_.resize(AlignUp(size(), alignment)); }

  // Overwrites a number written earlier, such as a size that was not known then.
  template <typename T>
  void Patch(size_t offset, T value) {
    assert(RangeFits(offset, sizeof(T), size()));
    StoreLE(bytes_.data() + offset, order_ == std::endian::big ? ByteSwap(value) : value);
  }

 private:
  std::vector<uint8_t> bytes_;
  std::endian order_;
};

}  // namespace qor
