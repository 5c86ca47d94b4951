/*
 * Gives the guest read access to files. Opening turns a guest record into a path, asks the file
 * system for it and publishes a handle, which the read and size calls look up again. The open and
 * read calls pass their outcome through Report, so that the guest finds the same status in its
 * status block as in the return value.
 */
#include <algorithm>
#include <array>

#include "qor/kernel/abi/exports.h"
#include "qor/kernel/handles.h"
#include "qor/logging/log.h"
#include "qor/memory/memory.h"
#include "qor/system/file_system.h"

namespace qor::kernel::exports {
namespace {

using system::File;
using system::FileError;

constexpr uint32_t kReadChunkSize = 0x10000;

Status ToStatus(FileError error) {
  switch (error) {
    case FileError::kNone:
      return Status::kSuccess;
    case FileError::kInvalidName:
      return Status::kObjectNameInvalid;
    case FileError::kNotFound:
      return Status::kObjectNameNotFound;
    case FileError::kIsFolder:
      return Status::kFileIsADirectory;
    // Leaves the switch for the general refusal below, which also covers a value outside the list.
    case FileError::kUnreadable:
      break;
  }
  return Status::kAccessDenied;
}

std::optional<std::string> LoadPath(Ptr<const ObjectAttributes> attributes) {
  const auto record = Load(attributes);
  const auto name = record ? Load(record->name) : std::nullopt;
  if (!name) return std::nullopt;
  std::string path(name->length, '\0');
  if (!LoadBytes(name->text.address(), path.data(), path.size())) return std::nullopt;
  // The name is counted, but a zero inside it ends it early: four characters of which the last two
  // are zeros are cut to two. Without a zero, find gives npos and the minimum keeps the full size.
  path.resize(std::min(path.size(), path.find('\0')));
  return path;
}

Status Open(Ptr<Be<Handle>> file, uint32_t access, Ptr<const ObjectAttributes> attributes,
            FileDisposition disposition) {
  const auto path = LoadPath(attributes);
  if (!path) return Status::kAccessViolation;
  const bool may_create = disposition == FileDisposition::kOpenOrCreate;
  // Write access and dispositions other than kOpen and kOpenOrCreate are refused before the file
  // system is asked.
  if ((access & kGenericWrite) || (disposition != FileDisposition::kOpen && !may_create)) {
    return Status::kAccessDenied;
  }
  auto [opened, error] = system::kernel_state()->file_system().Open(*path);
  if (opened) return Publish(std::move(opened), file);
  QOR_LOG_DEBUG("The game could not open {}: {}", *path, Describe(error));
  // Under kOpenOrCreate a missing file would have to be created, so the answer is kAccessDenied in
  // place of kObjectNameNotFound.
  return may_create && error == FileError::kNotFound ? Status::kAccessDenied : ToStatus(error);
}

Status Read(const InputFile& file, uint64_t offset, uint32_t address, uint32_t length,
            uint32_t& transferred) {
  // A read of 0 bytes succeeds even past the end, because the minimum below is then 0 whatever the
  // difference gives.
  if (length > 0 && offset >= file.size()) return Status::kEndOfFile;
  length = static_cast<uint32_t>(std::min<uint64_t>(length, file.size() - offset));
  memory::Memory& memory = *system::kernel_state()->memory();
  std::array<uint8_t, kReadChunkSize> storage;
  while (transferred < length) {
    // A read of 0x18000 bytes takes two rounds, one of 0x10000 and one of 0x8000.
    const auto chunk = std::span(storage).first(std::min(length - transferred, kReadChunkSize));
    if (file.ReadAt(offset + transferred, chunk) != chunk.size()) return Status::kIoError;
    if (!memory.Fill(address + transferred, chunk)) return Status::kAccessViolation;
    // Counted only once the chunk has reached guest memory, so the caller learns how much arrived
    // even when a later chunk fails.
    transferred += static_cast<uint32_t>(chunk.size());
  }
  return Status::kSuccess;
}

Status Report(Ptr<IoStatusBlock> io_status, Status status, uint32_t transferred = 0) {
  StoreIfWanted(io_status, {status, transferred});
  return status;
}

}  // namespace

Status NtCreateFile(Ptr<Be<Handle>> file, uint32_t access, Ptr<const ObjectAttributes> attributes,
                    Ptr<IoStatusBlock> io_status, FileDisposition disposition) {
  return Report(io_status, Open(file, access, attributes, disposition));
}

Status NtOpenFile(Ptr<Be<Handle>> file, uint32_t access, Ptr<const ObjectAttributes> attributes,
                  Ptr<IoStatusBlock> io_status) {
  return Report(io_status, Open(file, access, attributes, FileDisposition::kOpen));
}

Status NtQueryFileSize(Handle file, Ptr<Be<uint64_t>> size) {
  const auto object = Lookup<File>(file);
  if (!object) return Status::kInvalidHandle;
  return Store(size, object->contents().size()) ? Status::kSuccess : Status::kAccessViolation;
}

Status NtReadFile(Handle file, Ptr<IoStatusBlock> io_status, Ptr<void> buffer, uint32_t length,
                  Ptr<const Be<uint64_t>> offset) {
  const auto object = Lookup<File>(file);
  if (!object) return Report(io_status, Status::kInvalidHandle);
  // Without an offset the read continues at the position that the previous one left in the file
  // object.
  const auto start = offset ? Load(offset) : Be<uint64_t>(object->position());
  if (!start) return Report(io_status, Status::kAccessViolation);

  uint32_t transferred = 0;
  const Status status = Read(object->contents(), *start, buffer.address(), length, transferred);
  // Set on failure too, and after an explicit offset: 0x100 bytes read at 0x200 leave the position
  // at 0x300, while a read that delivers nothing leaves it at its own start.
  object->set_position(*start + transferred);
  return Report(io_status, status, transferred);
}

}  // namespace qor::kernel::exports
