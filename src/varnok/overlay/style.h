// Colours and fonts as the overlays name them.
#pragma once

#include <imgui.h>

#include <cstdint>

#include "varnok/menu/api/menu_api.h"

namespace varnok {

// From 0xRRGGBB and an alpha from 0 to 255, which is truncated.
constexpr ImU32 Rgb(uint32_t rgb, float alpha = 255) {
  return IM_COL32(rgb >> 16 & 255, rgb >> 8 & 255, rgb & 255, static_cast<int>(alpha));
}

// The menu's bold font for 0, else its regular one; ImGui's own while that is missing.
inline ImFont* OverlayFont(int which) {
  return MenuFont(which) ? MenuFont(which) : ImGui::GetFont();
}

}  // namespace varnok
