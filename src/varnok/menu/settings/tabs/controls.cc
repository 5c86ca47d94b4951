/*
 * Builds the rows of the settings page for keyboard, mouse and controller. ControlsRows makes one
 * RowList and passes it through the Add functions, so the order of those calls is the order of the
 * groups on the page; Take then hands the finished rows over. Many rows are tied to a flag by its
 * name, while those made with GameChoice and GameSlider name keys of the game's own input section.
 * Locks and shown choices are worked out from the flags while the rows are built, so a changed
 * flag shows in dependent rows only once the rows are built again.
 */
#include <fmt/format.h>

#include "varnok/menu/core/game_menu.h"
#include "varnok/menu/settings/tabs/tabs.h"

namespace varnok::menu {
namespace {

// Each game-owned row on this page names this section next to its own keys.
constexpr char kInputSection[] = "GstInput";
// The note for a locked row of the Keyboard & mouse group. All rows of that group share it through
// LockIf.
constexpr std::string_view kNeedsKeyboard = "Used when Keyboard & mouse is on.";

// Two decimals fit sliders that move in steps of 0.05: 1.5 reads 1.50×, 0.35 reads 0.35×.
std::string FactorText(float value) { return fmt::format("{:.2f}×", value); }

void AddInput(RowList& rows) {
  GameMenu& menu = rows.menu;
  rows.Group("Input");
  rows.Toggle("Keyboard & mouse",
              "Controllers always work. With this on, a keyboard and mouse work too, at the same "
              "time: the mouse turns the camera and stays in the game window while you play (our "
              "menu frees it). The keys are under Keyboard bindings.",
              "mnk_mode");
  // Static, so the table outlives this call even if the row keeps only a view of it.
  static constexpr RowList::Option kStyles[] = {{"Automatic", "auto"},
                                                {"Xbox 360", "xbox360"},
                                                {"Xbox Series", "xbox_series"},
                                                {"PlayStation 3", "ps3"},
                                                {"PlayStation 5", "ps5"},
                                                {"Steam Deck", "steam_deck"},
                                                {"Keyboard and mouse", "keyboard"}};
  const std::string prompts = menu.Cvar("vn_button_prompts");
  // The last argument is the value to show as chosen. The list has no entry for ps2, so a flag
  // that holds ps2 is shown as PlayStation 3. Only the value handed to the row is replaced here,
  // not the flag.
  rows.Choice("Button prompts",
              "Which buttons our menus show in their hints. Automatic follows what you used last: "
              "the Xbox 360's buttons for a controller, the keys for the keyboard and mouse.",
              "vn_button_prompts", kStyles, prompts == "ps2" ? "ps3" : prompts);
  rows.Toggle("Camera turning",
              "Every frame turns the camera on each frame you see, with the stick and the mouse, "
              "so turning is as smooth as your frame rate. Original turns it 30 times a second, as "
              "on the Xbox 360.",
              "vn_look", "Original", "Every frame");
}

// The caller decides the lock, and each row here takes it as it is. The rows stay listed when
// locked, with the note, so the page keeps its shape when the keyboard and mouse are switched off.
void AddMouse(RowList& rows, bool locked) {
  constexpr RowList::Range kFactor{0.1f, 5, 0.05f};
  rows.Slider("Mouse sensitivity",
              "How far the camera turns as you move the mouse. It turns the same however fast you "
              "move it, as in other first person games.",
              "vn_mouse_sensitivity", kFactor, FactorText)
      .LockIf(locked, kNeedsKeyboard);
  rows.Slider("Aiming sensitivity",
              "How fast the mouse turns while you aim down sights or through a scope. At 100% a "
              "mouse movement moves the view the same distance on screen as without zoom, for "
              "every sight and scope.",
              "vn_mouse_zoom_sensitivity", {25, 200, 5})
      .LockIf(locked, kNeedsKeyboard);
  rows.Slider("Vehicle sensitivity",
              "How fast the mouse turns vehicles, their guns and planes. The mouse's own: the "
              "controller's camera sensitivity does not change it.",
              "vn_mouse_vehicle_sensitivity", kFactor, FactorText)
      .LockIf(locked, kNeedsKeyboard);
  rows.Toggle("Aim",
              "Hold: keep the right mouse button held to aim. Toggle: click once to aim and again "
              "to stop. The controller has its own choice.",
              "vn_mouse_toggle_aim", "Hold", "Toggle")
      .LockIf(locked, kNeedsKeyboard);
  // This row must not be locked by its own flag: with mnk_mouse off it is the way to switch the
  // mouse camera on again. Only the lock for the whole group applies.
  rows.Toggle(
          "Mouse camera",
          "Turn the camera with the mouse. Off, it turns with the keys bound to the right stick.",
          "mnk_mouse")
      .LockIf(locked, kNeedsKeyboard);
}

void AddMouseInversions(RowList& rows, bool locked) {
  // Keeps the two labels and the lock the same for the three inversions; only the name, the help
  // and the flag differ.
  const auto add = [&](std::string_view label, std::string_view help, std::string_view flag) {
    rows.Toggle(label, help, flag, "Normal", "Inverted").LockIf(locked, kNeedsKeyboard);
  };
  add("Invert camera", "Inverts the mouse's up and down on foot.", "vn_mouse_invert_y");
  add("Invert vehicle",
      "Inverts the mouse's up and down for a tank's gun, mounted machine guns, AA guns and looking "
      "around in a vehicle. Normal: up aims up, as on foot.",
      "vn_mouse_invert_y_vehicle");
  add("Invert flight",
      "Inverts the mouse's up and down in planes. Normal: pulling the mouse back climbs, as a "
      "flight stick. Inverted: pushing it forward climbs.",
      "vn_mouse_invert_y_flight");
}

void AddKeyboardAndMouse(RowList& rows) {
  // Read once, so that both halves of the group agree on the lock.
  const bool off = !IsOn(rows.menu, "mnk_mode");
  rows.Group("Keyboard & mouse");
  AddMouse(rows, off);
  // The inversions need the mouse camera as well. With mnk_mode on and mnk_mouse off, the rows of
  // AddMouse are open and the three inversions are locked.
  AddMouseInversions(rows, off || !IsOn(rows.menu, "mnk_mouse"));
}

void AddStickResponse(RowList& rows) {
  rows.Slider("Camera sensitivity", "How fast the right stick turns the camera and moves your aim.",
              "vn_camera_sensitivity", {25, 300, 5});
  rows.Slider("Vehicle camera sensitivity",
              "How fast the right stick turns the camera and the guns in a vehicle's or a boat's "
              "seats, apart from the sensitivity on foot. Planes keep the game's own. Applies at "
              "once.",
              "vn_vehicle_camera_sensitivity", {25, 300, 5, 100});
  rows.Toggle("Camera response",
              "Modern turns the camera the same way in every direction, so circles and diagonals "
              "feel even. Original passes the stick to the game as the Xbox 360 did.",
              "vn_camera_modern", "Original", "Modern");
  rows.Slider("Stick deadzone",
              "Ignores small stick movements. Raise it if the camera or cursor drifts.",
              "vn_deadzone", {0, 40, 1});
}

// Shows two flags as one row. The choice's index is a sum of bits, 1 for X and 2 for Y, so the
// four labels must stay in this order: 0 is Normal, 1 Invert X, 2 Invert Y and 3 Both.
void AddLeftStick(RowList& rows) {
  constexpr int kInvertX = 1, kInvertY = 2;
  // The callback runs after this function has returned. Capturing this reference binds the menu
  // itself, not the local name, so the menu has to outlive the rows.
  GameMenu& menu = rows.menu;
  SettingRow& row = rows.Info("Left stick", "Invert the left stick's axes.");
  row.choices = {"Normal", "Invert X", "Invert Y", "Both"};
  // With only the Y flag on this gives 0 * 1 + 1 * 2 = 2, the index of Invert Y.
  row.choice = IsOn(menu, "vn_invert_ls_x") * kInvertX + IsOn(menu, "vn_invert_ls_y") * kInvertY;
  row.on_choice = [&menu](int axes) {
    // Both flags are written for every choice, so one that was on before is cleared. Choice 2 has
    // no bit in common with 1 and shares the bit of 2, which gives X false and Y true.
    menu.SetCvar("vn_invert_ls_x", axes & kInvertX ? "true" : "false");
    menu.SetCvar("vn_invert_ls_y", axes & kInvertY ? "true" : "false");
  };
}

// The horizontal inversion is a flag, while the three vertical ones belong to the game and are
// kept as "0" and "1" under its own keys.
void AddStickInversions(RowList& rows) {
  static constexpr RowList::Option kDirections[] = {{"Normal", "0"}, {"Inverted", "1"}};
  rows.Toggle("Camera horizontal",
              "Which way the camera turns when you push the right stick left or right.",
              "vn_invert_rs_x", "Normal", "Inverted");
  rows.GameChoice(
      "Invert camera",
      "Inverts the right stick's up and down on foot, and in gunner and passenger seats.",
      {kInputSection, {"Scheme1FlipY"}}, "0", kDirections);
  // Two keys stand behind this one row, so a single choice covers both schemes.
  rows.GameChoice("Invert vehicle",
                  "Inverts the right stick's up and down when you drive a tank, a jeep or a boat.",
                  {kInputSection, {"Scheme2FlipY", "Scheme4FlipY"}}, "0", kDirections);
  // The game takes a real plane's stick as the one that is not flipped.
  rows.GameChoice("Invert flight",
                  "Which way a plane pitches. Normal: pushing the stick up climbs. Inverted: "
                  "pushing it up dives, as in a real plane.",
                  {kInputSection, {"Scheme3FlipY"}}, "1", {{"Normal", "1"}, {"Inverted", "0"}});
  AddLeftStick(rows);
}

void AddController(RowList& rows) {
  rows.Group("Controller");
  AddStickResponse(rows);
  AddStickInversions(rows);
  rows.Toggle("Aim",
              "Hold: keep the left trigger held to aim, as on the console. Toggle: press it once "
              "to aim and again to stop. Opening the menu stops aiming.",
              "vn_toggle_aim", "Hold", "Toggle");
  rows.Toggle("Aim assist",
              "The game's own help with aiming at enemies while you aim with a controller. Off, "
              "the aim moves only as you move it.",
              "vn_aim_assist");
  rows.Slider("Aim assist strength",
              "How strongly the aim assist pulls your aim. 100% is the console's.",
              "vn_aim_assist_strength", {0, 100, 5});
  rows.Toggle("Vibration", "Controller rumble.", "vn_vibration");
  // The lock follows the Vibration switch as it stands when the rows are built; the strength keeps
  // its value while it is locked.
  rows.Slider("Vibration strength",
              "How strong the rumble is. Above 100% it is stronger than on the Xbox 360, up to the "
              "controller's full strength.",
              "vn_vibration_strength", {10, 200, 5})
      .LockIf(!IsOn(rows.menu, "vn_vibration"), "Switch Vibration on to set its strength.");
}

// The helps of Game sensitivity and Game vibration speak of rows above, so this group has to come
// after the Controller group.
void AddGameControls(RowList& rows) {
  // Shared by the soldier and plane rows. The land and boat row needs a table of its own, because
  // there "1" means Stickdrive and Southpaw is "2".
  static constexpr RowList::Option kLayouts[] = {
      {"Normal", "0"}, {"Southpaw", "1"}, {"Lefty", "2"}, {"Lefty southpaw", "3"}};
  rows.Group("Game controls");
  rows.GameChoice("Soldier controls",
                  "The game's own button layouts for playing on foot, from its Controls page.",
                  {kInputSection, {"Scheme1InputType"}}, "0", kLayouts);
  rows.GameChoice(
      "Land and boat controls", "The game's own button layouts for driving tanks, jeeps and boats.",
      {kInputSection, {"Scheme2InputType"}}, "0",
      {{"Normal", "0"}, {"Stickdrive", "1"}, {"Southpaw", "2"}, {"Southpaw stickdrive", "3"}});
  rows.GameChoice("Plane controls", "The game's own button layouts for flying planes.",
                  {kInputSection, {"Scheme3InputType"}}, "0", kLayouts);
  rows.GameSlider("Game sensitivity",
                  "The game's own controller sensitivity, 50% as it starts. Camera sensitivity "
                  "above works on top of it.",
                  {kInputSection, {"Scheme1Sensitivity"}});
  rows.GameChoice("Game vibration",
                  "The game's own vibration strength. Vibration and Vibration strength above work "
                  "on top of it.",
                  {kInputSection, {"Vibration"}}, "2",
                  {{"Off", "0"}, {"Weak", "1"}, {"Fairly strong", "2"}, {"Strong", "3"}});
}

void AddMapping(RowList& rows) {
  GameMenu& menu = rows.menu;
  rows.Group("Mapping");
  // Both actions stay on the Controls tab and differ only in the sub-page they open. The labels
  // are shared constants, so other code can name these rows without repeating their text.
  rows.Action(kRemapRowLabel, "Choose what each controller button does in the game.", ">",
              [&menu] { ShowSettingsRows(menu, kTabControls, kSubPageRemap); });
  rows.Action(
      kBindingsRowLabel,
      "The keys and mouse buttons for each of the game's actions, when Keyboard & mouse is on.",
      ">", [&menu] { ShowSettingsRows(menu, kTabControls, kSubPageBindings); });
}

}  // namespace

SettingRows ControlsRows(GameMenu& menu) {
  RowList rows(menu);
  AddInput(rows);
  AddKeyboardAndMouse(rows);
  AddController(rows);
  AddGameControls(rows);
  // The settings page opens the bindings by a control of its own.
  if (menu.page != Page::kSettings) AddMapping(rows);
  rows.Group("Keys while playing");
  // Only tells of the key: the row has no flag and no callback, so nothing can be changed here.
  rows.Info("Performance metrics", "F2 switches the performance metrics while you play.", "F2");
  return rows.Take();
}

}  // namespace varnok::menu
