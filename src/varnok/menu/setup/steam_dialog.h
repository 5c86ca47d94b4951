// What the Add-to-Steam question keeps: a one-time check whether the game is in the library, and
// the job that closes Steam, writes the shortcut and opens Steam again on a thread of its own. The
// functions that pages call are in "setup.h". UI thread only, but for the job's own thread.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

namespace varnok::menu {

class GameMenu;
struct Frame;

// The values of `SteamJob::state`, in the order in which a job passes them.
enum SteamJobState {
  kSteamJobNew = 0,
  kSteamJobDownloading = 5,
  kSteamJobClosing = 1,
  kSteamJobAdding = 2,
  kSteamJobAdded = 3,
  kSteamJobFailed = 4,
};

// One Add-to-Steam job, shared by the menu and the job's thread. Only that thread writes it.
struct SteamJob {
  std::atomic<int> state = kSteamJobNew;
  // Guards `message`.
  std::mutex lock;
  std::string message;
  // How many of the five pictures the shortcut has; set before `state` becomes added.
  std::atomic<int> art_count = 0;
};

struct SteamShortcut {
  // The running or the last job; null when none is shown.
  std::shared_ptr<SteamJob> steam_job;
  bool steam_dialog_open = false;
  // Steam ran when the question opened, so it has to close for a moment.
  bool steam_was_running = false;
  bool steam_check_started = false;
  // -1 while checking, 0 when the shortcut is missing, 1 when it is there or Steam started us.
  std::shared_ptr<std::atomic<int>> steam_check;
  // Known to be in the library. Stays so while the menu lives.
  bool steam_added = false;
};

SteamShortcut& Shortcut(GameMenu& menu);

// A new job in place of the last, and its thread.
void StartSteamJob(GameMenu& menu);
// What the job does, on the calling thread.
void RunSteamJob(SteamJob& job);

}  // namespace varnok::menu
