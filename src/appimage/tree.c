#include "tree.h"

#include <string.h>
#include <sys/stat.h>

// Bounds that a squashfs image keeps: entries after one header of a listing, and the folders
// that lead to an entry, more than any real tree has.
enum { kMostEntriesPerHeader = 256, kMostDepth = 256, kMetadataBlockSize = 8192 };

// The data follows the super block.
static const uint64_t kDataStart = sizeof(struct squashfs_super_block);

typedef struct {
  sqfs* fs;
  // Entries seen, which cannot be more than the inodes that the image holds, but for hard links;
  // a bound that a listing that leads back to a folder above it reaches.
  uint64_t entries, most_entries;
} Walk;

static uint32_t Little32(const void* bytes) {
  uint32_t value;
  memcpy(&value, bytes, sizeof value);
  return value;
}

static uint16_t Little16(const void* bytes) {
  uint16_t value;
  memcpy(&value, bytes, sizeof value);
  return value;
}

// Whether the cursor points into the metadata block that it names, which lies in the table that
// begins at `table` and ends at `end`: the library reads from wherever a cursor points.
static bool CursorInBlock(Walk* walk, const sqfs_md_cursor* cursor, uint64_t table, uint64_t end) {
  if ((uint64_t)cursor->block < table || (uint64_t)cursor->block >= end) return false;
  size_t stored = 0;
  sqfs_block* block = NULL;
  if (sqfs_md_block_read(walk->fs, cursor->block, &stored, &block) != SQFS_OK) return false;
  const bool inside = cursor->offset < block->size;
  sqfs_block_dispose(block);
  return inside;
}

// The inode that `id` names, once its place has been found inside the inode table.
static bool GetInode(Walk* walk, sqfs_inode* inode, sqfs_inode_id id) {
  const struct squashfs_super_block* super_block = &walk->fs->sb;
  sqfs_md_cursor cursor;
  sqfs_md_cursor_inode(&cursor, id, (sqfs_off_t)super_block->inode_table_start);
  return CursorInBlock(walk, &cursor, super_block->inode_table_start,
                       super_block->directory_table_start) &&
         sqfs_inode_get(walk->fs, inode, id) == SQFS_OK;
}

// Reads `size` bytes of the listing that `*left` bytes remain of.
static bool ReadListing(Walk* walk, sqfs_md_cursor* cursor, uint64_t* left, void* into,
                        size_t size) {
  if (*left < size || sqfs_md_read(walk->fs, cursor, into, size) != SQFS_OK) return false;
  *left -= size;
  return true;
}

// A file's list of blocks, which lies in the inode table, each block no larger than a block, one
// stored as it is exactly as large as the bytes of the file that it holds, and all within the
// image's data; and its tail, which lies within its fragment.
static bool FileHoldsTogether(Walk* walk, sqfs_inode* inode) {
  sqfs* fs = walk->fs;
  const uint64_t block_size = fs->sb.block_size;
  const uint64_t file_size = inode->xtra.reg.file_size;
  const uint32_t fragment = inode->xtra.reg.frag_idx;
  const uint64_t whole_blocks = file_size / block_size;
  const uint64_t tail = fragment == SQUASHFS_INVALID_FRAG ? 0 : file_size % block_size;
  if (fragment != SQUASHFS_INVALID_FRAG) {
    struct squashfs_fragment_entry entry;
    if (fragment >= fs->sb.fragments || sqfs_frag_entry(fs, &entry, fragment) != SQFS_OK) {
      return false;
    }
    bool compressed;
    uint32_t stored;
    sqfs_data_header(entry.size, &compressed, &stored);
    const uint64_t holds = compressed ? block_size : stored;
    if (stored > block_size || entry.start_block < kDataStart ||
        entry.start_block > fs->sb.inode_table_start - stored || inode->xtra.reg.frag_off > holds ||
        tail > holds - inode->xtra.reg.frag_off) {
      return false;
    }
  }
  sqfs_blocklist blocks;
  sqfs_blocklist_init(fs, inode, &blocks);
  const uint64_t inode_table = fs->sb.directory_table_start - fs->sb.inode_table_start;
  if (blocks.remain != whole_blocks + (tail == 0 && file_size % block_size != 0) ||
      blocks.remain > inode_table / sizeof(sqfs_blocklist_entry)) {
    return false;
  }
  uint64_t end = inode->xtra.reg.start_block, covered = 0;
  if (blocks.remain > 0 && end < kDataStart) return false;
  while (blocks.remain > 0) {
    if (sqfs_blocklist_next(&blocks) != SQFS_OK) return false;
    bool compressed;
    uint32_t stored;
    sqfs_data_header(blocks.header, &compressed, &stored);
    const uint64_t expected = file_size - covered < block_size ? file_size - covered : block_size;
    if (stored > block_size || (!compressed && stored != 0 && stored != expected)) return false;
    end += stored;
    covered += expected;
  }
  return end <= fs->sb.inode_table_start;
}

static bool LinkHoldsTogether(Walk* walk, sqfs_inode* inode) {
  char target[SQUASHFS_NAME_LEN * 16];
  size_t size = sizeof target;
  return inode->xtra.symlink_size < sizeof target &&
         sqfs_readlink(walk->fs, inode, target, &size) == SQFS_OK;
}

static bool FolderHoldsTogether(Walk* walk, sqfs_inode* folder, int depth);

// What the library looks up for any inode: its owner and group in the id table, and its extended
// attributes in theirs.
static bool InodeHoldsTogether(Walk* walk, const sqfs_inode* inode) {
  const sqfs* fs = walk->fs;
  return inode->base.uid < fs->sb.no_ids && inode->base.guid < fs->sb.no_ids &&
         (inode->xattr == SQUASHFS_INVALID_XATTR ||
          (fs->sb.xattr_id_table_start != (uint64_t)SQUASHFS_INVALID_BLK &&
           inode->xattr < fs->xattr_info.xattr_ids));
}

