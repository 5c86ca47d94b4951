#include "cache_push.h"

#include <pthread.h>
#include <stdbool.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

// Each thread reads its piece into memory before it pushes it, so this is all the memory that a
// thread takes.
enum { kPieceSize = 256 * 1024 };
// Smaller files take a read or two of the server's: the kernel asks for 128 KiB at a time.
enum { kSmallestPushed = 256 * 1024 };
// A start opens a few dozen files; what comes beyond these is read as it is asked for.
enum { kMostWaiting = 32, kMostPushed = 1024 };
// Filling the kernel's cache costs it far more than the copy: the time goes into making its
// pages, which threads on other cores do side by side. One core is left to the program.
enum { kMostThreads = 4 };

typedef struct {
  fuse_ino_t ino;
  StoredFile file;
  uint64_t size;
  // Where the next piece begins: the bytes before it have been handed to a thread.
  uint64_t next;
} Push;

// One piece of a push, as a thread takes it.
typedef struct {
  fuse_ino_t ino;
  StoredFile file;
  uint64_t offset;
  size_t size;
} Piece;

struct CachePusher {
  struct fuse_session* session;
  int fd;
  pthread_t threads[kMostThreads];
  size_t thread_count;
  // Guards what follows.
  pthread_mutex_t mutex;
  pthread_cond_t asked;
  bool stopping;
  // The pushes with pieces still to hand out, taken a piece of each in turn.
  Push waiting[kMostWaiting];
  size_t waiting_count, turn;
  // Every file that has been asked for, so that a file opened again is not pushed again.
  fuse_ino_t asked_for[kMostPushed];
  size_t asked_count;
};

static bool AskedBefore(const CachePusher* pusher, fuse_ino_t ino) {
  for (size_t i = 0; i < pusher->asked_count; ++i) {
    if (pusher->asked_for[i] == ino) return true;
  }
  return false;
}

// Programs and libraries, which a start maps and reads nearly whole, where a data file is often
// read only in part.
static bool IsProgram(const CachePusher* pusher, const StoredFile* file) {
  static const char kMagic[4] = "\177ELF";
  char start[sizeof kMagic];
  return ReadStoredBytes(pusher->fd, file, start, sizeof start, 0) &&
         memcmp(start, kMagic, sizeof start) == 0;
}

void PushFile(CachePusher* pusher, fuse_ino_t ino, const StoredFile* file, uint64_t size) {
  if (pusher == NULL || size < kSmallestPushed || !IsProgram(pusher, file)) return;
  pthread_mutex_lock(&pusher->mutex);
  if (!pusher->stopping && pusher->waiting_count < kMostWaiting &&
      pusher->asked_count < kMostPushed && !AskedBefore(pusher, ino)) {
    pusher->asked_for[pusher->asked_count++] = ino;
    pusher->waiting[pusher->waiting_count++] = (Push){.ino = ino, .file = *file, .size = size};
    pthread_cond_broadcast(&pusher->asked);
  }
  pthread_mutex_unlock(&pusher->mutex);
}

static void RemovePush(CachePusher* pusher, size_t index) {
  pusher->waiting[index] = pusher->waiting[--pusher->waiting_count];
}

// The next piece of the push whose turn it is; the push is done with once its last piece is out.
static Piece TakePiece(CachePusher* pusher) {
  if (pusher->turn >= pusher->waiting_count) pusher->turn = 0;
  const size_t index = pusher->turn++;
  Push* push = &pusher->waiting[index];
  const uint64_t left = push->size - push->next;
  const Piece piece = {.ino = push->ino,
                       .file = push->file,
                       .offset = push->next,
                       .size = left < kPieceSize ? (size_t)left : kPieceSize};
  push->next += piece.size;
  if (push->next == push->size) RemovePush(pusher, index);
  return piece;
}

// The rest of a file whose piece could not be pushed is left to the server's reads.
static void DropPush(CachePusher* pusher, fuse_ino_t ino) {
  for (size_t i = 0; i < pusher->waiting_count; ++i) {
    if (pusher->waiting[i].ino == ino) {
      RemovePush(pusher, i);
      return;
    }
  }
}

// The kernel takes whole pages, and the file's last page where the piece ends with the file.
static bool PushPiece(CachePusher* pusher, const Piece* piece, char* bytes) {
  if (!ReadStoredBytes(pusher->fd, &piece->file, bytes, piece->size, piece->offset)) return false;
  struct fuse_bufvec pushed = FUSE_BUFVEC_INIT(piece->size);
  pushed.buf[0].mem = bytes;
  return fuse_lowlevel_notify_store(pusher->session, piece->ino, (off_t)piece->offset, &pushed,
                                    0) == 0;
}

static void* PushPieces(void* data) {
  CachePusher* pusher = data;
  char* bytes = malloc(kPieceSize);
  pthread_mutex_lock(&pusher->mutex);
  while (!pusher->stopping && bytes != NULL) {
    if (pusher->waiting_count == 0) {
      pthread_cond_wait(&pusher->asked, &pusher->mutex);
      continue;
    }
    const Piece piece = TakePiece(pusher);
    pthread_mutex_unlock(&pusher->mutex);
    const bool pushed = PushPiece(pusher, &piece, bytes);
    pthread_mutex_lock(&pusher->mutex);
    if (!pushed) DropPush(pusher, piece.ino);
  }
  pthread_mutex_unlock(&pusher->mutex);
  free(bytes);
  return NULL;
}

void StopCachePusher(CachePusher* pusher) {
  if (pusher == NULL) return;
  pthread_mutex_lock(&pusher->mutex);
  pusher->stopping = true;
  pthread_cond_broadcast(&pusher->asked);
  pthread_mutex_unlock(&pusher->mutex);
  for (size_t i = 0; i < pusher->thread_count; ++i) pthread_join(pusher->threads[i], NULL);
}

static size_t ThreadCount(void) {
  const long cores = sysconf(_SC_NPROCESSORS_ONLN);
  if (cores <= 2) return 1;
  return cores - 1 < kMostThreads ? (size_t)(cores - 1) : kMostThreads;
}

CachePusher* StartCachePusher(struct fuse_session* session, int fd) {
  CachePusher* pusher = calloc(1, sizeof *pusher);
  if (pusher == NULL) return NULL;
  pusher->session = session;
  pusher->fd = fd;
  pthread_mutex_init(&pusher->mutex, NULL);
  pthread_cond_init(&pusher->asked, NULL);
  const size_t wanted = ThreadCount();
  while (pusher->thread_count < wanted &&
         pthread_create(&pusher->threads[pusher->thread_count], NULL, PushPieces, pusher) == 0) {
    ++pusher->thread_count;
  }
  if (pusher->thread_count > 0) return pusher;
  FreeCachePusher(pusher);
  return NULL;
}

void FreeCachePusher(CachePusher* pusher) {
  if (pusher == NULL) return;
  pthread_cond_destroy(&pusher->asked);
  pthread_mutex_destroy(&pusher->mutex);
  free(pusher);
}
