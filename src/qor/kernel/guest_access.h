// Follows the pointers that guest code hands to the kernel. A null or wild one makes the access
// fail instead of the host. For guest threads, while the kernel state exists.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "qor/kernel/abi/types.h"

namespace qor::kernel {

bool LoadBytes(uint32_t address, void* destination, size_t size);
bool StoreBytes(uint32_t address, const void* source, size_t size);

template <typename T>
std::optional<std::remove_const_t<T>> Load(Ptr<T> pointer) {
  std::remove_const_t<T> value{};
  if (!LoadBytes(pointer.address(), &value, sizeof value)) return std::nullopt;
  return value;
}

template <typename T>
bool Store(Ptr<T> pointer, const std::type_identity_t<T>& value) {
  return StoreBytes(pointer.address(), &value, sizeof value);
}

// For an output that the guest may leave out.
template <typename T>
bool StoreIfWanted(Ptr<T> pointer, const std::type_identity_t<T>& value) {
  return !pointer || Store(pointer, value);
}

template <typename T>
Ptr<T> Element(Ptr<T> array, uint32_t index) {
  return Ptr<T>(array.address() + index * static_cast<uint32_t>(sizeof(T)));
}

// A zero-terminated text, cut at `max_length`. A null pointer gives the empty text.
std::optional<std::string> LoadText(Ptr<const char> text, uint32_t max_length);
// Stores as much of the text as fits `size` bytes together with its terminating zero.
bool StoreText(Ptr<char> buffer, uint32_t size, std::string_view text);

}  // namespace qor::kernel
