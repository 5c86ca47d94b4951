#define _GNU_SOURCE
#include "mount.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "cache_fill.h"
#include "read_answers.h"
#include "squashfuse/ll.h"
#include "stored_file.h"

typedef struct OpenFile OpenFile;

struct ImageMount {
  // What the squashfs operations take as the session's user data: first, so that the session's
  // user data is the mount too.
  sqfs_ll ll;
  struct fuse_session* session;
  pthread_t server;
  // Fills the kernel's cache of the large programs and libraries that are opened; NULL when it
  // could not start.
  CacheFiller* filler;
  // Answer the reads of the files that the image holds as they are beside the server; NULL when
  // they could not start.
  ReadAnswerers* answerers;
  char folder[PATH_MAX];
  // Where reads that are served straight from the image's file are put together; the server's.
  char* read_buffer;
  size_t read_buffer_size;
  // The files open now. The kernel's last releases may come after the server has stopped, so
  // the unmount frees what is left.
  OpenFile* open_files;
};

// An open regular file. Where all its bytes lie in the image's file as they are, in one run of
// blocks and perhaps a tail in a fragment, its reads are served from there in one or two reads of
// the image's file; the library reads all others.
struct OpenFile {
  // First, so that the library's read takes the handle as its own.
  sqfs_inode inode;
  OpenFile *previous, *next;
  bool stored_as_is;
  StoredFile stored;
};

static uint64_t FileSize(const OpenFile* file) { return file->inode.xtra.reg.file_size; }

// Whether each block is stored uncompressed and whole, so that the blocks lie one after the
// other in the image's file. A block of zeros that the image leaves out counts as compressed.
static bool FindBlocks(sqfs* fs, OpenFile* file) {
  const uint64_t file_size = FileSize(file);
  sqfs_blocklist blocks;
  sqfs_blocklist_init(fs, &file->inode, &blocks);
  uint64_t covered = 0;
  while (blocks.remain > 0) {
    if (sqfs_blocklist_next(&blocks) != SQFS_OK) return false;
    bool compressed;
    uint32_t stored;
    sqfs_data_header(blocks.header, &compressed, &stored);
    const uint64_t left = file_size - covered;
    const uint64_t expected = left < fs->sb.block_size ? left : fs->sb.block_size;
    if (compressed || stored != expected) return false;
    covered += stored;
  }
  file->stored.blocks_at = fs->offset + file->inode.xtra.reg.start_block;
  file->stored.blocks_size = covered;
  return true;
}

// Whether the bytes beyond the blocks, if any, lie in an uncompressed fragment.
static bool FindTail(sqfs* fs, OpenFile* file) {
  const uint64_t tail_size = FileSize(file) - file->stored.blocks_size;
  const uint32_t fragment = file->inode.xtra.reg.frag_idx;
  if (fragment == SQUASHFS_INVALID_FRAG) return tail_size == 0;
  struct squashfs_fragment_entry entry;
  if (sqfs_frag_entry(fs, &entry, fragment) != SQFS_OK) return false;
  bool compressed;
  uint32_t stored;
  sqfs_data_header(entry.size, &compressed, &stored);
  const uint64_t offset = file->inode.xtra.reg.frag_off;
  if (compressed || tail_size > stored || offset > stored - tail_size) return false;
  file->stored.tail_at = fs->offset + entry.start_block + offset;
  return true;
}

static void AddOpenFile(ImageMount* mount, OpenFile* file) {
  file->next = mount->open_files;
  if (file->next != NULL) file->next->previous = file;
  mount->open_files = file;
}

static void CloseFile(ImageMount* mount, OpenFile* file) {
  if (file->previous != NULL) {
    file->previous->next = file->next;
  } else {
    mount->open_files = file->next;
  }
  if (file->next != NULL) file->next->previous = file->previous;
  free(file);
}

