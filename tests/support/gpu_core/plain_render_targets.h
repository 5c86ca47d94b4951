/*
 * Stands in for a host backend of the render-target cache, so that its bookkeeping can run without
 * a graphics device. Draw passes a depth switch and a colour mask to the base's Update, which
 * works on the registers and memory of the GuestGpu. The overrides answer with fixed limits and
 * bare targets, and count what the base asks of them. The GuestGpu has to outlive the cache.
 */
#pragma once

#include <memory>

#include "qor/graphics/target/render_target_cache.h"
#include "tests/support/gpu_core/guest_gpu.h"

namespace test {

// A render-target cache whose targets are only their keys.
class PlainRenderTargets : public qor::graphics::RenderTargetCache {
 public:
  explicit PlainRenderTargets(GuestGpu& gpu, uint32_t scale_x = 1, uint32_t scale_y = 1)
      : RenderTargetCache(gpu.regs, *gpu.memory, scale_x, scale_y) {
    // Virtual calls reach this class's overrides only once the base is constructed, and `path`
    // already has its default here.
    InitializeCommon();
    gpu.regs.Set(qor::graphics::reg::VGT_DRAW_INITIATOR{
        .source_select = qor::graphics::xenos::SourceSelect::kAutoIndex, .num_indices = 3000});
  }

  using RenderTargetCache::GetHostDepthStoreRectangleInfo;
  using RenderTargetCache::GetRenderTargetHeight;
  using RenderTargetCache::GetResolveCopyDispatchesToDump;
  using RenderTargetCache::last_update_render_targets;
  using RenderTargetCache::last_update_transfers;
  using RenderTargetCache::PrepareHostRenderTargetsResolveClear;

  // The draw is too large for its vertices to be looked at, so it reaches down to the scissor.
  bool Draw(bool depth, uint32_t color_mask) {
    return Update(true, qor::graphics::reg::RB_DEPTHCONTROL{.z_enable = depth}, color_mask,
                  shader_);
  }

  Path GetPath() const override { return path; }

  Path path = Path::kHostRenderTargets;
  int created = 0;
  int barriers = 0;

 private:
  struct Target : RenderTarget {
    explicit Target(RenderTargetKey key) : RenderTarget(key) {}
  };

  bool IsGammaFormatHostStorageSeparate() const override { return false; }
  uint32_t GetMaxRenderTargetWidth() const override { return 8192; }
  uint32_t GetMaxRenderTargetHeight() const override { return 8192; }
  bool IsHostDepthEncodingDifferent(
      qor::graphics::xenos::DepthRenderTargetFormat format) const override {
    return format == qor::graphics::xenos::DepthRenderTargetFormat::kD24FS8;
  }
  std::unique_ptr<RenderTarget> CreateRenderTarget(RenderTargetKey key) override {
    // Counted before the format is checked, so requests that end in null count too.
    ++created;
    if (GetColorRenderTargetFormatComponentCount(key.GetColorFormat()) == 0) return nullptr;
    return std::make_unique<Target>(key);
  }
  void RequestPixelShaderInterlockBarrier() override {
    ++barriers;
    // Reports the barrier as placed at once, since no GPU work has to be waited for.
    PixelShaderInterlockFullEdramBarrierPlaced();
  }

  qor::graphics::Shader shader_{qor::graphics::xenos::ShaderType::kVertex, 0, nullptr, 0};
};

}  // namespace test
