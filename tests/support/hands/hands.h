#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/hands/toggle.h"
#include "tests/support/program/program.h"
#include "tests/support/ui/picture.h"

namespace test {

// How long the menu is given to show the effect of an act before it is made again, where a press
// can be dropped: the setup's pages take no input for a moment after they change (a quarter of a
// second around the file browser, a third between the settings pages), and text typed before a
// pop-up takes it does not come as text. A loaded machine draws slowly.
inline constexpr std::chrono::seconds kPatience(30);

// The line in which the program says that the menu shows that page.
std::string PageLine(std::string_view page);
// The menu's page, as the program last said; empty before it has said any and while it is closed.
std::string LastPage(std::string_view output);
std::string LastPage(const Program& program);
// Whether the main menu's quit question is up, as the program last said.
bool QuitQuestionUp(std::string_view output);

// A player's hands at the keyboard and mouse of one run of the real program, through xdotool. Each
// action raises the window and gives it the focus first, so that several programs can share the X
// server; the X server shows only the top window of several in one place. A window that has gone
// meanwhile is looked for again, and an action on a program that has ended does nothing; a window
// that does not come back fails the test. The program must outlive the hands.
class Hands {
 public:
  // `frame_report` is the line that the program writes once a frame, if it writes one.
  explicit Hands(const Program& program, std::string frame_report = {});

  // Taps each key in turn, as xdotool names them.
  void Tap(std::vector<std::string> keys) const;
  void Type(const std::string& text) const;
  void Hold(const std::string& key) const;
  void Release(const std::string& key) const;
  // Moves the mouse to the right in small steps, as a hand does.
  void TurnRight(int pixels) const;
  // To a point of the menu's stage of 1280 x 720, which fills the window.
  void Point(float x, float y) const;
  void Click(float x, float y) const;
  // What the window shows where no other window covers it.
  Picture Look() const;
  // Until the pixel at that point of the stage is near the colour.
  [[nodiscard]] bool WaitForColour(float x, float y, uint32_t colour) const;

  // An act that can be dropped, and that has not had its effect, a text in the program's output,
  // in a while is made again, until the program ends. A late act then acts twice, so it must be one
  // whose second effect does no harm, as on a setup page that drops a press close behind the one
  // that turned it; a toggle is pressed with PressEscapeUntil instead. When the effect does not
  // come, the window is saved as a picture, which the failure names.
  [[nodiscard]] bool ActUntil(const std::function<void()>& act, std::string_view effect,
                              std::chrono::seconds patience = kPatience) const;
  [[nodiscard]] bool ActUntilHolds(const std::function<void()>& act,
                                   const std::function<bool(std::string_view output)>& effect,
                                   std::string_view effect_name,
                                   std::chrono::seconds patience = kPatience) const;
  [[nodiscard]] bool TapUntil(const std::vector<std::string>& keys, std::string_view effect,
                              std::chrono::seconds patience = kPatience) const;
  [[nodiscard]] bool ClickUntil(float x, float y, std::string_view effect) const;
  // Presses Escape until `wanted` holds of the program's output, never while an earlier press may
  // still be on its way (see TogglePresses).
  [[nodiscard]] bool PressEscapeUntil(const std::function<bool(std::string_view output)>& wanted,
                                      std::string_view wanted_name) const;
  // Taps the key until `wanted` holds, never while an earlier press, which `answers` counts, may
  // still be on its way; `may_drop` says where the program may drop it (see TogglePresses).
  [[nodiscard]] bool PressUntil(const std::string& key, const TogglePresses::Answers& answers,
                                const std::function<bool(std::string_view output)>& wanted,
                                const std::function<bool(std::string_view output)>& may_drop,
                                std::string_view wanted_name) const;
  // Saves what the window shows at FailurePicturePath, and returns where.
  std::string SaveFailurePicture(std::string_view what) const;

 private:
  void Focus() const;
  // Runs xdotool with the arguments made for the window, on the window found again should it have
  // gone. False when it has not run, as after the program's end.
  bool OnWindow(const std::function<std::vector<std::string>(const std::string&)>& arguments) const;
  // Waits for the program's window to show. False once the program has ended, and a failure when
  // the window does not show in time.
  bool FindWindow() const;

  const Program& program_;
  const std::string frame_report_;
  // What the X server last called the window.
  mutable std::string window_;
};

// Where the picture of an act that never had its effect is saved: named after the running case and
// `what`, in the folder that VN_SCREENSHOTS names, or else in the case's own working folder, which
// a test run keeps (each case runs in its test's build folder).
std::filesystem::path FailurePicturePath(std::string_view what);

// Shows the pause page over the match with Escape, unless it shows already.
[[nodiscard]] bool ShowThePause(const Hands& hands, const Program& program);
// Leaves the match from the pause page through its row at that point of the stage and its
// question's first answer. Should the page have closed, Escape shows it again, and Return is
// pressed only while it shows, as the match would take it otherwise.
[[nodiscard]] bool LeaveThroughThePause(const Hands& hands, const Program& program, float x,
                                        float y);
// Asks the main menu to quit through its row at that point of the stage, unless the question is
// up already, as it is after a B or Escape there.
[[nodiscard]] bool AskToQuit(const Hands& hands, const Program& program, float x, float y);
// Opens the chat's line in the match with its key T. A second T would be typed into the line, so T
// is pressed again only once the line has stayed shut over many frames since the last press.
[[nodiscard]] bool OpenTheChatLine(const Hands& hands, const Program& program);

}  // namespace test
