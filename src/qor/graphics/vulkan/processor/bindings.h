#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <vector>

#include "qor/graphics/guest/register_file.h"
#include "qor/graphics/spirv/system_constants.h"
#include "qor/graphics/vulkan/processor/caches.h"
#include "qor/graphics/vulkan/processor/draw_state.h"
#include "qor/graphics/vulkan/services/services.h"
#include "qor/ui/vulkan/upload_buffer_pool.h"

namespace qor::graphics::vulkan {

// The descriptor sets of guest draws. A constant buffer is uploaded again in each frame and when
// something that the shaders read of it has changed; the texture sets are new in each draw.
class Bindings final : private Submissions::Observer {
 public:
  Bindings(Services& services, Caches& caches, const RegisterFile& regs);
  ~Bindings() { services_.submissions.RemoveObserver(*this); }

  // The range lies within the constants of that kind.
  void OnFloatConstantsWritten(regno::Range written);
  void OnBoolLoopConstantsWritten() { up_to_date_.reset(spirv::kBindingBoolLoopConstants); }
  void OnFetchConstantsWritten(regno::Range written);

  struct SamplerResult {
    bool failed = false;
    // So many samplers can be had only after an earlier submission has completed.
    uint32_t overflowed = 0;
  };
  // Takes the samplers of the draw's translated shaders, for UpdateBindings.
  SamplerResult AcquireSamplers(const DrawState& draw);
  // Uploads, writes and binds what the draw needs. False when memory or descriptors run out.
  bool UpdateBindings(const DrawState& draw, const PipelineLayout& layout);

  // The GPU must be idle.
  void ClearCache() { uniform_pool_.ClearCache(); }

 private:
  using FloatConstantMap = std::array<uint64_t, 4>;

  // What one of the two shaders reads.
  struct Stage {
    const xenos::ShaderType type;
    const spirv::ConstantBinding float_binding;
    const spirv::DescriptorSet texture_set;
    FloatConstantMap float_map{};
    std::vector<VkDescriptorImageInfo> textures;
    std::vector<VkDescriptorImageInfo> samplers;
  };

  // Constants `first` up to before `end` of the stage have been written.
  void InvalidateIfRead(const Stage& stage, uint32_t first, uint32_t end);
  void AcquireSamplers(Stage& stage, const VulkanShader* shader, SamplerResult& result);

  void UpdateSystemConstants(const DrawState& draw);
  bool UploadConstants(const DrawState& draw);
  bool UploadIfStale(spirv::ConstantBinding binding, const void* data, size_t size);
  bool UploadFloatConstants(Stage& stage, const VulkanShader* shader);
  uint8_t* RequestUniformBuffer(spirv::ConstantBinding binding, size_t size);

  // What a draw writes of its sets, handed to the driver in one call: the five constant buffers
  // and, for each texture set, its textures and its samplers.
  struct DescriptorWrites {
    std::array<VkWriteDescriptorSet, spirv::kConstantBindingCount + 4> records;
    uint32_t count = 0;

    VkWriteDescriptorSet& Add(VkDescriptorSet set, uint32_t binding, VkDescriptorType type,
                              size_t descriptor_count);
  };

  // Allocates a constants set and adds its writes; null on failure.
  VkDescriptorSet WriteConstantsSet(DescriptorWrites& writes);
  bool WriteTransientTextureBindings(Stage& stage, const VulkanShader* shader,
                                     TransientSetLayout& layout, DescriptorWrites& writes);

  void OnFrameOpened() override;
  void OnSubmissionEnding() override { uniform_pool_.FlushWrites(); }

  Services& services_;
  Caches& caches_;
  const RegisterFile& regs_;
  ui::vulkan::VulkanUploadBufferPool uniform_pool_;

  YuSystemConstants system_constants_;
  Stage vertex_{xenos::ShaderType::kVertex, spirv::kBindingVertexFloatConstants,
                spirv::kSetVertexTextures};
  Stage pixel_{xenos::ShaderType::kPixel, spirv::kBindingPixelFloatConstants,
               spirv::kSetPixelTextures};
  // By constant binding.
  std::bitset<spirv::kConstantBindingCount> up_to_date_;
  std::array<VkDescriptorBufferInfo, spirv::kConstantBindingCount> constant_buffers_{};
  // The constants set is null from an upload until it has been written anew.
  BoundState::GuestSets sets_{};
};

}  // namespace qor::graphics::vulkan
