/*
 * Offers to add the game to the Steam library and carries it out without blocking the menu.
 * `OpenSteamDialog` opens the question, `SteamDialog` draws it each frame, and a yes starts a
 * detached thread in `RunSteamJob`. That thread and the menu meet only in the shared `SteamJob`:
 * the thread moves its state on, and `ShowJob` turns the state into text until the user closes the
 * result. A separate thread looks once for an existing shortcut and reports through an atomic of
 * its own.
 */
#include "varnok/menu/setup/steam_dialog.h"

#include <fmt/format.h>

#include <thread>

#include "qor/base/environment.h"
#include "qor/logging/log.h"
#include "varnok/menu/core/game_menu.h"
#include "varnok/menu/setup/setup.h"
#include "varnok/menu/widgets/question.h"
#include "varnok/steam/add_shortcut.h"
#include "varnok/steam/client.h"

namespace varnok::menu {
namespace {

using namespace std::chrono_literals;

// 600 checks at 100 ms apart give Steam about a minute to close.
constexpr int kCloseChecks = 600;
constexpr auto kCloseCheckEvery = 100ms;
// Steam lets go of its files a little after its process has gone.
constexpr auto kAfterClose = 1500ms;

constexpr char kAskText[] =
    "Adds Varnok Ostrel to your Steam library as a non Steam game, with artwork from SteamGridDB "
    "and Steam Input off (the game reads your controller itself), so you can start it from Steam, "
    "Big Picture or a Steam Deck.";
constexpr char kClosesText[] =
    " Steam reads its list of games only when it starts, so it closes for a moment and opens again "
    "afterwards.";

// The message is written before the state, so a menu that sees the failed state finds its text in
// place.
void Fail(SteamJob& job, const std::string& text) {
  std::lock_guard lock(job.lock);
  job.message = text;
  job.state.exchange(kSteamJobFailed);
  QOR_LOG_INFO("VN launcher: Add to Steam failed: {}", text);
}

bool WaitForSteamToClose() {
  for (int check = 0; check < kCloseChecks; ++check) {
    if (!steam::SteamRunning()) return true;
    std::this_thread::sleep_for(kCloseCheckEvery);
  }
  return false;
}

// Copies the text under the lock, so the caller can use it while the job's thread goes on.
std::string MessageOf(SteamJob& job) {
  std::lock_guard lock(job.lock);
  return job.message;
}

// Five pictures or more count as complete, 3 gives "3 of its 5", and 0 has a text of its own.
std::string AddedText(int pictures) {
  std::string text;
  if (pictures >= 5) {
    text = "Varnok Ostrel is in your Steam library, with its artwork.";
  } else if (pictures > 0) {
    text = fmt::format(
        "Varnok Ostrel is in your Steam library, with {} of its 5 artwork pictures; the others "
        "didn't download.",
        pictures);
  } else {
    text =
        "Varnok Ostrel is in your Steam library, but its artwork didn't download, so Steam shows "
        "a plain tile.";
  }
  return text + " Steam is opening again.";
}

void AskToAdd(Frame& frame, SteamShortcut& shortcut) {
  const std::string text = std::string(kAskText) + (shortcut.steam_was_running ? kClosesText : "");
  const auto answer = Question(frame, "ADD TO STEAM?", text, "Cancel",
                               shortcut.steam_was_running ? "Close Steam and add" : "Add to Steam");
  // No answer yet means the question stays open for the next frame.
  if (!answer) return;
  shortcut.steam_dialog_open = false;
  if (answer != Answer::kSecond) return;
  // A game started from Steam is already in its library, so Steam need not be closed for it.
  if (steam::StartedFromSteam()) {
    shortcut.steam_added = true;
  } else {
    StartSteamJob(frame.menu);
  }
}

void ShowJob(Frame& frame, SteamShortcut& shortcut) {
  SteamJob& job = *shortcut.steam_job;
  // Read once, so the title and the text fit the same state even if the thread moves on meanwhile.
  const int state = job.state.load();
  std::string title, text;
  switch (state) {
    case kSteamJobAdded:
      shortcut.steam_added = true;
      title = "ADDED TO STEAM";
      text = AddedText(job.art_count);
      break;
    case kSteamJobFailed:
      title = "NOT ADDED";
      text = MessageOf(job);
      break;
    default: {
      const char* progress = state == kSteamJobDownloading
                                 ? "Downloading its artwork from SteamGridDB..."
                             : state == kSteamJobClosing ? "Closing Steam..."
                             : state == kSteamJobAdding  ? "Adding Varnok Ostrel to your library..."
                                                         : nullptr;
      // The answer is ignored, so a running job cannot be dismissed.
      Question(frame, "ADDING TO STEAM", progress ? progress : MessageOf(job), "Please wait");
      return;
    }
  }
  if (Question(frame, title, text, "OK")) shortcut.steam_job.reset();
}

}  // namespace

SteamShortcut& Shortcut(GameMenu& menu) { return menu.State<SteamShortcut>(); }

void CheckSteamOnce(GameMenu& menu) {
  SteamShortcut& shortcut = Shortcut(menu);
  // The exchange makes repeated calls cheap: the first starts the check and later ones return at
  // once.
  if (std::exchange(shortcut.steam_check_started, true)) return;
  shortcut.steam_check = std::make_shared<std::atomic<int>>(-1);
  // The thread holds its own reference to the atomic, so the result has somewhere to go even if
  // the menu's record is gone by then.
  std::thread([check = shortcut.steam_check] {
    const auto location = steam::Locate();
    if (steam::StartedFromSteam()) {
      check->exchange(1);
    } else {
      check->exchange(location && steam::HasShortcut(*location) ? 1 : 0);
    }
  }).detach();
}

void OpenSteamDialog(GameMenu& menu) {
  SteamShortcut& shortcut = Shortcut(menu);
  if (shortcut.steam_job) {
    const int state = shortcut.steam_job->state;
    // A running job keeps its place; a finished one, added or failed, is dropped for a new
    // question.
    if (state != kSteamJobAdded && state != kSteamJobFailed) return;
  }
  shortcut.steam_job.reset();
  shortcut.steam_was_running = steam::SteamRunning();
  shortcut.steam_dialog_open = true;
  menu.question_focus = 1;
}

bool SteamDialog(Frame& frame) {
  SteamShortcut& shortcut = Shortcut(frame.menu);
  // Copied into `steam_added`, which also holds a success of the job, so `SteamAdded` has one flag
  // to read.
  if (shortcut.steam_check && shortcut.steam_check->load() == 1) shortcut.steam_added = true;
  if (shortcut.steam_dialog_open) {
    AskToAdd(frame, shortcut);
    return true;
  }
  if (!shortcut.steam_job) return false;
  ShowJob(frame, shortcut);
  return true;
}

bool SteamDialogBusy(GameMenu& menu) {
  const SteamShortcut& shortcut = Shortcut(menu);
  return shortcut.steam_dialog_open || shortcut.steam_job;
}

bool SteamAdded(GameMenu& menu) { return Shortcut(menu).steam_added; }

void StartSteamJob(GameMenu& menu) {
  auto job = std::make_shared<SteamJob>();
  Shortcut(menu).steam_job = job;
  // Set before the thread starts, so the dialog's first frame already has a progress text.
  job->state.exchange(kSteamJobDownloading);
  QOR_LOG_INFO("VN launcher: adding the game to Steam");
  // The lambda's copy of the pointer keeps the job alive for the detached thread after the menu
  // lets go of it.
  std::thread([job] { RunSteamJob(*job); }).detach();
}

void RunSteamJob(SteamJob& job) {
  if (qor::GetNonEmptyEnv("FLATPAK_ID")) {
    return Fail(
        job,
        "The Flatpak cannot change Steam's files. In Steam's desktop mode choose Games, Add "
        "a Non-Steam Game to My Library, and tick Varnok Ostrel in the list.");
  }
  const std::optional<steam::Location> location = steam::Locate();
  if (!location) {
    return Fail(job, "Steam wasn't found on this computer, or nobody has signed in to it yet.");
  }
  // The pictures are fetched while Steam still runs, so a slow download does not lengthen the time
  // it is closed.
  const std::vector<steam::ArtPiece> art = steam::DownloadArt();
  job.state.exchange(kSteamJobClosing);
  // Asked anew, since Steam may have started or stopped since the question opened.
  const bool closed = steam::SteamRunning();
  if (closed) {
    steam::CloseSteam();
    // On a timeout the job ends here, before `AddShortcut` is called.
    if (!WaitForSteamToClose()) {
      return Fail(job, "Steam didn't close. Close Steam yourself, then choose Add to Steam again.");
    }
    std::this_thread::sleep_for(kAfterClose);
  }
  job.state.exchange(kSteamJobAdding);
  const steam::AddResult result = steam::AddShortcut(*location, art);
  if (!result.ok) {
    // The question promised that Steam opens again.
    if (closed) steam::OpenSteam();
    return Fail(job, result.message);
  }
  job.art_count = result.pictures;
  // Opens Steam even if it was not running before, in line with the end of `AddedText`.
  steam::OpenSteam();
  job.state.exchange(kSteamJobAdded);
}

}  // namespace varnok::menu
