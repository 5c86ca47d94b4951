/*
 * Checks for, downloads and installs a release on a worker thread, which publishes its progress
 * through one shared Status. StartWorker claims `working`, tests the state and runs Check or
 * Install. Check reads the feed and goes straight on to Download, which leaves the file in `ready`
 * for a later Install. Restarting is a separate step: RelaunchSelf passes the installed version on
 * in the environment, and the new process's check does not fetch that release again.
 */
#include "varnok/update/update.h"

#include <algorithm>
#include <array>
#include <thread>

#include "qor/base/environment.h"
#include "qor/base/file.h"
#include "qor/base/text.h"
#include "qor/logging/log.h"
#include "varnok/app/info/version.h"
#include "varnok/update/download.h"
#include "varnok/update/restart.h"
#include "varnok/update/version_order.h"

QOR_DEFINE_STRING(vn_update_feed, "", "VARNOK",
                  "Where updates are looked for (a GitHub releases/latest API address)");

namespace varnok::update {
namespace {

namespace fs = std::filesystem;

constexpr char kAssetTail[] = "linux-x86_64.AppImage";
constexpr char kNoAnswer[] = "Could not check for updates.";
// Set by RelaunchSelf and read by the next process's check. Without it, a release whose program
// reports an older version than its tag would be installed again after every restart.
constexpr char kUpdatedTo[] = "VN_UPDATED_TO";
constexpr int kFeedTimeoutMs = 20000;

struct Updater {
  Status status;
  std::atomic<bool> working = false;
  // Belongs to whoever has set `working`.
  CheckedFile ready;
  // Guards `protect` alone; the status has a mutex of its own.
  std::mutex protect_mutex;
  std::vector<fs::path> protect;
};

// Never destroyed: a worker may outlive `main`.
Updater& updater() {
  // The first call creates it, and only once even when several threads arrive together.
  static Updater& instance = *new Updater;
  return instance;
}

std::optional<std::string> AppImage() { return qor::GetNonEmptyEnv("APPIMAGE"); }

fs::path CacheHome() {
  if (const auto cache = qor::GetNonEmptyEnv("XDG_CACHE_HOME")) return *cache;
  if (const auto home = qor::GetNonEmptyEnv("HOME")) return fs::path(*home) / ".cache";
  // The error code keeps this last resort from throwing.
  std::error_code ignored;
  return fs::temp_directory_path(ignored);
}

fs::path WorkDir() { return CacheHome() / "varnok-ostrel" / "update"; }

// Why the feed gave no answer. One that answered with an error says nothing of the connection.
std::string_view WhyNoAnswer(const std::string& feed, int curl_status) {
  // The order matters: without a feed curl was never run, and a curl that is missing leaves a
  // status that says nothing about the server.
  if (feed.empty()) return kNoAnswer;
  if (CurlMissing()) return kNoCurl;
  return ReachedNoServer(curl_status) ? kUnreachable : kNoAnswer;
}

// Reads the feed. Returns the reason why there is nothing to do, or nothing for a newer release.
std::string_view FindNewerRelease(Release& release) {
  // Comes first, so that a program outside an AppImage sends no request at all. The reasons
  // returned below are constants, so the views outlive this call.
  if (!AppImage()) {
    QOR_LOG_INFO("VN update: not started from an AppImage: updates are not looked for");
    return kNotAppImage;
  }
  const std::string feed = FLAGS_vn_update_feed.Get();
  std::vector<uint8_t> answer;
  int curl_status = 0;
  if (feed.empty() ||
      !HttpGet(feed, answer, nullptr, nullptr, kFeedTimeoutMs, kNoByteLimit, &curl_status)) {
    QOR_LOG_INFO("VN update: no answer from {}", feed);
    return WhyNoAnswer(feed, curl_status);
  }
  if (!ParseRelease(qor::AsText(answer), kAssetTail, release)) {
    // ParseRelease fills in the version even when it returns false. That tells a feed without a
    // release from a release without a matching asset, which counts as an answer.
    if (release.version.empty()) {
      QOR_LOG_WARN("VN update: {} gave no release", feed);
      return kNoAnswer;
    }
    QOR_LOG_INFO("VN update: v{} has no {} download: no update", release.version, kAssetTail);
    return kUpToDate;
  }
  // With 0.4.6 running and 0.4.7 in the feed, there is an update unless the variable already names
  // 0.4.7.
  if (!IsNewerVersion(release.version, VnVersion()) || qor::GetEnv(kUpdatedTo) == release.version) {
    QOR_LOG_INFO("VN update: no update (latest v{}, this is v{})", release.version, VnVersion());
    return kUpToDate;
  }
  return {};
}

void Download(const Release& release) {
  Status& status = Get();
  // Set before the state, so that whoever sees Downloading reads the right version.
  status.SetVersion(release.version);
  QOR_LOG_INFO("VN update: v{} found (this is v{}): downloading {}", release.version, VnVersion(),
               release.asset_url);
  status.SetState(State::Downloading);
  std::string error;
  // ParseRelease took this address because its file name ends in kAssetTail, so the name is not
  // empty; it holds no slash, so the file lies directly in the work folder.
  const auto file = FetchFile(release, WorkDir() / UrlFileName(release.asset_url),
                              status.downloaded, status.total, error);
  if (!file) return status.SetState(State::Failed, error);
  // Stored before state Ready, which is what admits an install.
  updater().ready = *file;
  status.SetState(State::Ready, "Update ready: version " + release.version);
}

void Check() {
  Get().SetState(State::Checking);
  // Cleared only after the state has left Failed. The other way round, a reader could see Failed
  // without the flag and take a failed install for a failed download.
  Get().install_failed = false;
  Release release;
  const std::string_view nothing_to_do = FindNewerRelease(release);
  if (!nothing_to_do.empty()) return Get().SetState(State::Checked, nothing_to_do);
  Download(release);
}

void Install() {
  Status& status = Get();
  status.SetState(State::Installing);
  const std::optional<std::string> app_image = AppImage();
  // Stands for the case without an AppImage, where ReplaceAppImage is not called.
  std::string error = kNotAnAppImage;
  if (!app_image || !ReplaceAppImage(updater().ready, *app_image, error)) {
    status.install_failed = true;
    return status.SetState(State::Failed, error);
  }
  QOR_LOG_INFO("VN update: v{} installed; restarting", status.version());
  // Nothing restarts here, whatever the message says: that waits for a call of RelaunchSelf.
  status.SetState(State::Installed, "Updated to version " + status.version() + ". Restarting...");
}

struct Label {
  std::string_view message;
  std::string_view label;
};

// Found by comparing whole messages, so a failure must report exactly one of these texts to get a
// label.
constexpr std::array kFailureLabels{
    Label{kNoCurl, "NO CURL"},
    Label{kUnreachable, "NO CONNECTION"},
    Label{kDownloadFailed, "NO CONNECTION"},
    Label{kDownloadRefused, "SERVER ERROR"},
    Label{kCheckFailed, "NOT VERIFIED"},
    Label{kKeepFailed, "NOT SAVED"},
    Label{kSaveFailed, "NOT SAVED"},
    Label{kReplaceFailed, "NOT REPLACED"},
    Label{kNotAnAppImage, "NOT AN APPIMAGE"},
};

// The state is judged only once no worker can change it any more.
void StartWorker(void (*work)(), bool (*allowed)(State)) {
  // Tests and claims in one step, so two callers cannot both pass. A request that comes while a
  // worker runs is dropped, not queued.
  if (updater().working.exchange(true)) return;
  if (!allowed(Get().state)) {
    // Given back on refusal, or no worker could ever start again.
    updater().working = false;
    return;
  }
  std::thread([work] {
    work();
    // Comes last: from here on another worker may use `ready`.
    updater().working = false;
  }).detach();
}

}  // namespace

std::string Status::version() const {
  std::lock_guard lock(mutex_);
  return version_;
}

std::string Status::message() const {
  std::lock_guard lock(mutex_);
  return message_;
}

bool Status::MessageIs(std::string_view text) const {
  std::lock_guard lock(mutex_);
  return message_ == text;
}

std::string_view Status::FailureLabel() const {
  std::lock_guard lock(mutex_);
  // The qualified name reaches the free function, which this member hides. Its label points into
  // the constant table and stays valid after the lock is released.
  return update::FailureLabel(message_);
}

void Status::AppendVersion(std::string& out) const {
  std::lock_guard lock(mutex_);
  out += version_;
}

void Status::SetVersion(std::string version) {
  std::lock_guard lock(mutex_);
  version_ = std::move(version);
}

void Status::SetState(State next, std::string_view message) {
  if (!message.empty()) {
    std::lock_guard lock(mutex_);
    message_ = message;
  }
  state = next;
}

std::string_view FailureLabel(std::string_view message) {
  const auto found = std::ranges::find(kFailureLabels, message, &Label::message);
  return found != kFailureLabels.end() ? found->label : std::string_view();
}

Status& Get() { return updater().status; }

void StartInBackground(const fs::path& /*stamp_file*/) {
  // Only a running worker turns this away; in state Ready it checks and downloads afresh.
  StartWorker(Check, [](State) { return true; });
}

void CheckInBackground() {
  StartWorker(Check, [](State state) {
    // Failed is allowed, so that a failed check, download or install can be followed by another
    // try.
    return state != State::Ready && state != State::Installing && state != State::Installed;
  });
}

void InstallInBackground() {
  // A failed install leaves state Failed, so the next one needs a new check and download first.
  StartWorker(Install, [](State state) { return state == State::Ready; });
}

bool RelaunchSelf() {
  // Must come before the start, as the new process gets a copy of the environment.
  qor::SetEnv(kUpdatedTo, Get().version());
  return RestartSelf();
}

void CleanUpAfterUpdate() {
  const std::optional<std::string> app_image = AppImage();
  if (!app_image) return;
  const std::string staged = *app_image + kStagedSuffix;
  // Only the copy that an install writes: a folder or a link of that name is someone else's.
  std::error_code error;
  // symlink_status does not follow a link, and for a missing file or an error it gives a type that
  // is not regular, so both end here.
  if (!fs::is_regular_file(fs::symlink_status(staged, error))) return;
  if (qor::RemoveFile(staged))
    QOR_LOG_INFO("VN update: a half installed update removed ({})", staged);
}

bool PrepareShadersAfterUpdate(const fs::path& /*folder*/, std::string_view prepared_for) {
  // Any difference counts, so going back to an older version gives true as well.
  if (prepared_for.empty() || prepared_for == VnVersion()) return false;
  QOR_LOG_INFO(
      "VN update: shaders were prepared for v{}, this is v{}: the shader page makes every pipeline "
      "again, over the cache (nothing is deleted)",
      prepared_for, VnVersion());
  return true;
}

void SetProtectedFolders(std::vector<fs::path> folders) {
  std::lock_guard lock(updater().protect_mutex);
  updater().protect = std::move(folders);
}

}  // namespace varnok::update
