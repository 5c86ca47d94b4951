/*
 * Keeps two records under the global critical region: which physical pages are watched, and which
 * pages each view holds read-only. Arming sets both. A write fault is mapped to its physical page,
 * the listeners are asked if that page is still watched, and the agreed pages become writable in
 * the faulting view alone. A later fault through another view then finds the watch gone and calls
 * no listener. If the host refuses a change while arming or handling a fault, all watches are
 * dropped.
 */
#include "qor/memory/write_watches.h"

#include <algorithm>

#include "qor/base/bits.h"
#include "qor/logging/log.h"
#include "qor/memory/global_critical_region.h"
#include "qor/memory/host_pages.h"

namespace qor::memory {
namespace {

using thread::global_critical_region;

// Adds in 64 bits because a length of 0xFFFFFFFF is legal: from 0x1000 a 32-bit sum would wrap to
// 0xFFF.
uint32_t ClampedEnd(uint32_t start, uint32_t length) {
  return static_cast<uint32_t>(std::min<uint64_t>(uint64_t{start} + length, kPhysicalMemorySize));
}

}  // namespace

void* WriteWatches::AddListener(PhysicalMemoryInvalidationCallback callback, void* context) {
  const auto lock = global_critical_region::Acquire();
  // The element's address is the handle; a std::list never moves its elements, so it stays valid
  // while others come and go.
  return &listeners_.emplace_back(Listener{callback, context});
}

void WriteWatches::RemoveListener(void* handle) {
  const auto lock = global_critical_region::Acquire();
  listeners_.remove_if([handle](const Listener& listener) { return &listener == handle; });
}

void WriteWatches::Arm(uint32_t start, uint32_t length) {
  if (length == 0 || start >= kPhysicalMemorySize) return;
  const PageRange pages{start / kSmallPageSize,
                        DivRoundUp(ClampedEnd(start, length), kSmallPageSize)};
  const auto lock = global_critical_region::Acquire();
  SetWatched(pages, true);
  for (size_t view = 0; view < kPhysicalViews.size(); ++view) {
    if (!SetReadOnly(view, pages, true)) return GiveUpAllWatches();
  }
}

void WriteWatches::ReportChange(uint32_t start, uint32_t length) {
  if (length == 0 || start >= kPhysicalMemorySize) return;
  const uint32_t end = ClampedEnd(start, length);
  // Rounds inward, where Arm rounds outward, since a partly covered page also holds unchanged
  // bytes. With 4 KiB pages, 0x1800 to 0x3000 arms pages 1 and 2 but unwatches only page 2. A
  // range strictly inside one page yields an empty one.
  const PageRange covered{DivRoundUp(start, kSmallPageSize), end / kSmallPageSize};
  const auto lock = global_critical_region::Acquire();
  // Cleared before the callbacks, so a listener that arms the range again keeps its watch.
  SetWatched(covered, false);
  // Fresh memory is about to be written, which should not cost a fault a page. A view that stays
  // read-only recovers at its next fault.
  for (size_t view = 0; view < kPhysicalViews.size(); ++view) SetReadOnly(view, covered, false);
  for (const Listener& listener : listeners_) {
    listener.callback(listener.context, start, end - start, /*exact=*/true);
  }
}

bool WriteWatches::OnFault(const Fault& fault) {
  // An address below the base wraps to a huge offset, so the one upper bound rejects both sides.
  const uintptr_t offset =
      reinterpret_cast<uintptr_t>(fault.address) - reinterpret_cast<uintptr_t>(membase_);
  if (!fault.is_write || offset >= kGuestSpaceSize) return false;
  const auto address = static_cast<uint32_t>(offset);
  const auto view = std::ranges::find_if(
      kPhysicalViews, [address](const PhysicalView& each) { return each.Contains(address); });
  if (view == kPhysicalViews.end()) return false;

  const uint32_t page = view->ToPhysical(address) / kSmallPageSize;
  const auto lock = global_critical_region::Acquire();
  // The page is unwatched already when another thread or another view came first.
  const PageRange pages = watched_[page] ? ReportWrite(page) : PageRange{page, page + 1};
  SetWatched(pages, false);
  if (!SetReadOnly(view - kPhysicalViews.begin(), pages, false)) GiveUpAllWatches();
  return true;
}

WriteWatches::PageRange WriteWatches::ReportWrite(uint32_t page) {
  PageRange agreed{0, kPageCount};
  for (const Listener& listener : listeners_) {
    const auto [start, length] =
        listener.callback(listener.context, page * kSmallPageSize, kSmallPageSize, /*exact=*/false);
    agreed.first = std::max(agreed.first, start / kSmallPageSize);
    agreed.end = std::min(agreed.end, DivRoundUp(ClampedEnd(start, length), kSmallPageSize));
  }
  // Without a choice, or when the answers exclude the written page, only that page is released; it
  // must be, or the write would fault forever.
  const bool nobody_chose = agreed.first == 0 && agreed.end == kPageCount;
  if (nobody_chose || page < agreed.first || page >= agreed.end) return {page, page + 1};
  return agreed;
}

void WriteWatches::SetWatched(PageRange pages, bool watched) {
  for (uint32_t page = pages.first; page < pages.end; ++page) watched_[page] = watched;
}

bool WriteWatches::SetReadOnly(size_t view_index, PageRange pages, bool read_only) {
  const PhysicalView& view = kPhysicalViews[view_index];
  PageSet& state = read_only_[view_index];
  // One host call covers everything from the first page that differs to the last.
  pages.first = std::max(pages.first, view.physical_base / kSmallPageSize);
  while (pages.first < pages.end && state[pages.first] == read_only) ++pages.first;
  while (pages.first < pages.end && state[pages.end - 1] == read_only) --pages.end;
  if (pages.first >= pages.end) return true;

  if (!Protect(membase_ + view.ToGuest(pages.first * kSmallPageSize),
               size_t{pages.end - pages.first} * kSmallPageSize,
               read_only ? PageAccess::kReadOnly : PageAccess::kReadWrite)) {
    return false;
  }
  // Recorded only after the host agreed, so a failed call leaves the record unchanged.
  for (uint32_t page = pages.first; page < pages.end; ++page) state[page] = read_only;
  return true;
}

// The host limits how finely a process may split its mappings. Making every view writable joins
// them again, and the listeners re-arm what they still use.
void WriteWatches::GiveUpAllWatches() {
  // Callers already hold the critical region and ReportChange takes it again, so it must be
  // recursive. The records are reset first, which spares ReportChange any further host calls.
  for (const PhysicalView& view : kPhysicalViews) {
    if (!Protect(membase_ + view.base, view.size, PageAccess::kReadWrite)) {
      FatalError("The protection of guest physical memory cannot be changed");
    }
  }
  for (PageSet& state : read_only_) state.reset();
  ReportChange(0, kPhysicalMemorySize);
}

}  // namespace qor::memory
