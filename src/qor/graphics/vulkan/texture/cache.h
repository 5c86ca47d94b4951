#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "qor/graphics/texture/texture_cache.h"
#include "qor/graphics/vulkan/memory/shared_memory.h"
#include "qor/graphics/vulkan/services/services.h"
#include "qor/graphics/vulkan/texture/host_formats.h"
#include "qor/graphics/vulkan/texture/load_pipelines.h"
#include "qor/graphics/vulkan/texture/null_images.h"
#include "qor/graphics/vulkan/texture/samplers.h"
#include "qor/graphics/vulkan/texture/scaled_resolve_buffer.h"
#include "qor/graphics/vulkan/texture/texture.h"

namespace qor::graphics::vulkan {

// Guest textures as Vulkan images, loaded on the GPU from the shared memory or the scaled resolve
// buffer, and the samplers that draws read them with. Command processor's thread only.
class VulkanTextureCache final : public TextureCache {
 public:
  using SamplerParameters = vulkan::SamplerParameters;
  using ScaledResolveRange = ScaledResolveBuffer::Range;

  // The front buffer, ready to be sampled by fragment and compute shaders.
  struct SwapTexture {
    // A plain 2D view.
    VkImageView view = VK_NULL_HANDLE;
    // Of the image, which is larger than the guest's when it comes from a scaled resolve.
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t unscaled_width = 0;
    uint32_t unscaled_height = 0;
    xenos::TextureFormat format = {};
    // The swizzle exchanges red and blue, which the view does only on a device that can.
    bool red_blue_swapped = false;
  };

  // Null, with the reason in the log, on failure.
  static std::unique_ptr<VulkanTextureCache> Create(const RegisterFile& register_file,
                                                    VulkanSharedMemory& shared_memory,
                                                    uint32_t draw_resolution_scale_x,
                                                    uint32_t draw_resolution_scale_y,
                                                    Services& services);
  ~VulkanTextureCache() override;

  void BeginSubmission(uint64_t submission) override;
  void BeginFrame() override;
  // Lists the formats that the frame used and the host lacks.
  void EndFrame();

  // Also queues the barriers that let guest shaders sample the textures.
  void RequestTextures(uint32_t used_texture_mask) override;
  // For a requested fetch constant. Without a fitting texture, what reads as zeros: on a device
  // with null descriptors, null.
  VkImageView GetActiveBindingOrNullImageView(uint32_t fetch_constant,
                                              xenos::FetchOpDimension dimension, bool is_signed);
  // Loads the texture of fetch constant 0; empty unless that is a 2D one that the host can show.
  std::optional<SwapTexture> RequestSwapTexture();

  // See SamplerCache.
  SamplerParameters GetSamplerParameters(const SpirvShader::SamplerBinding& binding) const;
  VkSampler UseSampler(SamplerParameters parameters, bool& has_overflowed);
  uint64_t GetSubmissionToAwaitOnSamplerOverflow(uint32_t overflowed_count) const {
    return samplers_.GetSubmissionToAwaitOnSamplerOverflow(overflowed_count);
  }

  // See ScaledResolveBuffer. Without scaling there is none: null, empty, false or nothing.
  VkBuffer scaled_resolve_buffer() const;
  std::optional<ScaledResolveRange> GetScaledResolveRange(uint32_t start, uint32_t length,
                                                          uint32_t length_alignment_log2 = 0) const;
  bool EnsureScaledResolveMemoryCommitted(uint32_t start, uint32_t length,
                                          uint32_t length_alignment_log2 = 0) override;
  void UseScaledResolveBufferForRead();
  void UseScaledResolveBufferForWrite(VkDeviceSize offset, VkDeviceSize length);

 protected:
  bool IsSignedVersionSeparateForFormat(TextureKey key) const override;
  bool IsScaledResolveSupportedForFormat(TextureKey key) const override;
  uint32_t GetHostFormatSwizzle(TextureKey key) const override;
  uint32_t GetMaxHostTextureWidthHeight(xenos::DataDimension dimension) const override;
  uint32_t GetMaxHostTextureDepthOrArraySize(xenos::DataDimension dimension) const override;
  std::unique_ptr<Texture> CreateTexture(TextureKey key) override;
  bool LoadTextureDataFromResidentMemoryImpl(Texture& texture, bool load_base,
                                             bool load_mips) override;
  void UpdateTextureBindingsImpl(uint32_t fetch_constant_mask) override;

 private:
  friend class VulkanTexture;
  // The recording of one load: load.cc.
  class Load;

  // What a frame wanted of a format and did not get.
  struct UnsupportedUse {
    bool resource = false;
    bool unsigned_view = false;
    bool signed_view = false;
  };

  VulkanTextureCache(const RegisterFile& register_file, VulkanSharedMemory& shared_memory,
                     uint32_t draw_resolution_scale_x, uint32_t draw_resolution_scale_y,
                     Services& services);
  bool Initialize();

  const HostFormatPair& GetHostFormatPair(const TextureKey& key) const {
    return host_formats_->GetHostFormatPair(key);
  }
  // Host texels for each of the guest's.
  VkExtent2D GetScale(const TextureKey& key) const;
  // The texture that serves one signedness of a binding; may be null.
  VulkanTexture* GetBoundTexture(const TextureBinding& binding, bool is_signed) const;
  VkImageView GetBindingView(uint32_t fetch_constant, xenos::FetchOpDimension dimension,
                             bool is_signed);
  UnsupportedUse& unsupported_use(const TextureKey& key) {
    return unsupported_uses_[static_cast<size_t>(key.format)];
  }

  Services& services_;
  const VulkanDevice& device_;
  VulkanSharedMemory& shared_memory_;

  ui::vulkan::UniqueVmaAllocator allocator_;
  std::optional<HostFormats> host_formats_;
  TextureLoadPipelines load_pipelines_;
  std::optional<NullImages> null_images_;
  std::optional<ScaledResolveBuffer> scaled_resolve_;
  SamplerCache samplers_;

  // By fetch constant, the unsigned view and the signed one. The textures own them.
  std::array<std::array<VkImageView, 2>, xenos::kTextureFetchConstantCount> binding_views_{};
  std::array<UnsupportedUse, xenos::kTextureFormatCount> unsupported_uses_;
};

}  // namespace qor::graphics::vulkan