// The entry's name and inode, and what lies below it.
static bool EntryHoldsTogether(Walk* walk, const char* name, size_t name_size, int type,
                               sqfs_inode_id id, int depth) {
  if (memchr(name, '/', name_size) != NULL || memchr(name, '\0', name_size) != NULL ||
      (name_size == 1 && name[0] == '.') || (name_size == 2 && memcmp(name, "..", 2) == 0)) {
    return false;
  }
  if (++walk->entries > walk->most_entries) return false;
  sqfs_inode inode;
  if (!GetInode(walk, &inode, id) || !InodeHoldsTogether(walk, &inode)) {
    return false;
  }
  // The listing names the basic type of the inode.
  if (inode.base.inode_type != type && inode.base.inode_type != type + 7) return false;
  switch (type) {
    case SQUASHFS_DIR_TYPE:
      return FolderHoldsTogether(walk, &inode, depth + 1);
    case SQUASHFS_REG_TYPE:
      return FileHoldsTogether(walk, &inode);
    case SQUASHFS_SYMLINK_TYPE:
      return LinkHoldsTogether(walk, &inode);
    default:
      return type > SQUASHFS_SYMLINK_TYPE && type <= SQUASHFS_SOCKET_TYPE;
  }
}

// A listing is a row of headers, each followed by the entries whose inodes lie in one metadata
// block, which together take the folder's size but for the 3 bytes that the size counts beyond.
static bool FolderHoldsTogether(Walk* walk, sqfs_inode* folder, int depth) {
  if (depth > kMostDepth || folder->xtra.dir.dir_size < 3) return false;
  uint64_t left = folder->xtra.dir.dir_size - 3;
  sqfs_md_cursor cursor = {
      .block = (sqfs_off_t)(walk->fs->sb.directory_table_start + folder->xtra.dir.start_block),
      .offset = folder->xtra.dir.offset};
  if (left > 0 &&
      !CursorInBlock(walk, &cursor, walk->fs->sb.directory_table_start, walk->fs->sb.bytes_used)) {
    return false;
  }
  while (left > 0) {
    struct squashfs_dir_header header;
    if (!ReadListing(walk, &cursor, &left, &header, sizeof header)) return false;
    const uint64_t count = (uint64_t)Little32(&header.count) + 1;
    if (count > kMostEntriesPerHeader) return false;
    for (uint64_t i = 0; i < count; ++i) {
      struct squashfs_dir_entry entry;
      char name[SQUASHFS_NAME_LEN];
      if (!ReadListing(walk, &cursor, &left, &entry, sizeof entry)) return false;
      const size_t name_size = (size_t)Little16(&entry.size) + 1;
      if (name_size > sizeof name || !ReadListing(walk, &cursor, &left, name, name_size)) {
        return false;
      }
      const sqfs_inode_id id =
          (sqfs_inode_id)Little32(&header.start_block) << 16 | Little16(&entry.offset);
      if (!EntryHoldsTogether(walk, name, name_size, Little16(&entry.type), id, depth)) {
        return false;
      }
    }
  }
  return true;
}

// Each block of a table of `count` entries, which the library has found through the table's
// index, holds as many bytes as the entries that lie in it: the library copies an entry from its
// block without looking at the block's size.
static bool TableHoldsTogether(Walk* walk, const sqfs_table* table, uint64_t count) {
  if (count == 0) return true;
  if (table->blocks == NULL) return false;
  const uint64_t size = count * table->each;
  for (uint64_t i = 0; i * kMetadataBlockSize < size; ++i) {
    const uint64_t expected = size - i * kMetadataBlockSize < kMetadataBlockSize
                                  ? size - i * kMetadataBlockSize
                                  : kMetadataBlockSize;
    size_t stored = 0;
    sqfs_block* block = NULL;
    if (sqfs_md_block_read(walk->fs, (sqfs_off_t)table->blocks[i], &stored, &block) != SQFS_OK) {
      return false;
    }
    const bool whole = block->size == expected;
    sqfs_block_dispose(block);
    if (!whole) return false;
  }
  return true;
}

bool ImageTreeHoldsTogether(sqfs* fs) {
  Walk walk = {.fs = fs, .most_entries = 4 * (uint64_t)fs->sb.inodes + 16};
  sqfs_inode root;
  const bool exported = fs->sb.lookup_table_start != (uint64_t)SQUASHFS_INVALID_BLK;
  return fs->sb.block_size > 0 && TableHoldsTogether(&walk, &fs->id_table, fs->sb.no_ids) &&
         TableHoldsTogether(&walk, &fs->frag_table, fs->sb.fragments) &&
         (!exported || fs->export_table.blocks == NULL ||
          TableHoldsTogether(&walk, &fs->export_table, fs->sb.inodes)) &&
         GetInode(&walk, &root, sqfs_inode_root(fs)) && InodeHoldsTogether(&walk, &root) &&
         S_ISDIR(root.base.mode) && FolderHoldsTogether(&walk, &root, 0);
}

ImageFault CheckImageTree(int fd, uint64_t offset) {
  sqfs fs;
  memset(&fs, 0, sizeof fs);
  if (sqfs_init(&fs, fd, (size_t)offset) != SQFS_OK) return kImageDamaged;
  const bool whole = ImageTreeHoldsTogether(&fs);
  sqfs_destroy(&fs);
  return whole ? kImageFine : kImageDamaged;
}
