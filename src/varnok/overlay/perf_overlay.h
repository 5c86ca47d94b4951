// The box of performance metrics at the window's top left, at the level that the flag
// vn_performance_metrics names. UI thread only.
#pragma once

namespace qor::ui {
class ImGuiDrawer;
}

namespace varnok {

// The drawer owns it. Also binds the key that steps the level.
void CreatePerfOverlay(qor::ui::ImGuiDrawer* drawer);

// The lower edge of the box in this frame, in pixels; 0 when there is none.
float PerfOverlayBottom();

}  // namespace varnok
