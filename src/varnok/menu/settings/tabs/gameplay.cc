/*
 * Builds the page for the player's name and language, the HUD, the metrics overlay and data
 * sharing. GameplayRows sends one RowList through four Add functions, each of which opens a group
 * and fills it, and returns what was collected. The name comes from menu.settings and is edited in
 * the account screen, while the other rows are tied to flags, or for Telemetry to a key in the
 * game's own settings.
 */
#include "varnok/menu/core/game_menu.h"
#include "varnok/menu/settings/tabs/tabs.h"
#include "varnok/menu/setup/setup.h"

namespace varnok::menu {
namespace {

void AddPlayer(RowList& rows) {
  GameMenu& menu = rows.menu;
  rows.Group("Player");
  // The help depends on whether a new name is waiting for the next start: PendingName is empty
  // when none is. The value shown is the stored player_name in both cases. The account screen is
  // told that it was not opened from setup.
  rows.Action("Name",
              PendingName(menu).empty() ? "The name other players see in the game."
                                        : "Saved: other players see it from your next start.",
              menu.settings.Get("player_name"),
              [&menu] { BeginAccount(menu, /*in_setup=*/false); });
  // The values are the console's language codes.
  rows.Choice("Game language",
              "The language of the game's own text: its menus, HUD and loading screens. The menus "
              "of this launcher stay in English. Applies at the next start.",
              "user_language",
              {{"English", "1"},
               {"French", "4"},
               {"German", "3"},
               {"Italian", "6"},
               {"Spanish", "5"},
               {"Japanese", "2"}});
  rows.Toggle("Text chat",
              "Messages top left in a match: T to everyone, Y to your team, U to your squad "
              "(Keyboard bindings). Off hides them and the chat box.",
              "vn_text_chat");
}

// The order matters to the reader: the crosshair row refers to SMG aiming, and the help of HUD
// scale says that the minimap's size is below it.
void AddHud(RowList& rows) {
  rows.Group("HUD");
  rows.Toggle("SMG aiming",
              "What aiming does with a submachine gun. Zoom In is the game's own: the gun is "
              "pulled in and you aim with the crosshair. Iron Sight brings the gun's own sights to "
              "your eye, as the rifles and pistols do, without the zoom's blur. Only your view "
              "changes: where the shots go is the same. Applies at once.",
              "vn_smg_sights", "Zoom In", "Iron Sight");
  // The flag works in the negative: it is on for Hidden and off for Shown, so the label for
  // showing the crosshair comes first.
  rows.Toggle("Iron Sight crosshair",
              "With SMG aiming at Iron Sight: whether the crosshair shows while you aim down the "
              "sights. Hidden is how the rifles and pistols aim. Applies at once.",
              "vn_smg_sights_no_crosshair", "Shown", "Hidden");
  // The preview is set on the row that Slider returns, so it belongs to this slider only; the
  // minimap row below asks for a preview of its own.
  rows.Slider("HUD scale",
              "The size of the HUD and the crosshair on foot and in vehicles. 100% is the game's "
              "own; the three crosshairs over the slider show the size you pick. The minimap has "
              "its own size below. Applies at once.",
              "prismark_hud_scale", {50, 100, 5})
      .preview = SettingRow::Preview::kCrosshair;
  rows.Choice("Minimap size", "The minimap's size, apart from the HUD scale. Applies at once.",
              "prismark_minimap_scale",
              {{"Small", "75.000000"}, {"Medium", "100.000000"}, {"Large", "125.000000"}})
      .preview = SettingRow::Preview::kMinimap;
}

void AddOverlay(RowList& rows) {
  rows.Group("Overlay");
  rows.Choice("Performance metrics",
              "Readings in the top left corner while you play. F2 switches between them.",
              "vn_performance_metrics", {{"Off", "off"}, {"FPS only", "fps"}, {"Full", "full"}});
}

void AddSharing(RowList& rows) {
  rows.Group("Sharing");
  rows.Toggle("Share graphics data",
              "Uploads graphics pipeline state, shader hashes, a random install ID, the game "
              "version, the renderer API and levels played. Requires a configured upload endpoint.",
              "vn_share_pipelines");
  // Independent of the switch above: this one changes the game's own key, the other a flag.
  rows.GameChoice("Telemetry",
                  "The game's own play reports, from its Sound / Image page. They went to ORU's "
                  "servers, which are gone, so this changes nothing you can see.",
                  {"GstGameplay", {"Telemetry"}}, "1", {{"Off", "0"}, {"On", "1"}});
}

}  // namespace

SettingRows GameplayRows(GameMenu& menu) {
  RowList rows(menu);
  AddPlayer(rows);
  AddHud(rows);
  AddOverlay(rows);
  AddSharing(rows);
  return rows.Take();
}

}  // namespace varnok::menu
