// Records and constants of the memory, thread and file calls.
#pragma once

#include "qor/kernel/abi/types.h"

namespace qor::kernel {

inline constexpr uint32_t kProcessTypeTitle = 1;

enum class Protection : uint32_t { kNoAccess = 1, kReadOnly = 2, kReadWrite = 4 };

// Flags of NtAllocateVirtualMemory.
inline constexpr uint32_t kAllocateTopDown = 0x00100000;
inline constexpr uint32_t kAllocateLargePages = 0x20000000;

using ThreadRoutine = void(Ptr<void> argument);

// A flag of ExCreateThread.
inline constexpr uint32_t kCreateSuspended = 1;

inline constexpr uint32_t kWaitForever = 0xFFFFFFFF;

enum class EventReset : uint32_t { kManual = 0, kAutomatic = 1 };

// What ObReferenceObjectByHandle points to. Only its address has a meaning.
struct ReferencedObject;

// Bits of the access that NtCreateFile and NtOpenFile ask for.
inline constexpr uint32_t kGenericRead = 0x80000000;
inline constexpr uint32_t kGenericWrite = 0x40000000;

enum class FileDisposition : uint32_t { kOpen = 1, kCreate = 2, kOpenOrCreate = 3 };

struct AnsiString {
  Be<uint16_t> length;
  Be<uint16_t> capacity;
  Ptr<const char> text;
};
static_assert(sizeof(AnsiString) == 8);

struct ObjectAttributes {
  Be<Handle> root_directory;  // Not used: a name is always a full path, such as "game:\a\b.bin".
  Ptr<const AnsiString> name;
  Be<uint32_t> attributes;
};
static_assert(sizeof(ObjectAttributes) == 12);

struct IoStatusBlock {
  Be<Status> status;
  Be<uint32_t> transferred;
};
static_assert(sizeof(IoStatusBlock) == 8);

}  // namespace qor::kernel
