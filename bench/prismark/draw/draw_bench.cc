// The costs of the draw path: recording warm draws, keeping the mirror current, matching objects.
#include <malloc.h>
#include <xxhash.h>

#include <cstring>
#include <limits>

#include "bench/prismark/support/bare_draws.h"
#include "bench/support/allocations/allocation_count.h"
#include "bench/support/ratio.h"
#include "tests/support/draw_path/draw_rig.h"

namespace prismark {
namespace {

namespace xenos = qor::graphics::xenos;
using test::DrawRig;

// WarmDraws and BareDraws must record the same number, since their ratio compares whole
// iterations.
constexpr uint32_t kDraws = 5000;

// Textured draws without area, with changing constants and four textures.
class WarmScene {
 public:
  // Three complete frames run before the caller measures, so that work done on first use is over
  // by then. Anything timed or counted afterwards belongs to a repeated frame.
  explicit WarmScene(uint32_t draws = kDraws) : draws_(draws) {
    rig_.VertexShader(fmt::format("{}alloc interpolators; mov o0, r2", DrawRig::kTransformVertex));
    rig_.PixelShader("tfetch2D r0, r0.xy, tf0; alloc colors; mul oC0, r0, c0");
    rig_.DepthTest(xenos::CompareFunction::kLess);
    rig_.Rectangle(0, 0, 0, 0);
    for (int frame = 0; frame < 3; ++frame) {
      Record();
      Finish();
    }
  }

  void Record() {
    for (uint32_t i = 0; i < draws_; ++i) {
      rig_.VertexConstant(0, {static_cast<float>(i)});
      // The texture changes every 16 draws and goes round four addresses: draw 0 binds 0x100000,
      // draw 16 0x110000, draw 48 0x130000, and draw 64 is back at 0x100000.
      if (i % 16 == 0) {
        const uint32_t address = 0x100000 + i / 16 % 4 * 0x10000;
        rig_.BindTexture(DrawRig::Texture2D(address, 64, 64, xenos::TextureFormat::k_8_8_8_8));
      }
      rig_.Submit();
    }
  }
  // Closes the frame that Record filled and waits for the GPU, so that the next frame doesn't
  // compete with this one.
  DrawStats Finish() {
    const DrawStats stats = rig_.EndFrame();
    rig_.device.context()->WaitForIdle();
    return stats;
  }

 private:
  const uint32_t draws_;
  DrawRig rig_{{.validation = false}};
};

void WarmDraws(benchmark::State& state) {
  WarmScene scene;
  for (auto _ : state) {
    scene.Record();
    // Only recording is timed. The count is checked because skipped draws would make the result
    // look cheap.
    state.PauseTiming();
    if (scene.Finish().drawn != kDraws) state.SkipWithError("draws were skipped");
    state.ResumeTiming();
  }
}

void BareDraws(benchmark::State& state) {
  gfx::TimeBareDraws(
      state, kDraws,
      sizeof(SharedConstants::system) + sizeof(SharedConstants::fetch) + 5 * sizeof(Float4));
}

double AllocationsAndDescriptorWrites() {
  WarmScene scene;
  const uint64_t before = bench::AllocationCount();
  scene.Record();
  // Taken before Finish, so allocations at the end of the frame are left out. With the limit of
  // 0.001 for each draw, the 5000 draws may make 5 allocations and descriptor writes together.
  const uint64_t allocations = bench::AllocationCount() - before;
  return static_cast<double>(allocations + scene.Finish().bindings_set) / kDraws;
}

// Bytes that the heap holds after thousands of frames more than after the first hundred, in KiB.
double HeapGrowthOverFrames() {
  constexpr uint32_t kDrawsInAFrame = 100, kSettlingFrames = 100, kFrames = 3000;
  WarmScene scene(kDrawsInAFrame);
  bool all_drawn = true;
  const auto run = [&](uint32_t frames) {
    for (uint32_t frame = 0; frame < frames; ++frame) {
      scene.Record();
      // The &= doesn't short-circuit, so Finish runs for every frame even after one has failed.
      all_drawn &= scene.Finish().drawn == kDrawsInAFrame;
    }
    return static_cast<double>(mallinfo2().uordblks);
  };
  // A statement of its own, because the operands of a subtraction have no fixed order and the
  // settling frames must come first.
  const double settled = run(kSettlingFrames);
  const double growth = (run(kFrames) - settled) / 1024;
  // A frame with skipped draws makes the figure meaningless, so NaN is returned instead of a
  // growth that might pass.
  return all_drawn ? growth : std::numeric_limits<double>::quiet_NaN();
}

constexpr uint32_t kRange = 4 << 20;

struct MirrorRig {
  MirrorRig() {
    mirror.Initialize();
    std::memset(bytes, 1, kRange);
  }
  void Finish() {
    context->FinishFrame();
    context->WaitForIdle();
  }