static bool StartsAsAProgram(ImageMount* mount, const OpenFile* file) {
  static const char kMagic[4] = "\177ELF";
  char start[sizeof kMagic];
  if (file->stored_as_is) {
    if (!ReadStoredBytes(mount->ll.fs.fd, &file->stored, start, sizeof start, 0)) return false;
  } else {
    sqfs_off_t read = sizeof start;
    if (sqfs_read_range(&mount->ll.fs, (sqfs_inode*)&file->inode, 0, &read, start) != SQFS_OK ||
        read != sizeof start) {
      return false;
    }
  }
  return memcmp(start, kMagic, sizeof start) == 0;
}

// Programs and libraries, which a start maps and reads nearly whole, where a data file is often
// read only in part.
static bool IsLargeProgram(ImageMount* mount, const OpenFile* file) {
  return mount->filler != NULL && FileSize(file) >= kSmallestFilled &&
         StartsAsAProgram(mount, file);
}

static void OpenRegularFile(fuse_req_t req, fuse_ino_t ino, struct fuse_file_info* fi) {
  if ((fi->flags & O_ACCMODE) != O_RDONLY) {
    fuse_reply_err(req, EROFS);
    return;
  }
  ImageMount* mount = fuse_req_userdata(req);
  OpenFile* file = calloc(1, sizeof *file);
  if (file == NULL) {
    fuse_reply_err(req, ENOMEM);
    return;
  }
  int error = 0;
  if (sqfs_ll_inode(&mount->ll, &file->inode, ino) != SQFS_OK) {
    error = ENOENT;
  } else if (!S_ISREG(file->inode.base.mode)) {
    error = EISDIR;
  }
  if (error != 0) {
    free(file);
    fuse_reply_err(req, error);
    return;
  }
  file->stored_as_is = FindBlocks(&mount->ll.fs, file) && FindTail(&mount->ll.fs, file);
  fi->fh = (uintptr_t)file;
  // The image never changes while it is mounted, so what one open has read serves the next.
  fi->keep_cache = 1;
  AddOpenFile(mount, file);
  if (fuse_reply_open(req, fi) != 0) {
    CloseFile(mount, file);
  } else if (IsLargeProgram(mount, file)) {
    FillFile(mount->filler, file->inode.base.inode_number);
  }
}

static void ReleaseFile(fuse_req_t req, fuse_ino_t ino, struct fuse_file_info* fi) {
  CloseFile(fuse_req_userdata(req), (OpenFile*)(uintptr_t)fi->fh);
  fuse_reply_err(req, 0);
}

static bool GrowReadBuffer(ImageMount* mount, size_t size) {
  if (size <= mount->read_buffer_size) return true;
  char* grown = realloc(mount->read_buffer, size);
  if (grown == NULL) return false;
  mount->read_buffer = grown;
  mount->read_buffer_size = size;
  return true;
}

// The `size` bytes at `offset` of the file, which lie within it, into the read buffer.
static bool ReadFileBytes(ImageMount* mount, OpenFile* file, size_t size, uint64_t offset) {
  if (file->stored_as_is) {
    return ReadStoredBytes(mount->ll.fs.fd, &file->stored, mount->read_buffer, size, offset);
  }
  sqfs_off_t read = (sqfs_off_t)size;
  return sqfs_read_range(&mount->ll.fs, &file->inode, (sqfs_off_t)offset, &read,
                         mount->read_buffer) == SQFS_OK &&
         read == (sqfs_off_t)size;
}

static void ReadFile(fuse_req_t req, fuse_ino_t ino, size_t size, off_t off,
                     struct fuse_file_info* fi) {
  OpenFile* file = (OpenFile*)(uintptr_t)fi->fh;
  const uint64_t offset = (uint64_t)off;
  // The library takes a read that begins at the end or beyond for a fault of the image.
  if (off < 0 || offset >= FileSize(file)) {
    fuse_reply_buf(req, NULL, 0);
    return;
  }
  ImageMount* mount = fuse_req_userdata(req);
  const uint64_t left = FileSize(file) - offset;
  if (size > left) size = (size_t)left;
  if (file->stored_as_is && HandRead(mount->answerers, req, &file->stored, size, offset)) return;
  if (!GrowReadBuffer(mount, size)) {
    fuse_reply_err(req, ENOMEM);
  } else if (!ReadFileBytes(mount, file, size, offset)) {
    ReportUnreadBytes(size, offset);
    fuse_reply_err(req, EIO);
  } else {
    fuse_reply_buf(req, mount->read_buffer, size);
  }
}

