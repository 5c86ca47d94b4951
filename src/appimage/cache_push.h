// Puts the bytes of a large program or library that the image holds as it is into the kernel's
// cache of the mount as soon as it is opened, from threads of its own, so that the program's page
// faults find them there rather than each waiting in turn for the server to answer a read. The
// files opened together are pushed a piece of each in turn. A push only saves time: a piece that
// cannot be read or taken is left to the server's own reads, which say what is wrong.
// Started and stopped on the main thread; asked by the server's thread.
#pragma once

#include <stdint.h>

#include "squashfuse/ll.h"
#include "stored_file.h"

typedef struct CachePusher CachePusher;

// The pusher of the mount that `session` serves from the image's file `fd`. NULL when none of its
// threads can start: the mount then does without. Its threads take the signal mask of the caller.
CachePusher* StartCachePusher(struct fuse_session* session, int fd);
// Asks for the bytes of the file `ino` of `size` bytes, laid out as `file` says, when it is a large
// program or library whose bytes have not been asked for already and fewer than the most pushes
// wait. Does nothing without a pusher.
void PushFile(CachePusher* pusher, fuse_ino_t ino, const StoredFile* file, uint64_t size);
// Ends the pusher's threads after the pieces that they are pushing; it is asked for nothing more.
// Only while the server still answers: a piece may wait for pages that a read being answered holds.
void StopCachePusher(CachePusher* pusher);
// Frees the pusher, stopped first, once the server that asks it has stopped too.
void FreeCachePusher(CachePusher* pusher);
