#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "prismark/draw/shaders/motion_outputs.h"
#include "prismark/draw/storage/pipeline_storage.h"
#include "prismark/draw/timing.h"
#include "prismark/gfx/render_device.h"
#include "qor/graphics/spirv/translator.h"

namespace prismark {

// Turns guest microcode into host shaders. The analysis happens at once; translations are made by
// workers, and whoever wants one asks until it is no longer pending. Nothing is ever made twice or
// evicted. Renderer thread only.
class ShaderCache {
 public:
  using GuestShader = qor::graphics::SpirvShader;
  using ShaderType = qor::graphics::xenos::ShaderType;

  // A null shader that is not pending has failed.
  struct Answer {
    gfx::Shader* shader = nullptr;
    bool pending = false;
  };

  // A vertex shader's motion variant, with the pixel shader that reads its two outputs.
  struct MotionAnswer {
    gfx::Shader* vertex = nullptr;
    gfx::Shader* pixel = nullptr;
    bool pending = false;
  };

  struct Times {
    WorkTimes analyses;
    WorkTimes jobs;
  };

  static uint32_t WorkerCount(uint32_t hardware_threads);

  // The scale is the host pixels for each guest pixel.
  ShaderCache(gfx::RenderDevice* device, float scale_x, float scale_y);

  // From now on new shaders and translations are recorded there.
  void set_storage(PipelineStorage* storage) { storage_ = storage; }
  // It gives the default modifications and never translates.
  const qor::graphics::SpirvShaderTranslator& translator() const { return translator_; }
  size_t size() const { return shaders_.size(); }

  // The words are big-endian. Null when the analysis fails, which sets `newly_failed` only once.
  GuestShader* Get(ShaderType type, std::span<const uint32_t> words, uint64_t hash,
                   bool* newly_failed = nullptr);
  GuestShader* Get(ShaderType type, std::span<const uint32_t> words);
  // Never analyses.
  GuestShader* Find(ShaderType type, uint64_t hash) const;

  Answer GetHostShader(GuestShader& shader, uint64_t modification);
  // Neither there nor pending until the host shader of the same modification is ready. A shader
  // whose outputs leave no room for the motion's gets none.
  MotionAnswer GetMotionShaders(GuestShader& shader, uint64_t modification);
  // Once a motion pixel shader has failed to compile, there are none for the rest of the run.
  bool motion_pixel_shaders_failed() const { return motion_pixel_shaders_failed_; }

  Times TakeTimes();

 private:
  using Translation = qor::graphics::Shader::Translation;

  struct HostShader {
    enum class State { kPending, kReady, kFailed };

    Answer answer() const;

    // Written by a worker after the shader.
    std::atomic<State> state = State::kPending;
    gfx::Ref<gfx::Shader> shader;
    spirv::MotionOutputs motion_outputs;  // Of a motion variant.
  };
  // Its entries keep their addresses.
  using HostShaders = std::unordered_map<const Translation*, HostShader>;

  struct Job {
    Translation* translation;
    HostShader* entry;
    bool motion;
  };

  std::unique_ptr<GuestShader> Analyze(ShaderType type, std::span<const uint32_t> words,
                                       uint64_t hash);
  void Enqueue(const Job& job);
  void AddTime(WorkTimes Times::*kind, const Stopwatch& stopwatch);

  // On the workers.
  void Work(std::stop_token stop);
  std::optional<Job> WaitForJob(std::stop_token stop);
  gfx::Ref<gfx::Shader> Translate(qor::graphics::SpirvShaderTranslator& translator,
                                  Translation& translation) const;
  gfx::Ref<gfx::Shader> MakeMotionShader(const Translation& translation,
                                         spirv::MotionOutputs& outputs) const;
  // Compiled at the first use of the locations.
  gfx::Shader* EnsureMotionPixelShader(const spirv::MotionOutputs& outputs);
  gfx::Ref<gfx::Shader> CreateShader(std::string_view prefix, const Translation& translation,
                                     std::span<const uint32_t> words) const;

  gfx::RenderDevice* const device_;
  const qor::graphics::SpirvShaderTranslator translator_;
  const spirv::InterfaceLimits interface_limits_;
  PipelineStorage* storage_ = nullptr;
  qor::string::StringBuffer disassembly_;

  // Null for a failed analysis.
  std::map<std::pair<uint64_t, ShaderType>, std::unique_ptr<GuestShader>> shaders_;
  HostShaders host_shaders_;
  HostShaders motion_shaders_;
  std::map<spirv::MotionOutputs, gfx::Ref<gfx::Shader>> motion_pixel_shaders_;
  bool motion_pixel_shaders_failed_ = false;

  std::mutex job_mutex_;
  std::condition_variable_any job_queued_;
  std::deque<Job> jobs_;
  std::mutex time_mutex_;
  Times times_;
  // Last, so that they have stopped before anything else goes.
  std::vector<std::jthread> workers_;
};

}  // namespace prismark
