#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <list>
#include <utility>

#include "qor/memory/fault_handler.h"
#include "qor/memory/layout.h"

namespace qor::memory {

// Told that physical memory changes, under the global critical region and on the thread that
// changes it.
//
// `exact` is false for a guest write that was caught before it took place, which is reported as its
// whole page. The result is then the range (start, length) that the listener no longer needs
// watched; what all listeners agree on is unwatched, and (0, 0xFFFFFFFF) leaves it to the others.
//
// `exact` is true when the range was allocated, released, reprotected or filled by the host.
using PhysicalMemoryInvalidationCallback = std::pair<uint32_t, uint32_t> (*)(void* context,
                                                                             uint32_t start,
                                                                             uint32_t length,
                                                                             bool exact);

// Catches the first write to each watched page of physical memory, through any view, by making the
// page read-only. Owned by Memory; any thread.
//
// A fault lifts the protection only in the view that it came through, and arming touches only the
// views that lost it, so a page that is written and re-armed every frame costs two host calls.
class WriteWatches final : public FaultListener {
 public:
  explicit WriteWatches(uint8_t* membase) : membase_(membase) {}

  // The handle removes the listener again. Neither may be called from a listener.
  void* AddListener(PhysicalMemoryInvalidationCallback callback, void* context);
  void RemoveListener(void* handle);

  void Arm(uint32_t start, uint32_t length);
  // Tells the listeners of an exact range and unwatches the pages that it covers entirely.
  void ReportChange(uint32_t start, uint32_t length);

  bool OnFault(const Fault& fault) override;

 private:
  static constexpr uint32_t kPageCount = kPhysicalMemorySize / kSmallPageSize;
  using PageSet = std::bitset<kPageCount>;

  struct Listener {
    PhysicalMemoryInvalidationCallback callback;
    void* context;
  };
  struct PageRange {
    uint32_t first;
    uint32_t end;
  };

  // Returns the pages that may be unwatched, the written one among them.
  PageRange ReportWrite(uint32_t page);
  void SetWatched(PageRange pages, bool watched);
  bool SetReadOnly(size_t view, PageRange pages, bool read_only);
  void GiveUpAllWatches();

  uint8_t* const membase_;
  // All guarded by the global critical region.
  std::list<Listener> listeners_;
  PageSet watched_;
  std::array<PageSet, kPhysicalViews.size()> read_only_;
};

}  // namespace qor::memory
