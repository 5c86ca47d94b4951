#include "qor/base/file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "qor/base/text.h"

namespace qor {
namespace fs = std::filesystem;
namespace {

template <typename Container>
std::optional<Container> ReadWhole(const fs::path& path) {
  const std::optional<InputFile> file = InputFile::Open(path);
  if (!file) return std::nullopt;
  // The size is only a first guess: the files of /proc report 0.
  constexpr size_t kSpare = 4096;
  Container contents;
  size_t filled = 0;
  do {
    contents.resize(std::max<size_t>(file->size(), filled * 2) + kSpare);
    auto* bytes = reinterpret_cast<uint8_t*>(contents.data());
    filled += file->ReadAt(filled, {bytes + filled, contents.size() - filled});
  } while (filled == contents.size());
  if (filled < file->size()) return std::nullopt;
  contents.resize(filled);
  return contents;
}

}  // namespace

std::optional<InputFile> InputFile::Open(const fs::path& path) {
  // Without O_NONBLOCK, opening a FIFO waits for a writer.
  UniqueFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  struct stat status;
  if (!fd || fstat(fd.get(), &status) != 0) return std::nullopt;
  if (!S_ISREG(status.st_mode)) {
    errno = S_ISDIR(status.st_mode) ? EISDIR : EINVAL;
    return std::nullopt;
  }
  return InputFile(std::move(fd), status.st_size);
}

size_t InputFile::ReadAt(uint64_t offset, std::span<uint8_t> buffer) const {
  size_t done = 0;
  while (done < buffer.size()) {
    const ssize_t count = TEMP_FAILURE_RETRY(
        pread(fd_.get(), buffer.data() + done, buffer.size() - done, offset + done));
    if (count <= 0) break;
    done += count;
  }
  return done;
}

std::optional<std::vector<uint8_t>> ReadFile(const fs::path& path) {
  return ReadWhole<std::vector<uint8_t>>(path);
}

std::optional<std::string> ReadTextFile(const fs::path& path) {
  return ReadWhole<std::string>(path);
}

bool WriteAll(int fd, std::span<const uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t count = TEMP_FAILURE_RETRY(write(fd, bytes.data(), bytes.size()));
    if (count <= 0) return false;
    bytes = bytes.subspan(count);
  }
  return true;
}

AtomicFile::AtomicFile(fs::path target, std::string_view suffix)
    : target_(std::move(target)),
      temporary_(target_.native() + std::string(suffix)),
      fd_(open(temporary_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666)),
      owns_temporary_(ok()) {
  struct stat replaced;
  // Some file systems have no permissions to set, which is no reason to fail.
  if (ok() && stat(target_.c_str(), &replaced) == 0) fchmod(fd_.get(), replaced.st_mode & 0777);
}

AtomicFile::~AtomicFile() {
  if (owns_temporary_) unlink(temporary_.c_str());
}

bool AtomicFile::Require(bool succeeded) {
  if (!succeeded) fd_.Close();
  return succeeded;
}

bool AtomicFile::Write(std::span<const uint8_t> bytes) {
  return ok() && Require(WriteAll(fd_.get(), bytes));
}

bool AtomicFile::SetPermissions(fs::perms permissions) {
  return ok() && Require(fchmod(fd_.get(), static_cast<mode_t>(permissions)) == 0);
}

bool AtomicFile::Sync() { return ok() && Require(fsync(fd_.get()) == 0); }

bool AtomicFile::Commit() {
  if (!Sync() || !fd_.Close()) return false;
  if (rename(temporary_.c_str(), target_.c_str()) != 0) return false;
  owns_temporary_ = false;
  return true;
}

bool WriteFileAtomic(const fs::path& path, std::span<const uint8_t> bytes,
                     std::string_view suffix) {
  AtomicFile file(path, suffix);
  return file.Write(bytes) && file.Commit();
}

bool WriteFileAtomic(const fs::path& path, std::string_view text, std::string_view suffix) {
  return WriteFileAtomic(path, AsBytes(text), suffix);
}

bool IsFile(const fs::path& path) {
  std::error_code error;
  return fs::is_regular_file(path, error);
}

bool IsFolder(const fs::path& path) {
  std::error_code error;
  return fs::is_directory(path, error);
}

bool CreateFolders(const fs::path& path) {
  std::error_code error;
  fs::create_directories(path, error);
  return IsFolder(path);
}

std::optional<uint64_t> FileSize(const fs::path& path) {
  std::error_code error;
  const uint64_t size = fs::file_size(path, error);
  if (error) return std::nullopt;
  return size;
}

bool RemoveFile(const fs::path& path) {
  std::error_code error;
  return fs::remove(path, error);
}

std::vector<fs::path> ListFolder(const fs::path& path) {
  std::vector<fs::path> entries;
  std::error_code error;
  for (fs::directory_iterator it(path, error), end; !error && it != end; it.increment(error)) {
    entries.push_back(it->path());
  }
  std::ranges::sort(entries);
  return entries;
}

namespace filesystem {

UniqueFile OpenFile(const fs::path& path, std::string_view mode) {
  return UniqueFile(std::fopen(path.c_str(), (std::string(mode) + 'e').c_str()));
}

bool Seek(std::FILE* file, int64_t offset, int origin) { return fseeko(file, offset, origin) == 0; }

int64_t Tell(std::FILE* file) { return ftello(file); }

bool TruncateStdioFile(std::FILE* file, uint64_t length) {
  if (std::fflush(file) != 0 || ftruncate(fileno(file), length) != 0) return false;
  return Seek(file, std::min<int64_t>(Tell(file), length), SEEK_SET);
}

}  // namespace filesystem
}  // namespace qor
