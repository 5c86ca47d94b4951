// The self-update of the AppImage. The UI thread starts its work and polls its status; at most one
// detached worker runs at a time, and no call here waits for it.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "qor/cvar/flag.h"

QOR_DECLARE_STRING(vn_update_feed);

namespace varnok::update {

enum class State : int32_t {
  Idle,
  Checking,
  // Nothing to do; the message tells whether that is for want of an answer.
  Checked,
  Downloading,
  Ready,
  Installing,
  Installed,
  Failed,
};

// The message in state Checked when the feed has answered.
inline constexpr std::string_view kUpToDate = "Up to date";
// The message in state Checked when the program runs from no AppImage, which updates only itself.
inline constexpr std::string_view kNotAppImage = "Not an AppImage";
// The message of a check or a download that could not run curl, which already says what to do.
inline constexpr std::string_view kNoCurl =
    "Updates download with curl, which is not installed here. Install curl, then try again.";
// The message in state Checked when no server of the feed could be reached, as without a network.
inline constexpr std::string_view kUnreachable = "Could not reach the update server.";

// Why a check or an update gave up, in the few capitals of the update note; empty for a message
// that names no cause of its own.
std::string_view FailureLabel(std::string_view message);

// A message is in place before the state that it belongs to.
class Status {
 public:
  std::atomic<State> state = State::Idle;
  std::atomic<uint64_t> downloaded = 0;
  // 0 when unknown.
  std::atomic<uint64_t> total = 0;

  // In state Failed: whether the install failed, rather than the check or the download. Set
  // before that state, and cleared once the next check has begun.
  std::atomic<bool> install_failed = false;

  // The release that is being fetched or installed, without a leading "v".
  std::string version() const;
  // The sentence for the player.
  std::string message() const;
  // In state Failed, and for want of the install.
  bool InstallFailed() const { return state == State::Failed && install_failed; }
  // What the two above give, without a copy: for what runs in every frame.
  bool MessageIs(std::string_view text) const;
  std::string_view FailureLabel() const;
  void AppendVersion(std::string& out) const;

  void SetVersion(std::string version);
  // An empty message leaves the last one.
  void SetState(State next, std::string_view message = {});

 private:
  mutable std::mutex mutex_;
  std::string version_;
  std::string message_;
};

Status& Get();

// The first check, which downloads a newer release when there is one. The path is not used.
void StartInBackground(const std::filesystem::path& stamp_file);
// Another check, unless a download waits or has been installed.
void CheckInBackground();
// Only in state Ready.
void InstallInBackground();
// Starts the installed version; the caller then quits.
bool RelaunchSelf();

// Removes what an interrupted install left beside the AppImage.
void CleanUpAfterUpdate();
// Whether the shaders were prepared by another version of the program.
bool PrepareShadersAfterUpdate(const std::filesystem::path& folder, std::string_view prepared_for);
// Records the folders that hold the player's own files.
void SetProtectedFolders(std::vector<std::filesystem::path> folders);

}  // namespace varnok::update
