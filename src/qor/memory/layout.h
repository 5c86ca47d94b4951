// The guest's address map.
//
//   00010000-3FFFFFFF  virtual memory in 4 KiB pages, with the system heap at its top
//   40000000-6FFFFFFF  virtual memory in 64 KiB pages
//   70000000-7EFFFFFF  thread stacks
//   7F000000-7FFFFFFF  the device window
//   80000000-9FFFFFFF  the executable image and the function table
//   A0000000-BFFFFFFF  physical memory in 64 KiB pages
//   C0000000-DFFFFFFF  physical memory in 16 MiB pages
//   E0000000-FFFFEFFF  physical memory from its second page on, in 4 KiB pages
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace qor::memory {

inline constexpr uint64_t kGuestSpaceSize = uint64_t{1} << 32;
inline constexpr uint32_t kPhysicalMemorySize = 0x20000000;

inline constexpr uint32_t kSmallPageSize = 0x1000;
inline constexpr uint32_t kLargePageSize = 0x10000;
inline constexpr uint32_t kHugePageSize = 0x1000000;

// A stretch of guest addresses that one heap manages.
struct Area {
  uint32_t base;
  uint32_t size;
  uint32_t page_size;

  constexpr bool Contains(uint32_t address) const { return address - base < size; }
  constexpr uint32_t end() const { return base + size; }
};

inline constexpr Area kSmallPageArea{0x00010000, 0x3FFF0000, kSmallPageSize};
inline constexpr Area kLargePageArea{0x40000000, 0x30000000, kLargePageSize};
inline constexpr Area kStackArea{0x70000000, 0x0F000000, kSmallPageSize};
inline constexpr Area kImageArea{0x80000000, 0x20000000, kSmallPageSize};

// One of the windows through which the guest sees physical memory.
struct PhysicalView : Area {
  uint32_t physical_base;

  constexpr uint32_t ToPhysical(uint32_t address) const { return address - base + physical_base; }
  constexpr uint32_t ToGuest(uint32_t physical) const { return physical - physical_base + base; }
};

inline constexpr std::array kPhysicalViews{
    PhysicalView{{0xA0000000, kPhysicalMemorySize, kLargePageSize}, 0},
    PhysicalView{{0xC0000000, kPhysicalMemorySize, kHugePageSize}, 0},
    PhysicalView{{0xE0000000, kPhysicalMemorySize - 0x1000, kSmallPageSize}, 0x1000},
};

// Empty for an address outside the views of physical memory.
constexpr std::optional<uint32_t> PhysicalAddress(uint32_t guest_address) {
  for (const PhysicalView& view : kPhysicalViews) {
    if (view.Contains(guest_address)) return view.ToPhysical(guest_address);
  }
  return std::nullopt;
}

}  // namespace qor::memory
