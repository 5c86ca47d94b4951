// Serves the AppImage's file system image, read-only, through FUSE at a folder of its own, from a
// thread of the runtime, for as long as the program runs, while threads of its own fill the
// kernel's cache of the programs and libraries that are opened. Made and ended on the main thread.
#pragma once

#include <stdbool.h>
#include <stdint.h>

typedef struct ImageMount ImageMount;

// The mount of the image that `fd` holds at `offset`, at a new folder in the temporary folder
// whose name begins with `name`. NULL, once the standard error says why, when the image cannot be
// read (`*damaged` is then true) or FUSE cannot be used here.
ImageMount* MountImage(int fd, uint64_t offset, const char* name, bool* damaged);
const char* MountFolder(const ImageMount* mount);
// The FUSE device that the runtime serves the mount through, close-on-exec.
int MountDevice(const ImageMount* mount);
// Stops serving, unmounts, removes the folder and frees the mount. What still uses the mount then
// loses it.
void UnmountImage(ImageMount* mount);
