/*
 * Finds the squashfs image that follows the ELF runtime in an AppImage, and checks its metadata
 * without decompressing it. `ReadImageLayout` goes from the ELF header to the super block and
 * fills an `ImageLayout`, which `CheckImage` then needs to read the tables at the image's end,
 * test how they fit together, compare a digest and see whether the compressor is readable. The
 * parsers work on bytes in memory, apart from the functions that read the file. Failures travel up
 * as an `ImageFault`, which the describing functions turn into text for the user.
 */
#define _GNU_SOURCE
#include "image.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "sha256.h"

static const uint8_t kElfSignature[] = {0x7F, 'E', 'L', 'F'};
static const uint8_t kTypeTwoMark[] = {'A', 'I', 0x02};
static const uint8_t kSquashfsSignature[] = {'h', 's', 'q', 's'};

// Offsets up to `kSectionCountAt` count from the start of the ELF header; those from
// `kBlockSizeAt` on count from the start of the squashfs super block.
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
  kCompressionAt = 20,
  kBlockLogAt = 22,
  kVersionMajorAt = 28,
  kBytesUsedAt = 40,
  kSquashfsVersion = 4,
};

// Goes from the last byte to the first, so {0x34, 0x12} gives 0x1234 whatever the host's byte
// order or the field's alignment. `count` is at most 8, the bytes that the result holds.
static uint64_t Little(const uint8_t* bytes, int count) {
  uint64_t value = 0;
  for (int i = count - 1; i >= 0; --i) value = value << 8 | bytes[i];
  return value;
}

// Needs just the header: the section table's place and size are computed, not read.
// `*payload_offset` is set on success alone.
ImageFault ReadElfPart(const uint8_t* bytes, size_t size, uint64_t* payload_offset) {
  // The size is tested first, so that the reads of the header's fields stay within `bytes`.
  if (size < kElfHeaderSize || memcmp(bytes, kElfSignature, sizeof kElfSignature) != 0 ||
      bytes[kElfClassAt] != kElfClass64 || bytes[kElfDataAt] != kElfLittleEndian) {
    return kImageNotElf;
  }
  if (memcmp(bytes + kMarkAt, kTypeTwoMark, sizeof kTypeTwoMark) != 0) return kImageNoMark;
  const uint64_t table = Little(bytes + kSectionTableOffsetAt, 8);
  // 30 entries of 64 bytes make 1920. Two 16-bit factors cannot overflow 64 bits, but adding the
  // table's offset could, hence the test below.
  const uint64_t table_size =
      Little(bytes + kSectionEntrySizeAt, 2) * Little(bytes + kSectionCountAt, 2);
  // The runtime is linked with its section header table last, so the table's end is the ELF
  // part's end.
  if (table == 0 || table_size == 0 || table > UINT64_MAX - table_size) return kImageNotElf;
  *payload_offset = table + table_size;
  return kImageFine;
}

// `bytes` holds the start of the payload and `offset` its place in the file. `layout` is filled
// once every test has passed.
ImageFault ReadPayload(const uint8_t* bytes, size_t size, uint64_t offset, uint64_t file_size,
                       ImageLayout* layout) {
  if (offset >= file_size) return kImageNoPayload;
  if (size < kSquashfsSuperBlockSize) return kImageCut;
  if (memcmp(bytes, kSquashfsSignature, sizeof kSquashfsSignature) != 0) return kImageNoPayload;
  const uint64_t block_size = Little(bytes + kBlockSizeAt, 4);
  // The bound of 20 is tested before the shift, which would be undefined from 64 on. A log of 17
  // must go with a block size of 131072.
  const uint64_t block_log = Little(bytes + kBlockLogAt, 2);
  if (Little(bytes + kVersionMajorAt, 2) != kSquashfsVersion || block_log > 20 ||
      block_size != (uint64_t)1 << block_log) {
    return kImageNoPayload;
  }
  const uint64_t used = Little(bytes + kBytesUsedAt, 8);
  if (used < kSquashfsSuperBlockSize) return kImageNoPayload;
  // `offset` is below `file_size` by the first test, so the subtraction cannot wrap. Bytes after
  // the image's end are allowed, since padding may follow it.
  if (used > file_size - offset) return kImageCut;
  layout->payload_offset = offset;
  layout->payload_size = used;
  layout->compression = (uint16_t)Little(bytes + kCompressionAt, 2);
  return kImageFine;
}

