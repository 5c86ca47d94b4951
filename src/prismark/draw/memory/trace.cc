/*
 * Narrows the log to one page, looked up once, and to 400 lines in a run.
 */
#include "prismark/draw/memory/trace.h"

#include <atomic>

#include "prismark/draw/switches.h"
#include "qor/graphics/memory/page_bitmap.h"

namespace prismark {

uint32_t TracePage() {
  static const uint32_t page =
      (HexSwitch("PMX_TRACE_ADDR") & qor::graphics::xenos::kPhysicalAddressMask) >>
      kTracePageSizeLog2;
  return page;
}

bool TraceLine() {
  constexpr uint64_t kMostLines = 400;
  static std::atomic<uint64_t> lines = 0;
  return lines++ < kMostLines;
}

bool TraceLine(uint32_t address, uint32_t size) {
  const auto pages = qor::graphics::PageRun::Covering(address, size, kTracePageSizeLog2);
  // A traced page below the range wraps to a huge unsigned difference and fails. TraceLine comes
  // last, so other pages use up no lines.
  return TracePage() != 0 && TracePage() - pages.first_page < pages.page_count && TraceLine();
}

}  // namespace prismark
