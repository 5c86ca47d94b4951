/*
 * Splits a read of a stored file between its run of blocks and its tail, and fetches each part in
 * full.
 */
#include "stored_file.h"

#include <errno.h>
#include <sys/types.h>
#include <unistd.h>

static bool ReadWhole(int fd, char* into, size_t size, uint64_t at) {
  while (size > 0) {
    const ssize_t got = pread(fd, into, size, (off_t)at);
    if (got < 0 && errno == EINTR) continue;
    /* Zero means the image's file has ended, so a short image fails here instead of looping
       forever. */
    if (got <= 0) return false;
    into += got;
    size -= (size_t)got;
    at += (uint64_t)got;
  }
  return true;
}

bool ReadStoredBytes(int fd, const StoredFile* file, char* into, size_t size, uint64_t offset) {
  if (offset < file->blocks_size) {
    const uint64_t in_blocks = file->blocks_size - offset;
    /* With `blocks_size` 100, 30 bytes at offset 90 take 10 here, then 20 from the tail's start. */
    const size_t part = size < in_blocks ? size : (size_t)in_blocks;
    if (!ReadWhole(fd, into, part, file->blocks_at + offset)) return false;
    into += part;
    size -= part;
    offset += part;
  }
  return size == 0 || ReadWhole(fd, into, size, file->tail_at + (offset - file->blocks_size));
}
