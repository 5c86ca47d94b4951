// Ambient occlusion and indirect lighting against each other at several sizes and against one
// full-screen copy, each timed until the GPU has finished it.

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "bench/support/allocations/allocation_count.h"
#include "bench/support/ratio.h"
#include "prismark/device/blitter.h"
#include "prismark/scene/grass/flags.h"
#include "prismark/scene/grass/grass.h"
#include "prismark/scene/grass/plants.h"
#include "prismark/scene/gtao/gtao.h"
#include "prismark/scene/ssgi/ssgi.h"

namespace prismark {
namespace {

// A 16:9 scene of a floor and blocks in rows, whose height is the case's argument, in the game's
// depth (0.1 over the distance) and 90 degrees across.
struct Stage {
  explicit Stage(const benchmark::State& state) : Stage(static_cast<uint32_t>(state.range(0))) {}
  explicit Stage(uint32_t lines) : width(lines * 16 / 9), height(lines) {
    blitter.Initialize(device);
    std::vector<float> depths(size_t{width} * height);
    std::vector<uint32_t> colours(depths.size());
    for (size_t i = 0; i < depths.size(); ++i) {
      const float dx = (i % width + 0.5f) / width * 2 - 1;
      const float dy = (1 - (i / width + 0.5f) / height * 2) * height / width;
      float w = dy < 0 ? -1.5f / dy : 0;
      // Blocks 1 m high stand on the floor every 4 m.
      if (w > 0 && std::fmod(w, 4.0f) < 1 && std::fmod(dx * w + 100, 3.0f) < 1.5f) {
        w = std::floor(w / 4) * 4;
      }
      depths[i] = w > 0 ? 0.1f / w : 0;
      colours[i] = w > 0 && std::fmod(dx * w + 100, 3.0f) < 1.5f ? 0xFF2040C0 : 0xFF909090;
    }
    depth =
        device->CreateTexture({.width = width, .height = height, .format = gfx::Format::R32_FLOAT},
                              gfx::TextureData{gfx::AsBytes(depths)});
    context->UpdateTexture(picture, {}, gfx::TextureData{gfx::AsBytes(colours)});
  }

  gfx::Ref<gfx::Texture> Make(gfx::Format format = gfx::Format::RGBA8_UNORM) {
    gfx::Ref<gfx::Texture> texture;
    gfx::RenewPicture(device, texture, {"picture", width, height, format});
    return texture;
  }
  SceneInputs Inputs() const {
    return {.depth = depth,
            .color = picture->target_view(),
            .width = width,
            .height = height,
            .projection = {1, float(width) / height, 0, 0, 1, -0.1f},
            .depth_min = 1,
            .depth_max = 0};
  }

  void Run(benchmark::State& state, const std::function<bool()>& pass) {
    const auto frame = [&] {
      if (!pass()) state.SkipWithError("the pass refused");
      context->FinishFrame();
      context->WaitForIdle();
    };
    frame();
    for (auto _ : state) frame();
  }

