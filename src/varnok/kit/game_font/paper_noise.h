#pragma once

#include <imgui.h>

namespace varnok {

// Tiles specks of dark and light over the rectangle; `alpha` is from 0 to 1. UI thread only.
void VnPaper(ImDrawList* draw, ImVec2 min, ImVec2 max, float alpha);

}  // namespace varnok
