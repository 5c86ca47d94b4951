// Where the bytes of a regular file that the image holds as they are lie in the image's file, and
// their reading from there. Any thread: the reads take the image's file at given offsets.
#pragma once

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

// A run of whole, uncompressed blocks, then perhaps a tail in an uncompressed fragment.
typedef struct {
  // Offsets in the image's file: where the blocks begin, and the tail that follows them.
  uint64_t blocks_at, tail_at;
  // How many of the file's bytes the blocks hold; the tail holds the rest.
  uint64_t blocks_size;
} StoredFile;

// The `size` bytes at `offset` of the file, which lie within it, read from the image's file `fd`.
// False when the image's file cannot give them all.
bool ReadStoredBytes(int fd, const StoredFile* file, char* into, size_t size, uint64_t offset);
