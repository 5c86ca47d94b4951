#pragma once

#include <atomic>
#include <filesystem>
#include <thread>

#include "prismark/gfx/render_device.h"

namespace prismark {

// When the driver's pipeline cache is worth saving: after new pipelines, once the game has been
// quiet for a while, and not often.
class SaveSchedule {
 public:
  static constexpr uint32_t kQuietFrames = 600;
  static constexpr uint32_t kFramesBetweenSaves = 18000;

  // A pipeline that a draw has made also ends the quiet.
  void NoteNewPipeline(bool by_draw);
  void NoteFailedSave();
  // True when a save is due and allowed.
  bool EndFrame(bool allowed);
  // Returns the number of new pipelines that the save covers.
  uint32_t NoteSave();

 private:
  uint32_t new_pipelines_ = 0;
  uint64_t quiet_frames_ = 0;
  uint64_t frames_since_save_ = kFramesBetweenSaves;
};

// The driver's compiled pipelines and the ".vkcache" file that keeps them between runs. It is saved
// on a thread of its own, which the destructor waits for. Renderer thread only.
class PipelineCacheFile {
 public:
  PipelineCacheFile(gfx::RenderDevice* device, std::filesystem::path path);

  gfx::PipelineStateCache* cache() const { return cache_; }
  uint64_t loaded_bytes() const { return loaded_bytes_; }

  void NoteNewPipeline(bool by_draw) { schedule_.NoteNewPipeline(by_draw); }
  void EndFrame(bool may_save);

 private:
  void SavePipelineCache(uint32_t new_pipelines);

  const std::filesystem::path path_;
  gfx::Ref<gfx::PipelineStateCache> cache_;
  uint64_t loaded_bytes_ = 0;
  SaveSchedule schedule_;
  std::atomic<bool> saving_ = false;
  std::atomic<bool> retry_ = false;
  std::jthread save_thread_;
};

}  // namespace prismark
