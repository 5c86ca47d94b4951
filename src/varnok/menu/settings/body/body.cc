#include "varnok/menu/settings/body/body.h"

#include <algorithm>

#include "varnok/kit/kit.h"
#include "varnok/menu/core/game_menu.h"
#include "varnok/menu/settings/tabs/tabs.h"

namespace varnok::menu {
namespace {

// The rows of the last frame where they were drawn; only that frame reads them.
struct PlacedRows {
  std::vector<PlacedRow> rows;
};

// Draws a sub-page's title, and gives the part of the panel in which the rows show.
Rect DrawSubPageTitle(Frame& frame, const Rect& panel) {
  const Stage& stage = frame.stage;
  const int sub_page = frame.menu.settings_view.controls_sub_page;
  if (sub_page == kNoSubPage) return {panel.min + stage.By(0, 6), panel.max};
  kit::Spaced(frame.draw, kit::GetFonts()->caption, 10 * stage.scale,
              panel.min + stage.By(kBodyMargin, 14), kit::kInkFaint,
              sub_page == kSubPageRemap ? "CONTROLS · BUTTON REMAPPING" : "CONTROLS · REMAP",
              2 * stage.scale);
  return {panel.min + stage.By(0, 32), panel.max};
}

void MoveCursor(Frame& frame, int count) {
  int& row = frame.menu.row;
  row = (std::clamp(row, 0, count - 1) + frame.input.Vertical() + count) % count;
}

// Moves the rows, which were placed from the top of `view`, to where they show.
void Scroll(Frame& frame, std::vector<PlacedRow>& rows, const Rect& view, bool reveal_cursor) {
  const float s = frame.stage.scale;
  float& scroll = frame.menu.settings_view.scroll;
  if (view.Hovered()) scroll -= frame.io.MouseWheel * 2 * kLineHeight * s;
  if (reveal_cursor) {
    const Rect& cursor = rows[frame.menu.row].box;
    scroll = std::min(scroll, cursor.min.y - kHeadingHeight * s - view.min.y);
    scroll = std::max(scroll, cursor.max.y - view.max.y);
  }
  scroll = std::clamp(scroll, 0.0f, std::max(rows.back().box.max.y - view.max.y, 0.0f));
  for (PlacedRow& row : rows) row.box = row.box.Moved({0, -scroll});
}

// Puts the cursor on the row that the mouse moves over or clicks.
void FollowMouse(Frame& frame, const std::vector<PlacedRow>& rows) {
  for (int index = 0; index < std::ssize(rows); ++index) {
    if (frame.PointsAt(rows[index].box) || rows[index].box.Clicked()) frame.menu.row = index;
  }
}

// The highlight starts on the preset in use, else on the one last applied, else on the first.
void SettlePresetHighlight(GameMenu& menu, BodyState& state, const PlacedRow& cursor) {
  const SettingRow& row = cursor.row;
  state.on_preset_row = row.IsPresetRow();
  if (!state.on_preset_row) {
    state.preset_highlight = -1;
  } else if (state.preset_highlight < 0) {
    const int chips = cursor.ChipCount();
    const int stored =
        std::ranges::find(row.choices, menu.settings.View("graphics_preset")) - row.choices.begin();
    state.preset_highlight = row.choice < chips ? row.choice : stored < chips ? stored : 0;
  }
}

void DrawRows(Frame& frame, const std::vector<PlacedRow>& rows, const Rect& view) {
  frame.draw->PushClipRect(view.min, view.max, /*intersect_with_current_clip_rect=*/true);
  for (int index = 0; index < std::ssize(rows); ++index) {
    const PlacedRow& row = rows[index];
    const float top = row.box.min.y - (row.heading ? kHeadingHeight * row.scale : 0);
    if (row.box.max.y > view.min.y && top < view.max.y)
      DrawRow(frame, row, index == frame.menu.row);
  }
  frame.draw->PopClipRect();
}

}  // namespace

void SettingsBody(Frame& frame, const Rect& rows_panel, const Rect& help_panel) {
  GameMenu& menu = frame.menu;
  BodyState& state = menu.State<BodyState>();
  if (!ImGui::IsMouseDown(ImGuiMouseButton_Left)) state.slider_drag_row = -1;

  // Given back when the frame is done with them, for the next frame to build into.
  struct FrameRows {
    GameMenu& menu;
    SettingRows rows;
    ~FrameRows() { RecycleRows(menu, std::move(rows)); }
  } frame_rows{menu, RowsOf(menu, menu.settings_view.tab)};
  const SettingRows& rows = frame_rows.rows;
  kit::PaperArt(frame.draw, rows_panel);
  kit::PaperArt(frame.draw, help_panel);
  if (rows.empty()) return;
  const Rect view = DrawSubPageTitle(frame, rows_panel);
  // Kept with the page, so that placing the rows allocates only when there are more than ever.
  std::vector<PlacedRow>& placed = menu.State<PlacedRows>().rows;
  PlaceRows(rows, view, frame.stage.scale, placed);

  MoveCursor(frame, static_cast<int>(rows.size()));
  Scroll(frame, placed, view,
         std::exchange(state.reveal_cursor, false) || frame.input.up || frame.input.down);
  const bool capturing = !menu.input.capture_flag.empty();
  if (view.Hovered() && state.slider_drag_row < 0 && !capturing) FollowMouse(frame, placed);
  const PlacedRow& cursor = placed[menu.row];
  SettlePresetHighlight(menu, state, cursor);

  DrawRows(frame, placed, view);
  DrawHelp(frame, cursor.row, help_panel);
  // Last, because a handler may change which rows there are.
  if (!capturing) EditRow(frame, cursor, view.Hovered() && cursor.box.Hovered());
}

bool OnPresetRow(GameMenu& menu) { return menu.State<BodyState>().on_preset_row; }

bool SubPageBack(GameMenu& menu) {
  const int sub_page = menu.settings_view.controls_sub_page;
  if (sub_page == kNoSubPage) return false;
  ShowSettingsRows(menu, menu.settings_view.tab);
  const std::string_view opener = sub_page == kSubPageRemap ? kRemapRowLabel : kBindingsRowLabel;
  menu.row = FindSettingRow(menu, kTabControls, opener).value_or(0);
  menu.State<BodyState>().reveal_cursor = true;
  return true;
}

}  // namespace varnok::menu
