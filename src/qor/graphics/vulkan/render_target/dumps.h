#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>

#include "qor/graphics/target/render_target_cache.h"
#include "qor/graphics/vulkan/render_target/descriptors.h"
#include "qor/graphics/vulkan/render_target/dump_shader.h"
#include "qor/graphics/vulkan/render_target/edram_buffer.h"
#include "qor/graphics/vulkan/services/services.h"

namespace qor::graphics::vulkan {

// Copies tiles of host render targets into the EDRAM buffer, where resolves read them.
class RenderTargetDumps {
 public:
  using Rectangle = RenderTargetCache::ResolveCopyDumpRectangle;

  RenderTargetDumps(Services& services, const RenderTargetConfig& config, EdramBuffer& edram)
      : services_(services), config_(config), edram_(edram) {}

  // Logs a failure.
  bool Initialize(const RenderTargetDescriptors& descriptors);

  // Null, with a message the first time, on failure.
  VkPipeline GetDumpPipeline(DumpPipelineKey key);

  // Dumps the rectangles of the span that starts at `base_tiles`, and leaves them in another order.
  // False when one of them has no pipeline; the others are dumped all the same.
  bool Dump(std::span<Rectangle> rectangles, uint32_t base_tiles, uint32_t row_length_used,
            uint32_t pitch_tiles);

 private:
  // What the dispatches of one call have bound, so that each sends only what changed. Both layouts
  // agree on the EDRAM set and on the push constants.
  struct Bindings {
    bool has_edram_set = false;
    std::optional<uint32_t> pitches;
    std::optional<uint32_t> offsets;
  };

  bool BindSource(RenderTargetCache::RenderTarget* source, uint32_t pitch_tiles);
  void Dispatch(RenderTargetKey source, uint32_t base_tiles, const Rectangle::Dispatch& tiles);
  void PushConstant(VkPipelineLayout layout, std::optional<uint32_t>& pushed, uint32_t offset,
                    uint32_t value);

  Services& services_;
  const RenderTargetConfig& config_;
  EdramBuffer& edram_;

  // Colour, depth.
  std::array<Unique<VkPipelineLayout>, 2> layouts_;
  // By the key's word; empty where creation failed.
  std::unordered_map<uint32_t, Unique<VkPipeline>> pipelines_;
  Bindings bound_;
};

}  // namespace qor::graphics::vulkan
