// The front end has no textures of its own: each picture lies in a rectangle of ImGui's font atlas.
#pragma once

#include <imgui.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "varnok/kit/rect.h"

namespace varnok::kit {

// Remembers a picture's rectangle from frame to frame.
struct AtlasSlot {
  ImFontAtlasRectId rect_id = ImFontAtlasRectId_Invalid;
  uint32_t atlas_number = 0;
};

// The texels of a new rectangle, each packed like an ImGui colour.
struct AtlasBlock {
  ImU32* Row(int y) const { return first + static_cast<size_t>(y) * pitch; }

  ImU32* first;
  // In texels.
  int pitch;
};

// The two halves of `AtlasRect`. A block is queued for upload, and is to be filled at once.
std::optional<ImFontAtlasRect> FindAtlasRect(const AtlasSlot& slot);
std::optional<AtlasBlock> AddAtlasRect(AtlasSlot& slot, int width, int height);

// The slot's rectangle, which `fill(AtlasBlock)` fills when it is new. Empty when the atlas cannot
// take it. Any placement or text may move it, so the answer is for drawing at once, never to keep.
template <typename Fill>
std::optional<ImFontAtlasRect> AtlasRect(AtlasSlot& slot, int width, int height, Fill fill) {
  if (auto placed = FindAtlasRect(slot)) return placed;
  const std::optional<AtlasBlock> block = AddAtlasRect(slot, width, height);
  if (!block) return std::nullopt;
  fill(*block);
  return FindAtlasRect(slot);
}

// The same for RGBA rows without gaps.
std::optional<ImFontAtlasRect> PlacePixels(AtlasSlot& slot, int width, int height,
                                           std::span<const uint8_t> rgba);

// The same for one byte a texel, which becomes white of that opacity.
std::optional<ImFontAtlasRect> PlaceCoverage(AtlasSlot& slot, int width, int height,
                                             std::span<const uint8_t> coverage);

// One quad that samples the atlas.
void AtlasQuad(ImDrawList* draw, const Rect& box, ImVec2 uv0, ImVec2 uv1, ImU32 colour);

// For a new atlas, in which the old one's ids would name other rectangles.
void ForgetAtlasRects();

// Keeps in the current context's atlas every text size drawn since the display last changed size,
// so that after one pass over the screens the atlas stops growing. Once for each context.
void KeepTextSizes();

}  // namespace varnok::kit