// The walk before the mount found the image's metadata sound, so a request that fails on them
// later meets an image that has changed or a file that can no longer be read: one line for each.
static void ReportDamage(fuse_req_t req, const char* what) {
  fprintf(stderr, "The AppImage could not %s: the AppImage is damaged: download it again.\n", what);
  fuse_reply_err(req, EIO);
}

// The library's lookup answers a name that is not there and an inode that cannot be read alike,
// so the name is found first as it will find it; then it answers from the blocks that this read.
static void LookUp(fuse_req_t req, fuse_ino_t parent, const char* name) {
  ImageMount* mount = fuse_req_userdata(req);
  sqfs* fs = &mount->ll.fs;
  sqfs_inode folder, inode;
  sqfs_name found_name;
  sqfs_dir_entry entry;
  sqfs_dentry_init(&entry, found_name);
  bool found = false;
  if (sqfs_ll_inode(&mount->ll, &folder, parent) != SQFS_OK ||
      (S_ISDIR(folder.base.mode) &&
       (sqfs_dir_lookup(fs, &folder, name, strlen(name), &entry, &found) != SQFS_OK ||
        (found && sqfs_inode_get(fs, &inode, sqfs_dentry_inode(&entry)) != SQFS_OK)))) {
    ReportDamage(req, "look up a name in a folder");
    return;
  }
  if (found && (S_ISDIR(inode.base.mode) ||
                (S_ISREG(inode.base.mode) && inode.xtra.reg.file_size >= kSmallestFilled))) {
    NoteName(mount->filler, parent == FUSE_ROOT_ID ? kRootFolder : folder.base.inode_number,
             inode.base.inode_number, name);
  }
  sqfs_ll_op_lookup(req, parent, name);
}

// The fewest bytes that an entry of a listing's answer takes: its header and a name of one byte,
// padded.
enum { kSmallestListedEntry = 32 };

// Whether the entries of the folder from `offset` on that an answer of `size` bytes can hold can
// be read, as the library's listing reads them next, from the blocks that this leaves in its cache.
static bool FolderReads(ImageMount* mount, fuse_ino_t ino, size_t size, off_t offset) {
  sqfs* fs = &mount->ll.fs;
  sqfs_inode folder;
  sqfs_dir dir;
  if (sqfs_ll_inode(&mount->ll, &folder, ino) != SQFS_OK) return false;
  if (!S_ISDIR(folder.base.mode)) return true;
  if (sqfs_dir_open(fs, &folder, &dir, offset) != SQFS_OK) return false;
  sqfs_dir_entry entry;
  sqfs_dentry_init(&entry, NULL);
  sqfs_err error = SQFS_OK;
  for (size_t left = size / kSmallestListedEntry + 1;
       left > 0 && sqfs_dir_next(fs, &dir, &entry, &error); --left) {
  }
  return error == SQFS_OK;
}

static void OpenFolder(fuse_req_t req, fuse_ino_t ino, struct fuse_file_info* fi) {
  ImageMount* mount = fuse_req_userdata(req);
  sqfs_inode folder;
  if (sqfs_ll_inode(&mount->ll, &folder, ino) != SQFS_OK) {
    ReportDamage(req, "list a folder");
    return;
  }
  sqfs_ll_op_opendir(req, ino, fi);
}

