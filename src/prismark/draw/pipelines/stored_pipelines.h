#pragma once

#include <filesystem>
#include <vector>

#include "prismark/draw/pipelines/cache_file.h"
#include "prismark/draw/pipelines/pipeline_cache.h"
#include "prismark/draw/shaders/shader_cache.h"

namespace prismark {

// Carries shaders and pipelines from run to run: prepares those of "<base>.pipelines", a few each
// frame, before the game draws with them, and adds the new ones. Renderer thread only.
class StoredPipelines {
 public:
  // `texel_centre` is this run's choice for pixel shaders that read their position.
  StoredPipelines(gfx::RenderDevice* device, ShaderCache& shaders, PipelineCache& pipelines,
                  const std::filesystem::path& base, bool texel_centre);
  StoredPipelines(const StoredPipelines&) = delete;
  ~StoredPipelines() { shaders_.set_storage(nullptr); }

  // False when the storage file cannot be used.
  bool OpenStorage();
  // A draw has made this pipeline.
  void Add(const storage::PipelineRecord& record);
  // Stored motion pipelines are prepared only when the first frame wants them.
  void EndFrame(bool motion_wanted);

 private:
  using GuestShader = ShaderCache::GuestShader;

  // A pipeline that waits for its shaders.
  struct Stored {
    GuestShader* vertex_shader = nullptr;
    uint64_t vertex_modification = 0;
    GuestShader* pixel_shader = nullptr;
    uint64_t pixel_modification = 0;
    PipelineState state;
    bool motion = false;
  };

  // Refused: the pipeline could not be made; like a creation, it takes from the frame's share.
  enum class Outcome { kPending, kDropped, kRefused, kCreated };

  void Replay(const storage::TranslationRecord& record);
  void Replay(const storage::PipelineRecord& record);
  uint64_t ForThisRun(uint64_t pixel_modification) const;
  void TakeMotionPipelines(bool wanted);
  void PrepareStored();
  Outcome Prepare(Stored& stored);
  void PublishProgress();
  bool all_compiled() const { return stored_.empty() && compiling_.empty(); }

  gfx::RenderDevice* device_;
  ShaderCache& shaders_;
  PipelineCache& pipelines_;
  const std::filesystem::path path_;
  const bool texel_centre_;
  PipelineStorage storage_;
  PipelineCacheFile cache_file_;

  std::vector<Stored> stored_;
  std::vector<Stored> stored_motion_;
  std::vector<const Pipeline*> compiling_;
  uint32_t queued_ = 0;
  uint32_t done_ = 0;
  bool finished_ = false;
  Stopwatch since_start_;
};

}  // namespace prismark
