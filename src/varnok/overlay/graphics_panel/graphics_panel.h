#pragma once

namespace qor::ui {
class ImGuiDrawer;
}

namespace varnok {

// The panel that F8 opens over the game, on which the player tries graphics settings out. The
// drawer owns it; others reach it through "varnok/menu/api/menu_api.h". Once, on the UI thread.
void CreateGraphicsPanel(qor::ui::ImGuiDrawer* drawer);

}  // namespace varnok