static void ReadFolder(fuse_req_t req, fuse_ino_t ino, size_t size, off_t off,
                       struct fuse_file_info* fi) {
  if (!FolderReads(fuse_req_userdata(req), ino, size, off)) {
    ReportDamage(req, "list a folder");
    return;
  }
  sqfs_ll_op_readdir(req, ino, size, off, fi);
}

static void ReadLink(fuse_req_t req, fuse_ino_t ino) {
  ImageMount* mount = fuse_req_userdata(req);
  sqfs_inode inode;
  if (sqfs_ll_inode(&mount->ll, &inode, ino) != SQFS_OK) {
    ReportDamage(req, "read a link");
    return;
  }
  if (!S_ISLNK(inode.base.mode)) {
    fuse_reply_err(req, EINVAL);
    return;
  }
  size_t size = 0;
  if (sqfs_readlink(&mount->ll.fs, &inode, NULL, &size) != SQFS_OK) {
    ReportDamage(req, "read a link");
    return;
  }
  char* target = malloc(size);
  if (target == NULL) {
    fuse_reply_err(req, ENOMEM);
  } else if (sqfs_readlink(&mount->ll.fs, &inode, target, &size) != SQFS_OK) {
    ReportDamage(req, "read a link");
  } else {
    fuse_reply_readlink(req, target);
  }
  free(target);
}

// The library answers an inode or an owner that cannot be read as a name that is not there, so
// both are read first as it will read them.
static void GetAttributes(fuse_req_t req, fuse_ino_t ino, struct fuse_file_info* fi) {
  ImageMount* mount = fuse_req_userdata(req);
  sqfs_inode inode;
  sqfs_id_t owner;
  if (sqfs_ll_inode(&mount->ll, &inode, ino) != SQFS_OK ||
      sqfs_id_get(&mount->ll.fs, inode.base.uid, &owner) != SQFS_OK ||
      sqfs_id_get(&mount->ll.fs, inode.base.guid, &owner) != SQFS_OK) {
    ReportDamage(req, "read a file's attributes");
    return;
  }
  sqfs_ll_op_getattr(req, ino, fi);
}

static const struct fuse_lowlevel_ops kOperations = {
    .lookup = LookUp,
    .forget = sqfs_ll_op_forget,
    .getattr = GetAttributes,
    .readlink = ReadLink,
    .open = OpenRegularFile,
    .read = ReadFile,
    .release = ReleaseFile,
    .opendir = OpenFolder,
    .readdir = ReadFolder,
    .releasedir = sqfs_ll_op_releasedir,
    .statfs = stfs_ll_op_statfs,
    .getxattr = sqfs_ll_op_getxattr,
    .listxattr = sqfs_ll_op_listxattr,
    .create = sqfs_ll_op_create,
};

static bool OpenFileSystem(ImageMount* mount, int fd, uint64_t offset) {
  mount->ll.fs.offset = offset;
  if (sqfs_init(&mount->ll.fs, fd, offset) != SQFS_OK) return false;
  if (sqfs_ll_init(&mount->ll) == SQFS_OK) return true;
  sqfs_destroy(&mount->ll.fs);
  return false;
}

static bool StartSession(ImageMount* mount) {
  char* arguments[] = {"appimage", "-o", "ro,nodev,nosuid,fsname=appimage,subtype=appimage", NULL};
  struct fuse_args args = FUSE_ARGS_INIT(3, arguments);
  mount->session = fuse_session_new(&args, &kOperations, sizeof kOperations, &mount->ll);
  fuse_opt_free_args(&args);
  if (mount->session == NULL) return false;
  if (fuse_session_mount(mount->session, mount->folder) == 0) {
    // Whichever way the library came by it, no program that the runtime starts inherits it.
    fcntl(fuse_session_fd(mount->session), F_SETFD, FD_CLOEXEC);
    return true;
  }
  fuse_session_destroy(mount->session);
  return false;
}

// The signal that wakes the server from its wait for the kernel's next request once it is to end.
static int StopSignal(void) { return SIGRTMIN + 1; }

static void Wake(int signal) {}

