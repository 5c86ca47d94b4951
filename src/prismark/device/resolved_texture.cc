/*
 * Makes the render-target views of a resolved texture's slices, and the packed RGBA8 copy with its
 * own views, when they are first asked for. They are then kept in the texture for later calls.
 */
#include "prismark/device/resolved_texture.h"

#include <fmt/format.h>

namespace prismark {
namespace {

gfx::TextureView* TargetViewOf(gfx::Texture& texture, uint32_t slice,
                               std::vector<gfx::Ref<gfx::TextureView>>& views) {
  // Changes nothing after the first call, as the layer count is fixed. `slice` must already be
  // checked against it.
  views.resize(texture.desc().layers());
  if (!views[slice]) {
    views[slice] = texture.CreateView({.type = gfx::ViewType::kRenderTarget, .first_layer = slice});
  }
  return views[slice];
}

}  // namespace

gfx::TextureView* ResolvedTexture::SliceView(uint32_t slice) {
  return texture && slice < slices ? TargetViewOf(*texture, slice, slice_views_) : nullptr;
}

gfx::TextureView* ResolvedTexture::PackedSliceView(gfx::RenderDevice* device, uint32_t slice) {
  if (!texture || cube || slice >= slices) return nullptr;
  if (!packed_texture) {
    // Copying the description keeps size, layers and bind flags equal, so slice numbers mean the
    // same in both textures.
    gfx::TextureDesc desc = texture->desc();
    desc.name = fmt::format("Prismark resolve packed {}x{}x{}", guest_width, guest_height, slices);
    desc.format = gfx::Format::RGBA8_UNORM;
    packed_texture = device->CreateTexture(desc);
    if (!packed_texture) return nullptr;
    packed_view = packed_texture->shader_view();
  }
  return TargetViewOf(*packed_texture, slice, packed_slice_views_);
}

uint64_t ResolvedTexture::bytes() const {
  return (texture ? TextureBytes(texture->desc()) : 0) +
         (packed_texture ? TextureBytes(packed_texture->desc()) : 0);
}

}  // namespace prismark
