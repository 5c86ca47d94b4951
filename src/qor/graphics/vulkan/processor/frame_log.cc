/*
 * Writes a readable trace of the draws and resolves of a few frames to the log. The constructor
 * reads the delay and the frame count from the environment, and OnSwap turns logging on and off at
 * frame boundaries. The Log methods share the counters that number the entries, and OnSwap sets
 * these back to 0 at the end of each logged frame.
 */
#include "qor/graphics/vulkan/processor/frame_log.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "qor/base/bits.h"
#include "qor/base/environment.h"
#include "qor/logging/log.h"

namespace qor::graphics::vulkan {
namespace {

// The formatter takes references, which a bit field cannot give.
template <typename T>
int32_t Number(T field) {
  return static_cast<int32_t>(field);
}

std::string DescribeColorTarget(const RegisterFile& regs, uint32_t index) {
  const auto info = regs.Get<reg::RB_COLOR_INFO>(reg::RB_COLOR_INFO::rt_register_indices[index]);
  return fmt::format("rt{}@{}:f{}", index, Number(info.color_base), Number(info.color_format));
}

std::string DescribeDepthTarget(const RegisterFile& regs) {
  const auto info = regs.Get<reg::RB_DEPTH_INFO>();
  return fmt::format("@{}:f{}", Number(info.depth_base), Number(info.depth_format));
}

std::string DescribeWindowOffset(const RegisterFile& regs) {
  const auto offset = regs.Get<reg::PA_SC_WINDOW_OFFSET>();
  return fmt::format("off {},{}", Number(offset.window_x_offset), Number(offset.window_y_offset));
}

std::string DescribeSurface(const RegisterFile& regs) {
  const auto surface = regs.Get<reg::RB_SURFACE_INFO>();
  // The field holds a power of two, so 2 is printed as 4 samples.
  return fmt::format("pitch {} msaa {}", Number(surface.surface_pitch),
                     1 << Number(surface.msaa_samples));
}

}  // namespace

// "5,3" waits 5 seconds and logs 3 frames, while "5" and "5,0" both log one. A negative delay
// returns with no frames left, so the log never becomes active.
FrameLog::FrameLog() {
  const std::optional<std::string> setting = GetNonEmptyEnv("QOR_DEV_FRAME_LOG");
  if (!setting) return;
  char* rest;
  delay_seconds_ = std::strtod(setting->c_str(), &rest);
  if (delay_seconds_ < 0.0) return;
  frames_left_ = *rest == ',' ? std::max(std::strtol(rest + 1, nullptr, 10), 1L) : 1;
}

// A swap closes one frame and opens the next. With 2 frames left, the first closing swap leaves 1
// and logging goes on without another start line; the second leaves 0, which also keeps the log
// from starting again.
void FrameLog::OnSwap() {
  if (is_active_) {
    QOR_GPU_LOG_WARN("Frame log: frame end, {} draws, {} resolves", draws_, resolves_);
    draws_ = resolves_ = 0;
    is_active_ = --frames_left_ > 0;
  } else if (frames_left_ > 0 &&
             std::chrono::duration<double>(Clock::now() - start_).count() >= delay_seconds_) {
    QOR_GPU_LOG_WARN("Frame log: frame start");
    is_active_ = true;
  }
}

void FrameLog::LogDraw(const RegisterFile& regs, const DrawState& draw) {
  std::string color_targets;
  const uint32_t written = draw.pixel_shader ? draw.pixel_shader->writes_color_targets() : 0;
  for (uint32_t i : SetBits(written)) {
    // A target is listed only if the shader writes it and the guest's color mask lets some of it
    // through.
    if (draw_util::GetTargetColorMask(regs[regno::RB_COLOR_MASK], i)) {
      color_targets += " " + DescribeColorTarget(regs, i);
    }
  }
  // These are the raw register values, not the normalized depth control that the draw uses.
  const auto depth = regs.Get<reg::RB_DEPTHCONTROL>();
  const auto scissor = regs.Get<reg::PA_SC_WINDOW_SCISSOR_BR>();
  QOR_GPU_LOG_WARN(
      "Frame log: draw {} ps {:016X} vs {:016X} {} z {}{} func {} {} {} scissor {}x{}{} count {}",
      draws_, draw.pixel_shader ? draw.pixel_shader->ucode_data_hash() : 0,
      draw.vertex_shader->ucode_data_hash(), DescribeSurface(regs), depth.z_enable ? "test" : "off",
      depth.z_write_enable ? "+write" : "", Number(depth.zfunc), DescribeDepthTarget(regs),
      DescribeWindowOffset(regs), Number(scissor.br_x), Number(scissor.br_y), color_targets,
      draw.index_count);
  ++draws_;
}

// LogDraw has already moved the counter on, so the draw in question has the number before it.
void FrameLog::LogPipeline(bool is_placeholder) const {
  QOR_GPU_LOG_WARN("Frame log: draw {} pipeline {}", draws_ - 1,
                   is_placeholder ? "placeholder (skipped)" : "missing");
}

void FrameLog::LogResolve(const RegisterFile& regs) {
  const auto control = regs.Get<reg::RB_COPY_CONTROL>();
  const auto pitch = regs.Get<reg::RB_COPY_DEST_PITCH>();
  // Values below the number of color targets select one of them, and the others mean the depth
  // buffer.
  const std::string source = control.copy_src_select < xenos::kMaxColorRenderTargets
                                 ? DescribeColorTarget(regs, control.copy_src_select)
                                 : "depth" + DescribeDepthTarget(regs);
  QOR_GPU_LOG_WARN(
      "Frame log: resolve {} {} -> {:08X} format {} pitch {} height {} command {} clear color {} "
      "depth {} {} surface {}",
      resolves_, source, regs[regno::RB_COPY_DEST_BASE],
      Number(regs.Get<reg::RB_COPY_DEST_INFO>().copy_dest_format), Number(pitch.copy_dest_pitch),
      Number(pitch.copy_dest_height), Number(control.copy_command),
      Number(control.color_clear_enable), Number(control.depth_clear_enable),
      DescribeWindowOffset(regs), DescribeSurface(regs));
  ++resolves_;
}

}  // namespace qor::graphics::vulkan
