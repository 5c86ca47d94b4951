/*
 * Loads the driver's pipeline cache at construction and writes it back from a separate thread when
 * `SaveSchedule` finds a save due. `EndFrame` drives the schedule; the save thread reports back
 * through two atomics, `retry_` for a failed save and `saving_` for its end.
 */
#include "prismark/draw/pipelines/cache_file.h"

#include <algorithm>
#include <utility>

#include "prismark/draw/timing.h"
#include "qor/base/file.h"
#include "qor/logging/log.h"

namespace prismark {

void SaveSchedule::NoteNewPipeline(bool by_draw) {
  ++new_pipelines_;
  if (by_draw) quiet_frames_ = 0;
}

void SaveSchedule::NoteFailedSave() {
  new_pipelines_ = std::max(new_pipelines_, 1u);
  quiet_frames_ = 0;
  frames_since_save_ = kFramesBetweenSaves;
}

bool SaveSchedule::EndFrame(bool allowed) {
  ++frames_since_save_;
  // Quiet frames count only while new pipelines wait, since the test stops at its first false
  // part. When saving is not allowed, the save stays due until a draw makes another pipeline.
  return new_pipelines_ != 0 && ++quiet_frames_ >= kQuietFrames &&
         frames_since_save_ >= kFramesBetweenSaves && allowed;
}

uint32_t SaveSchedule::NoteSave() {
  frames_since_save_ = 0;
  return std::exchange(new_pipelines_, 0);
}

PipelineCacheFile::PipelineCacheFile(gfx::RenderDevice* device, std::filesystem::path path)
    : path_(std::move(path)) {
  const std::vector<uint8_t> data = qor::ReadFile(path_).value_or(std::vector<uint8_t>());
  cache_ = device->CreatePipelineStateCache("Prismark pipeline cache", data);
  loaded_bytes_ = data.size();
}

void PipelineCacheFile::EndFrame(bool may_save) {
  if (retry_.exchange(false)) schedule_.NoteFailedSave();
  if (!schedule_.EndFrame(may_save && cache_ && !saving_)) return;
  saving_ = true;
  // The assignment joins the former thread, which has already cleared `saving_` and so is about to
  // end.
  save_thread_ = std::jthread([this, count = schedule_.NoteSave()] { SavePipelineCache(count); });
}

void PipelineCacheFile::SavePipelineCache(uint32_t new_pipelines) {
  const Stopwatch stopwatch;
  const std::vector<uint8_t> data = cache_->GetData();
  if (!data.empty() && qor::WriteFileAtomic(path_, data)) {
    QOR_LOG_INFO(
        "[prismark] pipeline cache saved: {} KB, {} new pipelines, in {:.0f} ms on its own thread",
        data.size() >> 10, new_pipelines, stopwatch.milliseconds());
  } else {
    retry_ = true;
  }
  saving_ = false;
}

}  // namespace prismark
