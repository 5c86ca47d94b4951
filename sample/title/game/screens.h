// The title's own menus, and the way from the title screen into a level and out again.
#pragma once

namespace sample {

enum class Screen { kTitle, kSignIn, kMainMenu, kNotice, kLoading, kMatch, kPause, kDeploy };

constexpr bool ShowsLevel(Screen screen) { return screen >= Screen::kMatch; }

Screen CurrentScreen();
void Show(Screen screen);

void StartScreens();
// Once a frame, after the pad was read.
void UpdateScreen();
void DrawScreen();

// Each does nothing on a screen where it makes no sense.
void LeaveMainMenu();
void EnterMainMenu();
void OpenTutorial();
void JoinServer();
void ExitLevel();
void LoseConnection();

}  // namespace sample