// Reads up to `size` bytes at `offset`; the count read, which is short only at the file's end.
static ssize_t ReadAt(int fd, uint8_t* bytes, size_t size, uint64_t offset) {
  // `pread` may return fewer bytes than asked before the end, so it is repeated until the buffer
  // is full or it returns 0. It leaves the descriptor's own position alone.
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
  // Tested before the read: an offset too large for `off_t` would make `pread` fail, and the fault
  // would be reported as an unreadable file instead of a missing payload.
  if (offset >= (uint64_t)file.st_size) return kImageNoPayload;
  // A short count is passed on, and `ReadPayload` reports it as an image that is cut.
  const ssize_t super_size = ReadAt(fd, super_block, sizeof super_block, offset);
  if (super_size < 0) return kImageUnreadable;
  return ReadPayload(super_block, (size_t)super_size, offset, (uint64_t)file.st_size, layout);
}

// The switch has no default, so a compiler can warn of a fault added without a text; the return
// after it serves values outside the enumeration.
const char* DescribeImageFault(ImageFault fault) {
  switch (fault) {
    case kImageFine:
      return "it is a whole AppImage";
    case kImageUnreadable:
      return "its file cannot be read";
    case kImageNotElf:
      return "the AppImage is damaged: download it again (it is not a 64-bit program)";
    case kImageNoMark:
      return "the AppImage is damaged: download it again (it carries no AppImage type 2 mark at "
             "offset 8)";
    case kImageNoPayload:
      return "the AppImage is damaged: download it again (no file system image follows the "
             "program)";
    case kImageCut:
      return "the AppImage is damaged: download it again (its file system image is cut short)";
    case kImageDamaged:
      return "the AppImage is damaged: download it again";
    case kImageCompressionUnread:
      return "the AppImage is compressed in a way that this runtime cannot read";
  }
  return "the AppImage is damaged: download it again";
}

// Further offsets in the super block, followed by the sizes of the entries that the tables hold.
enum {
  kInodeCountAt = 4,
  kFragmentCountAt = 16,
  kIdCountAt = 26,
  kRootInodeAt = 32,
  kIdTableAt = 48,
  kXattrTableAt = 56,
  kInodeTableAt = 64,
  kDirectoryTableAt = 72,
  kFragmentTableAt = 80,
  kLookupTableAt = 88,
  // A metadata block holds at most this many bytes, compressed or not, after its 2-byte header.
  kMetadataBlockSize = 8192,
  // The top bit of a metadata block's header; the other 15 bits are the stored size.
  kMetadataStoredAsIs = 0x8000,
  kFragmentEntrySize = 16,
  kLookupEntrySize = 8,
  kIdEntrySize = 4,
  kXattrIndexSize = 16,
};

// The offset that the super block gives for an optional table that the image does not have.
static const uint64_t kNoTable = UINT64_MAX;

// Copies the fields as they are. `SuperBlockHoldsTogether` has to pass before any of the offsets
// is used in arithmetic or to reach into the tail.
static void ReadTableOffsets(const uint8_t* bytes, ImageTables* tables) {
  tables->inode_count = (uint32_t)Little(bytes + kInodeCountAt, 4);
  tables->block_size = (uint32_t)Little(bytes + kBlockSizeAt, 4);
  tables->fragment_count = (uint32_t)Little(bytes + kFragmentCountAt, 4);
  tables->compression = (uint16_t)Little(bytes + kCompressionAt, 2);
  tables->id_count = (uint16_t)Little(bytes + kIdCountAt, 2);
  tables->root_inode = Little(bytes + kRootInodeAt, 8);
  tables->used = Little(bytes + kBytesUsedAt, 8);
  tables->ids_at = Little(bytes + kIdTableAt, 8);
  tables->xattrs_at = Little(bytes + kXattrTableAt, 8);
  tables->inodes_at = Little(bytes + kInodeTableAt, 8);
  tables->directories_at = Little(bytes + kDirectoryTableAt, 8);
  tables->fragments_at = Little(bytes + kFragmentTableAt, 8);
  tables->lookups_at = Little(bytes + kLookupTableAt, 8);
}

