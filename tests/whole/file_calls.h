// Sees each call by which a program changes files before the call is made, and kills the program
// before a chosen one. Tests that use it list watched_start under NEEDS.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "qor/base/unique_fd.h"
#include "tests/support/temp_dir.h"
#include "tests/whole/file_call_table.h"

namespace test {

// A call that changes a file, as the program was about to make it.
struct FileCall {
  FileCallKind kind;
  std::filesystem::path path;
  // Where a rename puts the file.
  std::filesystem::path to;

  bool operator==(const FileCall&) const = default;
};

std::string Describe(const FileCall& call);

// The `occurrence`th call (from 1) of the program that equals `call`.
struct KillPoint {
  FileCall call;
  int occurrence = 1;
};

std::string Describe(const KillPoint& point);

// Points before the calls of a run, in its order: up to `most` spread evenly over it, the first and
// the last among them, and each call that `always` accepts.
std::vector<KillPoint> SpreadKillPoints(const std::vector<FileCall>& calls, size_t most,
                                        const std::function<bool(const FileCall&)>& always = {});

// Which process of those that start through `launcher()` is the program.
enum class Watched {
  // The one that starts.
  kStarted,
  // The one that it starts in turn: the program of an AppImage, whose runtime is what starts.
  kStartedsChild,
};

// Watches one program that starts through `launcher()`: the calls of that process (not of its
// children) that touch paths which `is_watched` accepts. The others of that process and all of
// its children's go on unseen. Calls are handled on the watch's own thread, one at a time.
class FileCallWatch {
 public:
  using Filter = std::function<bool(const std::filesystem::path&)>;
  using Observer = std::function<void(const FileCall&)>;

  // `observer`, when given, sees each watched call before it is made.
  explicit FileCallWatch(Filter is_watched, std::optional<KillPoint> kill_before = {},
                         Observer observer = {}, Watched watched = Watched::kStarted);
  FileCallWatch(const FileCallWatch&) = delete;
  FileCallWatch& operator=(const FileCallWatch&) = delete;
  // Children of the program that still run then find each of their file calls refused.
  ~FileCallWatch();

  // Holds each watched call of the program that `is_held` picks, while its other calls and those
  // of other processes go on, until `released` holds. Called before the program starts.
  void Hold(std::function<bool(const FileCall&)> is_held, std::function<bool()> released);

  // What comes in front of the program's path and arguments.
  std::vector<std::string> launcher() const;

  std::vector<FileCall> calls() const;
  // Whether the program was killed before the kill point.
  bool killed() const { return killed_; }

 private:
  void Run();
  bool Accept();
  void Serve();
  bool IsProgram(pid_t process) const;
  void Handle(void* notification);
  bool IsHeld(const FileCall& call) const;
  void Answer(uint64_t id) const;
  void ReleaseHeldCalls(bool all);
  std::optional<FileCall> Read(const void* notification) const;
  // Records the call; true when the program must die before it.
  bool Record(const FileCall& call);

  TempDir folder_;
  Filter is_watched_;
  std::optional<KillPoint> kill_before_;
  Observer observer_;
  Watched watched_;
  qor::UniqueFd socket_;
  qor::UniqueFd listener_;
  // The process that started through the launcher, and the one killed before the kill point.
  pid_t started_ = 0;
  pid_t killed_process_ = 0;
  std::atomic<bool> killed_ = false;
  std::atomic<bool> stopping_ = false;
  mutable std::mutex mutex_;
  std::vector<FileCall> calls_;
  int occurrences_ = 0;
  // Under the lock.
  std::function<bool(const FileCall&)> is_held_;
  std::function<bool()> released_;
  // The ids of the calls that wait for their release; the watch's thread's.
  std::vector<uint64_t> held_;
  std::thread thread_;
};

// Whether `path` lies in `folder` or below it.
bool IsBelow(const std::filesystem::path& path, const std::filesystem::path& folder);

}  // namespace test
