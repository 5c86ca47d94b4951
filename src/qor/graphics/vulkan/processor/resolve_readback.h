#pragma once

#include <cstdint>
#include <optional>

#include "qor/graphics/command/command_processor.h"
#include "qor/graphics/vulkan/processor/caches.h"
#include "qor/graphics/vulkan/processor/readback_buffers.h"
#include "qor/graphics/vulkan/services/services.h"

namespace qor::graphics::vulkan {

// Copies what a resolve has written back into guest memory, at the guest's resolution.
class ResolveReadback {
 public:
  using Mode = CommandProcessor::ReadbackResolveMode;

  // Without its downscale pipeline, whose failure is a warning, it skips scaled resolves.
  ResolveReadback(Services& services, Caches& caches);

  // Called right after the resolve. The first of a range waits for the GPU, as does each in the
  // full mode. After that the fast mode gives the guest the previous result, if the GPU has
  // finished it, and the mode "some" nothing. A failure leaves guest memory alone.
  void ReadBack(Mode mode, uint32_t address, uint32_t length, xenos::TextureFormat format);

 private:
  // Both record the work that makes the range readable by a copy, and give its source.
  struct Source {
    VkBuffer buffer;
    VkDeviceSize offset;
  };
  Source UseSharedMemory(uint32_t address);
  std::optional<Source> Downscale(uint32_t address, uint32_t length, xenos::TextureFormat format);

  bool ReserveDownscaleBuffer(uint32_t length);

  Services& services_;
  Caches& caches_;
  ReadbackBuffers buffers_;

  Unique<VkPipelineLayout> downscale_layout_;
  Unique<VkPipeline> downscale_pipeline_;
  std::optional<util::DedicatedBuffer> downscale_buffer_;
  VkDeviceSize downscale_buffer_size_ = 0;
};

}  // namespace qor::graphics::vulkan
