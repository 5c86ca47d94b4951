/*
 * Draws a current broadcast in or out of a match, then either runs and draws the chat or, outside
 * a match or with the game's menu open, releases the keyboard.
 */
#include "varnok/overlay/chat/comms_overlay.h"

#include "qor/ui/imgui_drawer.h"
#include "varnok/guest/menu_driver.h"
#include "varnok/menu/api/menu_api.h"
#include "varnok/overlay/chat/broadcast_banner.h"
#include "varnok/overlay/chat/chat_view.h"

namespace varnok {
namespace {

class CommsOverlay final : public qor::ui::ImGuiDialog {
 public:
  explicit CommsOverlay(qor::ui::ImGuiDrawer* drawer) : ImGuiDialog(drawer) {}

 private:
  void OnDraw(ImGuiIO& io) override {
    if (const auto broadcast = comms::CurrentBroadcast()) DrawBroadcastBanner(*broadcast);
    if (!InMatch() || GameMenuOpen()) return input_.Release();
    // Goes before the drawing, so that a typed character shows in the same frame.
    input_.Frame(io);
    DrawChat(input_);
  }

  ChatInput input_;
};

}  // namespace

void CreateCommsOverlay(qor::ui::ImGuiDrawer* drawer) { drawer->EmplaceDialog<CommsOverlay>(); }

}  // namespace varnok
