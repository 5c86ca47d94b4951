#include "varnok/kit/atlas.h"

#include <imgui_internal.h>

#include <cstring>

namespace varnok::kit {
namespace {

uint32_t g_atlas_number = 0;

bool CanHold(const ImFontAtlas& atlas, int width, int height) {
  const ImTextureData* texture = atlas.TexData;
  return texture && texture->Pixels && texture->Format == ImTextureFormat_RGBA32 && width > 0 &&
         height > 0 && width + atlas.TexGlyphPadding < atlas.TexMaxWidth &&
         height + atlas.TexGlyphPadding < atlas.TexMaxHeight;
}

}  // namespace

std::optional<ImFontAtlasRect> FindAtlasRect(const AtlasSlot& slot) {
  if (slot.rect_id == ImFontAtlasRectId_Invalid || slot.atlas_number != g_atlas_number) {
    return std::nullopt;
  }
  ImFontAtlasRect rect;
  if (!ImGui::GetIO().Fonts->GetCustomRect(slot.rect_id, &rect)) return std::nullopt;
  return rect;
}

std::optional<AtlasBlock> AddAtlasRect(AtlasSlot& slot, int width, int height) {
  ImFontAtlas* atlas = ImGui::GetIO().Fonts;
  slot = {.atlas_number = g_atlas_number};
  if (!CanHold(*atlas, width, height)) return std::nullopt;
  ImFontAtlasRect rect;
  slot.rect_id = atlas->AddCustomRect(width, height, &rect);
  if (slot.rect_id == ImFontAtlasRectId_Invalid) return std::nullopt;

  // Adding may have replaced the texture with a larger one.
  ImTextureData* texture = atlas->TexData;
  ImFontAtlasTextureBlockQueueUpload(atlas, texture, rect.x, rect.y, width, height);
  return AtlasBlock{static_cast<ImU32*>(texture->GetPixelsAt(rect.x, rect.y)), texture->Width};
}

std::optional<ImFontAtlasRect> PlacePixels(AtlasSlot& slot, int width, int height,
                                           std::span<const uint8_t> rgba) {
  return AtlasRect(slot, width, height, [&](AtlasBlock block) {
    const size_t row_size = width * sizeof(ImU32);
    for (int y = 0; y < height; ++y) std::memcpy(block.Row(y), &rgba[y * row_size], row_size);
  });
}

std::optional<ImFontAtlasRect> PlaceCoverage(AtlasSlot& slot, int width, int height,
                                             std::span<const uint8_t> coverage) {
  return AtlasRect(slot, width, height, [&](const AtlasBlock& block) {
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x)
        block.Row(y)[x] = IM_COL32(255, 255, 255, coverage[y * width + x]);
    }
  });
}

void AtlasQuad(ImDrawList* draw, const Rect& box, ImVec2 uv0, ImVec2 uv1, ImU32 colour) {
  draw->AddImage(ImGui::GetIO().Fonts->TexRef, box.min, box.max, uv0, uv1, colour);
}

void ForgetAtlasRects() { ++g_atlas_number; }

}  // namespace varnok::kit
