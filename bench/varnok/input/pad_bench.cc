// What input, camera and HUD cost at each of the game's pad reads in a match, against a lock and a
// clock read.
#include <mutex>

#include "bench/support/allocations/allocation_count.h"
#include "bench/support/ratio.h"
#include "qor/base/clock.h"
#include "qor/logging/log.h"
#include "qor/memory/heap.h"
#include "tests/support/runtime/test_runtime.h"
#include "varnok/input/input.h"

namespace {

// The game's image holds the level's and the players' roots, which are empty between matches.
uint8_t* Base() {
  static test::TestRuntime& runtime = *new test::TestRuntime;
  static const bool committed = [] {
    bool ok = true;
    for (const uint32_t page : {0x82AF0000u, 0x82D50000u}) {
      ok = runtime.memory()->LookupHeap(page)->AllocFixed(page, 0x10000) && ok;
    }
    return ok;
  }();
  if (!committed) qor::FatalError("the image's pages could not be committed");
  return runtime.memory()->virtual_membase();
}

// The order of the pad read, with the mouse still and no menu open.
void PadRead(qor::kernel::Gamepad& pad) {
  uint8_t* const base = Base();
  pad.buttons = pad.buttons | varnok::PulsedButtons();
  varnok::CapturePointsTick(base, true);
  varnok::MapPlayersTick(base, true);
  varnok::ApplyControllerSettings(pad, false, varnok::LocalSeated(base));
  varnok::HudGlyphsTick(false);
  varnok::LookPad(pad, false);
  varnok::SpawnMousePad(pad, true, !varnok::LocalOnFoot());
}

void PadReadWork(benchmark::State& state) {
  qor::kernel::Gamepad pad{};
  for (int i = 0; i < 100; ++i) PadRead(pad);
  for (auto _ : state) {
    pad.right_x = 9000;
    PadRead(pad);
    benchmark::DoNotOptimize(pad);
  }
}
BENCHMARK(PadReadWork);

void LockAndClock(benchmark::State& state) {
  std::mutex mutex;
  for (auto _ : state) {
    mutex.lock();
    mutex.unlock();
    benchmark::DoNotOptimize(qor::Clock::now());
  }
}
BENCHMARK(LockAndClock);

double AllocationsOfPadReads() {
  qor::kernel::Gamepad pad{};
  for (int i = 0; i < 100; ++i) PadRead(pad);
  const uint64_t before = bench::AllocationCount();
  for (int i = 0; i < 1000; ++i) PadRead(pad);
  return static_cast<double>(bench::AllocationCount() - before);
}

const bench::Ratio kPadRead("the pad read's input work against a lock and a clock read",
                            "PadReadWork", "LockAndClock", 30);
const bench::Ratio kNoAllocation("allocations of 1000 pad reads between refreshes",
                                 AllocationsOfPadReads, 0);

}  // namespace
