#include "tree.h"

#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

// Bounds that the format gives: the entries after one header of a listing, and the bytes that a
// metadata block holds.
enum { kMostEntriesPerHeader = 256, kMetadataBlockSize = 8192 };

// The data follows the super block.
static const uint64_t kDataStart = sizeof(struct squashfs_super_block);

// The inodes that the walk has met, by their place in the inode table. A folder has one entry in
// one listing, so a folder met again is a listing that leads back into the tree, or to a folder
// twice; any other inode met again is a hard link, which has been checked once already.
typedef struct {
  // Each slot holds an inode's id plus one, or 0 where it is free.
  uint64_t* slots;
  size_t count, size;
} InodeSet;

// A folder whose listing is being read: where its next bytes lie and how many remain, and how
// many entries are left after the header read last, whose inodes lie in the block `inode_block`.
typedef struct {
  sqfs_md_cursor cursor;
  uint64_t left;
  uint32_t entries_left, inode_block;
} Listing;

typedef struct {
  sqfs* fs;
  InodeSet met;
  // The folders from the root to the one being read: as deep as the tree, which no bound but the
  // count of its folders limits.
  Listing* listings;
  size_t depth, room;
} Walk;

// One entry of a listing, as it was read.
typedef struct {
  char name[SQUASHFS_NAME_LEN];
  size_t name_size;
  int type;
  sqfs_inode_id id;
} Entry;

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

static size_t FreeOrSameSlot(const uint64_t* slots, size_t size, uint64_t key) {
  size_t slot = (size_t)((key * 0x9E3779B97F4A7C15ull) >> 17) & (size - 1);
  while (slots[slot] != 0 && slots[slot] != key) slot = (slot + 1) & (size - 1);
  return slot;
}

static bool GrowInodeSet(InodeSet* set) {
  const size_t size = set->size == 0 ? 1024 : 2 * set->size;
  uint64_t* slots = calloc(size, sizeof *slots);
  if (slots == NULL) return false;
  for (size_t i = 0; i < set->size; ++i) {
    if (set->slots[i] != 0) slots[FreeOrSameSlot(slots, size, set->slots[i])] = set->slots[i];
  }
  free(set->slots);
  set->slots = slots;
  set->size = size;
  return true;
}

