#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "prismark/device/blitter.h"
#include "prismark/device/host_formats.h"

namespace prismark {

// The host texture that stands for the destination of a guest resolve. Owned by ResolvedTextures;
// renderer thread only.
struct ResolvedTexture {
  // The render-target view of one slice or cube face; null when there is no such slice.
  gfx::TextureView* SliceView(uint32_t slice);
  // The same of the packed copy, which this makes at first use. Cubes have none.
  gfx::TextureView* PackedSliceView(gfx::RenderDevice* device, uint32_t slice);
  // With the packed copy.
  uint64_t bytes() const;

  gfx::Ref<gfx::Texture> texture;
  gfx::TextureView* shader_view = nullptr;  // A 2D array or a cube.
  gfx::Ref<gfx::TextureView> view_2d;       // Slice 0 as a blit source; null for a cube.
  uint32_t width = 0, height = 0;           // On the host.
  uint32_t slices = 0;
  RenderScale scale;
  gfx::Format format = gfx::Format::kUnknown;
  bool shadow = false;  // Made at the scale of shadow maps.
  bool cube = false;

  uint32_t address = 0;  // Physical.
  uint32_t guest_width = 0, guest_height = 0, guest_format = 0;
  uint32_t covered_bytes = 0;  // Of guest memory; 0 until the first resolve.
  bool invalid = false;        // Guest memory has since been given other contents.
  bool watched = false;
  uint64_t touch_serial = 0;  // The cache's count of resolves at the last one into this.
  // Frame numbers of the cache. Whoever samples the texture sets `last_use`.
  uint64_t last_use = 0;
  uint64_t last_resolve = 0;
  uint64_t recheck_at = 0;  // 0: none.
  uint64_t hash = 0;        // Of the covered guest bytes when the watch began.

  // A fetch read this depth resolve as 8_8_8_8, so later resolves also fill the packed copy.
  bool packed_wanted = false;
  bool packed_written = false;
  gfx::Ref<gfx::Texture> packed_texture;
  gfx::TextureView* packed_view = nullptr;  // A 2D array.

  // A draw read this resolve as vertices, so later resolves also go to the mirror.
  bool vertex_read = false;
  // How the last resolve lies in guest memory; set by whoever resolves.
  std::optional<Blitter::MirrorWrite> mirror_write;

 private:
  std::vector<gfx::Ref<gfx::TextureView>> slice_views_;
  std::vector<gfx::Ref<gfx::TextureView>> packed_slice_views_;
};

}  // namespace prismark
