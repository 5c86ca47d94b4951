// Serves the AppImage's file system image, read-only, through FUSE at a folder of its own, from a
// thread of the runtime, for as long as the program runs, with threads that answer the reads of
// files stored as they are beside it (read_answers.h), while a process of its own fills the
// kernel's cache of the programs and libraries that are opened (cache_fill.h). Only the runtime's
// process holds the FUSE device, and none of its threads touches the mount or waits on it: they
// only take requests and answer them, so that a runtime that is killed, whatever its threads were
// doing, ends and closes the device, and the kernel ends every wait on the mount. Made and ended
// on the main thread.
#pragma once

#include <stdbool.h>
#include <stdint.h>

typedef struct ImageMount ImageMount;

// The mount of the image that `fd` holds at `offset`, at `folder`, an empty folder that the
// caller made and the mount takes over: it is removed when the mount fails, or by the unmount.
// NULL, once the standard error says why, when the image cannot be read (`*damaged` is then true)
// or FUSE cannot be used here.
ImageMount* MountImage(int fd, uint64_t offset, const char* folder, bool* damaged);
const char* MountFolder(const ImageMount* mount);
// The FUSE device that the runtime serves the mount through, close-on-exec.
int MountDevice(const ImageMount* mount);
// Stops serving, unmounts, removes the folder and frees the mount. What still uses the mount then
// loses it.
void UnmountImage(ImageMount* mount);
// Unmounts whatever is mounted at `folder`, whether or not its server still answers, as libfuse
// does: by the system's call for the superuser, by the set-user-ID helper for others. Lazily, so
// that a program that still has files open there does not keep the mount.
void DetachMount(const char* folder);
