#pragma once

#include "qor/graphics/vulkan/services/barriers.h"
#include "qor/graphics/vulkan/services/bound_state.h"
#include "qor/graphics/vulkan/services/deferred_command_buffer.h"
#include "qor/graphics/vulkan/services/descriptors.h"
#include "qor/graphics/vulkan/services/device.h"
#include "qor/graphics/vulkan/services/scratch_buffer.h"
#include "qor/graphics/vulkan/services/submissions.h"

namespace qor::graphics::vulkan {

// What the command processor lends to the backend's caches, which it outlives: the one stream that
// all of them record into, and the state that goes with it. The "GPU Commands" thread only.
//
// The caches do not observe the submissions themselves; the processor calls their hooks in order.
class Services final : private Submissions::Observer {
 public:
  explicit Services(const VulkanDevice& vulkan_device);
  Services(const Services&) = delete;
  Services& operator=(const Services&) = delete;

  // False, with a message, on failure.
  bool Initialize() { return descriptors.CreateFixedLayouts(); }
  // Gives memory back. The GPU must be idle.
  void ClearCache();

  const VulkanDevice& device;
  // Fixed at set-up, since a pipeline is made for one kind of pass or the other.
  const bool uses_dynamic_rendering;
  // Where guest shaders run, and the stages that run the guest's vertex shaders.
  const VkPipelineStageFlags guest_shader_pipeline_stages;
  const VkShaderStageFlags guest_shader_vertex_stages;

  DeferredCommandBuffer commands;
  Barriers barriers{commands};
  BoundState bound{commands};
  Submissions submissions{device, commands, barriers};
  Descriptors descriptors{device, submissions, guest_shader_vertex_stages};
  ScratchBuffer scratch{device, submissions, barriers};

 private:
  void OnSubmissionOpened() override { bound.Reset(); }
  void OnFrameOpened() override { descriptors.Reclaim(); }
};

}  // namespace qor::graphics::vulkan
