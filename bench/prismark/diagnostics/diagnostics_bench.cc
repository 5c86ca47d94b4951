// A hooked call as the call trace sees it outside a dump, against the atomics it may cost at most.

#include <atomic>
#include <vector>

#include "bench/support/ratio.h"
#include "prismark/diagnostics/trace/trace.h"
#include "qor/cvar/registry.h"

namespace prismark {
namespace {

void TracedCall(benchmark::State& state) {
  qor::cvar::SetFlagByName("prismark_trace", "true");
  const Profile profile;
  const std::unique_ptr<TraceListener> trace = trace::Initialize(profile);
  if (!trace) {
    state.SkipWithError("no trace");
    return;
  }
  std::vector<uint8_t> memory(0x10000);
  PPCContext context{};
  context.r3.u64 = 0x1000;
  for (auto _ : state) {
    trace->OnEnter(Call::kSetTexture, context, memory.data(), /*nested=*/false,
                   /*other_thread=*/false);
    trace->OnLeave(Call::kSetTexture, context, memory.data());
  }
}

void AtomicAddAndExchange(benchmark::State& state) {
  std::atomic<uint32_t> count = 0, device = 0;
  uint32_t value = 0;
  for (auto _ : state) {
    count.fetch_add(1, std::memory_order_relaxed);
    benchmark::DoNotOptimize(device.exchange(++value));
  }
}

BENCHMARK(TracedCall);
BENCHMARK(AtomicAddAndExchange);

const bench::Ratio kRatios[]{
    {"a traced call outside a dump against an atomic add and an exchange", "TracedCall",
     "AtomicAddAndExchange", 4},
};

}  // namespace
}  // namespace prismark
