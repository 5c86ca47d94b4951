// Preloaded into the runtime by server_end_test. The child that the runtime forks to start AppRun,
// once the runtime's image is mounted below $TMPDIR, first stops the runtime and waits until it has
// stopped, so that the start of AppRun then waits on a server that cannot answer: the moment at
// which a server that ends leaves the child stuck if the child holds the FUSE device.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <stdbool.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static pid_t g_runtime;
static char g_mounts_below[4096];

// Neither AppRun nor what it starts loads this library.
__attribute__((constructor)) static void Load(void) {
  g_runtime = getpid();
  const char* temporary = getenv("TMPDIR");
  snprintf(g_mounts_below, sizeof g_mounts_below, " %s/.mount_", temporary ? temporary : "/tmp");
  unsetenv("LD_PRELOAD");
}

// Reads a small file of /proc whole, with nothing that takes a lock, since a fork of a process
// with threads may have left one taken.
static size_t ReadProcFile(const char* path, char* into, size_t size) {
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  size_t length = 0;
  for (ssize_t got; length + 1 < size && (got = read(fd, into + length, size - length - 1)) > 0;) {
    length += (size_t)got;
  }
  close(fd);
  into[length] = '\0';
  return length;
}

static bool RuntimeHasMounted(void) {
  static char mounts[1 << 16];
  ReadProcFile("/proc/self/mountinfo", mounts, sizeof mounts);
  return strstr(mounts, g_mounts_below) != NULL;
}

static bool RuntimeHasStopped(void) {
  char path[64], stat[512];
  snprintf(path, sizeof path, "/proc/%d/stat", (int)g_runtime);
  ReadProcFile(path, stat, sizeof stat);
  const char* state = strrchr(stat, ')');
  return state != NULL && state[1] == ' ' && state[2] == 'T';
}

pid_t fork(void) {
  pid_t (*next)(void) = (pid_t(*)(void))dlsym(RTLD_NEXT, "fork");
  // The keeper and the mount's helper are forked before the mount is made.
  const bool starts_app_run = getpid() == g_runtime && RuntimeHasMounted();
  const pid_t pid = next();
  if (pid != 0 || !starts_app_run) return pid;
  kill(g_runtime, SIGSTOP);
  while (!RuntimeHasStopped()) usleep(1000);
  return 0;
}
