#pragma once

#include <cstdint>

#include "qor/base/clock.h"
#include "qor/graphics/guest/register_file.h"
#include "qor/graphics/vulkan/processor/draw_state.h"

namespace qor::graphics::vulkan {

// With QOR_DEV_FRAME_LOG=SECONDS[,FRAMES], logs every draw and resolve of so many frames, from the
// first swap after that time.
class FrameLog {
 public:
  FrameLog();

  // The Log operations are for an active log.
  bool is_active() const { return is_active_; }
  void OnSwap();
  void LogDraw(const RegisterFile& regs, const DrawState& draw);
  // For the last draw, which has no pipeline to draw with.
  void LogPipeline(bool is_placeholder) const;
  void LogResolve(const RegisterFile& regs);

 private:
  const Clock::time_point start_ = Clock::now();
  double delay_seconds_ = 0.0;
  long frames_left_ = 0;
  bool is_active_ = false;
  uint32_t draws_ = 0;
  uint32_t resolves_ = 0;
};

}  // namespace qor::graphics::vulkan