  const uint32_t width, height;
  const gfx::Ref<gfx::Context> context = gfx::Context::Create(gfx::RenderDevice::Create({}));
  gfx::RenderDevice* const device = context->device();
  const gfx::Ref<gfx::Texture> picture = Make(), target = Make();
  gfx::Ref<gfx::Texture> depth;
  Blitter blitter;
};

void Copy(benchmark::State& state) {
  Stage stage(state);
  const BlitRect whole{0, 0, stage.width, stage.height};
  stage.Run(state, [&] {
    stage.blitter.Copy(stage.context, stage.picture->shader_view(), Blitter::Source::kColor, whole,
                       stage.target->target_view(), whole, {});
    return true;
  });
}

void Occlusion(benchmark::State& state, WorkingResolution quality) {
  Stage stage(state);
  Gtao gtao;
  gtao.Initialize(stage.device);
  // Medium: the flags' own samples.
  gtao.Configure({.quality = quality});
  const SceneInputs inputs = stage.Inputs();
  stage.Run(state, [&] { return gtao.Apply(stage.context, inputs); });
}

void IndirectLight(benchmark::State& state, WorkingResolution resolution) {
  Stage stage(state);
  Ssgi ssgi;
  ssgi.Initialize(stage.device);
  ssgi.Configure({.resolution = resolution});
  Ssgi::Inputs inputs;
  static_cast<SceneInputs&>(inputs) = stage.Inputs();
  stage.Run(state, [&] { return ssgi.Apply(stage.context, inputs); });
}

// The game's twelve plants of 512 x 512 texels, as thin leaves whose coverage the mips must keep.
std::vector<uint8_t> PlantFileBytes() {
  constexpr uint32_t kSide = 512, kKinds = 12;
  PlantFile file{kSide};
  for (uint32_t kind = 0; kind < kKinds; ++kind) {
    std::vector<uint8_t> pixels(4 * kSide * kSide);
    for (uint32_t i = 0; i < kSide * kSide; ++i) {
      const uint32_t x = i % kSide, y = i / kSide;
      const bool leaf = (x + 3 * kind) % 7 < 2 && y > (x * 13 + kind * 29) % 200;
      const uint8_t texel[4] = {40, static_cast<uint8_t>(120 + kind), 30,
                                static_cast<uint8_t>(leaf ? 255 : 0)};
      std::memcpy(&pixels[4 * i], texel, 4);
    }
    file.kinds.push_back({.pixels = std::move(pixels), .color = {0.2f, 0.5f, 0.1f}});
  }
  return file.Serialize();
}

void LoadPlants(benchmark::State& state) {
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / fmt::format("plants-{}.bin", getpid());
  const std::vector<uint8_t> bytes = PlantFileBytes();
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  FLAGS_native_grass_textures.Set(path.native());
  const gfx::Ref<gfx::RenderDevice> device = gfx::RenderDevice::Create({});
  for (auto _ : state) {
    if (!grass::LoadPlants(device).texture) state.SkipWithError("no plants");
  }
  std::filesystem::remove(path);
}

void CopyPlantFile(benchmark::State& state) {
  const std::vector<uint8_t> bytes = PlantFileBytes();
  std::vector<uint8_t> copy(bytes.size());
  for (auto _ : state) {
    std::memcpy(copy.data(), bytes.data(), bytes.size());
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
  }
}

// How often ten steady frames of the effect use `new` on the renderer's thread. The first frame
// makes the targets, and the second is the first with a history, whose barriers the device
// layer's lists first grow to hold.
template <typename Effect>
double SteadyAllocations() {
  Stage stage(720);
  Effect effect;
  if (!effect.Initialize(stage.device)) return INFINITY;
  typename Effect::Inputs inputs;
  static_cast<SceneInputs&>(inputs) = stage.Inputs();
  uint64_t allocations = 0;
  constexpr int kWarmFrames = 2;
  for (int frame = 0; frame < kWarmFrames + 10; ++frame) {
    const uint64_t before = bench::AllocationCount();
    if (!effect.Apply(stage.context, inputs)) return INFINITY;
    if (frame >= kWarmFrames) allocations += bench::AllocationCount() - before;
    stage.context->FinishFrame();
    stage.context->WaitForIdle();
  }
  return static_cast<double>(allocations);
}

// The device memory that the grass takes at its start, in MiB: its fixed buffers, and a little for
// its constants, counters and read-backs.
double GrassBuffers() {
  const gfx::Ref<gfx::RenderDevice> device = gfx::RenderDevice::Create({});
  const auto in_use = [&] {
    const gfx::MemoryStats stats = device->GetMemoryStats();
    return static_cast<double>(stats.device_local.used_bytes + stats.host_visible.used_bytes);
  };
  const double before = in_use();
  Grass grass;
  if (!grass.Initialize(device)) return INFINITY;
  return (in_use() - before) / (1 << 20);
}

// A software driver works on threads of its own, whose time counts.
void At720(benchmark::internal::Benchmark* timed) {
  timed->Arg(720)->Iterations(10)->MeasureProcessCPUTime();
}

BENCHMARK(Copy)->Apply(At720);
BENCHMARK(LoadPlants)->Iterations(5)->MeasureProcessCPUTime();
BENCHMARK(CopyPlantFile)->Iterations(50);
BENCHMARK_CAPTURE(Occlusion, full, WorkingResolution::kFull)->Apply(At720)->Arg(1440);
BENCHMARK_CAPTURE(Occlusion, half, WorkingResolution::kHalf)->Apply(At720);
BENCHMARK_CAPTURE(IndirectLight, full, WorkingResolution::kFull)->Apply(At720)->Arg(1440);
BENCHMARK_CAPTURE(IndirectLight, half, WorkingResolution::kHalf)->Apply(At720);

const bench::Ratio kRatios[]{
    {"ambient occlusion at half resolution against full", "Occlusion/half/720",
     "Occlusion/full/720", 0.5},
    {"ambient occlusion on four times the pixels", "Occlusion/full/1440", "Occlusion/full/720",
     4.5},
    {"medium ambient occlusion against a copy", "Occlusion/full/720", "Copy/720", 80},
    {"indirect lighting at half resolution against full", "IndirectLight/half/720",
     "IndirectLight/full/720", 0.5},
    {"indirect lighting on four times the pixels", "IndirectLight/full/1440",
     "IndirectLight/full/720", 4.5},
    {"the plant file's pictures and mips against a copy of the file", "LoadPlants", "CopyPlantFile",
     30},
    {"MiB of device memory that the grass takes at its start", GrassBuffers, 44.01},
    {"allocations of ten steady frames of ambient occlusion", SteadyAllocations<Gtao>, 0},
    {"allocations of ten steady frames of indirect lighting", SteadyAllocations<Ssgi>, 0},
};

}  // namespace
}  // namespace prismark
