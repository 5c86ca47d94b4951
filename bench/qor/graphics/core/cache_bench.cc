/*
 * Measures what the shared memory, texture and render target caches cost once they are filled:
 * repeated requests, rebinding, watches and unchanged draws. The scenes fill the caches before the
 * timed loops. Running the same work with few and with many cached objects shows whether its cost
 * grows with their number. One function counts allocations instead of time. The table at the end
 * refers to benchmarks by their registered names, arguments included, so both must change
 * together.
 */
#include <cstring>
#include <vector>

#include "bench/support/allocations/allocation_count.h"
#include "bench/support/ratio.h"
#include "tests/support/gpu_core/plain_render_targets.h"
#include "tests/support/gpu_core/plain_textures.h"

namespace qor::graphics {
namespace {

constexpr uint32_t kRangeSize = 16 << 20;

void RequestValidRange(benchmark::State& state) {
  test::GuestGpu gpu;
  test::ArraySharedMemory shared(*gpu.memory);
  // This first request makes the 16 MiB valid outside the timing, so the loop repeats a request
  // with nothing left to load.
  shared.RequestRange(0, kRangeSize);
  for (auto _ : state) benchmark::DoNotOptimize(shared.RequestRange(0, kRangeSize));
}
BENCHMARK(RequestValidRange);

void CopyRange(benchmark::State& state) {
  std::vector<uint8_t> from(kRangeSize, 1), to(kRangeSize);
  for (auto _ : state) {
    benchmark::DoNotOptimize(std::memcpy(to.data(), from.data(), kRangeSize));
    // Makes the compiler assume that the copied bytes are read, so that it can't drop the copy.
    benchmark::ClobberMemory();
  }
}
BENCHMARK(CopyRange);

// Textures of 16 KiB, 32 KiB apart.
struct TextureScene {
  static constexpr uint32_t kBoundMask = 0xFF;

  explicit TextureScene(uint32_t count) {
    // Counts down so that textures 7 to 0 are bound last and stay in the slots of their own
    // number, whatever the count. The test comes before the decrement, which ends the unsigned
    // loop after 0.
    for (uint32_t i = count; i-- > 0;) cache.Bind(i % 8, Fetch(i));
  }
  static uint32_t Address(uint32_t i) { return (i + 1) << 15; }
  static xenos::yu_gpu_texture_fetch_t Fetch(uint32_t i) {
    return test::PlainTextures::Fetch(Address(i));
  }

  test::GuestGpu gpu;
  test::ArraySharedMemory shared{*gpu.memory};
  test::PlainTextures cache{gpu, shared};
};

void RebindTextures(benchmark::State& state) {
  TextureScene scene(state.range(0));
  uint32_t next = 0;
  // Cycles through the first ten textures, which exist in both sizes of scene, so only the number
  // of other textures differs.
  for (auto _ : state)
    benchmark::DoNotOptimize(scene.cache.Bind(0, TextureScene::Fetch(next++ % 10)));
}
BENCHMARK(RebindTextures)->Arg(10)->Arg(10000);

void FireWatch(benchmark::State& state) {
  TextureScene scene(state.range(0));
  RangeWatch watch([](void*) {}, nullptr);
  // Texture 2 covers 0x18000 to 0x1C000 and texture 3 starts at 0x20000. This address, 0x1F000,
  // lies in the gap, so the invalidation hits the watch but no texture.
  const uint32_t between_textures = TextureScene::Address(3) - 4096;
  for (auto _ : state) {
    scene.shared.WatchRange(watch, between_textures, 1);
    scene.shared.MemoryInvalidationCallback(between_textures, 1, /*exact=*/true);
  }
}
BENCHMARK(FireWatch)->Arg(10)->Arg(10000);

// Every target owns some tiles; the draw uses the last of them.
struct TargetScene {
  explicit TargetScene(uint32_t count) {
    gpu.SetSurface(320);
    gpu.SetScissor(320, 32);
    for (uint32_t i = 0; i < count; ++i) {
      // Bases go up in steps of 10, from 10 to 2000 for 200 targets. The last one stays in the
      // registers, so the timed draws repeat it.
      gpu.regs.Set(reg::RB_COLOR_INFO{.color_base = 10 * (i + 1)});
      cache.Draw(true, 0xF);
    }
  }

  test::GuestGpu gpu;
  test::PlainRenderTargets cache{gpu};
};

void UpdateTargets(benchmark::State& state) {
  TargetScene scene(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(scene.cache.Draw(true, 0xF));
}
BENCHMARK(UpdateTargets)->Arg(10)->Arg(200);

double AllocationsOfUnchangedDraws() {
  TextureScene textures(100);
  TargetScene targets(10);
  // Read after both scenes are built, so that their own allocations don't count.
  const uint64_t before = bench::AllocationCount();
  for (int draw = 0; draw < 100; ++draw) {
    // Reports all eight slots as written although their values are the same, as when a guest
    // rewrites its constants between draws.
    textures.cache.TextureFetchConstantsWritten(TextureScene::kBoundMask);
    textures.cache.RequestTextures(TextureScene::kBoundMask);
    textures.shared.RequestRange(TextureScene::Address(0), 4096);
    targets.cache.Draw(true, 0xF);
  }
  return static_cast<double>(bench::AllocationCount() - before);
}

const bench::Ratio kRatios[] = {
    {"allocations of unchanged draws", AllocationsOfUnchangedDraws, 0},
    {"request of valid pages against memcpy", "RequestValidRange", "CopyRange", 0.01},
    {"texture request among 10000 against 10", "RebindTextures/10000", "RebindTextures/10", 1.5},
    {"watch among 10000 textures against 10", "FireWatch/10000", "FireWatch/10", 1.5},
    {"target update among 200 against 10", "UpdateTargets/200", "UpdateTargets/10", 1.5},
};

}  // namespace
}  // namespace qor::graphics
