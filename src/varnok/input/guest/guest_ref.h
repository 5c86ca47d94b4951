// The one way in which the input code reaches guest memory. It keeps addresses of objects that the
// game may have freed since, so what is not there reads as 0 and takes no write. Any thread.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <type_traits>

#include "qor/memory/guarded_copy.h"
#include "qor/ppc/guest_memory.h"

namespace varnok {

// The addresses that a kind of guest pointer can plausibly hold.
struct PointerRange {
  uint32_t first = 0;
  uint32_t last = UINT32_MAX;
  uint32_t alignment = 1;

  constexpr bool Holds(uint32_t address) const {
    return address >= first && address <= last && address % alignment == 0;
  }
};

// A structure in guest memory, which may be null.
template <typename Byte>
class BasicGuestRef {
 public:
  BasicGuestRef() = default;
  // Null when the address is outside the range.
  BasicGuestRef(Byte* base, uint32_t address, PointerRange range = {})
      : base_(base), address_(range.Holds(address) ? address : 0) {}
  template <typename T>
  BasicGuestRef(Byte* base, qor::ppc::GuestGlobal<T> global)
      : BasicGuestRef(base, global.address) {}

  // A structure that may be written can be read.
  template <typename Other = Byte>
  requires(!std::is_const_v<Other>) operator BasicGuestRef<const uint8_t>() const {
    return {base_, address_};
  }

  explicit operator bool() const { return address_ != 0; }
  uint32_t address() const { return address_; }

  // Without a field, the value that the structure begins with.
  template <typename T>
  T Get(qor::ppc::GuestField<T> field = {0}) const {
    uint8_t bytes[sizeof(T)];
    if (!*this || !qor::memory::GuardedRead(base_, address_ + field.offset, bytes, sizeof bytes)) {
      return T{};
    }
    return qor::ppc::LoadGuest<T>(bytes, 0);
  }

  template <typename T>
  void Set(qor::ppc::GuestField<T> field, const std::type_identity_t<T>& value) const {
    uint8_t bytes[sizeof(T)];
    qor::ppc::StoreGuest<T>(bytes, 0, value);
    if (*this) qor::memory::GuardedWrite(base_, address_ + field.offset, bytes, sizeof bytes);
  }

  // Null stays null, so that a chain needs one test.
  BasicGuestRef Follow(qor::ppc::GuestPointerField field, PointerRange range = {}) const {
    return {base_, Get(field), range};
  }
  BasicGuestRef At(int32_t offset) const { return {base_, *this ? address_ + offset : 0}; }

  // The zero-terminated text here, cut at `max_length`; empty unless it is printable ASCII.
  std::string PrintableText(uint32_t max_length) const {
    std::string text;
    for (uint32_t i = 0; i < max_length; ++i) {
      const uint8_t character = Get<uint8_t>({i});
      if (character == 0) break;
      if (character < ' ' || character > '~') return {};
      text += static_cast<char>(character);
    }
    return text;
  }

 private:
  Byte* base_ = nullptr;
  uint32_t address_ = 0;
};

using GuestRef = BasicGuestRef<uint8_t>;
using GuestView = BasicGuestRef<const uint8_t>;

// The bounds of one of the game's vectors.
struct GuestList {
  GuestList(const GuestView& bounds, PointerRange range)
      : begin(bounds.Follow({0}, range)), end(bounds.Follow({4}, range)) {}

  bool IsSound(uint32_t max_bytes) const {
    return begin && end && end.address() >= begin.address() && bytes() <= max_bytes;
  }
  uint32_t bytes() const { return end.address() - begin.address(); }

  GuestView begin;
  GuestView end;
};

}  // namespace varnok
