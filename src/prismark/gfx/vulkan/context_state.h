#pragma once

#include "prismark/gfx/context.h"
#include "prismark/gfx/vulkan/backend.h"
#include "prismark/gfx/vulkan/barriers.h"
#include "prismark/gfx/vulkan/signature.h"

namespace prismark::gfx {

// What the caller has set for graphics or for compute, and what the command buffer has of it.
struct Context::BindPoint {
  VkPipelineBindPoint type;
  Ref<Pipeline> pipeline{};
  Ref<Binding> binding{};
  // `Barriers::changes` when the binding's resources were last known to be in their states.
  std::optional<uint64_t> checked_at{};

  struct Recorded {
    VkPipeline pipeline = VK_NULL_HANDLE;
    VkDescriptorSet set = VK_NULL_HANDLE;
    std::array<uint32_t, kMaxUniformBlocks> offsets{};
  } recorded{};
};

struct Context::State {
  explicit State(Backend& backend) : uploads(backend), heap(backend.dynamic_heap()) {}

  Queue::Commands commands;
  Barriers barriers;
  UploadPool uploads;
  DynamicHeap& heap;
  uint64_t heap_full_frame = 0;  // The last frame in which that was reported.
  VkSemaphore wait_before_submit = VK_NULL_HANDLE;
  Ref<Query> occlusion;

  BindPoint graphics{VK_PIPELINE_BIND_POINT_GRAPHICS};
  BindPoint compute{VK_PIPELINE_BIND_POINT_COMPUTE};

  std::array<Ref<TextureView>, kMaxRenderTargets> color_targets;
  Ref<TextureView> depth_target;
  // Those of the open render pass.
  std::optional<TargetFormats> pass_formats;
  // The open pass has been found to have the targets of the graphics pipeline that is set.
  bool pass_fits_pipeline = false;
  VkExtent2D target_size{};

  Viewport viewport;
  bool viewport_changed = false;  // Since the last draw.
  Rect scissor{0, 0, INT32_MAX, INT32_MAX};
  uint8_t stencil_reference = 0;
  std::array<float, 4> blend_factors{};
  Ref<Buffer> vertex_buffer;
  uint64_t vertex_offset = 0;
  Ref<Buffer> index_buffer;
  uint64_t index_offset = 0;
  IndexType index_type = IndexType::kUint16;

  // What the command buffer already has, so that nothing is recorded twice.
  struct Recorded {
    std::optional<Viewport> viewport;
    std::optional<bool> scissor_test;
    bool stencil_reference = false;
    bool blend_factors = false;
    std::pair<VkBuffer, uint64_t> vertices{};
    std::tuple<VkBuffer, uint64_t, IndexType> indexes{};
    const Binding* constants_of = nullptr;
  } recorded;
};

}  // namespace prismark::gfx
