#define _GNU_SOURCE
#include "unpack.h"

#include <errno.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "squashfuse/squashfuse.h"

enum { kChunk = 1 << 17 };

// Paths, each its own copy, in the order added.
typedef struct {
  char** paths;
  size_t count, room;
} PathList;

typedef struct {
  sqfs fs;
  const char* folder;
  // What this unpacking has made anew, so that a failure can take it back.
  PathList made;
  // The entries in place, when they are to be listed once the unpacking has ended.
  PathList listed;
  // Entries that were there before and now hold the image's.
  size_t replaced;
  char buffer[kChunk];
} Unpacking;

static bool Fail(const char* what, const char* path) {
  fprintf(stderr, "The AppImage could not unpack %s: %s: %s\n", path, what, strerror(errno));
  return false;
}

// A read of the image that the library gives up on: whatever the last call of the system left in
// errno, it is the image that does not hold together.
static bool Damaged(const char* path) {
  fprintf(stderr,
          "The AppImage could not unpack %s: cannot read: the AppImage is damaged: download it "
          "again\n",
          path);
  return false;
}

// False, with errno set, when there is no room for it.
static bool AddPath(PathList* list, const char* path) {
  if (list->count == list->room) {
    const size_t room = list->room == 0 ? 64 : 2 * list->room;
    char** grown = realloc(list->paths, room * sizeof *grown);
    if (grown == NULL) {
      errno = ENOMEM;
      return false;
    }
    list->paths = grown;
    list->room = room;
  }
  char* copy = strdup(path);
  if (copy == NULL) return false;
  list->paths[list->count++] = copy;
  return true;
}

static void FreePaths(PathList* list) {
  for (size_t i = 0; i < list->count; ++i) free(list->paths[i]);
  free(list->paths);
}

// Notes a path that this unpacking has just made. Without the room to note it, the path is
// removed again.
static bool NoteMade(Unpacking* unpacking, const char* path) {
  if (AddPath(&unpacking->made, path)) return true;
  const int error = errno;
  remove(path);
  errno = error;
  return Fail("cannot keep track of", path);
}

// Makes a folder at `path` unless there is one; true when it is there.
static bool MakeFolder(Unpacking* unpacking, const char* path, mode_t mode) {
  if (mkdir(path, mode) == 0) return NoteMade(unpacking, path);
  return errno == EEXIST;
}

// Makes the folders that lead to `path`, which lies below the unpacking's folder.
static bool MakeParents(Unpacking* unpacking, char* path) {
  for (char* slash = strchr(path + 1, '/'); slash != NULL; slash = strchr(slash + 1, '/')) {
    *slash = '\0';
    const bool made = MakeFolder(unpacking, path, 0755);
    *slash = '/';
    if (!made) return false;
  }
  return true;
}

// Notes what has just taken the place of `path`, given whether something was there before.
static bool NotePlaced(Unpacking* unpacking, const char* path, bool was_there) {
  if (!was_there) return NoteMade(unpacking, path);
  ++unpacking->replaced;
  return true;
}

static bool IsThere(const char* path) {
  struct stat status;
  return lstat(path, &status) == 0;
}

// A file beside `path`, under a name of its own, into which its contents are written: it takes
// the place of `path` only once it is whole, so that a file that cannot be read leaves no part
// of itself, nor of what it would replace.
static int OpenStaged(const char* path, char* staged, size_t size) {
  const char* slash = strrchr(path, '/');
  if (snprintf(staged, size, "%.*s/.unpacking-XXXXXX", (int)(slash - path), path) >= (int)size) {
    errno = ENAMETOOLONG;
    return -1;
  }
  return mkostemp(staged, O_CLOEXEC);
}

static bool WriteContents(Unpacking* unpacking, sqfs_inode* inode, int out, const char* path) {
  for (uint64_t at = 0; at < inode->xtra.reg.file_size;) {
    sqfs_off_t size = kChunk;
    if (sqfs_read_range(&unpacking->fs, inode, (sqfs_off_t)at, &size, unpacking->buffer) !=
            SQFS_OK ||
        size <= 0) {
      return Damaged(path);
    }
    for (sqfs_off_t written = 0; written < size;) {
      const ssize_t done = write(out, unpacking->buffer + written, (size_t)(size - written));
      if (done < 0) return Fail("cannot write", path);
      written += done;
    }
    at += (uint64_t)size;
  }
  // The mode past the user's file creation mask.
  return fchmod(out, inode->base.mode & 07777) == 0 || Fail("cannot write", path);
}

static bool UnpackFile(Unpacking* unpacking, sqfs_inode* inode, const char* path) {
  char staged[PATH_MAX];
  const int out = OpenStaged(path, staged, sizeof staged);
  if (out < 0) return Fail("cannot write", path);
  bool whole = WriteContents(unpacking, inode, out, path);
  if (close(out) != 0 && whole) whole = Fail("cannot write", path);
  const bool was_there = IsThere(path);
  if (whole && rename(staged, path) != 0) whole = Fail("cannot write", path);
  if (!whole) {
    unlink(staged);
    return false;
  }
  return NotePlaced(unpacking, path, was_there);
}

static bool UnpackLink(Unpacking* unpacking, sqfs_inode* inode, const char* path) {
  char target[PATH_MAX];
  size_t size = sizeof target;
  if (sqfs_readlink(&unpacking->fs, inode, target, &size) != SQFS_OK) return Damaged(path);
  const bool was_there = unlink(path) == 0;
  if (symlink(target, path) != 0) return Fail("cannot link", path);
  return NotePlaced(unpacking, path, was_there);
}

