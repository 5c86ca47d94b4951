// Reading and replacing files. Every descriptor opened here is close-on-exec.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "qor/base/unique_fd.h"

namespace qor {

// A regular file, open for reading at any offset from any thread.
class InputFile {
 public:
  // Empty, with the reason in `errno`, for anything but a readable regular file.
  static std::optional<InputFile> Open(const std::filesystem::path& path);

  uint64_t size() const { return size_; }
  // The number of bytes read; fewer than asked for only at the file's end or on an error.
  size_t ReadAt(uint64_t offset, std::span<uint8_t> buffer) const;

 private:
  InputFile(UniqueFd fd, uint64_t size) : fd_(std::move(fd)), size_(size) {}

  UniqueFd fd_;
  uint64_t size_;
};

// All of a regular file (those of /proc too). Empty, with the reason in `errno`, on any failure.
std::optional<std::vector<uint8_t>> ReadFile(const std::filesystem::path& path);
std::optional<std::string> ReadTextFile(const std::filesystem::path& path);

// Writes all bytes to a descriptor, going on after short and interrupted writes.
bool WriteAll(int fd, std::span<const uint8_t> bytes);

// Replaces a file so that a reader sees the old contents or all of the new: writes to the target's
// name plus `suffix`, and renames on Commit. Without a successful Commit the temporary file is
// removed. The new file gets the permissions of the one it replaces. The folder must exist.
class AtomicFile {
 public:
  explicit AtomicFile(std::filesystem::path target, std::string_view suffix = ".tmp");
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;
  ~AtomicFile();

  // False from the first failure on; Commit then fails too.
  bool ok() const { return static_cast<bool>(fd_); }
  const std::filesystem::path& temporary_path() const { return temporary_; }

  bool Write(std::span<const uint8_t> bytes);
  bool SetPermissions(std::filesystem::perms permissions);
  // Flushes to the disk.
  bool Sync();
  // Syncs, closes and renames.
  [[nodiscard]] bool Commit();

 private:
  bool Require(bool succeeded);

  std::filesystem::path target_;
  std::filesystem::path temporary_;
  UniqueFd fd_;
  bool owns_temporary_;
};

[[nodiscard]] bool WriteFileAtomic(const std::filesystem::path& path,
                                   std::span<const uint8_t> bytes,
                                   std::string_view suffix = ".tmp");
[[nodiscard]] bool WriteFileAtomic(const std::filesystem::path& path, std::string_view text,
                                   std::string_view suffix = ".tmp");

// These never throw; what cannot be examined counts as not there.
bool IsFile(const std::filesystem::path& path);
bool IsFolder(const std::filesystem::path& path);
// True when the folder exists afterwards.
bool CreateFolders(const std::filesystem::path& path);
// Empty for anything but a regular file.
std::optional<uint64_t> FileSize(const std::filesystem::path& path);
// True when a file or an empty folder was there and is gone.
bool RemoveFile(const std::filesystem::path& path);
// The folder's entries, sorted; none when it cannot be read.
std::vector<std::filesystem::path> ListFolder(const std::filesystem::path& path);

inline std::string path_to_utf8(const std::filesystem::path& path) { return path.string(); }

// C streams, for files that are appended to.
namespace filesystem {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using UniqueFile = std::unique_ptr<std::FILE, FileCloser>;

// `mode` is as for fopen. Null on failure.
UniqueFile OpenFile(const std::filesystem::path& path, std::string_view mode);
bool Seek(std::FILE* file, int64_t offset, int origin);
int64_t Tell(std::FILE* file);
// Also moves the position back when it lies past the new end.
bool TruncateStdioFile(std::FILE* file, uint64_t length);

}  // namespace filesystem
}  // namespace qor
