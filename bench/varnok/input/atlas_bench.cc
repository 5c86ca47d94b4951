// Redrawing the prompts of a 512 x 512 atlas, against one FNV-1a pass over the same 1 MiB.
#include <vector>

#include "bench/support/ratio.h"
#include "qor/base/hash.h"
#include "qor/cvar/registry.h"
#include "varnok/app/info/folders.h"
#include "varnok/input/hud/atlas_patch.h"

namespace {

constexpr uint32_t kSide = 512;

const std::vector<uint8_t>& Guest() {
  static const std::vector<uint8_t> guest = [] {
    std::vector<uint8_t> bytes(kSide * kSide * 4);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 131 >> 7);
    return bytes;
  }();
  return guest;
}

// The game's own rectangles of its HUD atlas, with the hash of this picture.
std::array<varnok::Atlas, 1> Table() {
  varnok::Atlas atlas = varnok::Atlases()[3];
  atlas.hash = qor::Fnv1a(Guest());
  return {atlas};
}

void Hash(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(qor::Fnv1a(Guest()));
}
BENCHMARK(Hash);

void Repatch(benchmark::State& state) {
  qor::cvar::SetFlagByName("vn_button_prompts", "ps5");
  const auto table = Table();
  varnok::AtlasPatcher patcher(table, varnok::ExecutableDir() / "glyphs");
  std::vector<uint8_t> out;
  patcher.Patch(kSide, kSide, Guest().data(), out, false, 1, nullptr);
  for (auto _ : state) {
    out.clear();
    patcher.Patch(kSide, kSide, Guest().data(), out, true, 1, nullptr);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(Repatch);

// A fresh patcher: the atlas decoded from guest memory, and the pictures' files read.
void FirstLoad(benchmark::State& state) {
  qor::cvar::SetFlagByName("vn_button_prompts", "ps5");
  const auto table = Table();
  std::vector<uint8_t> out;
  for (auto _ : state) {
    varnok::AtlasPatcher patcher(table, varnok::ExecutableDir() / "glyphs");
    out.clear();
    patcher.Patch(kSide, kSide, Guest().data(), out, false, 1, nullptr);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(FirstLoad);

const bench::Ratio kRepatch("a repatch of the 512 x 512 atlas against a hash of 1 MiB", "Repatch",
                            "Hash", 1.5);
const bench::Ratio kFirstLoad("a first load of the 512 x 512 atlas against a hash of 1 MiB",
                              "FirstLoad", "Hash", 4);

}  // namespace
