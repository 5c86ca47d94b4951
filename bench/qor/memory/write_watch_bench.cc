/*
 * Times a round of protecting a page and taking the fault of the next write to it, once through
 * the write watch of Memory and once with bare mprotect and a SIGSEGV handler, then compares the
 * two.
 */
#include <sys/mman.h>

#include <csignal>

#include "bench/support/ratio.h"
#include "qor/memory/memory.h"

namespace qor::memory {
namespace {

// Both cases use a page in the middle of a shared mapping, so the host splits and joins alike.
constexpr uint32_t kOffset = 0x100000;

// Answers with the range exactly as given, asking for no wider one.
std::pair<uint32_t, uint32_t> OnInvalidated(void*, uint32_t start, uint32_t length, bool) {
  return {start, length};
}

void WatchedWrite(benchmark::State& state) {
  const auto memory = Memory::Create();
  memory->RegisterPhysicalMemoryInvalidationCallback(OnInvalidated, nullptr);
  auto* byte = memory->TranslateVirtual<volatile uint8_t>(kPhysicalViews[0].ToGuest(kOffset));
  for (auto _ : state) {
    // The write ends the watch on its page, so each iteration has to set it again to get a fault.
    memory->EnablePhysicalMemoryAccessCallbacks(kOffset, kSmallPageSize);
    *byte = 1;
  }
}
BENCHMARK(WatchedWrite);

void BareFault(benchmark::State& state) {
  void* mapping = mmap(nullptr, kPhysicalMemorySize, PROT_READ | PROT_WRITE,
                       MAP_SHARED | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  uint8_t* page = static_cast<uint8_t*>(mapping) + kOffset;
  struct sigaction action {};
  struct sigaction previous {};
  action.sa_flags = SA_SIGINFO;
  action.sa_sigaction = [](int, siginfo_t* info, void*) {
    // Once the page is writable, returning from the handler repeats the store, which now succeeds.
    // The fault address can go to mprotect unrounded because the store hits the first byte of the
    // page.
    mprotect(info->si_addr, kSmallPageSize, PROT_READ | PROT_WRITE);
  };
  sigaction(SIGSEGV, &action, &previous);
  for (auto _ : state) {
    mprotect(page, kSmallPageSize, PROT_READ);
    *static_cast<volatile uint8_t*>(page) = 1;
  }
  // Puts the earlier handler back before the mapping goes, so later benchmarks don't run with this
  // one.
  sigaction(SIGSEGV, &previous, nullptr);
  munmap(mapping, kPhysicalMemorySize);
}
BENCHMARK(BareFault);

const bench::Ratio kFault("a write watch against a bare mprotect and signal", "WatchedWrite",
                          "BareFault", 1.5);

}  // namespace
}  // namespace qor::memory
