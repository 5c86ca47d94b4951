#pragma once

#include <cstdint>

#include "prismark/profile/profile.h"
#include "qor/base/byte_order.h"
#include "qor/memory/layout.h"

namespace prismark {

struct AddressRange {
  uint32_t start;
  uint32_t end;

  bool operator==(const AddressRange&) const = default;
};

// The physical address of a guest address in a view of physical memory, or of a physical one.
constexpr uint32_t ToPhysical(uint32_t address) {
  return qor::memory::PhysicalAddress(address).value_or(address % qor::memory::kPhysicalMemorySize);
}

// Goes by the last word, since the end itself may lie in the next view.
constexpr AddressRange ToPhysical(AddressRange range) {
  return {ToPhysical(range.start), ToPhysical(range.end - 4) + 4};
}

// The guest address through which that physical memory is read.
constexpr uint32_t ToGuest(uint32_t physical) {
  return qor::memory::kPhysicalViews.front().ToGuest(physical);
}

// The guest address at which the device will write its next packet.
inline uint32_t NextPacket(const Profile& profile, uint32_t device, const uint8_t* base) {
  return qor::LoadBE<uint32_t>(base + device + profile.device_layout.command_buffer_write) + 4;
}

}  // namespace prismark
