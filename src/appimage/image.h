// Where the file system image of an AppImage lies in its file, and why a file is no AppImage.
//
// An AppImage of type 2 is an ELF program, the runtime, whose identification bytes carry "AI" and
// the type at offset 8, with a squashfs image appended right after the ELF part's section header
// table. The runtime reads its own file with these functions before it mounts or unpacks anything,
// so that a damaged or cut file ends with a reason instead of a fault. Plain functions on bytes,
// and one on a file descriptor; any thread.
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum {
  kElfHeaderSize = 64,
  kSquashfsSuperBlockSize = 96,
};

typedef enum {
  kImageFine,
  kImageUnreadable,
  kImageNotElf,
  kImageNoMark,
  kImageNoPayload,
  kImageCut,
} ImageFault;

typedef struct {
  // Where the squashfs image begins in the file, and how many bytes it takes.
  uint64_t payload_offset;
  uint64_t payload_size;
} ImageLayout;

// From the first `size` bytes of the file: where the ELF part ends, which is where the payload
// must begin.
ImageFault ReadElfPart(const uint8_t* bytes, size_t size, uint64_t* payload_offset);
// From the `size` bytes found at `offset`: whether they begin a squashfs image that the file of
// `file_size` bytes holds whole.
ImageFault ReadPayload(const uint8_t* bytes, size_t size, uint64_t offset, uint64_t file_size,
                       ImageLayout* layout);
// Both, on an open file.
ImageFault ReadImageLayout(int fd, ImageLayout* layout);
// One sentence for the player: what is wrong with the file.
const char* DescribeImageFault(ImageFault fault);

#ifdef __cplusplus
}
#endif
