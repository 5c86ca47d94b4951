// The deploy screen's pointer, drawn over the game's screen while it is free. UI thread.
#include <imgui.h>

#include "qor/ui/imgui_dialog.h"
#include "qor/ui/imgui_drawer.h"
#include "varnok/input/deploy/deploy_screen.h"
#include "varnok/input/deploy/spawn_mouse.h"
#include "varnok/menu/api/menu_api.h"
#include "varnok/online/comms/state/chat_state.h"

namespace varnok {
namespace {

// In pixels. A display smaller than this either way gets no overlay, which also keeps the stage's
// scale above zero for the division in Of.
constexpr float kSmallestDisplay = 16;
constexpr ImU32 kOutline = IM_COL32(255, 236, 170, 220);
constexpr ImU32 kButtonFill = IM_COL32(255, 236, 170, 46);
constexpr ImU32 kButtonOutline = IM_COL32(255, 236, 170, 230);
constexpr ImU32 kMarkShadow = IM_COL32(0, 0, 0, 170);
constexpr ImU32 kMark = IM_COL32(255, 236, 170, 235);
// In stage units. With the width of 149 the cards span 102 to 251, 257 to 406 and 412 to 561,
// which must stay equal to the spans that KitCardAt tests, or the outline leaves the clickable
// area.
constexpr std::array<float, 3> kCardLefts{102, 257, 412};
constexpr float kCardWidth = 149, kCardTop = 217, kCardBottom = 497;

// The stage fitted into the display, centred.
struct Stage {
  float scale;
  ImVec2 origin;

  ImVec2 Draw(StagePoint p) const { return {p.x * scale + origin.x, p.y * scale + origin.y}; }
  // The inverse of Draw. Over the bars beside the stage it gives places outside 1280 x 720, which
  // the hit tests simply miss.
  StagePoint Of(ImVec2 p) const { return {(p.x - origin.x) / scale, (p.y - origin.y) / scale}; }
};

class SpawnMouseOverlay final : public qor::ui::ImGuiDialog {
 public:
  explicit SpawnMouseOverlay(qor::ui::ImGuiDrawer* drawer) : ImGuiDialog(drawer) {}

 private:
  void OnDraw(ImGuiIO& io) override {
    if (!SpawnMouseActive() || io.DisplaySize.x < kSmallestDisplay ||
        io.DisplaySize.y < kSmallestDisplay) {
      return;
    }
    // The smaller ratio keeps the whole stage visible, and the rest is split evenly. At 1920 x
    // 1200 the ratios are 1.5 and 1.67, so the scale is 1.5 and the origin (0, 60).
    const float scale = std::min(io.DisplaySize.x / kStageWidth, io.DisplaySize.y / kStageHeight);
    const Stage stage{scale,
                      {(io.DisplaySize.x - kStageWidth * scale) / 2,
                       (io.DisplaySize.y - kStageHeight * scale) / 2}};
    const StagePoint mouse = stage.Of(io.MousePos);
    // True only in the frame in which the left button goes down, so holding it gives one click.
    const bool clicked = ImGui::IsMouseClicked(0, false);
    if (EnterPressed()) PressEnterKey();
    ImDrawList* draw = ImGui::GetForegroundDrawList();
    // The cards, the buttons and the map do not overlap on the stage, so one click reaches at most
    // one of the three.
    DrawCards(draw, stage, mouse, clicked);
    DrawButtons(draw, stage, mouse, clicked);
    if (InMap(mouse)) DrawMap(draw, stage, mouse, clicked);
  }

  // Not the Enter that sends a chat line or acts in a menu or panel over the screen.
  static bool EnterPressed() {
    const bool pressed = ImGui::IsKeyPressed(ImGuiKey_Enter, /*repeat=*/false) ||
                         ImGui::IsKeyPressed(ImGuiKey_KeypadEnter, /*repeat=*/false);
    return pressed && !comms::TypingOrJustClosed() && !GameMenuOpen();
  }

  void DrawCards(ImDrawList* draw, const Stage& stage, StagePoint mouse, bool clicked) {
    const std::optional<int> card = KitCardAt(mouse);
    if (!card) return;
    const float left = kCardLefts[*card];
    draw->AddRect(stage.Draw({left, kCardTop}), stage.Draw({left + kCardWidth, kCardBottom}),
                  kOutline, 3 * stage.scale, 0, 2.5f * stage.scale);
    if (clicked) ClickKitCard(*card);
  }

  void DrawButtons(ImDrawList* draw, const Stage& stage, StagePoint mouse, bool clicked) {
    for (const DeployButton& button : DeployButtons()) {
      if (!InPolygon(button.corners, mouse)) continue;
      std::vector<ImVec2> corners;
      for (const StagePoint corner : button.corners) corners.push_back(stage.Draw(corner));
      // The outlines are not strictly convex: that of "back" bends inward at (129, 612). The fill
      // for convex shapes would not suit them.
      draw->AddConcavePolyFilled(corners.data(), static_cast<int>(corners.size()), kButtonFill);
      draw->AddPolyline(corners.data(), static_cast<int>(corners.size()), kButtonOutline,
                        ImDrawFlags_Closed, 2 * stage.scale);
      if (clicked) ClickButton(button);
    }
  }

  void DrawMap(ImDrawList* draw, const Stage& stage, StagePoint mouse, bool clicked) {
    // Read once, so that the ring and the click work on the same list.
    const std::vector<CapturePoint> points = CapturePoints();
    if (const std::optional<size_t> near = PointNear(mouse, points)) {
      const ImVec2 at = stage.Draw(MapPlace(points[*near]));
      // The wider dark ring goes first and leaves a rim of one unit on each side of the bright
      // one.
      draw->AddCircle(at, 17 * stage.scale, kMarkShadow, 32, 4.5f * stage.scale);
      draw->AddCircle(at, 17 * stage.scale, kMark, 32, 2.5f * stage.scale);
    }
    // Passed on even with no point near; ClickMap then only logs it.
    if (clicked) ClickMap(mouse, points);
  }
};

}  // namespace

void CreateSpawnMouseOverlay(qor::ui::ImGuiDrawer* drawer) {
  drawer->EmplaceDialog<SpawnMouseOverlay>();
}

}  // namespace varnok
