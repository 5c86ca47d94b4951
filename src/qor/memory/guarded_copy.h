// Accesses through pointers that the guest may have freed or never allocated. They cost a plain
// copy when they succeed and work on any thread and any memory base.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <type_traits>

#include "qor/memory/layout.h"

namespace qor::memory {

// False, instead of a crash, when a byte of either range is inaccessible; the bytes before it may
// have been copied. Write watches fire as for any write.
bool GuardedCopy(void* destination, const void* source, size_t size);

// Also false when the range passes the end of the guest's address space.
inline bool GuardedRead(const uint8_t* base, uint32_t address, void* destination, size_t size) {
  return size <= kGuestSpaceSize - address && GuardedCopy(destination, base + address, size);
}

inline bool GuardedWrite(uint8_t* base, uint32_t address, const void* source, size_t size) {
  return size <= kGuestSpaceSize - address && GuardedCopy(base + address, source, size);
}

// The bytes as they lie in guest memory: ask for a `be<uint32_t>` to get a guest word.
template <typename T>
requires std::is_trivially_copyable_v<T> std::optional<T> GuardedRead(const uint8_t* base,
                                                                      uint32_t address) {
  T value{};
  if (!GuardedRead(base, address, &value, sizeof value)) return std::nullopt;
  return value;
}

// For the fault handler: where to go on when the instruction that faulted is the guarded copy's,
// else 0.
uintptr_t GuardedCopyRecovery(uintptr_t instruction);

}  // namespace qor::memory
