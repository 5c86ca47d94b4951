// A hooked call as the call trace sees it outside a dump, against the atomics it may cost at most,
// and the memory that a draw verification holds.

#include <malloc.h>

#include <atomic>
#include <optional>
#include <vector>

#include "bench/support/ratio.h"
#include "prismark/diagnostics/trace/trace.h"
#include "prismark/diagnostics/verify/verification.h"
#include "qor/cvar/registry.h"
#include "qor/graphics/shader/shader.h"
#include "tests/support/direct3d/fake_device.h"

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

// The game's draws, each captured by a verification and executed once by the command processor.
class VerifiedDraws : StateObserver {
 public:
  static constexpr uint32_t kDraws = 2000;

  VerifiedDraws() { StartHooks(game_.profile(), {.observer = this}); }

  // In bytes that the heap hands out.
  static double HeapInUse() { return static_cast<double>(mallinfo2().uordblks); }

  void Run() {
    for (uint32_t i = 0; i < kDraws; ++i) {
      const uint32_t address = ToPhysical(game_.next_packet());
      game_.Call(Call::kDrawVertices, {}, test::PacketStream().Draw(kTriangles, 3));
      verification_->OnGpuDraw({.packet_address = address,
                                .registers = gpu_.values.data(),
                                .vertex_constants = &reads_});
    }
  }
  void End() { verification_.reset(); }

 private:
  static constexpr auto kTriangles = qor::graphics::xenos::PrimitiveType::kTriangleList;

  void OnLeave(const TrackedCall& call, const StateTracker& tracker) override {
    verification_->Capture(call, tracker, /*frame=*/1);
    gpu_ = tracker.values();
  }
  void OnRecorded(uint32_t, uint32_t) override {}
  void OnFrameEnd(uint32_t) override {}

  test::FakeDevice game_;
  observer::RecordedStretches recorded_;
  std::optional<observer::Verification> verification_{std::in_place, game_.profile(), recorded_, 1,
                                                      1};
  qor::graphics::RegisterFile gpu_;
  qor::graphics::ConstantRegisterMap reads_{.float_bitmap = {1}};
};

// What the verification holds for each draw, and what is left of it once it has gone, in KiB.
struct HeldMemory {
  double per_draw = 0, left = 0;
};

const HeldMemory& VerificationMemory() {
  static const HeldMemory held = [] {
    VerifiedDraws draws;
    const double before = VerifiedDraws::HeapInUse();
    draws.Run();
    const double during = VerifiedDraws::HeapInUse();
    draws.End();
    return HeldMemory{(during - before) / VerifiedDraws::kDraws / 1024,
                      (VerifiedDraws::HeapInUse() - before) / 1024};
  }();
  return held;
}

BENCHMARK(TracedCall);
BENCHMARK(AtomicAddAndExchange);

const bench::Ratio kRatios[]{
    {"a traced call outside a dump against an atomic add and an exchange", "TracedCall",
     "AtomicAddAndExchange", 4},
    {"KiB that a verification holds for each draw", [] { return VerificationMemory().per_draw; },
     56},
    {"KiB left of 2000 draws' verification once it has gone",
     [] { return VerificationMemory().left; }, 16},
};

}  // namespace
}  // namespace prismark
