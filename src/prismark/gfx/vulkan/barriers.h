#pragma once

#include <vector>

#include "prismark/gfx/texture.h"

namespace prismark::gfx {

VkImageLayout ImageLayout(const Texture& texture, ResourceState state);

// Moves resources from state to state and gathers what that takes into one pipeline barrier.
class Barriers {
 public:
  // A state that only reads costs nothing when the resource is in it already; a state that writes
  // always orders the write after what came before.
  void Require(Resource* resource, ResourceState state) {
    if (!HasAll(resource->state_, state) || HasAny(resource->state_, kWrites)) {
      Change(resource, state);
    }
  }
  // The contents need not be kept, and the first use waits for everything before it.
  static void Forget(Resource* resource) { resource->state_ = ResourceState::kUnknown; }

  bool pending() const { return destination_stages_ != 0; }
  // Outside a render pass.
  void Flush(VkCommandBuffer commands);
  // Grows with every change of a resource's state.
  uint64_t changes() const { return changes_; }

 private:
  static constexpr ResourceState kWrites = ResourceState::kUnorderedAccess |
                                           ResourceState::kRenderTarget |
                                           ResourceState::kDepthWrite | ResourceState::kCopyDest;

  void Change(Resource* resource, ResourceState state);
  void AddImage(const Texture& texture, ResourceState state, VkAccessFlags source,
                VkAccessFlags destination);

  VkPipelineStageFlags source_stages_ = 0;
  VkPipelineStageFlags destination_stages_ = 0;
  VkMemoryBarrier buffers_{VK_STRUCTURE_TYPE_MEMORY_BARRIER, nullptr, 0, 0};
  std::vector<VkImageMemoryBarrier> images_;
  uint64_t changes_ = 0;
};

}  // namespace prismark::gfx
