/*
 * Wraps a kernel file handle that the constructor opens and the destructor closes. Both reads
 * return the bytes transferred, and a failed read gives 0, so callers compare the result with the
 * length they need.
 */
#include "sample/title/base/file.h"

namespace sample {

File::File(const char* path) {
  // The length leaves out the final zero and must fit in 16 bits.
  const auto length = static_cast<uint16_t>(strlen(path));
  const kernel::AnsiString name{length, length, path};
  const kernel::ObjectAttributes attributes{0, &name, 0};
  kernel::IoStatusBlock io{};
  const kernel::Status status = NtOpenFile(&handle_, kernel::kGenericRead, &attributes, &io);
  // is_open and the destructor go by the handle alone, so a failed open must leave 0.
  if (status != kernel::Status::kSuccess) handle_ = 0;
}

File::~File() {
  if (is_open()) kernel::NtClose(handle_);
}

uint32_t File::size() const {
  uint64_t size = 0;
  kernel::NtQueryFileSize(handle_, &size);
  return size;
}

uint32_t File::Read(void* buffer, uint32_t length) {
  kernel::IoStatusBlock io{};
  const kernel::Status status = NtReadFile(handle_, &io, buffer, length, nullptr);
  return status == kernel::Status::kSuccess ? io.transferred : 0;
}

uint32_t File::ReadAt(uint32_t offset, void* buffer, uint32_t length) {
  kernel::IoStatusBlock io{};
  const uint64_t from = offset;
  const kernel::Status status = NtReadFile(handle_, &io, buffer, length, &from);
  return status == kernel::Status::kSuccess ? io.transferred : 0;
}

}  // namespace sample