static void* Serve(void* session) {
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, StopSignal());
  pthread_sigmask(SIG_UNBLOCK, &stop, NULL);
  fuse_session_loop(session);
  return NULL;
}

// The server and the answerers take no other signal: they are the program's, which the main
// thread passes on. Without its answerers the server answers every read itself.
static bool StartServer(ImageMount* mount) {
  struct sigaction wake = {.sa_handler = Wake};
  sigemptyset(&wake.sa_mask);
  sigaction(StopSignal(), &wake, NULL);
  sigset_t all, previous;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &previous);
  mount->answerers = StartReadAnswerers(mount->ll.fs.fd);
  const int failed = pthread_create(&mount->server, NULL, Serve, mount->session);
  pthread_sigmask(SIG_SETMASK, &previous, NULL);
  if (failed != 0) StopReadAnswerers(mount->answerers);
  return failed == 0;
}

// A signal that comes just before the server waits again is lost, so it is sent until the
// server has ended.
static void StopServer(ImageMount* mount) {
  fuse_session_exit(mount->session);
  for (;;) {
    pthread_kill(mount->server, StopSignal());
    struct timespec until;
    clock_gettime(CLOCK_REALTIME, &until);
    until.tv_nsec += 20 * 1000 * 1000;
    if (until.tv_nsec >= 1000 * 1000 * 1000) {
      until.tv_nsec -= 1000 * 1000 * 1000;
      ++until.tv_sec;
    }
    if (pthread_timedjoin_np(mount->server, NULL, &until) == 0) return;
  }
}

ImageMount* MountImage(int fd, uint64_t offset, const char* folder, bool* damaged) {
  *damaged = false;
  ImageMount* mount = calloc(1, sizeof *mount);
  if (mount != NULL) {
    snprintf(mount->folder, sizeof mount->folder, "%s", folder);
    if (!OpenFileSystem(mount, fd, offset)) {
      *damaged = true;
    } else {
      // Before the image is mounted, so that the filler never holds the mount's device. Without
      // its filler the mount only answers more slowly.
      mount->filler = StartCacheFiller(folder);
      if (StartSession(mount)) {
        if (StartServer(mount)) return mount;
        fprintf(stderr, "The AppImage could not start serving its files: %s\n", strerror(errno));
        fuse_session_unmount(mount->session);
        fuse_session_destroy(mount->session);
      }
      FreeCacheFiller(mount->filler);
      sqfs_ll_destroy(&mount->ll);
    }
  }
  rmdir(folder);
  free(mount);
  return NULL;
}

const char* MountFolder(const ImageMount* mount) { return mount->folder; }

int MountDevice(const ImageMount* mount) { return fuse_session_fd(mount->session); }

void DetachMount(const char* folder) {
  if (umount2(folder, MNT_DETACH) == 0 || errno != EPERM) return;
  const pid_t helper = fork();
  if (helper == 0) {
    execlp("fusermount3", "fusermount3", "-u", "-q", "-z", "--", folder, (char*)NULL);
    _exit(127);
  }
  if (helper > 0) waitpid(helper, NULL, 0);
}

void UnmountImage(ImageMount* mount) {
  // While the server still answers the requests that the filler may wait for; the filler's names
  // stay until the server, which may still be opening a file, has stopped.
  StopCacheFiller(mount->filler);
  StopServer(mount);
  StopReadAnswerers(mount->answerers);
  FreeCacheFiller(mount->filler);
  fuse_session_unmount(mount->session);
  fuse_session_destroy(mount->session);
  // The library leaves the mount where the kernel has cut its connection to the server, as a
  // folder that nothing can list any more.
  if (rmdir(mount->folder) != 0 && errno == EBUSY) {
    DetachMount(mount->folder);
    rmdir(mount->folder);
  }
  sqfs_ll_destroy(&mount->ll);
  while (mount->open_files != NULL) CloseFile(mount, mount->open_files);
  free(mount->read_buffer);
  free(mount);
}
