// Preloaded into the runtime by damaged_image_test. Every read of its image that the server makes
// fails as on a disk that has begun to fail, once VN_FAIL_READS names a file that has come to
// exist: the reads of the check and of the mount before the server starts are the runtime's own.
// With VN_FAIL_READS_EVERYWHERE set, the runtime's own reads fail too from that moment, as those of
// an unpacking do.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <unistd.h>

static pid_t g_runtime;
static char g_trigger[4096];
static int g_everywhere;

__attribute__((constructor)) static void Load(void) {
  g_runtime = getpid();
  const char* trigger = getenv("VN_FAIL_READS");
  if (trigger != NULL) strncpy(g_trigger, trigger, sizeof g_trigger - 1);
  g_everywhere = getenv("VN_FAIL_READS_EVERYWHERE") != NULL;
  unsetenv("VN_FAIL_READS");
  unsetenv("VN_FAIL_READS_EVERYWHERE");
  unsetenv("LD_PRELOAD");
}

static int Fails(void) {
  return getpid() == g_runtime && (g_everywhere || gettid() != g_runtime) && g_trigger[0] != '\0' &&
         access(g_trigger, F_OK) == 0;
}

typedef ssize_t (*Read)(int, void*, size_t, off_t);

static ssize_t ReadOrFail(const char* name, int fd, void* into, size_t size, off_t at) {
  if (Fails()) {
    errno = EIO;
    return -1;
  }
  return ((Read)dlsym(RTLD_NEXT, name))(fd, into, size, at);
}

ssize_t pread(int fd, void* into, size_t size, off_t at) {
  return ReadOrFail("pread", fd, into, size, at);
}

ssize_t pread64(int fd, void* into, size_t size, off_t at) {
  return ReadOrFail("pread64", fd, into, size, at);
}
