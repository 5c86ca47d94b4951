#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "qor/graphics/target/render_target_cache.h"
#include "qor/graphics/vulkan/render_target/config.h"
#include "qor/graphics/vulkan/render_target/edram_buffer.h"
#include "qor/graphics/vulkan/render_target/render_pass_key.h"
#include "qor/graphics/vulkan/render_target/render_passes.h"
#include "qor/graphics/vulkan/services/services.h"

namespace qor::graphics::vulkan {

class RenderTargetDescriptors;
class RenderTargetDumps;
class RenderTargetTransfers;
class ResolvePasses;
class VulkanSharedMemory;
class VulkanTextureCache;

// EDRAM on a Vulkan device: as images that draws render into, or as one buffer that interlocked
// fragment shaders work on. Resolves read that buffer either way; images are dumped into it first.
// Command processor's thread only. Update and Resolve record into the open submission.
class VulkanRenderTargetCache final : public RenderTargetCache {
 public:
  using RenderPassKey = vulkan::RenderPassKey;
  using Framebuffer = vulkan::Framebuffer;

  VulkanRenderTargetCache(const RegisterFile& register_file, const memory::Memory& memory,
                          uint32_t draw_resolution_scale_x, uint32_t draw_resolution_scale_y,
                          Services& services);
  ~VulkanRenderTargetCache() override;

  // Chooses the path. False, with the reason in the log, leaves the cache shut down.
  bool Initialize(uint32_t shared_memory_binding_count);
  // These two destroy objects at once: the GPU must have finished with them.
  void Shutdown();
  void ClearCache() override;

  void CompletedSubmissionUpdated();
  void EndSubmission();

  Path GetPath() const override { return config_.path; }
  // The host's formats and sample counts.
  const RenderTargetConfig& config() const { return config_; }
  bool float24_depth_rounding() const { return config_.float24_depth_rounding; }
  bool float24_depth_converted_in_shader() const {
    return config_.float24_depth_converted_in_shader;
  }
  bool msaa_2x_attachments_supported() const { return config_.msaa_2x_attachments_supported; }
  bool msaa_2x_no_attachments_supported() const { return config_.msaa_2x_no_attachments_supported; }
  bool IsGammaFormatHostStorageSeparate() const override { return config_.gamma_linear_unorm16; }

  VkBuffer edram_buffer() const { return edram_->buffer(); }
  // Queues the barrier that a use of the buffer from outside the cache needs.
  void UseEdramBuffer(EdramBufferUsage usage) { edram_->UseEdramBuffer(usage); }

  // What guest pipelines are made for without dynamic rendering; valid until ClearCache. The first
  // is null on failure, the second with host render targets.
  VkRenderPass GetHostRenderTargetsRenderPass(RenderPassKey key) {
    return render_passes_->GetHostRenderTargetsRenderPass(key);
  }
  VkRenderPass GetFragmentShaderInterlockRenderPass() const {
    return render_passes_->interlock_render_pass();
  }

  // Performs the draw's transfers and queues the barriers that entering its pass submits.
  bool Update(bool is_rasterization_done, reg::RB_DEPTHCONTROL normalized_depth_control,
              uint32_t normalized_color_mask, const Shader& vertex_shader) override;
  // After a successful Update, the draw's pass.
  RenderPassKey last_update_render_pass_key() const { return last_update_.render_pass_key; }
  const PassTarget& GetLastUpdateRenderingAttachments() const {
    return last_update_.framebuffer->target;
  }

  // Carries out the copy and the clears in the register file. The written range of guest memory is
  // empty when nothing was copied; false when something should have been.
  bool Resolve(const memory::Memory& memory, VulkanSharedMemory& shared_memory,
               VulkanTextureCache& texture_cache, uint32_t& written_address,
               uint32_t& written_length);
  // Brings a span of the EDRAM buffer up to date with the host render targets that own its tiles.
  bool DumpRenderTargets(uint32_t base_tiles, uint32_t row_length_used, uint32_t rows,
                         uint32_t pitch_tiles);

 protected:
  uint32_t GetMaxRenderTargetWidth() const override;
  uint32_t GetMaxRenderTargetHeight() const override;
  std::unique_ptr<RenderTarget> CreateRenderTarget(RenderTargetKey key) override;
  bool IsHostDepthEncodingDifferent(xenos::DepthRenderTargetFormat format) const override;
  void RequestPixelShaderInterlockBarrier() override;

 private:
  struct LastUpdate {
    RenderPassKey render_pass_key;
    uint32_t pitch_tiles_at_32bpp = 0;
    std::array<RenderTarget*, kSlotCount> render_targets{};
    const Framebuffer* framebuffer = nullptr;
  };
  enum class CopyResult { kCopied, kSkipped, kResolveAbandoned };

  // cache.cc
  bool CreateCommonObjects();
  bool CreateHostPathObjects();
  bool CreateInterlockPathObjects();
  bool UpdateHostRenderTargets(reg::RB_SURFACE_INFO surface);
  void UpdateInterlock(reg::RB_SURFACE_INFO surface);
  void CommitEdramBufferShaderWrites(EdramBufferModificationStatus status);

  // resolve.cc
  CopyResult CopyToGuest(const draw_util::ResolveInfo& info, VulkanSharedMemory& shared_memory,
                         VulkanTextureCache& texture_cache);
  bool DumpResolveSource(const draw_util::ResolveInfo& info,
                         draw_util::ResolveCopyShaderIndex shader);
  bool TryResolveCopyDirectly(const draw_util::ResolveInfo& info,
                              draw_util::ResolveCopyShaderIndex shader, bool is_scaled);
  void ClearHostRenderTargets(const draw_util::ResolveInfo& info);
  void ClearEdramBuffer(const draw_util::ResolveInfo& info);

  Services& services_;
  RenderTargetConfig config_;

  std::unique_ptr<RenderTargetDescriptors> descriptors_;
  std::unique_ptr<EdramBuffer> edram_;
  std::unique_ptr<ResolvePasses> resolve_passes_;
  std::unique_ptr<RenderPasses> render_passes_;
  // Null with the interlock.
  std::unique_ptr<RenderTargetTransfers> transfers_;
  std::unique_ptr<RenderTargetDumps> dumps_;

  LastUpdate last_update_;

  // Kept between resolves for their storage.
  std::vector<ResolveCopyDumpRectangle> dump_rectangles_;
  std::vector<ResolveCopyDumpRectangle::Dispatch> dump_dispatches_;
  // Depth, colour.
  std::array<std::vector<Transfer>, 2> clear_transfers_;
};

}  // namespace qor::graphics::vulkan
