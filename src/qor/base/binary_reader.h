#pragma once

#include <bit>
#include <cstdint>
#include <span>
#include <string_view>

#include "qor/base/bits.h"
#include "qor/base/byte_order.h"

namespace qor {

// Reads bytes from outside, which it does not own, without ever leaving them. A read past the end
// gives zero or nothing and fails the reader for good, so a parser reads a whole record and then
// asks `ok()` once.
class BinaryReader {
 public:
  BinaryReader(std::span<const uint8_t> bytes, std::endian order) : bytes_(bytes), order_(order) {}

  bool ok() const { return ok_; }
  uint64_t size() const { return bytes_.size(); }
  uint64_t position() const { return position_; }
  uint64_t remaining() const { return size() - position_; }

  void Seek(uint64_t position) {
    if (Check(position, 0)) position_ = position;
  }
  void Skip(uint64_t count) { Bytes(count); }

  // A number in the reader's byte order.
  template <typename T>
  T Read() {
    return Decode<T>(Bytes(sizeof(T)));
  }
  uint8_t U8() { return Read<uint8_t>(); }
  uint16_t U16() { return Read<uint16_t>(); }
  uint32_t U32() { return Read<uint32_t>(); }
  uint64_t U64() { return Read<uint64_t>(); }
  float F32() { return Read<float>(); }

  std::span<const uint8_t> Bytes(uint64_t count) {
    const std::span<const uint8_t> bytes = BytesAt(position_, count);
    position_ += bytes.size();
    return bytes;
  }
  std::string_view Text(uint64_t length) {
    const std::span<const uint8_t> bytes = Bytes(length);
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
  }
  // The text up to the next zero byte, which must be there and is passed over.
  std::string_view CString() {
    const std::string_view rest(reinterpret_cast<const char*>(bytes_.data()) + position_,
                                remaining());
    const std::string_view text = Text(rest.find('\0'));
    Skip(1);
    return text;
  }

  // These leave the position alone.
  template <typename T>
  T At(uint64_t offset) {
    return Decode<T>(BytesAt(offset, sizeof(T)));
  }
  std::span<const uint8_t> BytesAt(uint64_t offset, uint64_t count) {
    return Check(offset, count) ? bytes_.subspan(offset, count) : std::span<const uint8_t>();
  }

 private:
  bool Check(uint64_t offset, uint64_t count) {
    return ok_ = ok_ && RangeFits(offset, count, size());
  }

  template <typename T>
  T Decode(std::span<const uint8_t> bytes) const {
    if (bytes.empty()) return T{};
    return order_ == std::endian::big ? LoadBE<T>(bytes.data()) : LoadLE<T>(bytes.data());
  }

  std::span<const uint8_t> bytes_;
  std::endian order_;
  uint64_t position_ = 0;
  bool ok_ = true;
};

}  // namespace qor
