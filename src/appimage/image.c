#define _GNU_SOURCE
#include "image.h"

#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static const uint8_t kElfSignature[] = {0x7F, 'E', 'L', 'F'};
static const uint8_t kTypeTwoMark[] = {'A', 'I', 0x02};
static const uint8_t kSquashfsSignature[] = {'h', 's', 'q', 's'};

enum {
  kElfClassAt = 4,
  kElfDataAt = 5,
  kElfClass64 = 2,
  kElfLittleEndian = 1,
  kMarkAt = 8,
  kSectionTableOffsetAt = 0x28,
  kSectionEntrySizeAt = 0x3A,
  kSectionCountAt = 0x3C,
  kBlockSizeAt = 12,
  kBlockLogAt = 22,
  kVersionMajorAt = 28,
  kBytesUsedAt = 40,
  kSquashfsVersion = 4,
};

static uint64_t Little(const uint8_t* bytes, int count) {
  uint64_t value = 0;
  for (int i = count - 1; i >= 0; --i) value = value << 8 | bytes[i];
  return value;
}

ImageFault ReadElfPart(const uint8_t* bytes, size_t size, uint64_t* payload_offset) {
  if (size < kElfHeaderSize || memcmp(bytes, kElfSignature, sizeof kElfSignature) != 0 ||
      bytes[kElfClassAt] != kElfClass64 || bytes[kElfDataAt] != kElfLittleEndian) {
    return kImageNotElf;
  }
  if (memcmp(bytes + kMarkAt, kTypeTwoMark, sizeof kTypeTwoMark) != 0) return kImageNoMark;
  const uint64_t table = Little(bytes + kSectionTableOffsetAt, 8);
  const uint64_t table_size =
      Little(bytes + kSectionEntrySizeAt, 2) * Little(bytes + kSectionCountAt, 2);
  // The runtime is linked with its section header table last, so the table's end is the ELF
  // part's end.
  if (table == 0 || table_size == 0 || table > UINT64_MAX - table_size) return kImageNotElf;
  *payload_offset = table + table_size;
  return kImageFine;
}

ImageFault ReadPayload(const uint8_t* bytes, size_t size, uint64_t offset, uint64_t file_size,
                       ImageLayout* layout) {
  if (offset >= file_size) return kImageNoPayload;
  if (size < kSquashfsSuperBlockSize) return kImageCut;
  if (memcmp(bytes, kSquashfsSignature, sizeof kSquashfsSignature) != 0) return kImageNoPayload;
  const uint64_t block_size = Little(bytes + kBlockSizeAt, 4);
  const uint64_t block_log = Little(bytes + kBlockLogAt, 2);
  if (Little(bytes + kVersionMajorAt, 2) != kSquashfsVersion || block_log > 20 ||
      block_size != (uint64_t)1 << block_log) {
    return kImageNoPayload;
  }
  const uint64_t used = Little(bytes + kBytesUsedAt, 8);
  if (used < kSquashfsSuperBlockSize) return kImageNoPayload;
  if (used > file_size - offset) return kImageCut;
  layout->payload_offset = offset;
  layout->payload_size = used;
  return kImageFine;
}

// Reads up to `size` bytes at `offset`; the count read, which is short only at the file's end.
static ssize_t ReadAt(int fd, uint8_t* bytes, size_t size, uint64_t offset) {
  size_t done = 0;
  while (done < size) {
    const ssize_t got = pread(fd, bytes + done, size - done, (off_t)(offset + done));
    if (got < 0) return -1;
    if (got == 0) break;
    done += (size_t)got;
  }
  return (ssize_t)done;
}

ImageFault ReadImageLayout(int fd, ImageLayout* layout) {
  struct stat file;
  uint8_t header[kElfHeaderSize], super_block[kSquashfsSuperBlockSize];
  if (fstat(fd, &file) != 0) return kImageUnreadable;
  const ssize_t header_size = ReadAt(fd, header, sizeof header, 0);
  if (header_size < 0) return kImageUnreadable;
  uint64_t offset = 0;
  const ImageFault elf = ReadElfPart(header, (size_t)header_size, &offset);
  if (elf != kImageFine) return elf;
  if (offset >= (uint64_t)file.st_size) return kImageNoPayload;
  const ssize_t super_size = ReadAt(fd, super_block, sizeof super_block, offset);
  if (super_size < 0) return kImageUnreadable;
  return ReadPayload(super_block, (size_t)super_size, offset, (uint64_t)file.st_size, layout);
}

const char* DescribeImageFault(ImageFault fault) {
  switch (fault) {
    case kImageFine:
      return "it is a whole AppImage";
    case kImageUnreadable:
      return "its file cannot be read";
    case kImageNotElf:
      return "it is not a 64-bit program: the file is damaged";
    case kImageNoMark:
      return "it carries no AppImage type 2 mark at offset 8: the file is damaged or no AppImage";
    case kImageNoPayload:
      return "no file system image follows the program: the file is damaged or cut short";
    case kImageCut:
      return "its file system image is cut short: the file is incomplete, download it again";
  }
  return "it is damaged";
}
