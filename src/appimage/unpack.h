// Unpacks the AppImage's file system image into a folder, for machines where it cannot be mounted
// and for those who want its files. Main thread.
#pragma once

#include <stdbool.h>
#include <stdint.h>

// Unpacks the entries of the image that `fd` holds at `offset` whose paths match the shell
// pattern `pattern` (all when NULL) into `folder`, which may exist. False, once the standard error
// says why, when anything failed: then what it had made is removed again. When `list`, it names on
// the standard output, once it has ended, the entries of the image that are in `folder` then:
// every one, or after a failure those that are still there (what it replaced, folders that were
// there before and what it could not remove); and after a failure the standard error also says
// what is left in `folder`.
bool UnpackImage(int fd, uint64_t offset, const char* folder, const char* pattern, bool list);