static bool UnpackEntry(Unpacking* unpacking, const char* relative, sqfs_inode_id id) {
  char path[PATH_MAX];
  sqfs_inode inode;
  if (snprintf(path, sizeof path, "%s/%s", unpacking->folder, relative) >= (int)sizeof path) {
    fprintf(stderr, "The AppImage could not unpack %s/%s: cannot name: %s\n", unpacking->folder,
            relative, strerror(ENAMETOOLONG));
    return false;
  }
  if (sqfs_inode_get(&unpacking->fs, &inode, id) != SQFS_OK) return Damaged(relative);
  if (!MakeParents(unpacking, path)) return Fail("cannot make the folders of", path);
  if (S_ISDIR(inode.base.mode)) {
    // Writable by its owner while it is filled.
    return MakeFolder(unpacking, path, (inode.base.mode & 07777) | 0700) ||
           Fail("cannot make", path);
  }
  if (S_ISREG(inode.base.mode)) return UnpackFile(unpacking, &inode, path);
  if (S_ISLNK(inode.base.mode)) return UnpackLink(unpacking, &inode, path);
  // Devices, pipes and sockets have no place in an application's folder.
  return true;
}

// Notes an entry that is in place, to be listed. Without the room to note it, the unpacking fails.
static bool NoteListed(Unpacking* unpacking, const char* relative) {
  char path[PATH_MAX];
  snprintf(path, sizeof path, "%s/%s", unpacking->folder, relative);
  return AddPath(&unpacking->listed, path) || Fail("cannot keep track of", path);
}

static bool UnpackAll(Unpacking* unpacking, const char* pattern, bool list) {
  sqfs_traverse walk;
  sqfs_err error = SQFS_OK;
  if (sqfs_traverse_open(&walk, &unpacking->fs, sqfs_inode_root(&unpacking->fs)) != SQFS_OK) {
    return Damaged("its root folder");
  }
  bool whole = true;
  while (whole && sqfs_traverse_next(&walk, &error)) {
    if (walk.dir_end || (pattern != NULL && fnmatch(pattern, walk.path, 0) != 0)) continue;
    whole = UnpackEntry(unpacking, walk.path, walk.entry.inode);
    if (whole && list) whole = NoteListed(unpacking, walk.path);
  }
  if (whole && error != SQFS_OK) whole = Damaged("a folder");
  sqfs_traverse_close(&walk);
  return whole;
}

// Removes what the unpacking has made, the last first, so that each folder is empty by its turn.
// False when something of it is left.
static bool TakeBack(const Unpacking* unpacking) {
  bool all = true;
  for (size_t i = unpacking->made.count; i-- > 0;) {
    const char* path = unpacking->made.paths[i];
    if (remove(path) != 0 && errno != ENOENT) {
      fprintf(stderr, "The AppImage could not remove %s: %s\n", path, strerror(errno));
      all = false;
    }
  }
  return all;
}

// Once the unpacking has ended, so that the list names only what is there: every entry, or after a
// failure those that taking back has left.
static void ListWhatStays(const Unpacking* unpacking, bool whole) {
  for (size_t i = 0; i < unpacking->listed.count; ++i) {
    const char* path = unpacking->listed.paths[i];
    if (whole || IsThere(path)) printf("%s\n", path);
  }
  fflush(stdout);
}

// After a failure, so that no part of the image is taken for the whole. Where it had neither
// made nor replaced anything, the failure has said enough.
static void SayWhatIsLeft(const Unpacking* unpacking, bool taken_back) {
  const char* folder = unpacking->folder;
  const bool made_folder =
      unpacking->made.count > 0 && strcmp(unpacking->made.paths[0], folder) == 0;
  if (taken_back && unpacking->made.count == 0 && unpacking->replaced == 0) return;
  if (!taken_back) {
    fprintf(stderr, "%s holds only a part of the AppImage: remove it before you use it.\n", folder);
  } else if (unpacking->replaced > 0) {
    const bool one = unpacking->replaced == 1;
    fprintf(
        stderr,
        "The AppImage removed what it had added to %s, but %zu %s there before %s its own now.\n",
        folder, unpacking->replaced, one ? "file that was" : "files that were", one ? "is" : "are");
  } else if (made_folder) {
    fprintf(stderr, "The AppImage removed %s again.\n", folder);
  } else {
    fprintf(stderr, "The AppImage removed what it had added to %s, which is as it was.\n", folder);
  }
}

static void FreeUnpacking(Unpacking* unpacking) {
  FreePaths(&unpacking->made);
  FreePaths(&unpacking->listed);
  free(unpacking);
}

bool UnpackImage(int fd, uint64_t offset, const char* folder, const char* pattern, bool list) {
  Unpacking* unpacking = calloc(1, sizeof *unpacking);
  if (unpacking == NULL) return false;
  bool whole = false;
  unpacking->folder = folder;
  if (sqfs_init(&unpacking->fs, fd, offset) != SQFS_OK) {
    fprintf(stderr, "The AppImage is damaged: download it again.\n");
  } else {
    whole = (MakeFolder(unpacking, folder, 0755) || Fail("cannot make", folder)) &&
            UnpackAll(unpacking, pattern, list);
    sqfs_destroy(&unpacking->fs);
    const bool taken_back = whole || TakeBack(unpacking);
    if (list) ListWhatStays(unpacking, whole);
    if (list && !whole) SayWhatIsLeft(unpacking, taken_back);
  }
  FreeUnpacking(unpacking);
  return whole;
}
