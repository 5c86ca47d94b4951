#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "qor/graphics/vulkan/services/services.h"

namespace qor::graphics::vulkan {

// The guest's two display ramps where shaders can read them. Where the CPU can write device memory
// there is a copy for each frame in flight; elsewhere one copy, fed from an upload buffer.
class GammaRampBuffer {
 public:
  explicit GammaRampBuffer(Services& services) : services_(services) {}

  // False, with a message, on failure.
  bool Initialize();

  // A table view, then a piecewise-linear view, for each copy.
  const std::vector<Unique<VkBufferView>>& views() const { return views_; }
  size_t current_view_index(bool pwl) const {
    return (upload_ ? 0 : ramps_[pwl].slot) * ramps_.size() + pwl;
  }

  void Invalidate(bool pwl) { ramps_[pwl].is_current = false; }
  bool is_current(bool pwl) const { return ramps_[pwl].is_current; }
  // At most once for each ramp and frame.
  void Upload(bool pwl, const uint32_t* words);

 private:
  struct Ramp {
    uint32_t slot = 0;
    bool is_current = false;
  };

  bool CreateHostVisibleBuffer();
  bool CreateStagedBuffers();
  bool CreateViews();

  Services& services_;
  std::optional<util::DedicatedBuffer> buffer_;
  std::optional<util::DedicatedBuffer> upload_;
  std::vector<Unique<VkBufferView>> views_;
  std::array<Ramp, 2> ramps_;
};

}  // namespace qor::graphics::vulkan
