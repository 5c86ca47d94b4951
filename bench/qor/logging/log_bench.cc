/*
 * Counts the heap allocations of 10,000 debug lines sent to a logger that only takes errors, and
 * holds them to zero. The ratio calls the counting function itself, with no timed benchmark
 * involved.
 */
#include <string>

#include "bench/support/allocations/allocation_count.h"
#include "bench/support/ratio.h"
#include "qor/logging/log.h"

namespace {

const qor::LogCategoryId kQuiet = qor::RegisterLogCategory("bench_quiet");
void QuietLogger() { qor::GetLoggerRaw(kQuiet)->set_level(qor::LogLevel::kError); }

double AllocationsOfQuietLines() {
  QuietLogger();
  // Too long for the buffer inside a string, so any copy of it would show up as an allocation.
  const std::string name(64, 'x');
  const uint64_t before = bench::AllocationCount();
  for (int i = 0; i < 10000; ++i) QOR_LOG(kQuiet, qor::LogLevel::kDebug, "{} {}", name, i);
  return static_cast<double>(bench::AllocationCount() - before);
}

const bench::Ratio kNoAllocation("allocations of 10000 log lines below the level",
                                 AllocationsOfQuietLines, 0);

}  // namespace
