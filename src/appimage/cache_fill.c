#define _GNU_SOURCE
#include "cache_fill.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <stdbool.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// The kernel reads a file of the mount ahead at most this much at a time, so the filler asks for
// the file piece by piece.
enum { kReadAheadPiece = 128 * 1024 };
// Asking the kernel to read ahead costs it far more than the server's answers: the time goes into
// making the pages, which threads on other cores do side by side, each taking every fourth piece.
enum { kFillThreads = 4 };
// A start looks up a few hundred folders and large files; names beyond these are not kept, and
// their files are left to the program's reads.
enum { kMostNames = 4096 };

// An entry of a folder that the server has found.
typedef struct {
  uint32_t inode, parent;
  // Whether the filler has been asked for the file.
  bool asked;
  char* name;
} Name;

struct CacheFiller {
  pid_t pid;
  // The runtime's end of the socket that carries the filler its paths, one a message, relative to
  // the mount's folder; closed only once the server has stopped.
  int paths;
  // The server's.
  Name* names;
  size_t name_count, name_room;
};

// What a thread of the filler reads ahead of a file.
typedef struct {
  int fd;
  off_t size;
  // Its first piece.
  int first;
} Share;

// A piece that the kernel has in its cache already, or is reading, is passed over: nothing of the
// filler waits for the pages of a read that is being answered.
static void* ReadAheadShare(void* data) {
  const Share* share = data;
  const off_t step = (off_t)kReadAheadPiece * kFillThreads;
  for (off_t at = (off_t)share->first * kReadAheadPiece; at < share->size; at += step) {
    if (readahead(share->fd, at, kReadAheadPiece) != 0) break;
  }
  return NULL;
}

// In the filler: reads the file at `path` ahead, a piece at a time, on a few threads. Where a
// thread cannot start, the filler's own takes its share.
static void ReadAhead(const char* path) {
  const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return;
  struct stat status;
  if (fstat(fd, &status) == 0) {
    Share shares[kFillThreads];
    pthread_t threads[kFillThreads];
    bool started[kFillThreads];
    for (int i = 0; i < kFillThreads; ++i) {
      shares[i] = (Share){.fd = fd, .size = status.st_size, .first = i};
      started[i] = i > 0 && pthread_create(&threads[i], NULL, ReadAheadShare, &shares[i]) == 0;
    }
    for (int i = 0; i < kFillThreads; ++i) {
      if (!started[i]) ReadAheadShare(&shares[i]);
    }
    for (int i = 0; i < kFillThreads; ++i) {
      if (started[i]) pthread_join(threads[i], NULL);
    }
  }
  close(fd);
}

// In the filler: it keeps nothing of the runtime's but the socket of paths, so that neither the
// end of the runtime's other processes nor a reader of the runtime's output waits for it.
static void KeepOnly(int paths) {
  for (int fd = 0; fd < paths; ++fd) close(fd);
  closefrom(paths + 1);
}

// In the filler: ends with the runtime, takes no signal but those that no process can refuse, and
// reads each file that it is told of until the runtime closes its end.
static void BecomeFiller(int paths, const char* folder, pid_t runtime) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  // The runtime ended before the filler asked to end with it.
  if (getppid() != runtime) _exit(0);
  sigset_t all;
  sigfillset(&all);
  sigprocmask(SIG_SETMASK, &all, NULL);
  KeepOnly(paths);
  char path[PATH_MAX];
  const int prefix = snprintf(path, sizeof path, "%s/", folder);
  if (prefix < 0 || (size_t)prefix >= sizeof path) _exit(0);
  const size_t room = sizeof path - (size_t)prefix - 1;
  for (;;) {
    const ssize_t got = recv(paths, path + prefix, room, MSG_TRUNC);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) _exit(0);
    if ((size_t)got > room) continue;
    path[prefix + got] = '\0';
    ReadAhead(path);
  }
}

CacheFiller* StartCacheFiller(const char* folder) {
  CacheFiller* filler = calloc(1, sizeof *filler);
  if (filler == NULL) return NULL;
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) {
    free(filler);
    return NULL;
  }
  const pid_t runtime = getpid();
  filler->pid = fork();
  if (filler->pid == 0) BecomeFiller(ends[0], folder, runtime);
  close(ends[0]);
  if (filler->pid < 0) {
    close(ends[1]);
    free(filler);
    return NULL;
  }
  filler->paths = ends[1];
  return filler;
}

static Name* FindName(CacheFiller* filler, uint32_t inode) {
  for (size_t i = 0; i < filler->name_count; ++i) {
    if (filler->names[i].inode == inode) return &filler->names[i];
  }
  return NULL;
}

static bool MakeRoomForName(CacheFiller* filler) {
  if (filler->name_count < filler->name_room) return true;
  if (filler->name_room >= kMostNames) return false;
  const size_t room = filler->name_room == 0 ? 64 : filler->name_room * 2;
  Name* grown = realloc(filler->names, room * sizeof *grown);
  if (grown == NULL) return false;
  filler->names = grown;
  filler->name_room = room;
  return true;
}

void NoteName(CacheFiller* filler, uint32_t parent, uint32_t inode, const char* name) {
  if (filler == NULL || FindName(filler, inode) != NULL || !MakeRoomForName(filler)) {
    return;
  }
  char* kept = strdup(name);
  if (kept == NULL) return;
  filler->names[filler->name_count++] = (Name){.inode = inode, .parent = parent, .name = kept};
}

// The path of the inode relative to the mount's folder, built from its end, as it lies in `path`
// of `size` bytes; NULL when a folder on the way has no name that the server found, or the path
// does not fit.
static const char* PathOf(CacheFiller* filler, uint32_t inode, char* path, size_t size) {
  char* start = path + size - 1;
  *start = '\0';
  // Each name is a folder's but the last, so a path has no more parts than there are names.
  for (size_t parts = 0; inode != kRootFolder; ++parts) {
    const Name* name = FindName(filler, inode);
    if (name == NULL || parts == filler->name_count) return NULL;
    const size_t length = strlen(name->name);
    const bool last = *start == '\0';
    if ((size_t)(start - path) < length + !last) return NULL;
    if (!last) *--start = '/';
    start -= length;
    memcpy(start, name->name, length);
    inode = name->parent;
  }
  return start;
}

void FillFile(CacheFiller* filler, uint32_t inode) {
  if (filler == NULL) return;
  Name* name = FindName(filler, inode);
  if (name == NULL || name->asked) return;
  name->asked = true;
  char path[PATH_MAX];
  const char* relative = PathOf(filler, inode, path, sizeof path);
  if (relative == NULL) return;
  // One message a path, never waited for: a filler that is busy, or has ended, is not told.
  const ssize_t sent = send(filler->paths, relative, strlen(relative), MSG_DONTWAIT | MSG_NOSIGNAL);
  (void)sent;
}

void StopCacheFiller(CacheFiller* filler) {
  if (filler == NULL || filler->pid <= 0) return;
  kill(filler->pid, SIGKILL);
  while (waitpid(filler->pid, NULL, 0) < 0 && errno == EINTR) {
  }
  filler->pid = 0;
}

void FreeCacheFiller(CacheFiller* filler) {
  if (filler == NULL) return;
  StopCacheFiller(filler);
  close(filler->paths);
  for (size_t i = 0; i < filler->name_count; ++i) free(filler->names[i].name);
  free(filler->names);
  free(filler);
}
