#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "qor/graphics/vulkan/render_target/descriptors.h"
#include "qor/graphics/vulkan/render_target/render_passes.h"
#include "qor/graphics/vulkan/render_target/transfer_shader.h"
#include "qor/graphics/vulkan/services/services.h"

namespace qor::graphics::vulkan {

struct TransferPipelineKey {
  RenderPassKey render_pass;
  TransferShaderKey shader;

  bool operator==(const TransferPipelineKey& other) const {
    return ToWords(*this) == ToWords(other);
  }

  struct Hasher {
    size_t operator()(const TransferPipelineKey& key) const;
  };
};

// The layouts, shaders and pipelines of ownership transfers. Shaders and pipelines are made on
// first use, once, whether that succeeds or not.
class TransferPipelines {
 public:
  // A vertex is a position in normalised device coordinates.
  using Vertex = std::array<float, 2>;

  TransferPipelines(Services& services, const RenderTargetConfig& config,
                    RenderPasses& render_passes);

  // Logs a failure.
  bool Initialize(const RenderTargetDescriptors& descriptors);

  const TransferShaderFeatures& features() const { return features_; }
  VkPipelineLayout layout(TransferShaderKey key) const {
    return layouts_[key.layout_index()].get();
  }

  // A transfer is drawn with each: one pipeline, or one for each sample on a device that cannot
  // shade per sample. Empty on failure.
  std::span<const Unique<VkPipeline>> GetTransferPipelines(TransferPipelineKey key);

 private:
  VkShaderModule GetTransferShader(TransferShaderKey key);
  std::vector<Unique<VkPipeline>> CreatePipelines(TransferPipelineKey key);
  // `info` comes with the render pass and the derivation.
  Unique<VkPipeline> CreatePipeline(TransferPipelineKey key, VkShaderModule fragment_shader,
                                    std::optional<uint32_t> only_sample,
                                    VkGraphicsPipelineCreateInfo info) const;

  Services& services_;
  const RenderTargetConfig& config_;
  RenderPasses& render_passes_;
  const TransferShaderFeatures features_;

  Unique<VkShaderModule> vertex_shader_;
  std::array<Unique<VkPipelineLayout>, kTransferPipelineLayoutInfos.size()> layouts_;
  // By the key's word.
  std::unordered_map<uint32_t, Unique<VkShaderModule>> shaders_;
  std::unordered_map<TransferPipelineKey, std::vector<Unique<VkPipeline>>,
                     TransferPipelineKey::Hasher>
      pipelines_;
};

}  // namespace qor::graphics::vulkan
