/*
 * Turns guest shaders into host shaders on worker threads and hands out what is ready. The calling
 * thread analyses a shader, makes one entry per translation and queues its job once; a worker
 * fills the entry and publishes it through an atomic state, which later calls poll. A motion
 * vertex shader starts from the words of a finished translation, so its job waits for the plain
 * host shader. No lock guards the maps, so lookups must not run at the same time; the locks cover
 * just the job queue and the times.
 */
#include "prismark/draw/shaders/shader_cache.h"

#include <xxhash.h>

#include <algorithm>

#include "prismark/draw/glsl_sources.h"
#include "prismark/draw/shaders/motion_vertex_shader.h"
#include "prismark/draw/shaders/spirv_naming.h"
#include "prismark/gfx/pass.h"
#include "qor/base/thread.h"
#include "qor/logging/log.h"

namespace prismark {
namespace {

namespace graphics = qor::graphics;
using ShaderType = ShaderCache::ShaderType;

const char* StageName(ShaderType type) { return type == ShaderType::kVertex ? "vertex" : "pixel"; }

// Picks the highest SPIR-V version that each Vulkan version is sure to accept. Only the first
// reaches the 1.4 that MakeMotionVertexShader asks for.
uint32_t SpirvVersion(uint32_t api_version) {
  if (api_version >= VK_API_VERSION_1_2) return graphics::kSpirv1_5;
  return api_version >= VK_API_VERSION_1_1 ? graphics::kSpirv1_3 : graphics::kSpirv1_0;
}

graphics::SpirvTranslatorConfig TranslatorConfig(const gfx::DeviceInfo& device, float scale_x,
                                                 float scale_y) {
  graphics::SpirvFeatures features(/*all=*/false);
  features.spirv_version = SpirvVersion(device.api_version);
  features.max_storage_buffer_range = device.max_storage_buffer_range;
  features.full_draw_index_uint32 = true;
  // The dither of alpha to coverage needs it.
  features.sample_rate_shading = device.features.sample_rate_shading;
  // Scales below 1 are raised to 1: 0.5 becomes 1.0, while 2.0 stays.
  return {.features = features,
          .native_2x_msaa_with_attachments = true,
          .native_2x_msaa_no_attachments = true,
          .draw_resolution_scale_x_float = std::max(scale_x, 1.0f),
          .draw_resolution_scale_y_float = std::max(scale_y, 1.0f)};
}

spirv::InterfaceLimits InterfaceLimits(const gfx::DeviceInfo& device) {
  return {.vertex_output_components = device.max_vertex_output_components,
          .fragment_input_components = device.max_fragment_input_components};
}

}  // namespace

ShaderCache::Answer ShaderCache::HostShader::answer() const {
  // Pairs with the release store in Work: whoever sees kReady also sees the shader and motion
  // outputs written before it. While the job is pending the pointer is not read, as a worker may
  // be writing it.
  const State now = state.load(std::memory_order_acquire);
  return {now == State::kReady ? shader.get() : nullptr, now == State::kPending};
}

// For example, 3 threads give one worker, 8 give two and 16 give four.
uint32_t ShaderCache::WorkerCount(uint32_t hardware_threads) {
  return hardware_threads < 4 ? 1 : hardware_threads < 16 ? 2 : 4;
}

ShaderCache::ShaderCache(gfx::RenderDevice* device, float scale_x, float scale_y)
    : device_(device),
      translator_(TranslatorConfig(device->info(), scale_x, scale_y)),
      interface_limits_(InterfaceLimits(device->info())) {
  // The threads start in the body, when translator_ and interface_limits_, which they read, are
  // already set.
  for (uint32_t i = WorkerCount(qor::thread::logical_processor_count()); i > 0; --i) {
    workers_.emplace_back([this](std::stop_token stop) { Work(stop); });
  }
}

ShaderCache::GuestShader* ShaderCache::Get(ShaderType type, std::span<const uint32_t> words,
                                           uint64_t hash, bool* newly_failed) {
  // Hash and type alone identify a shader. A failed analysis leaves a null entry, so the same
  // shader is not analysed again, and newly_failed is true only on the call that failed.
  const auto [entry, is_new] = shaders_.try_emplace({hash, type});
  std::unique_ptr<GuestShader>& shader = entry->second;
  if (is_new) {
    const Stopwatch stopwatch;
    shader = Analyze(type, words, hash);
    AddTime(&Times::analyses, stopwatch);
    if (shader && storage_) storage_->AddShader(static_cast<uint8_t>(type), hash, words);
  }
  if (newly_failed) *newly_failed = is_new && !shader;
  return shader.get();
}

ShaderCache::GuestShader* ShaderCache::Get(ShaderType type, std::span<const uint32_t> words) {
  return Get(type, words, XXH3_64bits(words.data(), words.size_bytes()));
}

// Null means either that the shader was never given to Get or that its analysis failed.
ShaderCache::GuestShader* ShaderCache::Find(ShaderType type, uint64_t hash) const {
  const auto found = shaders_.find({hash, type});
  return found == shaders_.end() ? nullptr : found->second.get();
}

std::unique_ptr<ShaderCache::GuestShader> ShaderCache::Analyze(ShaderType type,
                                                               std::span<const uint32_t> words,
                                                               uint64_t hash) {
  try {
    auto shader = std::make_unique<GuestShader>(type, hash, words.data(), words.size());
    shader->AnalyzeUcode(disassembly_);
    return shader;
  } catch (const std::exception& error) {
    QOR_LOG_ERROR("[prismark] {} shader {:016X} ({} dwords): analysis failed: {}", StageName(type),
                  hash, words.size(), error.what());
    // The buffer serves one analysis after another, so whatever the failed one left in it is
    // dropped.
    disassembly_.Reset();
    return nullptr;
  }
}

// Does not wait for the translation; callers ask again while the answer is pending. The job keeps
// a pointer to the map's entry, so entries must stay in place and alive until their jobs are done.
ShaderCache::Answer ShaderCache::GetHostShader(GuestShader& shader, uint64_t modification) {
  Translation* translation = shader.GetOrCreateTranslation(modification);
  const auto [entry, is_new] = host_shaders_.try_emplace(translation);
  if (is_new) {
    if (storage_) {
      storage_->AddTranslation(static_cast<uint8_t>(shader.type()), shader.ucode_data_hash(),
                               modification);
    }
    Enqueue({translation, &entry->second, /*motion=*/false});
  }
  return entry->second.answer();
}

ShaderCache::MotionAnswer ShaderCache::GetMotionShaders(GuestShader& shader,
                                                        uint64_t modification) {
  Translation* translation = shader.GetOrCreateTranslation(modification);
  const auto host = host_shaders_.find(translation);
  // The translated words are complete only once the host shader is ready. Until then nothing is
  // queued, and a later call can try again.
  if (host == host_shaders_.end() || !host->second.answer().shader) return {};
  const auto [entry, is_new] = motion_shaders_.try_emplace(translation);
  if (is_new) Enqueue({translation, &entry->second, /*motion=*/true});
  const Answer vertex = entry->second.answer();
  if (!vertex.shader) return {.pending = vertex.pending};
  // The worker set motion_outputs before it published the shader, so they can be read now that
  // answer() has returned one.
  gfx::Shader* pixel = EnsureMotionPixelShader(entry->second.motion_outputs);
  // The two are handed out together or not at all, since the pixel shader reads what the vertex
  // shader writes.
  return {.vertex = pixel ? vertex.shader : nullptr, .pixel = pixel};
}

gfx::Shader* ShaderCache::EnsureMotionPixelShader(const spirv::MotionOutputs& outputs) {
  // One failure ends the attempts for all locations, and pixel shaders that did compile are no
  // longer handed out either.
  if (motion_pixel_shaders_failed_) return nullptr;
  const auto [entry, is_new] = motion_pixel_shaders_.try_emplace(outputs);
  if (!is_new) return entry->second;
  // GLSL wants #version first, so it heads this generated part. A vertex shader whose own outputs
  // end at location 4 gives 5 and 6 here, and all vertex shaders with that pair share the result.
  const std::string locations =
      fmt::format("#version 450\n#define PREVIOUS_LOCATION {}\n#define CURRENT_LOCATION {}",
                  outputs.previous, outputs.current);
  entry->second = gfx::CompileShader(device_, "Prismark motion PS", gfx::ShaderStage::kPixel,
                                     {locations, kMotionFrag});
  if (!entry->second) {
    motion_pixel_shaders_failed_ = true;
    QOR_LOG_ERROR("[prismark] object motion: the motion pixel shader could not be created");
  }
  return entry->second;
}

ShaderCache::Times ShaderCache::TakeTimes() {
  std::lock_guard lock(time_mutex_);
  // Reads and clears under one lock, so a time that a worker adds meanwhile lands in the next
  // batch and is not lost.
  return std::exchange(times_, {});
}

void ShaderCache::AddTime(WorkTimes Times::*kind, const Stopwatch& stopwatch) {
  std::lock_guard lock(time_mutex_);
  (times_.*kind).Add(stopwatch.milliseconds());
}

void ShaderCache::Enqueue(const Job& job) {
  {
    // The lock ends before the notification, so the woken worker does not run straight into a held
    // mutex.
    std::lock_guard lock(job_mutex_);
    jobs_.push_back(job);
  }
  job_queued_.notify_one();
}

std::optional<ShaderCache::Job> ShaderCache::WaitForJob(std::stop_token stop) {
  std::unique_lock lock(job_mutex_);
  job_queued_.wait(lock, stop, [this] { return !jobs_.empty(); });
  // A stop request wins over queued jobs: those still waiting are dropped and their entries stay
  // as they are.
  if (stop.stop_requested()) return std::nullopt;
  const Job job = jobs_.front();
  jobs_.pop_front();
  return job;
}

void ShaderCache::Work(std::stop_token stop) {
  // Each worker has a translator of its own, so translations that run at the same time do not
  // share one.
  graphics::SpirvShaderTranslator translator(translator_.config());
  while (const std::optional<Job> job = WaitForJob(stop)) {
    const Stopwatch stopwatch;
    HostShader& entry = *job->entry;
    entry.shader = job->motion ? MakeMotionShader(*job->translation, entry.motion_outputs)
                               : Translate(translator, *job->translation);
    AddTime(&Times::jobs, stopwatch);
    // This comes last, because the calling thread may read the entry from here on and the worker
    // must leave it alone. A null shader counts as failed and is not queued again.
    entry.state.store(entry.shader ? HostShader::State::kReady : HostShader::State::kFailed,
                      std::memory_order_release);
  }
}

gfx::Ref<gfx::Shader> ShaderCache::Translate(graphics::SpirvShaderTranslator& translator,
                                             Translation& translation) const {
  bool translated = false;
  try {
    translated = translator.TranslateAnalyzedShader(translation);
  } catch (const std::exception& error) {
    // An exception that left the thread's function would end the program. Here translated stays
    // false, and the failure is handled like any other below.
    QOR_LOG_ERROR("[prismark] translation threw: {}", error.what());
  }
  const graphics::Shader& shader = translation.shader();
  if (!translated) {
    QOR_LOG_ERROR("[prismark] {} shader {:016X} (modification {:016X}): translation failed",
                  StageName(shader.type()), shader.ucode_data_hash(), translation.modification());
    return nullptr;
  }
  return CreateShader(shader.type() == ShaderType::kVertex ? "VS" : "PS", translation,
                      translation.translated_words());
}

gfx::Ref<gfx::Shader> ShaderCache::MakeMotionShader(const Translation& translation,
                                                    spirv::MotionOutputs& outputs) const {
  const std::span<const uint32_t> module = translation.translated_words();
  const std::optional<spirv::MotionOutputs> placed =
      spirv::PlaceMotionOutputs(module, interface_limits_);
  const spirv::Words words =
      placed ? spirv::MakeMotionVertexShader(module, placed->previous, placed->current)
             : spirv::Words{};
  if (!words.empty()) {
    // Tells the calling thread which locations the pixel shader has to read.
    outputs = *placed;
    return CreateShader("Motion VS", translation, words);
  }
  QOR_LOG_DEBUG("[prismark] VS {:016X} (modification {:016X}): no motion vertex shader{}",
                translation.shader().ucode_data_hash(), translation.modification(),
                placed ? "" : " (its outputs leave the device no room for the motion's two)");
  return nullptr;
}

gfx::Ref<gfx::Shader> ShaderCache::CreateShader(std::string_view prefix,
                                                const Translation& translation,
                                                std::span<const uint32_t> words) const {
  const graphics::Shader& guest = translation.shader();
  const std::string name =
      fmt::format("{} {} mod {}", prefix, guest.ucode_data_hash(), translation.modification());
  const auto stage =
      guest.type() == ShaderType::kVertex ? gfx::ShaderStage::kVertex : gfx::ShaderStage::kPixel;
  // The changes go into new words, so the translation keeps its own, from which MakeMotionShader
  // may start later.
  const spirv::Words prepared = spirv::PrepareForDiligent(words);
  // Several workers can get here at once, so the device must allow shaders to be created from more
  // than one thread. A null result travels back to Work, which marks the entry as failed.
  gfx::Ref<gfx::Shader> shader = device_->CreateShader(name, stage, prepared);
  if (!shader) {
    QOR_LOG_ERROR("[prismark] {}: gfx did not accept the SPIR-V ({} bytes)", name,
                  prepared.size() * sizeof(uint32_t));
  }
  return shader;
}

}  // namespace prismark
