// Where the file system image of an AppImage lies in its file, and why a file is no AppImage.
//
// An AppImage of type 2 is an ELF program, the runtime, whose identification bytes carry "AI" and
// the type at offset 8, with a squashfs image appended right after the ELF part's section header
// table. The runtime reads its own file with these functions before it mounts or unpacks anything,
// so that a damaged or cut file ends with a reason instead of a fault. Plain functions on bytes,
// and one on a file descriptor; any thread.
#pragma once

#include <stdbool.h>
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
  kImageDamaged,
  // A whole image, compressed in a way that the runtime cannot read.
  kImageCompressionUnread,
} ImageFault;

// The compressors of squashfs, by the id that a super block names them with.
enum {
  kCompressionGzip = 1,
  kCompressionLzma,
  kCompressionLzo,
  kCompressionXz,
  kCompressionLz4,
  kCompressionZstd,
  kLastCompression = kCompressionZstd,
};

typedef struct {
  // Where the squashfs image begins in the file, and how many bytes it takes.
  uint64_t payload_offset;
  uint64_t payload_size;
  // The compressor that its super block names.
  uint16_t compression;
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

// Where the tables of a squashfs image lie, as its super block says, in offsets of the image.
typedef struct {
  uint64_t inodes_at, directories_at, fragments_at, lookups_at, ids_at, xattrs_at, used;
  uint32_t inode_count, fragment_count, block_size;
  uint16_t compression, id_count;
  uint64_t root_inode;
} ImageTables;

// Whether the image's metadata holds together as far as its own sizes go, before anything reads
// it: from the super block, the tables' offsets against the image's size and each other; from
// `tail`, the image's bytes from its inode table to its end, the chains of metadata blocks of the
// inode and directory tables and the indexes of the fragment, lookup and id tables. An image
// that does not is damaged.
ImageFault CheckTables(const uint8_t super_block[kSquashfsSuperBlockSize], const uint8_t* tail,
                       size_t tail_size, ImageTables* tables);
// CheckTables on the image in the open file, and, where `metadata_digest` is not empty, whether
// the image's metadata (its super block and the bytes from its inode table to its end) has that
// SHA-256 digest: so that no byte that the mount or the unpacking reads to find a file is other
// than the AppImage was made with. Then whether its compressor is among `readable_compressions`,
// which holds the bit `1 << id` of each compressor that the runtime reads: checked after the
// digest, so that a damaged id is taken for damage wherever the digest can tell.
ImageFault CheckImage(int fd, const ImageLayout* layout, const char* metadata_digest,
                      uint32_t readable_compressions);
// The digest of the payload's `size` bytes at `offset`, which `--appimage-extract` compares with
// the one that the AppImage carries. False when the file cannot be read.
bool DigestOfRange(int fd, uint64_t offset, uint64_t size, char digits[65]);
// One sentence for the player: what is wrong with the file.
const char* DescribeImageFault(ImageFault fault);
// The sentence for kImageCompressionUnread, into `text`: the image's compressor by its name, or by
// its id where squashfs names none, and the compressors of `readable_compressions`.
void DescribeUnreadCompression(uint16_t compression, uint32_t readable_compressions, char* text,
                               size_t size);

#ifdef __cplusplus
}
#endif
