/*
 * Runs one screen at a time: `current` picks a row of kScreens, whose functions update and draw
 * it. Show is the only way to change it, and also restarts the screen's clock, hides held buttons
 * and stops the motors. Loading ends in the match for the tutorial and on the deploy screen
 * otherwise. The functions that commands reach check the current screen first, so a command that
 * comes at the wrong time is dropped.
 */
#include "sample/title/game/screens.h"

#include "sample/title/base/clock.h"
#include "sample/title/base/kernel.h"
#include "sample/title/base/options.h"
#include "sample/title/base/report.h"
#include "sample/title/game/account.h"
#include "sample/title/game/deploy.h"
#include "sample/title/game/effects.h"
#include "sample/title/game/flash.h"
#include "sample/title/game/match.h"
#include "sample/title/game/pad.h"
#include "sample/title/game/sound.h"
#include "sample/title/game/widgets.h"
#include "sample/title/scene/menu_pictures.h"

namespace sample {
namespace {

constexpr float kLoadingSeconds = 0.6f;
constexpr float kNoticeSeconds = 3;
constexpr float kPauseSignalSeconds = 1;

// The items go through FlashCommand rather than straight to the functions, so a choice is reported
// like a command from outside and obeys `deaf`.
constexpr MenuItem kMainItems[] = {
    {"Tutorial", [] { FlashCommand("startTutorial"); }},
    {"Quick match", [] { FlashCommand("joinServer"); }},
};

// ResumeMatch is called directly, as no command stands for it.
constexpr MenuItem kPauseItems[] = {
    {"Resume", ResumeMatch},
    {"Find a squad", [] { FlashCommand("triggerLookingForSquad"); }},
    {"Redeploy", [] { FlashCommand("suicide"); }},
    {"Leave the match", [] { FlashCommand("doExitLevel"); }},
};

Screen current = Screen::kTitle;
double shown_at = 0;
double signalled_at = 0;
Menu menu;
const char* notice = "";
bool is_tutorial = false;
bool is_read_reported = false;
// When the pad was last seen in use in the match; below 0 before that.
double pad_used_at = -1;
bool was_killed_when_still = false;

float SecondsShown() { return Seconds() - shown_at; }

void SignalMenuScreen() {
  signalled_at = Seconds();
  UserInterfaceCall("couch");
}

void ShowNotice(const char* text) {
  notice = text;
  Show(Screen::kNotice);
}

// With `slow_load SECONDS`, the level's files take that long to read, in the call that asked for
// the level, as a slow disk makes them.
void StartLoading(bool tutorial) {
  is_tutorial = tutorial;
  // Shown before LoadLevel, so the loading clock also counts the time that the reading takes, and
  // after a long read there is nothing more to wait for.
  Show(Screen::kLoading);
  UserInterfaceCall("onStartLoading");
  LoadLevel();
  const float slow = NumberOption("slow_load", 0);
  // The delay is in microseconds: 2 seconds become 2000000.
  if (slow > 0) kernel::KeDelayExecutionThread(static_cast<uint32_t>(slow * 1e6f));
}

void FinishLoading() {
  UserInterfaceCall("gameIsReady");
  // The tutorial spawns at a fixed site at once; a joined match lets the player choose.
  is_tutorial ? SpawnAt(kSpawnSite) : OpenDeployScreen();
}

void UpdateTitle() {
  if (!WasPressed(kButtonStart | kButtonA)) return;
  Show(Screen::kSignIn);
  UserInterfaceCall("onSignIn");
}

void UpdateSignIn() {
  if (!WasPressed(kButtonA)) return;
  SignIn();
  Show(Screen::kMainMenu);
}

void UpdateMainMenu() { menu.Update(); }

void UpdateNotice() {
  if (SecondsShown() > kNoticeSeconds || WasPressed(kButtonA)) Show(Screen::kMainMenu);
}

void UpdateLoading() {
  UserInterfaceCall("loadTimeUpdate");
  if (SecondsShown() > kLoadingSeconds) FinishLoading();
}

// With `killed_when_still SECONDS`: once the pad was used in the match, the soldier falls after it
// has lain still that long, once.
void KillWhenStill() {
  const float limit = NumberOption("killed_when_still", 0);
  if (limit <= 0 || was_killed_when_still) return;
  // Any use of the pad restarts the wait. Until the first use the time stays below 0, so a pad
  // that was never touched kills nobody.
  if (!PadIsStill()) {
    pad_used_at = Seconds();
  } else if (pad_used_at >= 0 && Seconds() - pad_used_at > limit) {
    was_killed_when_still = true;
    KillLocalPlayer();
  }
}

void UpdateMatch() {
  if (WasPressed(kButtonStart)) return Show(Screen::kPause);
  const float limit = NumberOption("lose_connection", 0);
  // Counts from when the match screen was last shown, so coming back from the pause starts the
  // time again.
  if (limit > 0 && SecondsShown() > limit) return LoseConnection();
  KillWhenStill();
}

void UpdatePause() {
  // Show signals once on entry; this repeats it about once a second for as long as the pause
  // lasts.
  if (Seconds() - signalled_at > kPauseSignalSeconds) SignalMenuScreen();
  WasPressed(kButtonStart | kButtonB) ? ResumeMatch() : menu.Update();
}

// Beside the heading, as the game shows the island of the match that it offers.
void DrawMainNavPicture() {
  constexpr Box kBox{kScreenWidth - 504, 170, 384, 192};
  if (const d3d::Texture* picture = MainNavPicture()) DrawPicture(*picture, kBox);
}

void DrawTitle() {
  DrawPage("SAMPLE ISLAND", "Press Start (P)");
  DrawMainNavPicture();
}

void DrawSignIn() { DrawPage("SIGN IN", "Press A (Space) to sign in"); }
void DrawNotice() { DrawPage(notice, "Press A (Space)"); }

void DrawMainMenu() {
  DrawPage("SAMPLE ISLAND", Text("Signed in as ", SignedInName()).c_str());
  DrawMainNavPicture();
  menu.Draw();
}

void DrawLoading() {
  DrawPage("LOADING", "B (E) gets in and out, Y (F) changes the seat");
  DrawProgress(Saturate(SecondsShown() / kLoadingSeconds));
}

void DrawPause() {
  DrawVeil(0.65f);
  DrawPage("PAUSE", "B (E) goes back");
  menu.Draw();
}

struct ScreenInfo {
  const char* name;
  void (*update)();
  void (*draw)();
};

// In the order of Screen.
constexpr ScreenInfo kScreens[] = {
    {"title", UpdateTitle, DrawTitle},       {"sign-in", UpdateSignIn, DrawSignIn},
    {"main", UpdateMainMenu, DrawMainMenu},  {"notice", UpdateNotice, DrawNotice},
    {"loading", UpdateLoading, DrawLoading}, {"match", UpdateMatch, DrawDaze},
    {"pause", UpdatePause, DrawPause},       {"deploy", UpdateDeployScreen, DrawDeployScreen},
};

const ScreenInfo& Info() { return kScreens[static_cast<uint32_t>(current)]; }

// Loading counts as in a level here but not in ShowsLevel, so a level can be left while it loads.
bool IsInLevel() { return current == Screen::kLoading || ShowsLevel(current); }
// Leaves out the title and sign-in screens, so a command cannot open a level before the player has
// signed in.
bool IsBetweenLevels() { return current == Screen::kMainMenu || current == Screen::kNotice; }

}  // namespace

Screen CurrentScreen() { return current; }

void Show(Screen screen) {
  current = screen;
  shown_at = Seconds();
  is_read_reported = false;
  // Without this, the button that chose a menu item would also act in the match while it is still
  // held.
  SwallowButtons();
  // Outside a level no match tick runs that could stop the motors.
  Rumble(0);
  Report("screen ", Info().name);
  // The other screens have no menu. These two share one object, so it is filled again for the
  // screen being shown.
  if (screen != Screen::kMainMenu && screen != Screen::kPause) return;
  menu = screen == Screen::kPause ? Menu(kPauseItems) : Menu(kMainItems);
  PlayNote(SoundCategory::kMusic, 220, 1.5f);
  SignalMenuScreen();
}

void StartScreens() {
  if (!Option("skip_menus")) return Show(Screen::kTitle);
  SignIn();
  StartLoading(/*tutorial=*/true);
  // Finishes at once, without waiting for kLoadingSeconds.
  FinishLoading();
}

void UpdateScreen() {
  if (!is_read_reported && Option("report_pad")) Report("pad read on screen ", Info().name);
  // Set before the update, which may call Show and so clear it for the next screen.
  is_read_reported = true;
  Info().update();
}

void DrawScreen() { Info().draw(); }

void LeaveMainMenu() {
  if (current == Screen::kMainMenu) ShowNotice("PLEASE WAIT");
}

void EnterMainMenu() {
  if (IsBetweenLevels()) Show(Screen::kMainMenu);
}

void OpenTutorial() {
  if (IsBetweenLevels()) StartLoading(/*tutorial=*/true);
}

void JoinServer() {
  if (!IsBetweenLevels()) return;
  if (!Option("fail_join")) return StartLoading(/*tutorial=*/false);
  UserInterfaceCall("onConnectionLost");
  ShowNotice("THE SERVER DOES NOT ANSWER");
}

void ExitLevel() {
  if (!IsInLevel()) return;
  UserInterfaceCall("onLeaveLevel");
  Show(Screen::kMainMenu);
}

void LoseConnection() {
  if (!IsInLevel()) return;
  UserInterfaceCall("onConnectionLost");
  ShowNotice("THE CONNECTION WAS LOST");
}

}  // namespace sample
