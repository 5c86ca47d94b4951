/*
 * Turns a guest path into a device and a list of plain names, then walks the host folder mounted
 * for that device one name at a time. The walk never sees "..", because parsing has already
 * resolved it, and that is what keeps a path inside its device. Failures come back as a FileError
 * beside a null file.
 */
#include "qor/system/file_system.h"

#include <optional>
#include <vector>

#include "qor/base/path_case.h"
#include "qor/base/text.h"

namespace qor::system {
namespace {

struct GuestPath {
  std::string device;
  // Plain names: never empty, "." or "..", and without a slash.
  std::vector<std::string> names;
};

// Works on the text alone: "game:\dist\x\..\a.bin" gives the device "game" and the names "dist"
// and "a.bin", whether or not "x" exists.
std::optional<GuestPath> ParseGuestPath(std::string_view text) {
  const size_t colon = text.find(':');
  // A null character would end the name early in host calls that take C strings.
  if (colon == text.npos || text.find('\0') != text.npos) return std::nullopt;
  GuestPath path{ToLower(text.substr(0, colon))};
  const std::string rest = ReplaceAll(text.substr(colon + 1), "\\", "/");
  for (const std::string_view name : Split(rest, '/')) {
    if (name == "..") {
      // Climbing above the device's root fails the whole path, even if later names would lead back
      // in.
      if (path.names.empty()) return std::nullopt;
      path.names.pop_back();
    } else if (!name.empty() && name != ".") {
      path.names.emplace_back(name);
    }
  }
  return path;
}

}  // namespace

std::string_view Describe(FileError error) {
  switch (error) {
    case FileError::kNone:
      return "no error";
    case FileError::kInvalidName:
      return "the path names no device or leads out of it";
    case FileError::kNotFound:
      return "there is no such file";
    case FileError::kIsFolder:
      return "it is a folder";
    case FileError::kUnreadable:
      break;
  }
  return "it cannot be read";
}

void FileSystem::Mount(std::string_view device, std::filesystem::path folder) {
  folders_[ToLower(device)] = std::move(folder);
}

FileSystem::Opened FileSystem::Open(std::string_view guest_path) const {
  const auto path = ParseGuestPath(guest_path);
  if (!path) return {.error = FileError::kInvalidName};
  const auto device = folders_.find(path->device);
  if (device == folders_.end()) return {.error = FileError::kNotFound};

  std::filesystem::path host_path = device->second;
  for (const std::string& name : path->names) {
    auto entry = FindEntry(host_path, name);
    if (!entry) return {.error = FileError::kNotFound};
    host_path = std::move(*entry);
  }
  // A path without names, such as "game:", skips the loop and arrives here as the mounted folder
  // itself.
  if (IsFolder(host_path)) return {.error = FileError::kIsFolder};
  auto file = InputFile::Open(host_path);
  if (!file) return {.error = FileError::kUnreadable};
  return {std::make_shared<File>(std::move(*file))};
}

}  // namespace qor::system
