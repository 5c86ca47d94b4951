#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "qor/graphics/vulkan/render_target/cache.h"
#include "tests/support/vulkan_textures/texture_rig.h"

namespace test {

// One way of looking at EDRAM.
struct EdramView {
  using Color = qor::graphics::xenos::ColorRenderTargetFormat;
  using Depth = qor::graphics::xenos::DepthRenderTargetFormat;
  using Samples = qor::graphics::xenos::MsaaSamples;

  EdramView(Color format, Samples samples, uint32_t base_tiles, uint32_t pitch_tiles_at_32bpp);
  EdramView(Depth format, Samples samples, uint32_t base_tiles, uint32_t pitch_tiles);

  qor::graphics::RenderTargetKey key;
};

// Makes the cache hold kD24S8 in floats. The software drivers' own 24-bit depth can come back from
// a write and a fetch one code higher.
void HideUnormDepth(qor::ui::vulkan::VulkanInstance& instance);

// The render-target cache without a command processor, inside an open frame.
class TargetRig {
 public:
  struct Rectangle {
    uint32_t left, top, right, bottom;
  };

  explicit TargetRig(const qor::ui::vulkan::VulkanDevice& device, VkExtent2D scale = {1, 1});
  ~TargetRig();

  qor::graphics::RegisterFile& regs() { return base.guest.regs; }
  // Puts the view into the registers, as the depth target or colour target 0.
  void Select(const EdramView& view);
  // Updates the cache for a draw to that many rows of the views' tiles.
  bool Bind(std::initializer_list<EdramView> views, uint32_t tile_rows);
  // Draws PaintedWord over the bound rows of an 8:8:8:8 target. Depth, if it is bound, is written
  // too, or with `where_depth_is_equal` tested for being what painting writes.
  void Paint(bool where_depth_is_equal = false);
  static uint32_t PaintedWord(uint32_t x, uint32_t y, uint32_t host_sample);

  // The words of a span of tiles, which may wrap, as the host render targets have them now.
  std::vector<uint32_t> Dump(uint32_t first_tile, uint32_t tile_count);
  std::vector<uint32_t> ReadEdram(uint32_t first_tile, uint32_t tile_count);
  void WriteEdram(uint32_t first_tile, std::span<const uint32_t> words);

  bool Resolve(Rectangle rectangle, qor::graphics::reg::RB_COPY_CONTROL control);
  std::vector<uint8_t> ReadSharedMemory(uint32_t address, uint32_t size);

  // Runs what has been recorded.
  void Finish();

  const VkExtent2D scale;
  const uint32_t tile_words;
  TextureRig base;
  qor::graphics::vulkan::VulkanRenderTargetCache cache;
  // What the last resolve reported.
  uint32_t written_address = 0;
  uint32_t written_length = 0;

 private:
  // Between the tiles and the start of the staging buffer.
  std::vector<VkBufferCopy> GetTileCopies(uint32_t first_tile, uint32_t tile_count,
                                          bool to_edram) const;
  void CopyToStaging(VkBuffer source, std::span<const VkBufferCopy> copies);

  qor::graphics::Shader shader_{qor::graphics::xenos::ShaderType::kVertex, 0, nullptr, 0};
  qor::ui::vulkan::util::DedicatedBuffer staging_;
  uint32_t bound_height_ = 0;
};

}  // namespace test