// The image's bytes from its inode table on, with offsets of the image.
typedef struct {
  // Offset x of the image is `bytes[x - start]`.
  const uint8_t* bytes;
  uint64_t start, end;
} Tail;

// Follows the chain of metadata blocks from `from`: true when it ends exactly at `to`.
static bool ChainEndsAt(const Tail* tail, uint64_t from, uint64_t to) {
  // A header of 0x8010 means 16 stored bytes, so `from` moves on by 18. Each step moves at least 3
  // bytes, so the loop ends; a block that runs past `to` ends it too, and fails the last
  // comparison. An empty range passes.
  while (from < to) {
    if (to - from < 2) return false;
    const uint64_t header = Little(tail->bytes + (from - tail->start), 2);
    const uint64_t stored = header & ~(uint64_t)kMetadataStoredAsIs;
    if (stored == 0 || stored > kMetadataBlockSize) return false;
    from += 2 + stored;
  }
  return from == to;
}

// A table of `count` entries of `entry_size` bytes, whose index of block offsets lies at `at`:
// the index within the image, and each block that it names from the directory table's start on,
// where it begins when the directory table is empty, before the index and no larger than a
// metadata block. Where the table's first block begins in `*first`.
static bool IndexHoldsTogether(const Tail* tail, uint64_t at, uint64_t count, uint64_t entry_size,
                               uint64_t after, uint64_t* first) {
  // Rounds up: 3000 entries of 8 bytes fill 24000 bytes, which take 3 blocks. With no entries
  // there are no blocks, and `*first` stays as it was.
  const uint64_t blocks = (count * entry_size + kMetadataBlockSize - 1) / kMetadataBlockSize;
  // Dividing the room left by 8 avoids a product that might overflow, and `at` is known not to
  // exceed `end` by the time it is subtracted.
  if (at < tail->start || at > tail->end || blocks > (tail->end - at) / 8) return false;
  for (uint64_t i = 0; i < blocks; ++i) {
    const uint64_t block = Little(tail->bytes + (at - tail->start) + 8 * i, 8);
    // The order matters: `block >= at` is ruled out before `at - block`, and two bytes must remain
    // for the header read next.
    if (block < after || block >= at || at - block < 2) return false;
    const uint64_t stored = Little(tail->bytes + (block - tail->start), 2) & 0x7FFF;
    if (stored == 0 || stored > kMetadataBlockSize || stored > at - block - 2) return false;
    // Lowers `*first` but does not raise it, so one variable passed through several calls ends
    // with the earliest start among the tables.
    if (i == 0 && block < *first) *first = block;
  }
  return true;
}

// The tables after the directory table follow it; the index of a fragment table of no entries
// lies where an empty directory table begins.
static bool SuperBlockHoldsTogether(const ImageTables* t) {
  // The upper bits are the block's position from the start of the inode table, the low 16 the
  // place within its unpacked bytes: 0x12340056 is block 0x1234, offset 0x56.
  const uint64_t root_block = t->root_inode >> 16, root_offset = t->root_inode & 0xFFFF;
  // The tests lean on their order: `used` is shown to lie beyond the super block before
  // `kXattrIndexSize` is taken from it, and the inode table to precede the directory table before
  // their distance is used.
  return t->inode_count > 0 && t->id_count > 0 && t->inodes_at >= kSquashfsSuperBlockSize &&
         t->inodes_at < t->directories_at && t->directories_at < t->used &&
         t->ids_at > t->directories_at && t->ids_at < t->used &&
         (t->fragments_at == kNoTable ||
          (t->fragments_at >= t->directories_at && t->fragments_at < t->used)) &&
         (t->lookups_at == kNoTable ||
          (t->lookups_at > t->directories_at && t->lookups_at < t->used)) &&
         (t->xattrs_at == kNoTable ||
          (t->xattrs_at > t->directories_at && t->xattrs_at <= t->used - kXattrIndexSize)) &&
         (t->fragment_count == 0 || t->fragments_at != kNoTable) &&
         root_block < t->directories_at - t->inodes_at && root_offset < kMetadataBlockSize;
}

