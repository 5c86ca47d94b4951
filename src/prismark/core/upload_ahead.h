#pragma once

#include "prismark/core/flags/flags.h"
#include "prismark/core/queue/command_queue.h"
#include "prismark/core/render_context.h"

namespace prismark {

// An upload ends the render pass. So when a draw has had to upload, the data of the draws that are
// queued behind it goes along. Renderer thread only.
class UploadAhead {
 public:
  UploadAhead(RenderContext& render, const CommandQueue& queue) : render_(render), queue_(queue) {}

  // From the draw path.
  void OpenWindow();
  void BeforeCommand() {
    if (render_.draw && queue_.executing() >= window_end_) render_.draw->EndAheadWindow();
  }
  void EndFrame() { most_draws_ = FLAGS_prismark_upload_ahead.Get(); }

 private:
  void CopyDrawRegisters();

  RenderContext& render_;
  const CommandQueue& queue_;
  int32_t most_draws_ = FLAGS_prismark_upload_ahead.Get();
  // The number of the first command that the last window did not take in.
  uint64_t window_end_ = 0;
  qor::graphics::RegisterFile registers_;
  DrawPath::Ranges ranges_;
};

}  // namespace prismark
