#pragma once

namespace qor::ui {
class ImGuiDrawer;
}

namespace varnok {

// What the player sees and presses of the chat during a match. The drawer owns it. UI thread only.
void CreateCommsOverlay(qor::ui::ImGuiDrawer* drawer);

}  // namespace varnok