// `bytes` is the image from its inode table to its end, `size` bytes long. The super block is
// parsed afresh into `tables`, so the caller need not have filled it.
ImageFault CheckTables(const uint8_t super_block[kSquashfsSuperBlockSize], const uint8_t* bytes,
                       size_t size, ImageTables* tables) {
  ReadTableOffsets(super_block, tables);
  // The size must match exactly, since the later checks bound their reads by `used` and not by
  // `size`.
  if (!SuperBlockHoldsTogether(tables) || size != tables->used - tables->inodes_at) {
    return kImageDamaged;
  }
  const Tail tail = {bytes, tables->inodes_at, tables->used};
  // The directory table ends where the first of the tables after it begins.
  uint64_t directories_end = tables->ids_at;
  // The id table comes first because it is required; the calls for the optional tables can then
  // move `directories_end` further down.
  if (!IndexHoldsTogether(&tail, tables->ids_at, tables->id_count, kIdEntrySize,
                          tables->directories_at, &directories_end)) {
    return kImageDamaged;
  }
  if (tables->fragments_at != kNoTable &&
      !IndexHoldsTogether(&tail, tables->fragments_at, tables->fragment_count, kFragmentEntrySize,
                          tables->directories_at, &directories_end)) {
    return kImageDamaged;
  }
  if (tables->lookups_at != kNoTable &&
      !IndexHoldsTogether(&tail, tables->lookups_at, tables->inode_count, kLookupEntrySize,
                          tables->directories_at, &directories_end)) {
    return kImageDamaged;
  }
  // Matters when the index of extended attributes lies before the first block of the other tables.
  // Its first 8 bytes then name where the attributes' own blocks start, and so where the directory
  // table ends. The super block's check left 16 bytes for this read.
  if (tables->xattrs_at != kNoTable && tables->xattrs_at < directories_end) {
    directories_end = Little(bytes + (tables->xattrs_at - tail.start), 8);
    if (directories_end <= tables->directories_at || directories_end > tables->xattrs_at) {
      return kImageDamaged;
    }
  }
  // The two chains must meet exactly: inode blocks up to the directory table, then directory
  // blocks up to the next table, with no gap or overlap.
  if (!ChainEndsAt(&tail, tables->inodes_at, tables->directories_at) ||
      !ChainEndsAt(&tail, tables->directories_at, directories_end)) {
    return kImageDamaged;
  }
  return kImageFine;
}

// The payload's super block, and its tail read whole: the tables from the inode table to the
// image's end, which grow with the count of files and of their blocks, a few kilobytes in the
// release's AppImage.
static ImageFault ReadTail(int fd, const ImageLayout* layout, uint8_t* super_block, uint8_t** tail,
                           ImageTables* tables) {
  if (ReadAt(fd, super_block, kSquashfsSuperBlockSize, layout->payload_offset) !=
      kSquashfsSuperBlockSize) {
    return kImageUnreadable;
  }
  ReadTableOffsets(super_block, tables);
  // The layout came from an earlier read of the same super block, so both reads must agree on size
  // and compressor.
  if (!SuperBlockHoldsTogether(tables) || tables->used != layout->payload_size ||
      tables->compression != layout->compression) {
    return kImageDamaged;
  }
  const size_t size = (size_t)(tables->used - tables->inodes_at);
  *tail = malloc(size);
  // From here on the caller owns `*tail` and frees it, on the failing returns as well.
  if (*tail == NULL) return kImageUnreadable;
  if (ReadAt(fd, *tail, size, layout->payload_offset + tables->inodes_at) != (ssize_t)size) {
    return kImageUnreadable;
  }
  return CheckTables(super_block, *tail, size, tables);
}

static bool IsRead(uint32_t compression, uint32_t readable_compressions) {
  // The bound keeps the shift within 32 bits. Compressor 6 counts as read when bit 0x40 is set.
  return compression < 32 && (readable_compressions >> compression & 1) != 0;
}

