// Preloaded into the runtime by server_end_test. It stops the runtime while its server answers a
// request of the mount, once it has read that request from the kernel and before it answers: then
// whoever asked waits for an answer that cannot come, the moment at which a server that ends
// leaves the asker stuck for good if any process of the run but the server holds the FUSE device.
// The server stops before its first answer after the runtime has forked the child that starts
// AppRun, or, where VN_STOP_ONCE names a file, after that file has come to exist, and holds that
// answer back until the runtime ends.
//
// Where VN_HOLD_SERVER names a file, only the thread that answers the first read of 64 KiB or more
// that the server takes after the runtime has forked that child stops, in that answer, and writes
// a line to that file: the runtime's other threads and processes go on meanwhile, as they would
// while a read is being answered. Any write of the runtime's to the FUSE device that answers no
// request, but puts bytes into the kernel's cache, waits until then, so that it cannot fill the
// pages of the read that is held before that read asks for them.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <stdatomic.h>
#include <stdbool.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

static pid_t g_runtime;
static char g_trigger[4096], g_held_note[4096], g_mounts_below[4096];
static atomic_bool g_app_run_forked;

// Neither AppRun nor what it starts loads this library.
__attribute__((constructor)) static void Load(void) {
  g_runtime = getpid();
  const char* trigger = getenv("VN_STOP_ONCE");
  if (trigger != NULL) strncpy(g_trigger, trigger, sizeof g_trigger - 1);
  unsetenv("VN_STOP_ONCE");
  const char* held_note = getenv("VN_HOLD_SERVER");
  if (held_note != NULL) strncpy(g_held_note, held_note, sizeof g_held_note - 1);
  unsetenv("VN_HOLD_SERVER");
  const char* temporary = getenv("TMPDIR");
  snprintf(g_mounts_below, sizeof g_mounts_below, " %s/.mount_", temporary ? temporary : "/tmp");
  unsetenv("LD_PRELOAD");
}

static bool RuntimeHasMounted(void) {
  static char mounts[1 << 16];
  const int fd = open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  size_t length = 0;
  for (ssize_t got; length + 1 < sizeof mounts &&
                    (got = read(fd, mounts + length, sizeof mounts - length - 1)) > 0;) {
    length += (size_t)got;
  }
  close(fd);
  mounts[length] = '\0';
  return strstr(mounts, g_mounts_below) != NULL;
}

// The runtime forks its keeper before it mounts, and the child that starts AppRun after.
pid_t fork(void) {
  pid_t (*next)(void) = (pid_t(*)(void))dlsym(RTLD_NEXT, "fork");
  // Before the fork, since the child asks at once.
  if (getpid() == g_runtime && RuntimeHasMounted()) atomic_store(&g_app_run_forked, true);
  return next();
}

// The server's thread is the one that reads the kernel's requests: the runtime's other threads,
// which answer reads or put files into the kernel's cache, write to the device too but never read
// from it.
static atomic_int g_server, g_device = -1;

static bool OnServersThread(void) {
  return getpid() == g_runtime && gettid() == atomic_load(&g_server);
}

// What the request that the server read last asks for. The answer to the first, which opens the
// connection, may come after the runtime has begun to start AppRun.
enum { kRead = 15, kOpenConnection = 26 };
static uint32_t g_asked;

// Where a request and an answer name the request that they are, and where a read tells its size.
enum { kUniqueAt = 8, kReadSizeAt = 56, kSmallestHeldRead = 64 * 1024 };
// The read whose answer is held back, once the server has taken it, and whether it is held.
static _Atomic uint64_t g_held_read;
static atomic_bool g_held;

static void NoteHeldRead(const char* request, ssize_t size) {
  uint32_t read_size = 0;
  uint64_t unique = 0;
  if (g_held_note[0] == '\0' || g_asked != kRead || size < kReadSizeAt + 4 ||
      !atomic_load(&g_app_run_forked) || atomic_load(&g_held_read) != 0) {
    return;
  }
  memcpy(&read_size, request + kReadSizeAt, sizeof read_size);
  memcpy(&unique, request + kUniqueAt, sizeof unique);
  if (read_size >= kSmallestHeldRead) atomic_store(&g_held_read, unique);
}

ssize_t read(int fd, void* into, size_t size) {
  ssize_t (*next)(int, void*, size_t) = (ssize_t(*)(int, void*, size_t))dlsym(RTLD_NEXT, "read");
  const ssize_t got = next(fd, into, size);
  if (getpid() == g_runtime && gettid() != g_runtime && got >= 8) {
    atomic_store(&g_server, gettid());
    atomic_store(&g_device, fd);
    memcpy(&g_asked, (const char*)into + 4, sizeof g_asked);
    NoteHeldRead(into, got);
  }
  return got;
}

// The server's thread answers every request that the case makes but the reads of files that the
// image holds as they are. Stopped in an answer, it never gives it, and the runtime goes on only to
// end: a crash that the case sends is taken by the main thread, the one that takes signals, which
// may run only after the server has answered and stopped the runtime again in its next answer,
// where nothing would continue it.
static void StopInAnswer(void) {
  if (g_held_note[0] != '\0' || !OnServersThread() || g_asked == kOpenConnection) return;
  const bool due =
      g_trigger[0] != '\0' ? access(g_trigger, F_OK) == 0 : atomic_load(&g_app_run_forked);
  if (!due) return;
  kill(g_runtime, SIGSTOP);
  for (;;) pause();
}

// A write to the device of the answer to the read that is held back, whichever thread gives it,
// stops that thread for good; one that answers no request waits until then.
static void HoldInAnswer(int fd, const struct iovec* pieces, int count) {
  uint64_t unique = 0;
  if (g_held_note[0] == '\0' || getpid() != g_runtime || fd != atomic_load(&g_device) ||
      count < 1 || pieces[0].iov_len < kUniqueAt + sizeof unique) {
    return;
  }
  memcpy(&unique, (const char*)pieces[0].iov_base + kUniqueAt, sizeof unique);
  if (unique == 0) {
    while (!atomic_load(&g_held)) usleep(1000);
    return;
  }
  if (unique != atomic_load(&g_held_read)) return;
  const int note = open(g_held_note, O_WRONLY | O_APPEND | O_CLOEXEC);
  if (note >= 0) {
    const ssize_t written = write(note, "held\n", 5);
    (void)written;
    close(note);
  }
  atomic_store(&g_held, true);
  for (;;) pause();
}

// Each request is answered with one write of the answer's pieces to the device.
ssize_t writev(int fd, const struct iovec* pieces, int count) {
  StopInAnswer();
  HoldInAnswer(fd, pieces, count);
  ssize_t (*next)(int, const struct iovec*, int) =
      (ssize_t(*)(int, const struct iovec*, int))dlsym(RTLD_NEXT, "writev");
  return next(fd, pieces, count);
}
