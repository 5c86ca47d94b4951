#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "qor/base/file.h"
#include "qor/system/kernel_object.h"

namespace qor::system {

// A file that the guest has open for reading. Any thread.
class File final : public KernelObject {
 public:
  explicit File(InputFile file) : file_(std::move(file)) {}

  const InputFile& contents() const { return file_; }
  // Where a read without an offset begins.
  uint64_t position() const { return position_; }
  void set_position(uint64_t position) { position_ = position; }

 private:
  const InputFile file_;
  std::atomic<uint64_t> position_ = 0;
};

enum class FileError { kNone, kInvalidName, kNotFound, kIsFolder, kUnreadable };

std::string_view Describe(FileError error);

// Shows host folders to the guest as read-only devices. A guest path, such as "game:\dist\a.bin",
// takes either kind of slash, ignores letter case and cannot lead out of its device. Mounted before
// guest code runs; Open is for any thread.
class FileSystem {
 public:
  struct Opened {
    std::shared_ptr<File> file;  // Null on failure.
    FileError error = FileError::kNone;
  };

  // `device` is the name without its colon.
  void Mount(std::string_view device, std::filesystem::path folder);
  Opened Open(std::string_view guest_path) const;

 private:
  // By the device's name in lower case.
  std::map<std::string, std::filesystem::path> folders_;
};

}  // namespace qor::system
