#pragma once

#include <array>
#include <map>
#include <memory>
#include <utility>

#include "qor/ui/immediate_drawer.h"
#include "qor/ui/vulkan/ui_frame.h"

namespace qor::ui::vulkan {

// Draws into a `VulkanUIDrawContext` of its device, and nothing into any other context.
class VulkanImmediateDrawer final : public ImmediateDrawer {
 public:
  // Null, with a message in the log, on failure.
  static std::unique_ptr<VulkanImmediateDrawer> Create(const VulkanDevice& device);
  ~VulkanImmediateDrawer() override;

  std::unique_ptr<ImmediateTexture> CreateTexture(uint32_t width, uint32_t height,
                                                  ImmediateTextureFilter filter, bool repeat,
                                                  const uint8_t* data) override;
  // A linearly filtered texture over somebody else's view, who keeps it alive and readable by
  // fragment shaders for the frames that draw it.
  std::unique_ptr<ImmediateTexture> WrapImageView(VkImageView view, uint32_t width,
                                                  uint32_t height);

  void Begin(UIDrawContext& context, float coordinate_space_width,
             float coordinate_space_height) override;
  void BeginDrawBatch(const ImmediateDrawBatch& batch) override;
  void Draw(const ImmediateDraw& draw) override;
  void EndDrawBatch() override;
  void End() override;

 private:
  class Texture;
  struct TextureSet;
  enum class Batch { kNone, kIndexed, kInOrder };

  explicit VulkanImmediateDrawer(const VulkanDevice& device) : device_(device) {}
  bool CreateLayoutsAndShaders();
  bool CreateSamplers();
  VkSampler SamplerFor(ImmediateTextureFilter filter, bool repeat) const;
  Unique<VkPipeline> CreatePipeline(ImmediatePrimitiveType type) const;
  bool BindPipeline(ImmediatePrimitiveType type);
  bool BindTexture(Texture& texture);
  // Null, with a message in the log, on failure.
  std::shared_ptr<const TextureSet> CreateTextureSet(const Texture& texture) const;
  bool UploadTexels(Texture& texture);

  const VulkanDevice& device_;
  Unique<VkDescriptorSetLayout> set_layout_;
  Unique<VkPipelineLayout> pipeline_layout_;
  Unique<VkShaderModule> vertex_shader_;
  Unique<VkShaderModule> fragment_shader_;
  std::array<std::array<Unique<VkSampler>, 2>, 2> samplers_;  // By linear, then by repeat.
  std::map<std::pair<VkFormat, ImmediatePrimitiveType>, Unique<VkPipeline>> pipelines_;
  std::unique_ptr<ImmediateTexture> white_;

  // Between `Begin` and `End`.
  UIFrame* frame_ = nullptr;
  Batch batch_ = Batch::kNone;
  VkPipeline bound_pipeline_ = VK_NULL_HANDLE;
  const Texture* bound_texture_ = nullptr;
};

}  // namespace qor::ui::vulkan
