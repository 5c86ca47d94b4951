#define _GNU_SOURCE
#include "keeper.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include "temp_folder.h"

// What the runtime writes to the keeper: a kind, the folder's path and a NUL, and later, once it
// has taken the folder away itself, the release.
enum { kMounted = 'M', kUnpacked = 'U', kReleased = 'R' };

// Reads what the runtime writes until it closes its end: the kind and path of the folder to take
// away, or nothing to do (false) when the runtime released it or named none.
static bool AwaitRuntimesEnd(int pipe, char* kind, char* folder, size_t size) {
  char message[1 + PATH_MAX + 2];
  size_t length = 0;
  for (;;) {
    const ssize_t got = read(pipe, message + length, sizeof message - length);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0 || (length += (size_t)got) == sizeof message) break;
  }
  const char* end = length > 1 ? memchr(message + 1, '\0', length - 1) : NULL;
  if (end == NULL || (size_t)(end - message) > size) return false;
  // The release follows the path.
  if (end + 1 < message + length && end[1] == kReleased) return false;
  *kind = message[0];
  memcpy(folder, message + 1, (size_t)(end - message));
  return true;
}

// As libfuse does: the system's call for the superuser, the set-user-ID helper for others. Lazily,
// so that a program that still has files open there does not keep the mount.
static void Unmount(const char* folder) {
  if (umount2(folder, MNT_DETACH) == 0 || errno != EPERM) return;
  const pid_t helper = fork();
  if (helper == 0) {
    execlp("fusermount3", "fusermount3", "-u", "-q", "-z", "--", folder, (char*)NULL);
    _exit(127);
  }
  if (helper > 0) waitpid(helper, NULL, 0);
}

// In the keeper: out of the runtime's session, so that a terminal's Ctrl+C reaches only the
// runtime, and holding nothing of the runtime's but its pipe.
static void BecomeKeeper(int pipe) {
  setsid();
  if (chdir("/") != 0) _exit(0);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, NULL);
  const int null = open("/dev/null", O_RDWR);
  for (int fd = 0; fd < 3; ++fd) dup2(null, fd);
  dup2(pipe, 3);
  closefrom(4);
  char kind = 0, folder[PATH_MAX];
  if (!AwaitRuntimesEnd(3, &kind, folder, sizeof folder)) _exit(0);
  if (kind == kMounted) {
    Unmount(folder);
    rmdir(folder);
  } else {
    RemoveTree(folder);
  }
  _exit(0);
}

bool StartKeeper(Keeper* keeper) {
  keeper->pid = -1;
  keeper->pipe = -1;
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) {
    perror("The AppImage could not start the process that clears up after it");
    return false;
  }
  keeper->pid = fork();
  if (keeper->pid == 0) {
    close(ends[1]);
    BecomeKeeper(ends[0]);
  }
  close(ends[0]);
  if (keeper->pid < 0) {
    perror("The AppImage could not start the process that clears up after it");
    close(ends[1]);
    return false;
  }
  keeper->pipe = ends[1];
  return true;
}

static void Tell(const Keeper* keeper, const char* bytes, size_t size) {
  if (keeper->pid <= 0) return;
  while (size > 0) {
    const ssize_t done = write(keeper->pipe, bytes, size);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) return;
    bytes += done;
    size -= (size_t)done;
  }
}

void KeepFolder(Keeper* keeper, const char* folder, bool mounted) {
  const char kind = mounted ? kMounted : kUnpacked;
  Tell(keeper, &kind, 1);
  Tell(keeper, folder, strlen(folder) + 1);
}

void ReleaseKeeper(Keeper* keeper) {
  if (keeper->pid <= 0) return;
  const char released = kReleased;
  Tell(keeper, &released, 1);
  close(keeper->pipe);
  // It ends at once; reaped here so that no zombie is left while the runtime ends.
  while (waitpid(keeper->pid, NULL, 0) < 0 && errno == EINTR) {
  }
}
