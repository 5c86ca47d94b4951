// Answers the mount's reads of the files that the image holds as they are from threads of their
// own, side by side with the server's thread, so that the cache filler's reads ahead and the
// program's own page faults are answered on several cores at once. An answer only reads the
// image's file and writes to the FUSE device, which never waits on the mount: a runtime that is
// killed ends these threads wherever they are.
// Started and stopped on the main thread; handed reads on the server's thread.
#pragma once

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#include "squashfuse/ll.h"
#include "stored_file.h"

typedef struct ReadAnswerers ReadAnswerers;

// The answerers of reads of the image's file `fd`. NULL when none of their threads can start: the
// server then answers every read itself. Their threads take the signal mask of the caller.
ReadAnswerers* StartReadAnswerers(int fd);
// Has a thread answer the read `req` of the `size` bytes at `offset` of the file that `file` lays
// out, which lie within it. False, and the server answers it itself, without answerers or while as
// many reads wait as they take.
bool HandRead(ReadAnswerers* answerers, fuse_req_t req, const StoredFile* file, size_t size,
              uint64_t offset);
// Ends the threads once they have answered every read that they were handed, and frees them. Once
// the server, which hands them reads, has stopped.
void StopReadAnswerers(ReadAnswerers* answerers);
// Says that the `size` bytes at `offset` of a file could not be read from the image.
void ReportUnreadBytes(size_t size, uint64_t offset);
