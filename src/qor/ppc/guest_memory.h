#pragma once

// Typed access to big-endian guest memory for host code. Like the guest's own accesses these check
// nothing; a pointer that the guest may have freed is read through the runtime's guarded read.

#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>

#include "qor/base/byte_order.h"

namespace qor::ppc {

// A member of a guest structure: a number, an enumeration or a `std::array` of them.
//
//   constexpr GuestField<float> kSeatYaw{0x1C4};
template <typename T>
struct GuestField {
  uint32_t offset;

  // The element of an array that begins with this field.
  constexpr GuestField operator[](uint32_t index) const {
    return {offset + index * static_cast<uint32_t>(sizeof(T))};
  }
};

// A member that holds the guest address of another structure.
using GuestPointerField = GuestField<uint32_t>;

// A variable at a fixed guest address.
template <typename T>
struct GuestGlobal {
  uint32_t address;
};

template <typename T>
T LoadGuest(const uint8_t* base, uint32_t address) {
  if constexpr (std::is_class_v<T>) {
    T elements;
    for (auto& element : elements) {
      element = LoadGuest<typename T::value_type>(base, address);
      address += sizeof(element);
    }
    return elements;
  } else {
    return LoadBE<T>(base + address);
  }
}

template <typename T>
void StoreGuest(uint8_t* base, uint32_t address, const std::type_identity_t<T>& value) {
  if constexpr (std::is_class_v<T>) {
    for (const auto& element : value) {
      StoreGuest<typename T::value_type>(base, address, element);
      address += sizeof(element);
    }
  } else {
    StoreBE<T>(base + address, value);
  }
}

template <typename T>
T LoadGuest(const uint8_t* base, GuestGlobal<T> global) {
  return LoadGuest<T>(base, global.address);
}

template <typename T>
void StoreGuest(uint8_t* base, GuestGlobal<T> global, const std::type_identity_t<T>& value) {
  StoreGuest<T>(base, global.address, value);
}

// The zero-terminated text at `address`, cut at `max_length`; empty for a null pointer.
inline std::string_view GuestString(const uint8_t* base, uint32_t address, size_t max_length) {
  if (address == 0) return {};
  const char* text = reinterpret_cast<const char*>(base + address);
  return {text, strnlen(text, max_length)};
}

// A structure in guest memory, which may be null.
//
//   GuestObject seat = GuestObject(base, ctx.r3.u32).Follow(kSoldierSeat);
//   if (seat) seat.Set(kSeatYaw, seat.Get(kSeatYaw) + turn);
class GuestObject {
 public:
  GuestObject() = default;
  GuestObject(uint8_t* base, uint32_t address) : base_(base), address_(address) {}

  explicit operator bool() const { return address_ != 0; }
  uint32_t address() const { return address_; }
  uint8_t* base() const { return base_; }

  template <typename T>
  T Get(GuestField<T> field) const {
    return LoadGuest<T>(base_, address_ + field.offset);
  }

  template <typename T>
  void Set(GuestField<T> field, const std::type_identity_t<T>& value) const {
    StoreGuest<T>(base_, address_ + field.offset, value);
  }

  // The structure that `field` points to. Null stays null, so that a chain needs one test.
  GuestObject Follow(GuestPointerField field) const { return {base_, *this ? Get(field) : 0}; }

  // The structure embedded `offset` bytes into this one.
  GuestObject At(uint32_t offset) const { return {base_, address_ + offset}; }

 private:
  uint8_t* base_ = nullptr;
  uint32_t address_ = 0;
};

}  // namespace qor::ppc
