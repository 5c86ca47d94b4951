// The runtime's walk of its image's whole tree before it mounts or unpacks it: each folder's
// listing, each entry's inode, each link's target and each file's list of blocks are read once
// here, with bounds of the runtime's own, so that the library, which trusts what it reads, later
// reads only what has held together. Main thread, before the mount's server starts.
#pragma once

#include <stdbool.h>

#include "image.h"
#include "squashfuse/squashfuse.h"

// Whether every folder, inode, link and file that the root of `fs` leads to holds together.
bool ImageTreeHoldsTogether(sqfs* fs);
// The same of the image that `fd` holds at `offset`, whose tables CheckImage has found whole.
ImageFault CheckImageTree(int fd, uint64_t offset);
