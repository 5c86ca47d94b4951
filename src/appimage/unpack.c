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

typedef struct {
  sqfs fs;
  const char* folder;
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

// Makes the folders that lead to `path`, which lies below the unpacking's folder.
static bool MakeParents(char* path) {
  for (char* slash = strchr(path + 1, '/'); slash != NULL; slash = strchr(slash + 1, '/')) {
    *slash = '\0';
    const bool made = mkdir(path, 0755) == 0 || errno == EEXIST;
    *slash = '/';
    if (!made) return false;
  }
  return true;
}

static bool UnpackFile(Unpacking* unpacking, sqfs_inode* inode, const char* path) {
  const int out =
      open(path, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, inode->base.mode & 07777);
  if (out < 0) return Fail("cannot write", path);
  for (uint64_t at = 0; at < inode->xtra.reg.file_size;) {
    sqfs_off_t size = kChunk;
    if (sqfs_read_range(&unpacking->fs, inode, (sqfs_off_t)at, &size, unpacking->buffer) !=
            SQFS_OK ||
        size <= 0) {
      close(out);
      return Damaged(path);
    }
    for (sqfs_off_t written = 0; written < size;) {
      const ssize_t done = write(out, unpacking->buffer + written, (size_t)(size - written));
      if (done < 0) {
        close(out);
        return Fail("cannot write", path);
      }
      written += done;
    }
    at += (uint64_t)size;
  }
  // The mode again, past the user's file creation mask.
  fchmod(out, inode->base.mode & 07777);
  return close(out) == 0 || Fail("cannot write", path);
}

static bool UnpackLink(Unpacking* unpacking, sqfs_inode* inode, const char* path) {
  char target[PATH_MAX];
  size_t size = sizeof target;
  if (sqfs_readlink(&unpacking->fs, inode, target, &size) != SQFS_OK) return Damaged(path);
  unlink(path);
  return symlink(target, path) == 0 || Fail("cannot link", path);
}

static bool UnpackEntry(Unpacking* unpacking, const char* relative, sqfs_inode_id id) {
  char path[PATH_MAX];
  sqfs_inode inode;
  if (snprintf(path, sizeof path, "%s/%s", unpacking->folder, relative) >= (int)sizeof path) {
    errno = ENAMETOOLONG;
    return Fail("cannot name", relative);
  }
  if (sqfs_inode_get(&unpacking->fs, &inode, id) != SQFS_OK) return Damaged(relative);
  if (!MakeParents(path)) return Fail("cannot make the folders of", path);
  if (S_ISDIR(inode.base.mode)) {
    // Writable by its owner while it is filled.
    return mkdir(path, (inode.base.mode & 07777) | 0700) == 0 || errno == EEXIST ||
           Fail("cannot make", path);
  }
  if (S_ISREG(inode.base.mode)) return UnpackFile(unpacking, &inode, path);
  if (S_ISLNK(inode.base.mode)) return UnpackLink(unpacking, &inode, path);
  // Devices, pipes and sockets have no place in an application's folder.
  return true;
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
    if (list) printf("%s/%s\n", unpacking->folder, walk.path);
    whole = UnpackEntry(unpacking, walk.path, walk.entry.inode);
  }
  if (whole && error != SQFS_OK) whole = Damaged("a folder");
  sqfs_traverse_close(&walk);
  return whole;
}

bool UnpackImage(int fd, uint64_t offset, const char* folder, const char* pattern, bool list) {
  Unpacking* unpacking = calloc(1, sizeof *unpacking);
  if (unpacking == NULL) return false;
  bool whole = false;
  unpacking->folder = folder;
  if (sqfs_init(&unpacking->fs, fd, offset) != SQFS_OK) {
    fprintf(stderr, "The AppImage is damaged: download it again.\n");
  } else {
    whole = (mkdir(folder, 0755) == 0 || errno == EEXIST || Fail("cannot make", folder)) &&
            UnpackAll(unpacking, pattern, list);
    sqfs_destroy(&unpacking->fs);
  }
  free(unpacking);
  return whole;
}
