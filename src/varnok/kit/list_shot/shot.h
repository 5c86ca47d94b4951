#pragma once

#include <imgui.h>

#include <optional>

#include "varnok/kit/atlas.h"
#include "varnok/kit/list_shot/analysis.h"

namespace varnok::list_shot {

// A list's model with its pictures in the atlas. UI thread only.
struct Shot {
  // Each is empty when the atlas cannot take it.
  std::optional<ImFontAtlasRect> InkPicture() {
    const Geometry& at = model.geometry;
    return kit::PlaceCoverage(ink_slot, at.width, at.rows * at.row_height, model.ink);
  }
  std::optional<ImFontAtlasRect> StripPicture(bool selected) {
    return kit::PlacePixels(strip_slots[selected], model.geometry.strip_width,
                            model.geometry.row_height,
                            selected ? model.selected_strip : model.plain_strip);
  }

  Model model;
  // At the time of the capture.
  ImVec2 display_size;
  kit::AtlasSlot ink_slot;
  kit::AtlasSlot strip_slots[2];
};

// Null for a list that has not been captured, or does not exist.
Shot* ShotOf(int list);

}  // namespace varnok::list_shot
