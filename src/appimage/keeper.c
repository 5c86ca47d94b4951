#define _GNU_SOURCE
#include "keeper.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "mount.h"
#include "temp_folder.h"

// What the runtime asks of the keeper: a kind, then the prefix and the name that MakeTempFolder
// takes, each followed by a NUL. The keeper answers with the path of the folder that it made and a
// NUL, or a NUL alone when it could not make one. Later, once the runtime has taken the folder
// away itself, the runtime sends the release.
enum { kMounted = 'M', kUnpacked = 'U', kReleased = 'R' };
enum { kLongestPrefix = 32 };

typedef struct {
  char kind;
  const char* prefix;
  const char* name;
} FolderRequest;

static void SendAll(int socket, const char* bytes, size_t size) {
  while (size > 0) {
    const ssize_t done = send(socket, bytes, size, MSG_NOSIGNAL);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) return;
    bytes += done;
    size -= (size_t)done;
  }
}

// Reads until `bytes` holds `nuls` NULs, or until the other end closes (false).
static bool ReceiveUntilNuls(int socket, char* bytes, size_t size, int nuls) {
  size_t length = 0;
  while (length < size) {
    const ssize_t got = recv(socket, bytes + length, size - length, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    for (ssize_t i = 0; i < got; ++i) nuls -= bytes[length + (size_t)i] == '\0';
    length += (size_t)got;
    if (nuls <= 0) return true;
  }
  return false;
}

// The runtime's request, which lies in `message`; false when the runtime ended without one.
static bool ReceiveRequest(int socket, char* message, size_t size, FolderRequest* request) {
  if (!ReceiveUntilNuls(socket, message, size, 2)) return false;
  request->kind = message[0];
  request->prefix = message + 1;
  request->name = request->prefix + strlen(request->prefix) + 1;
  return true;
}

// The folder is the keeper's from the moment that it exists, so no end of the runtime leaves it
// behind. False when there is nothing to keep.
static bool MakeAskedFolder(int socket, char* kind, char* folder, size_t size) {
  char message[1 + kLongestPrefix + 1 + NAME_MAX + 1];
  FolderRequest request;
  if (!ReceiveRequest(socket, message, sizeof message, &request)) return false;
  *kind = request.kind;
  const bool made = MakeTempFolder(request.prefix, request.name, folder, size);
  SendAll(socket, made ? folder : "", made ? strlen(folder) + 1 : 1);
  return made;
}

// Until the runtime closes its end: whether it released the folder first.
static bool AwaitRelease(int socket) {
  bool released = false;
  char bytes[16];
  for (;;) {
    const ssize_t got = recv(socket, bytes, sizeof bytes, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return released;
    released = released || memchr(bytes, kReleased, (size_t)got) != NULL;
  }
}

// Holding nothing of the runtime's but its socket as the descriptor 3. Only once the folder is
// made, for the standard error says why a folder could not be made. A relative temporary folder
// lies in the runtime's current folder, where the keeper then stays to find it again.
static void LetGoOfTheRuntimesFiles(int socket, const char* folder) {
  // Where it cannot, it only keeps the runtime's current folder in use while it waits.
  if (folder[0] == '/') {
    const int left = chdir("/");
    (void)left;
  }
  const int null = open("/dev/null", O_RDWR);
  for (int fd = 0; fd < 3; ++fd) dup2(null, fd);
  dup2(socket, 3);
  closefrom(4);
}

// In the keeper: out of the runtime's session, so that a terminal's Ctrl+C reaches only the
// runtime.
static void BecomeKeeper(int socket) {
  setsid();
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, NULL);
  char kind = 0, folder[PATH_MAX];
  if (!MakeAskedFolder(socket, &kind, folder, sizeof folder)) _exit(0);
  LetGoOfTheRuntimesFiles(socket, folder);
  if (AwaitRelease(3)) _exit(0);
  if (kind == kMounted) {
    DetachMount(folder);
    rmdir(folder);
  } else {
    RemoveTree(folder);
  }
  _exit(0);
}

bool StartKeeper(Keeper* keeper) {
  keeper->pid = -1;
  keeper->socket = -1;
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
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
  keeper->socket = ends[1];
  return true;
}

bool MakeKeptFolder(Keeper* keeper, const char* prefix, const char* name, bool mounted, char* path,
                    size_t size) {
  char request[1 + kLongestPrefix + 1 + NAME_MAX + 1];
  const int length = snprintf(request, sizeof request, "%c%s%c%s", mounted ? kMounted : kUnpacked,
                              prefix, '\0', name);
  if (keeper->pid <= 0 || strlen(prefix) > kLongestPrefix || length < 0 ||
      (size_t)length >= sizeof request) {
    return MakeTempFolder(prefix, name, path, size);
  }
  SendAll(keeper->socket, request, (size_t)length + 1);
  if (!ReceiveUntilNuls(keeper->socket, path, size, 1)) {
    fprintf(stderr,
            "The AppImage could not make a folder: the process that clears up after it "
            "has ended.\n");
    return false;
  }
  return path[0] != '\0';
}

void ReleaseKeeper(Keeper* keeper) {
  if (keeper->pid <= 0) return;
  const char released = kReleased;
  SendAll(keeper->socket, &released, 1);
  close(keeper->socket);
  // It ends at once; reaped here so that no zombie is left while the runtime ends.
  while (waitpid(keeper->pid, NULL, 0) < 0 && errno == EINTR) {
  }
}
