/*
 * Measures how long the GPU takes for a fixed number of compute dispatches over a noise texture.
 * Once requested, each Step first creates the load, then polls the duration query of the last
 * round and starts another round when its result has come, so only one query is in flight.
 * BenchmarkRounds sizes the rounds and decides when to stop. Finish publishes the best time, or -1
 * when there is none, and frees the load; later requests have no effect.
 */
#include "prismark/core/present/gpu_benchmark.h"

#include <algorithm>
#include <vector>

#include "prismark/core/shaders.h"
#include "qor/logging/log.h"

namespace prismark {
namespace {

constexpr uint32_t kSourceSide = 512;
// Both sides are multiples of kGroupSide, so a dispatch is exactly 240 x 136 groups.
constexpr uint32_t kOutputWidth = 1920, kOutputHeight = 1088;
constexpr uint32_t kGroupSide = 8;

// The fixed seed gives each run the same texture. The state wraps at 32 bits, and its top byte is
// used because the low bits of such a generator repeat after short periods.
std::vector<uint8_t> Noise(size_t size) {
  std::vector<uint8_t> bytes(size);
  uint32_t state = 12345;
  for (uint8_t& byte : bytes) {
    state = 1664525 * state + 1013904223;
    byte = state >> 24;
  }
  return bytes;
}

}  // namespace

bool BenchmarkRounds::OnResult(double milliseconds, qor::Clock::duration since_start) {
  constexpr double kRoundMs = 40;
  constexpr int32_t kMostDispatches = 64;
  constexpr int32_t kLeastResults = 16, kMostResults = 900;
  constexpr std::chrono::seconds kLeastTime(3);

  if (best_ms_ < 0 || milliseconds < best_ms_) best_ms_ = milliseconds;
  // A result of 8 ms is 2 ms a dispatch, so the next round has 20: 16 to warm up and 4 measured.
  // The lower bound keeps a result of 0 from dividing by zero; a very slow GPU is held at the 4
  // measured ones, without any warm-up.
  const double dispatch_ms = std::max(0.05, milliseconds / kMeasuredDispatches);
  dispatches_ = std::clamp(static_cast<int32_t>(kRoundMs / dispatch_ms), kMeasuredDispatches,
                           kMostDispatches);
  misses_ = 0;
  ++results_;
  // Normally this takes both 16 results and three seconds; 900 results end it regardless of the
  // time.
  return results_ >= kMostResults || (results_ >= kLeastResults && since_start >= kLeastTime);
}

bool BenchmarkRounds::OnNoResult() {
  constexpr int32_t kMostMisses = 300;
  // OnResult resets the count, so only an unbroken run of 301 polls without a result gives up.
  return ++misses_ > kMostMisses;
}

void GpuBenchmark::Step(gfx::Context* context) {
  if (!requested_ || finished_) return;
  if (!load_) return CreateLoad(context->device()) ? Dispatch(context) : Finish(-1);

  const std::optional<double> measured = load_->query->GetMilliseconds();
  if (measured ? rounds_.OnResult(*measured, qor::Clock::now() - load_->start)
               : rounds_.OnNoResult()) {
    Finish(rounds_.best_ms());
  } else if (measured) {
    Dispatch(context);
  }
}

bool GpuBenchmark::CreateLoad(gfx::RenderDevice* device) {
  constexpr char kName[] = "Prismark GPU benchmark";
  // The load exists from here on even if a later step fails; Step then calls Finish, which frees
  // it.
  Load& load = load_.emplace();
  if (!device->features().duration_queries ||
      !load.pass.Initialize(device, {.name = kName,
                                     .source = {kGpuBenchmarkComp},
                                     .samplers = {{"g_src", gfx::kPointClamp}}})) {
    return false;
  }
  const std::vector<uint8_t> noise = Noise(kSourceSide * kSourceSide * 4);
  const auto source = device->CreateTexture({.name = "Prismark GPU benchmark source",
                                             .width = kSourceSide,
                                             .height = kSourceSide,
                                             .format = gfx::Format::RGBA8_UNORM},
                                            gfx::TextureData{noise});
  const auto output = device->CreateTexture({.name = "Prismark GPU benchmark output",
                                             .width = kOutputWidth,
                                             .height = kOutputHeight,
                                             .format = gfx::Format::RGBA8_UNORM,
                                             .bind = gfx::Bind::kUnorderedAccess});
  load.query = device->CreateQuery(kName, gfx::QueryType::kDuration);
  // The checks come first because the views are taken through these references.
  return source && output && load.query &&
         load.pass.Set({{"g_src", source->shader_view()}, {"g_dst", output->storage_view()}});
}

void GpuBenchmark::Dispatch(gfx::Context* context) {
  const auto run = [&](int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
      load_->pass.Dispatch(context, {}, kOutputWidth / kGroupSide, kOutputHeight / kGroupSide);
    }
  };
  // The warm-up stays outside the query. The first round has 10 dispatches, of which 6 run here.
  run(rounds_.dispatches() - BenchmarkRounds::kMeasuredDispatches);
  context->BeginQuery(load_->query);
  run(BenchmarkRounds::kMeasuredDispatches);
  context->EndQuery(load_->query);
}

void GpuBenchmark::Finish(double milliseconds) {
  constexpr double kReferenceMs = 5.58;
  result_ms_ = milliseconds;
  // Set after result_ms_, because another thread reads the result as soon as it sees this flag.
  finished_ = true;
  QOR_LOG_INFO("[prismark] GPU benchmark (D150): {:.3f} ms (an RTX 4070 Ti takes about {:.3f})",
               milliseconds, kReferenceMs);
  load_.reset();
}

}  // namespace prismark