  // Members are built in this order: the flag is set before the guest's memory exists, and the
  // mirror comes last because it takes both the memory and the context.
  test::ScopedFlag no_map_ahead{"prismark_map_guest_memory", "false"};
  test::GuestGpu guest;
  uint8_t* bytes = guest.memory->physical_membase();
  gfx::Ref<gfx::Context> context = gfx::Context::Create(gfx::RenderDevice::Create({}));
  GuestMemory mirror{*guest.memory, context};
};

void CompareUnwatched(benchmark::State& state) {
  MirrorRig rig;
  // Repeats until the mirror reports committed copy bytes. The timed requests then follow one
  // another with no invalidation and no change to the memory between them.
  while (rig.mirror.committed_copy_bytes() == 0) {
    rig.mirror.InvalidateAllPages();
    rig.mirror.RequestRange(0, kRange);
  }
  for (auto _ : state) rig.mirror.RequestRange(0, kRange);
}

void Memcmp(benchmark::State& state) {
  // Equal contents force memcmp through all 4 MiB, as a difference would end it early.
  const std::vector<uint8_t> a(kRange, 1), b(kRange, 1);
  for (auto _ : state) benchmark::DoNotOptimize(std::memcmp(a.data(), b.data(), kRange));
}

void UploadChanged(benchmark::State& state) {
  MirrorRig rig;
  // Never used again: it is held for its lifetime, which spans the warm-up and the timed loop.
  const GuestMemory::TextureRequest stays_watched(rig.mirror);
  // Finishes the frame before touching the memory, then reports the whole range as changed. The
  // fill starts at 2, since the rig wrote 1, and each fill differs from the last even when the
  // byte wraps from 255 to 0.
  auto rewrite = [&rig, value = uint8_t{1}]() mutable {
    rig.Finish();
    std::memset(rig.bytes, ++value, kRange);
    rig.mirror.MemoryInvalidationCallback(0, kRange, /*exact=*/true);
  };
  // The first uploads fault their staging memory in.
  for (int i = 0; i < 4; ++i) {
    rewrite();
    rig.mirror.RequestRange(0, kRange);
  }
  for (auto _ : state) {
    state.PauseTiming();
    rewrite();
    state.ResumeTiming();
    rig.mirror.RequestRange(0, kRange);
  }
}

void CopyTwiceAndHash(benchmark::State& state) {
  std::vector<uint8_t> guest(kRange, 1), scratch(kRange, 2), staging(kRange, 3);
  for (auto _ : state) {
    std::memcpy(scratch.data(), guest.data(), kRange);
    // Hashes the scratch copy, not the guest's bytes, so the baseline is copy, hash, copy.
    benchmark::DoNotOptimize(XXH3_64bits(scratch.data(), kRange));
    std::memcpy(staging.data(), scratch.data(), kRange);
    benchmark::DoNotOptimize(staging.data());
  }
}

void Match(benchmark::State& state) {
  ObjectMotion motion;
  std::array<Float4, 8> values{};
  const uint8_t registers[] = {0, 1, 2, 3, 4, 5, 6, 7};
  for (auto _ : state) {
    for (uint64_t key = 0; key < static_cast<uint64_t>(state.range(0)); ++key) {
      values[0][3] += 1;
      // Multiplying by an odd constant modulo 2^64 spreads the keys over all bits and keeps them
      // distinct, so each key comes once a frame.
      benchmark::DoNotOptimize(motion.Match(key * 0x9E3779B97F4A7C15, {values, registers}));
    }
    motion.EndFrame();
  }
}

BENCHMARK(WarmDraws)->Iterations(10);
BENCHMARK(BareDraws)->Iterations(10);
// Each pair is bound by memory bandwidth, which a loaded machine's other programs share.
const bench::Turns kCompareTurns(9, {{"CompareUnwatched", CompareUnwatched, 100},
                                     {"Memcmp", Memcmp, 100}});
const bench::Turns kUploadTurns(9, {{"UploadChanged", UploadChanged, 40},
                                    {"CopyTwiceAndHash", CopyTwiceAndHash, 40}});
BENCHMARK(Match)->Arg(1000)->Arg(4000)->Iterations(30);

const bench::Ratio kDrawRatio("5000 warm draws against bare Vulkan", "WarmDraws", "BareDraws", 6);
const bench::Ratio kQuiet("allocations and descriptor writes for each warm draw",
                          AllocationsAndDescriptorWrites, 0.001);
const bench::Ratio kNoGrowth("heap growth over 3000 warm frames, KiB", HeapGrowthOverFrames, 64);
const bench::Ratio kCompare("unchanged unwatched pages against memcmp", "CompareUnwatched",
                            "Memcmp", 1.5);
const bench::Ratio kUpload("changed pages against two copies and a hash", "UploadChanged",
                           "CopyTwiceAndHash", 1.5);
// Linear matching would give 4 and quadratic matching 16, so 6 allows for cache effects but not
// for a search through all objects.
const bench::Ratio kMatch("matching four times the keys", "Match/4000", "Match/1000", 6);

}  // namespace
}  // namespace prismark
