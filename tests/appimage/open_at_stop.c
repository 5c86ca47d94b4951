// Preloaded into the runtime by mount_test. As the runtime stops serving its mount, it opens the
// file whose path the file that VN_OPEN_AT_STOP names holds, as a program that still runs from the
// mount may open one at that moment. It keeps each freed block that held a mutex that was
// destroyed, as it was, and ends the runtime at once, with a line, when such a mutex is locked
// again: whatever locked it used memory that the runtime had freed.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <malloc.h>
#include <pthread.h>
#include <signal.h>
#include <stdatomic.h>
#include <stdbool.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

static pid_t g_runtime;
static char g_named_in[4096];

enum { kMostDestroyed = 256 };
static _Atomic(void*) g_destroyed[kMostDestroyed];
static atomic_int g_destroyed_count;

typedef int (*MutexCall)(pthread_mutex_t*);
typedef int (*MutexInit)(pthread_mutex_t*, const pthread_mutexattr_t*);
typedef int (*Kill)(pthread_t, int);

// The allocator's own, which needs no look-up: the look-up may free.
extern void __libc_free(void* block);

static void* Next(const char* name) { return dlsym(RTLD_NEXT, name); }

// Neither AppRun nor what it starts loads this library.
__attribute__((constructor)) static void Load(void) {
  g_runtime = getpid();
  const char* named_in = getenv("VN_OPEN_AT_STOP");
  if (named_in != NULL) strncpy(g_named_in, named_in, sizeof g_named_in - 1);
  unsetenv("VN_OPEN_AT_STOP");
  unsetenv("LD_PRELOAD");
}

static bool WasDestroyed(const void* mutex) {
  const int count = atomic_load(&g_destroyed_count);
  for (int i = 0; i < count && i < kMostDestroyed; ++i) {
    if (atomic_load(&g_destroyed[i]) == mutex) return true;
  }
  return false;
}

static void Forget(const void* mutex) {
  const int count = atomic_load(&g_destroyed_count);
  for (int i = 0; i < count && i < kMostDestroyed; ++i) {
    void* expected = (void*)mutex;
    atomic_compare_exchange_strong(&g_destroyed[i], &expected, NULL);
  }
}

int pthread_mutex_destroy(pthread_mutex_t* mutex) {
  const int slot = atomic_fetch_add(&g_destroyed_count, 1);
  if (slot < kMostDestroyed) atomic_store(&g_destroyed[slot], mutex);
  static MutexCall next;
  if (next == NULL) next = (MutexCall)Next("pthread_mutex_destroy");
  return next(mutex);
}

int pthread_mutex_init(pthread_mutex_t* mutex, const pthread_mutexattr_t* attributes) {
  Forget(mutex);
  static MutexInit next;
  if (next == NULL) next = (MutexInit)Next("pthread_mutex_init");
  return next(mutex, attributes);
}

int pthread_mutex_lock(pthread_mutex_t* mutex) {
  if (WasDestroyed(mutex)) {
    static const char kLine[] = "a mutex of freed memory was locked\n";
    const ssize_t written = write(2, kLine, sizeof kLine - 1);
    (void)written;
    abort();
  }
  static MutexCall next;
  if (next == NULL) next = (MutexCall)Next("pthread_mutex_lock");
  return next(mutex);
}

// Found while the server still answers, as the runtime's first wait for a process or a thread of
// its own at its end comes before the server is told to end; opened again through the kernel's
// link, which asks the server only to open it.
static int g_found = -1;

static void FindNamed(void) {
  char path[4096] = "";
  FILE* named = fopen(g_named_in, "r");
  if (named == NULL) return;
  if (fgets(path, sizeof path, named) != NULL) path[strcspn(path, "\n")] = '\0';
  fclose(named);
  g_found = open(path, O_PATH | O_CLOEXEC);
  if (g_found < 0) perror(path);
}

// Left open: its release would wait for a server that has ended.
static void* OpenFound(void* unused) {
  char path[64];
  snprintf(path, sizeof path, "/proc/self/fd/%d", g_found);
  if (open(path, O_RDONLY | O_CLOEXEC) < 0) perror("the open as the server stops");
  return NULL;
}

// Once: at the first free of a block that held a destroyed mutex, while the server may still
// answer, waiting for the answer; or, where that comes later, as the server is told to end, when no
// answer can come and the unmount ends the open.
static void OpenOnce(bool wait) {
  static atomic_bool opened;
  pthread_t opener;
  if (g_found < 0 || atomic_exchange(&opened, true) ||
      pthread_create(&opener, NULL, OpenFound, NULL) != 0) {
    return;
  }
  struct timespec until;
  clock_gettime(CLOCK_REALTIME, &until);
  until.tv_sec += 10;
  if (!wait || pthread_timedjoin_np(opener, NULL, &until) != 0) pthread_detach(opener);
}

static bool OnMainThread(void) {
  return g_named_in[0] != '\0' && getpid() == g_runtime && gettid() == g_runtime;
}

// A block that held a destroyed mutex stays as it was, so that a use of it after the free finds
// the mutex rather than whatever the allocator wrote there.
void free(void* block) {
  if (block != NULL) {
    const char* begin = block;
    const char* end = begin + malloc_usable_size(block);
    const int count = atomic_load(&g_destroyed_count);
    for (int i = 0; i < count && i < kMostDestroyed; ++i) {
      const char* mutex = atomic_load(&g_destroyed[i]);
      if (mutex >= begin && mutex < end) {
        if (OnMainThread()) OpenOnce(true);
        return;
      }
    }
  }
  __libc_free(block);
}

static void FindNamedOnce(void) {
  static atomic_bool found;
  if (OnMainThread() && !atomic_exchange(&found, true)) FindNamed();
}

int pthread_join(pthread_t thread, void** result) {
  FindNamedOnce();
  static int (*next)(pthread_t, void**);
  if (next == NULL) next = (int (*)(pthread_t, void**))Next("pthread_join");
  return next(thread, result);
}

pid_t waitpid(pid_t process, int* status, int options) {
  FindNamedOnce();
  static pid_t (*next)(pid_t, int*, int);
  if (next == NULL) next = (pid_t(*)(pid_t, int*, int))Next("waitpid");
  return next(process, status, options);
}

int pthread_kill(pthread_t thread, int signal) {
  if (OnMainThread() && signal == SIGRTMIN + 1) OpenOnce(false);
  return ((Kill)Next("pthread_kill"))(thread, signal);
}
