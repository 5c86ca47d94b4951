#pragma once

#include <array>
#include <cstdint>
#include <unordered_map>

#include "qor/graphics/draw/resolve_info.h"
#include "qor/graphics/guest/words.h"
#include "qor/graphics/vulkan/render_target/config.h"
#include "qor/graphics/vulkan/render_target/descriptors.h"
#include "qor/graphics/vulkan/render_target/dump_shader.h"
#include "qor/graphics/vulkan/render_target/edram_buffer.h"
#include "qor/graphics/vulkan/services/services.h"

namespace qor::graphics::vulkan {

// What a direct resolve copies with: the source's dump, the resolve-copy shader and whether the
// draw resolution is scaled.
struct DirectResolvePipelineKey {
  DumpPipelineKey source;
  draw_util::ResolveCopyShaderIndex copy_shader;
  bool is_scaled;

  // Compared and hashed as one value: the source's word, the shader above it and the bool at 40.
  uint64_t Value() const {
    return ToWord(source) | uint64_t{static_cast<uint32_t>(copy_shader)} << 32 |
           uint64_t{is_scaled} << 40;
  }
};

// The compute passes that copy a resolve's rectangle out of the EDRAM buffer, and that clear it
// there.
class ResolvePasses {
 public:
  struct Copy {
    draw_util::ResolveCopyShaderIndex shader = draw_util::ResolveCopyShaderIndex::kUnknown;
    // `dest_base` counts from the start of the range in `destination`.
    draw_util::ResolveCopyShaderConstants constants;
    uint32_t group_count_x = 0;
    uint32_t group_count_y = 0;
    // Of the layout kStorageBufferCompute.
    VkDescriptorSet destination = VK_NULL_HANDLE;
  };

  ResolvePasses(Services& services, const RenderTargetConfig& config, EdramBuffer& edram)
      : services_(services), config_(config), edram_(edram) {}

  // Both log a failure.
  bool CreateCopyPipelines(const RenderTargetDescriptors& descriptors);
  bool CreateClearPipelines(const RenderTargetDescriptors& descriptors);

  bool HasDirectResolveLayouts() const { return direct_color_layout_ && direct_depth_layout_; }
  // A direct resolve copies from the dump as well, so every source shares the plain pipeline of
  // its shader; null for a shader that has none. Kept under the whole key.
  VkPipeline GetDirectResolvePipeline(const DirectResolvePipelineKey& key);
  // How many keys the direct resolves have asked for.
  size_t direct_resolve_keys() const { return direct_pipelines_.size(); }

  // The destination's barrier is the caller's.
  void RecordCopy(const Copy& copy);
  // The EDRAM buffer is in use for compute writes. A 32-bit surface takes the value's low half.
  // Right after another clear, the coordinates that it pushed are still in place.
  void RecordClear(const draw_util::ResolveInfo& info, draw_util::ResolveEdramInfo surface,
                   uint64_t value, bool follows_clear = false);

 private:
  Services& services_;
  const RenderTargetConfig& config_;
  EdramBuffer& edram_;

  Unique<VkPipelineLayout> copy_layout_;
  std::array<Unique<VkPipeline>, draw_util::kResolveCopyShaderCount> copy_pipelines_;
  Unique<VkPipelineLayout> direct_color_layout_;
  Unique<VkPipelineLayout> direct_depth_layout_;
  // By DirectResolvePipelineKey::Value; the pipelines are copy_pipelines_'.
  std::unordered_map<uint64_t, VkPipeline> direct_pipelines_;
  Unique<VkPipelineLayout> clear_layout_;
  // 32 and 64 bits a sample.
  std::array<Unique<VkPipeline>, 2> clear_pipelines_;
};

}  // namespace qor::graphics::vulkan
