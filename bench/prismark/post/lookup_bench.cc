// What the renderer asks for at every draw or resolve, against the least that it could cost.

#include <xxhash.h>

#include "bench/support/ratio.h"
#include "prismark/device/resolved_textures.h"
#include "prismark/post/camera_vote.h"

namespace prismark {
namespace {

constexpr uint32_t kEntries = 4096;
constexpr uint32_t kResolveBytes = 1280 * 720 * 4;

// The operators group as ((index * 1237) % 4096) << 12. As 1237 is odd, 4096 successive indices
// reach every entry once: index 1 gives 0x4D5000, and index 4 gives 4948 % 4096 = 852, or
// 0x354000.
uint32_t ScatteredAddress(uint32_t index) { return index * 1237 % kEntries << 12; }

// Serves as the mirror that the textures watch, with its own memory and no buffer. The textures
// are declared last so that the device and memory are built before them and destroyed after them.
class Cache : ResolveMirror {
 public:
  Cache() {
    textures.Initialize(device_, {});
    textures.Watch(this);
    std::memset(textures.physical_membase(), 1, kResolveBytes);
  }

  ResolvedTexture* Add(uint32_t address) {
    return textures.GetOrCreate(address, 6, 1, 1, 1, false, false);
  }

 private:
  qor::memory::Memory& runtime_memory() const override { return *memory_; }
  gfx::Buffer* buffer() const override { return nullptr; }
  void ResolveWritten(uint32_t, uint32_t) override {}

  gfx::Ref<gfx::RenderDevice> device_ = gfx::RenderDevice::Create({});
  std::unique_ptr<qor::memory::Memory> memory_ = qor::memory::Memory::Create();

 public:
  ResolvedTextures textures;
};

void FindNewest(benchmark::State& state) {
  Cache cache;
  // These are exactly the addresses that ScatteredAddress yields, so every lookup finds its entry,
  // here and in MapLookup.
  for (uint32_t i = 0; i < kEntries; ++i) cache.Add(i << 12);
  uint32_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(cache.textures.FindNewest(ScatteredAddress(i++)));
}

void MapLookup(benchmark::State& state) {
  std::map<uint32_t, uint32_t> map;
  for (uint32_t i = 0; i < kEntries; ++i) map[i << 12] = i;
  uint32_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(map.find(ScatteredAddress(i++)));
}

void Touch(benchmark::State& state, bool first) {
  Cache cache;
  ResolvedTexture* texture = cache.Add(0);
  for (auto _ : state) {
    // Clearing the flag makes every call a first one. Otherwise only the loop's first call is, and
    // its cost is spread over 100,000 iterations.
    if (first) texture->watched = false;
    cache.textures.Touch(texture, kResolveBytes);
  }
}

void Hash(benchmark::State& state) {
  const Cache cache;
  for (auto _ : state) {
    benchmark::DoNotOptimize(XXH3_64bits(cache.textures.physical_membase(), kResolveBytes));
  }
}

void Offer(benchmark::State& state, bool repeated) {
  const Mat4d previous{1.5, 0, 0.2, 3, 0, 2, 0, 1, 0.1, 0, 1, 4.9, 0.1, 0, 1, 5};
  std::array current{previous, previous};
  // With repeated set, both entries stay equal and each call offers the same pair. Otherwise the
  // entries differ in one element, and alternating them means that no call repeats the one just
  // before it.
  current[1][3] += repeated ? 0 : 1;
  CameraVote vote;
  size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(vote.Offer(current[i++ % 2], previous));
}

BENCHMARK(FindNewest)->Iterations(1'000'000);
BENCHMARK(MapLookup)->Iterations(1'000'000);
BENCHMARK_CAPTURE(Touch, first, true)->Iterations(200);
BENCHMARK_CAPTURE(Touch, repeated, false)->Iterations(100'000);
BENCHMARK(Hash)->Iterations(200);
BENCHMARK_CAPTURE(Offer, repeated, true)->Iterations(1'000'000);
BENCHMARK_CAPTURE(Offer, new, false)->Iterations(200'000);

// The part after the slash is the case name given to BENCHMARK_CAPTURE. A first Touch may cost its
// hash and 30 percent more, a repeated one a hundredth of the hash.
const bench::Ratio kRatios[]{
    {"FindNewest among 4096 against a map lookup", "FindNewest", "MapLookup", 3},
    {"a first Touch against hashing its bytes", "Touch/first", "Hash", 1.3},
    {"a repeated Touch against hashing its bytes", "Touch/repeated", "Hash", 0.01},
    {"a repeated Offer against a new pair", "Offer/repeated", "Offer/new", 0.25},
};

}  // namespace
}  // namespace prismark