// Damage is looked for before the compressor is judged, so a broken image is reported as damaged
// even when its compressor is one that cannot be read.
ImageFault CheckImage(int fd, const ImageLayout* layout, const char* metadata_digest,
                      uint32_t readable_compressions) {
  uint8_t super_block[kSquashfsSuperBlockSize];
  uint8_t* tail = NULL;
  ImageTables tables;
  ImageFault fault = ReadTail(fd, layout, super_block, &tail, &tables);
  if (fault == kImageFine && metadata_digest[0] != '\0') {
    Sha256 sha;
    char digits[kSha256Digits + 1];
    Sha256Begin(&sha);
    // The digest runs over the super block and then the tail, in this order; the file data between
    // them is not covered.
    Sha256Absorb(&sha, super_block, sizeof super_block);
    Sha256Absorb(&sha, tail, (size_t)(tables.used - tables.inodes_at));
    Sha256End(&sha, digits);
    if (strncmp(digits, metadata_digest, kSha256Digits) != 0) fault = kImageDamaged;
  }
  if (fault == kImageFine && !IsRead(tables.compression, readable_compressions)) {
    fault = kImageCompressionUnread;
  }
  // `tail` begins as NULL, so this also serves a `ReadTail` that failed before it allocated.
  free(tail);
  return fault;
}

// Indexed by the squashfs compressor number. Entry 0 has no name, so the users of this table start
// at 1.
static const char* const kCompressionNames[kLastCompression + 1] = {
    [kCompressionGzip] = "gzip", [kCompressionLzma] = "lzma", [kCompressionLzo] = "lzo",
    [kCompressionXz] = "xz",     [kCompressionLz4] = "lz4",   [kCompressionZstd] = "zstd",
};

// The names of the compressors that the runtime reads, as "a, b and c".
static void ListReadCompressions(uint32_t readable_compressions, char* text, size_t size) {
  // Counted beforehand, because the last name takes " and " instead of a comma: of three names,
  // the joints are "", ", " and " and ", as in "gzip, xz and zstd".
  int count = 0, listed = 0;
  for (int id = 1; id <= kLastCompression; ++id)
    count += IsRead((uint32_t)id, readable_compressions);
  text[0] = '\0';
  for (int id = 1; id <= kLastCompression; ++id) {
    if (!IsRead((uint32_t)id, readable_compressions)) continue;
    const char* joint = listed == 0 ? "" : listed == count - 1 ? " and " : ", ";
    // Each name is appended at the terminator of the text so far, with the room that is left.
    const size_t length = strlen(text);
    snprintf(text + length, size - length, "%s%s", joint, kCompressionNames[id]);
    ++listed;
  }
  if (count == 0) snprintf(text, size, "none");
}

void DescribeUnreadCompression(uint16_t compression, uint32_t readable_compressions, char* text,
                               size_t size) {
  // The six names joined take 33 characters, so the list fits.
  char read[64];
  ListReadCompressions(readable_compressions, read, sizeof read);
  // Also guards the index into `kCompressionNames`; a number outside the range is printed as it
  // is.
  if (compression >= kCompressionGzip && compression <= kLastCompression) {
    snprintf(text, size,
             "the AppImage is compressed with %s, which this runtime cannot read (it reads %s)",
             kCompressionNames[compression], read);
  } else {
    snprintf(text, size,
             "the AppImage is compressed with squashfs compressor %u, which this runtime does not "
             "know (it reads %s)",
             (unsigned)compression, read);
  }
}

// Returns false on a read error or when the range runs past the file's end; `digits` is then not
// written.
bool DigestOfRange(int fd, uint64_t offset, uint64_t size, char digits[kSha256Digits + 1]) {
  enum { kChunk = 1 << 16 };
  // Static, which keeps 64 KiB off the stack, but two threads must not run this function at the
  // same time.
  static uint8_t chunk[kChunk];
  Sha256 sha;
  Sha256Begin(&sha);
  while (size > 0) {
    // The last part may be shorter: 100000 bytes are read as 65536 and then 34464.
    const size_t part = size < kChunk ? (size_t)size : kChunk;
    if (ReadAt(fd, chunk, part, offset) != (ssize_t)part) return false;
    Sha256Absorb(&sha, chunk, part);
    offset += part;
    size -= part;
  }
  Sha256End(&sha, digits);
  return true;
}
