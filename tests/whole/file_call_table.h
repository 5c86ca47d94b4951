// The system calls of x86-64 Linux that change files, and where each names its file. Shared by the
// filter that holds them and the watch that reads them.
#pragma once

#include <sys/syscall.h>

#include <array>

namespace test {

enum class FileCallKind { kOpen, kWrite, kTruncate, kSync, kRename, kRemove, kMakeFolder, kMode };

// How a call names its file: by a descriptor, by a path, or by a folder's descriptor and a path
// relative to it (the next argument).
enum class Naming { kDescriptor, kPath, kPathAt };

struct FileCallShape {
  long number;
  FileCallKind kind;
  Naming naming;
  // Of the descriptor, or of the path or folder descriptor.
  int argument;
  // Of an open's flags; none for calls that always write.
  int flags = -1;
};

inline constexpr std::array kFileCalls{
    FileCallShape{SYS_open, FileCallKind::kOpen, Naming::kPath, 0, 1},
    FileCallShape{SYS_openat, FileCallKind::kOpen, Naming::kPathAt, 0, 2},
    FileCallShape{SYS_creat, FileCallKind::kOpen, Naming::kPath, 0},
    FileCallShape{SYS_write, FileCallKind::kWrite, Naming::kDescriptor, 0},
    FileCallShape{SYS_pwrite64, FileCallKind::kWrite, Naming::kDescriptor, 0},
    FileCallShape{SYS_writev, FileCallKind::kWrite, Naming::kDescriptor, 0},
    FileCallShape{SYS_pwritev, FileCallKind::kWrite, Naming::kDescriptor, 0},
    FileCallShape{SYS_pwritev2, FileCallKind::kWrite, Naming::kDescriptor, 0},
    FileCallShape{SYS_sendfile, FileCallKind::kWrite, Naming::kDescriptor, 0},
    FileCallShape{SYS_copy_file_range, FileCallKind::kWrite, Naming::kDescriptor, 2},
    FileCallShape{SYS_ftruncate, FileCallKind::kTruncate, Naming::kDescriptor, 0},
    FileCallShape{SYS_truncate, FileCallKind::kTruncate, Naming::kPath, 0},
    FileCallShape{SYS_fsync, FileCallKind::kSync, Naming::kDescriptor, 0},
    FileCallShape{SYS_fdatasync, FileCallKind::kSync, Naming::kDescriptor, 0},
    FileCallShape{SYS_rename, FileCallKind::kRename, Naming::kPath, 0},
    FileCallShape{SYS_renameat, FileCallKind::kRename, Naming::kPathAt, 0},
    FileCallShape{SYS_renameat2, FileCallKind::kRename, Naming::kPathAt, 0},
    FileCallShape{SYS_unlink, FileCallKind::kRemove, Naming::kPath, 0},
    FileCallShape{SYS_unlinkat, FileCallKind::kRemove, Naming::kPathAt, 0},
    FileCallShape{SYS_rmdir, FileCallKind::kRemove, Naming::kPath, 0},
    FileCallShape{SYS_mkdir, FileCallKind::kMakeFolder, Naming::kPath, 0},
    FileCallShape{SYS_mkdirat, FileCallKind::kMakeFolder, Naming::kPathAt, 0},
    FileCallShape{SYS_fchmod, FileCallKind::kMode, Naming::kDescriptor, 0},
    FileCallShape{SYS_chmod, FileCallKind::kMode, Naming::kPath, 0},
    FileCallShape{SYS_fchmodat, FileCallKind::kMode, Naming::kPathAt, 0},
};

}  // namespace test
