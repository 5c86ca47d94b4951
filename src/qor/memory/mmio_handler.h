#pragma once

#include <cstdint>
#include <shared_mutex>
#include <vector>

namespace qor::runtime {

// Routes the guest's accesses to the device window to the devices that registered a range in it.
// Addresses are guest addresses, and values are numbers, not memory images. Any thread.
class MMIOHandler {
 public:
  // Called on the guest thread that makes the access.
  using ReadCallback = uint32_t (*)(void* context, uint32_t address);
  using WriteCallback = void (*)(void* context, uint32_t address, uint32_t value);

  static constexpr uint32_t kWindowBase = 0x7F000000;
  static constexpr uint32_t kWindowSize = 0x01000000;

  // Never null.
  static MMIOHandler* global_handler();

  // False when the range is empty, leaves the window or overlaps a registered one.
  bool RegisterRange(uint32_t address, uint32_t size, void* context, ReadCallback read,
                     WriteCallback write);
  // Removes the range that starts at the address, once the accesses under way have returned.
  void UnregisterRange(uint32_t address);

  // False when no device answers; a load then yields 0 and a store is dropped.
  bool CheckLoad(uint32_t address, uint32_t* value);
  bool CheckStore(uint32_t address, uint32_t value);

 private:
  struct Range {
    uint32_t address;
    uint32_t size;
    void* context;
    ReadCallback read;
    WriteCallback write;
  };

  const Range* Find(uint32_t address) const;

  std::shared_mutex mutex_;
  std::vector<Range> ranges_;
};

}  // namespace qor::runtime
