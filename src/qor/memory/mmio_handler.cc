/*
 * Keeps a list of disjoint device ranges and forwards each load or store to the callback of the
 * range that holds its address. Accesses hold the lock shared while the callback runs, and changes
 * to the list take it exclusively. A callback must therefore not register or unregister a range,
 * as it would wait for itself.
 */
#include "qor/memory/mmio_handler.h"

#include <algorithm>
#include <mutex>

namespace qor::runtime {

MMIOHandler* MMIOHandler::global_handler() {
  // Never destroyed: guest threads may still run while the process exits.
  static MMIOHandler* const handler = new MMIOHandler;
  return handler;
}

bool MMIOHandler::RegisterRange(uint32_t address, uint32_t size, void* context, ReadCallback read,
                                WriteCallback write) {
  // An address below the window wraps to a large offset and is refused: 7EFFFFFF gives FFFFFFFF.
  const uint32_t offset = address - kWindowBase;
  if (size == 0 || offset >= kWindowSize || size > kWindowSize - offset) return false;
  std::unique_lock lock(mutex_);
  const bool overlaps = std::ranges::any_of(ranges_, [&](const Range& range) {
    // The ends are exclusive, so adjacent ranges are allowed. Neither sum can wrap, as the window
    // ends at 80000000.
    return address < range.address + range.size && range.address < address + size;
  });
  if (overlaps) return false;
  ranges_.push_back({address, size, context, read, write});
  return true;
}

void MMIOHandler::UnregisterRange(uint32_t address) {
  std::unique_lock lock(mutex_);
  std::erase_if(ranges_, [address](const Range& range) { return range.address == address; });
}

bool MMIOHandler::CheckLoad(uint32_t address, uint32_t* value) {
  std::shared_lock lock(mutex_);
  const Range* range = Find(address);
  *value = range ? range->read(range->context, address) : 0;
  return range != nullptr;
}

bool MMIOHandler::CheckStore(uint32_t address, uint32_t value) {
  std::shared_lock lock(mutex_);
  const Range* range = Find(address);
  if (range) range->write(range->context, address, value);
  return range != nullptr;
}

// The result points into the vector and is valid only while the caller holds the lock.
const MMIOHandler::Range* MMIOHandler::Find(uint32_t address) const {
  for (const Range& range : ranges_) {
    if (address - range.address < range.size) return &range;
  }
  return nullptr;
}

}  // namespace qor::runtime