// Whether the walk meets `id` for the first time, in `*first`. False when there is no memory to
// note it, which ends the walk as a tree that could not be shown to hold together.
static bool MeetInode(InodeSet* set, sqfs_inode_id id, bool* first) {
  if (2 * (set->count + 1) > set->size && !GrowInodeSet(set)) return false;
  const uint64_t key = id + 1;
  const size_t slot = FreeOrSameSlot(set->slots, set->size, key);
  *first = set->slots[slot] == 0;
  if (*first) {
    set->slots[slot] = key;
    ++set->count;
  }
  return true;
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

// Whether a read of the inode table may go on from `cursor`, which a read leaves at the start
// of the next block once it has taken the last byte of one.
static bool MoreInInodeTable(const sqfs* fs, const sqfs_md_cursor* cursor) {
  return (uint64_t)cursor->block < fs->sb.directory_table_start;
}

// Whether all that was read up to `cursor` lies in the inode table: a read that takes its last
// byte leaves the cursor at the directory table's first.
static bool ReadInInodeTable(const sqfs* fs, const sqfs_md_cursor* cursor) {
  return MoreInInodeTable(fs, cursor) ||
         ((uint64_t)cursor->block == fs->sb.directory_table_start && cursor->offset == 0);
}

// The inode that `id` names, once its place has been found inside the inode table, and which the
// table holds whole.
static bool GetInode(Walk* walk, sqfs_inode* inode, sqfs_inode_id id) {
  const struct squashfs_super_block* super_block = &walk->fs->sb;
  sqfs_md_cursor cursor;
  sqfs_md_cursor_inode(&cursor, id, (sqfs_off_t)super_block->inode_table_start);
  return CursorInBlock(walk, &cursor, super_block->inode_table_start,
                       super_block->directory_table_start) &&
         sqfs_inode_get(walk->fs, inode, id) == SQFS_OK && ReadInInodeTable(walk->fs, &inode->next);
}

// A fragment that holds a file's tail of `tail` bytes: an entry of the fragment table, a block
// no larger than a block within the image's data, and the tail within the fragment.
static bool FragmentHoldsTogether(Walk* walk, const sqfs_inode* inode, uint64_t tail) {
  sqfs* fs = walk->fs;
  const uint64_t block_size = fs->sb.block_size;
  const uint32_t fragment = inode->xtra.reg.frag_idx;
  struct squashfs_fragment_entry entry;
  if (fragment >= fs->sb.fragments || sqfs_frag_entry(fs, &entry, fragment) != SQFS_OK) {
    return false;
  }
  bool compressed;
  uint32_t stored;
  sqfs_data_header(entry.size, &compressed, &stored);
  const uint64_t holds = compressed ? block_size : stored;
  const uint64_t data_end = fs->sb.inode_table_start;
  return stored <= block_size && entry.start_block >= kDataStart && stored <= data_end &&
         entry.start_block <= data_end - stored && inode->xtra.reg.frag_off <= holds &&
         tail <= holds - inode->xtra.reg.frag_off;
}

// A file's list of blocks: one entry for each block, each entry in the inode table, however many
// the file's size asks for; each block no larger than a block, one stored as it is exactly as
// large as the bytes of the file that it holds, and all within the image's data.
static bool BlockListHoldsTogether(Walk* walk, sqfs_inode* inode, uint64_t tail) {
  sqfs* fs = walk->fs;
  const uint64_t block_size = fs->sb.block_size;
  const uint64_t file_size = inode->xtra.reg.file_size;
  sqfs_blocklist blocks;
  sqfs_blocklist_init(fs, inode, &blocks);
  if (blocks.remain != file_size / block_size + (tail == 0 && file_size % block_size != 0)) {
    return false;
  }
  uint64_t end = inode->xtra.reg.start_block, covered = 0;
  if (blocks.remain > 0 && end < kDataStart) return false;
  while (blocks.remain > 0) {
    if (!MoreInInodeTable(fs, &blocks.cur) || sqfs_blocklist_next(&blocks) != SQFS_OK) {
      return false;
    }
    bool compressed;
    uint32_t stored;
    sqfs_data_header(blocks.header, &compressed, &stored);
    const uint64_t expected = file_size - covered < block_size ? file_size - covered : block_size;
    if (stored > block_size || (!compressed && stored != 0 && stored != expected)) return false;
    end += stored;
    covered += expected;
  }
  return ReadInInodeTable(fs, &blocks.cur) && end <= fs->sb.inode_table_start;
}

// A file's blocks, and its tail, which lies in a fragment where the file has one.
static bool FileHoldsTogether(Walk* walk, sqfs_inode* inode) {
  const uint64_t block_size = walk->fs->sb.block_size;
  const bool fragmented = inode->xtra.reg.frag_idx != SQUASHFS_INVALID_FRAG;
  const uint64_t tail = fragmented ? inode->xtra.reg.file_size % block_size : 0;
  return (!fragmented || FragmentHoldsTogether(walk, inode, tail)) &&
         BlockListHoldsTogether(walk, inode, tail);
}

// A link's target, which follows its inode in the inode table. No system makes a link to a
// target as long as a path may be, nor serves one.
static bool LinkHoldsTogether(Walk* walk, sqfs_inode* inode) {
  char target[PATH_MAX];
  sqfs_md_cursor cursor = inode->next;
  const size_t size = inode->xtra.symlink_size;
  return size < sizeof target && (size == 0 || MoreInInodeTable(walk->fs, &cursor)) &&
         sqfs_md_read(walk->fs, &cursor, target, size) == SQFS_OK &&
         ReadInInodeTable(walk->fs, &cursor);
}

// What the library looks up for any inode: its owner and group in the id table, and its extended
// attributes in theirs.
static bool InodeHoldsTogether(Walk* walk, const sqfs_inode* inode) {
  const sqfs* fs = walk->fs;
  return inode->base.uid < fs->sb.no_ids && inode->base.guid < fs->sb.no_ids &&
         (inode->xattr == SQUASHFS_INVALID_XATTR ||
          (fs->sb.xattr_id_table_start != (uint64_t)SQUASHFS_INVALID_BLK &&
           inode->xattr < fs->xattr_info.xattr_ids));
}

// Begins the listing of `folder`, which the format counts 3 bytes larger than it is, below the
// folders being read.
static bool EnterFolder(Walk* walk, const sqfs_inode* folder) {
  const struct squashfs_super_block* super_block = &walk->fs->sb;
  if (folder->xtra.dir.dir_size < 3) return false;
  const Listing listing = {.cursor = {.block = (sqfs_off_t)(super_block->directory_table_start +
                                                            folder->xtra.dir.start_block),
                                      .offset = folder->xtra.dir.offset},
                           .left = folder->xtra.dir.dir_size - 3};
  if (listing.left > 0 && !CursorInBlock(walk, &listing.cursor, super_block->directory_table_start,
                                         super_block->bytes_used)) {
    return false;
  }
  if (walk->depth == walk->room) {
    const size_t room = walk->room == 0 ? 64 : 2 * walk->room;
    Listing* listings = realloc(walk->listings, room * sizeof *listings);
    if (listings == NULL) return false;
    walk->listings = listings;
    walk->room = room;
  }
  walk->listings[walk->depth++] = listing;
  return true;
}

// Reads `size` bytes of the listing.
static bool ReadListing(Walk* walk, Listing* listing, void* into, size_t size) {
  if (listing->left < size || sqfs_md_read(walk->fs, &listing->cursor, into, size) != SQFS_OK) {
    return false;
  }
  listing->left -= size;
  return true;
}

// A listing is a row of headers, each followed by the entries whose inodes lie in one metadata
// block, which together take the folder's size.
static bool ReadHeader(Walk* walk, Listing* listing) {
  struct squashfs_dir_header header;
  if (!ReadListing(walk, listing, &header, sizeof header)) return false;
  const uint64_t count = (uint64_t)Little32(&header.count) + 1;
  if (count > kMostEntriesPerHeader) return false;
  listing->entries_left = (uint32_t)count;
  listing->inode_block = Little32(&header.start_block);
  return true;
}

static bool ReadEntry(Walk* walk, Listing* listing, Entry* entry) {
  struct squashfs_dir_entry bytes;
  if (!ReadListing(walk, listing, &bytes, sizeof bytes)) return false;
  entry->name_size = (size_t)Little16(&bytes.size) + 1;
  if (entry->name_size > sizeof entry->name ||
      !ReadListing(walk, listing, entry->name, entry->name_size)) {
    return false;
  }
  entry->type = Little16(&bytes.type);
  entry->id = (sqfs_inode_id)listing->inode_block << 16 | Little16(&bytes.offset);
  --listing->entries_left;
  return true;
}

static bool NameHoldsTogether(const char* name, size_t size) {
  return memchr(name, '/', size) == NULL && memchr(name, '\0', size) == NULL &&
         !(size == 1 && name[0] == '.') && !(size == 2 && memcmp(name, "..", 2) == 0);
}

// The entry's name and inode, and what lies below it: a folder's listing is read after this
// returns.
static bool EntryHoldsTogether(Walk* walk, const Entry* entry) {
  sqfs_inode inode;
  bool first = false;
  // The listing names the basic type of the inode.
  if (!NameHoldsTogether(entry->name, entry->name_size) || entry->type < SQUASHFS_DIR_TYPE ||
      entry->type > SQUASHFS_SOCKET_TYPE || !GetInode(walk, &inode, entry->id) ||
      !InodeHoldsTogether(walk, &inode) ||
      (inode.base.inode_type != entry->type && inode.base.inode_type != entry->type + 7) ||
      !MeetInode(&walk->met, entry->id, &first)) {
    return false;
  }
  if (entry->type == SQUASHFS_DIR_TYPE) return first && EnterFolder(walk, &inode);
  if (!first) return true;
  if (entry->type == SQUASHFS_REG_TYPE) return FileHoldsTogether(walk, &inode);
  if (entry->type == SQUASHFS_SYMLINK_TYPE) return LinkHoldsTogether(walk, &inode);
  return true;
}

// Every entry of every listing that the root leads to, folder by folder, each folder's entries
// before those of the folder after it.
static bool ListingsHoldTogether(Walk* walk) {
  while (walk->depth > 0) {
    Listing* listing = &walk->listings[walk->depth - 1];
    if (listing->entries_left == 0) {
      if (listing->left == 0) {
        --walk->depth;
        continue;
      }
      if (!ReadHeader(walk, listing)) return false;
    }
    Entry entry;
    if (!ReadEntry(walk, listing, &entry) || !EntryHoldsTogether(walk, &entry)) return false;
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

static bool TablesHoldTogether(Walk* walk) {
  const sqfs* fs = walk->fs;
  const bool exported = fs->sb.lookup_table_start != (uint64_t)SQUASHFS_INVALID_BLK;
  return fs->sb.block_size > 0 && TableHoldsTogether(walk, &fs->id_table, fs->sb.no_ids) &&
         TableHoldsTogether(walk, &fs->frag_table, fs->sb.fragments) &&
         (!exported || fs->export_table.blocks == NULL ||
          TableHoldsTogether(walk, &fs->export_table, fs->sb.inodes));
}

// The root, a folder, which no listing names.
static bool RootHoldsTogether(Walk* walk) {
  sqfs_inode root;
  bool first = false;
  const sqfs_inode_id id = sqfs_inode_root(walk->fs);
  return GetInode(walk, &root, id) && InodeHoldsTogether(walk, &root) && S_ISDIR(root.base.mode) &&
         MeetInode(&walk->met, id, &first) && EnterFolder(walk, &root);
}

bool ImageTreeHoldsTogether(sqfs* fs) {
  Walk walk = {.fs = fs};
  const bool whole =
      TablesHoldTogether(&walk) && RootHoldsTogether(&walk) && ListingsHoldTogether(&walk);
  free(walk.listings);
  free(walk.met.slots);
  return whole;
}

ImageFault CheckImageTree(int fd, uint64_t offset) {
  sqfs fs;
  memset(&fs, 0, sizeof fs);
  if (sqfs_init(&fs, fd, (size_t)offset) != SQFS_OK) return kImageDamaged;
  const bool whole = ImageTreeHoldsTogether(&fs);
  sqfs_destroy(&fs);
  return whole ? kImageFine : kImageDamaged;
}
