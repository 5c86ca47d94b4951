// PMX_TRACE_ADDR: the log follows what happens to one page of guest memory.
#pragma once

#include <cstdint>

namespace prismark {

inline constexpr uint32_t kTracePageSizeLog2 = 12;

// 0 without tracing.
uint32_t TracePage();
inline uint32_t TraceAddress() { return TracePage() << kTracePageSizeLog2; }

// Counts a line; false once the run has had its 400. Any thread.
bool TraceLine();
// The same, for a line about a range of bytes, which must touch the traced page.
bool TraceLine(uint32_t address, uint32_t size);

}  // namespace prismark
