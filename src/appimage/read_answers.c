/*
 * A fixed ring of pending reads, guarded by one mutex, passes work from the caller of HandRead to
 * a few threads that run AnswerReads. A thread copies a read out of the ring, drops the mutex
 * while it reads the bytes and replies, then looks for the next. A read that HandRead takes gets
 * one reply from here, data or an error; one that it refuses is still the caller's to answer.
 * Stopping sets a flag under the same mutex, lets the ring drain, and joins the threads before it
 * frees what they share.
 */
#include "read_answers.h"

#include <errno.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

// With the server's thread and the filler's, a thread a core but one, which is left to the
// program.
enum { kMostThreads = 3 };
// The kernel keeps a dozen reads ahead in flight; what comes beyond these the server answers.
enum { kMostWaiting = 64 };

typedef struct {
  fuse_req_t req;
  StoredFile file;
  size_t size;
  uint64_t offset;
} Read;

struct ReadAnswerers {
  int fd;
  pthread_t threads[kMostThreads];
  size_t thread_count;
  // Guards what follows.
  pthread_mutex_t mutex;
  pthread_cond_t handed;
  bool stopping;
  // The reads not yet taken, in the order that they came, from `first` on.
  Read waiting[kMostWaiting];
  size_t first, waiting_count;
};

void ReportUnreadBytes(size_t size, uint64_t offset) {
  fprintf(stderr,
          "The AppImage could not read %zu bytes at %llu of a file: the AppImage is damaged: "
          "download it again.\n",
          size, (unsigned long long)offset);
}

bool HandRead(ReadAnswerers* answerers, fuse_req_t req, const StoredFile* file, size_t size,
              uint64_t offset) {
  if (answerers == NULL) return false;
  pthread_mutex_lock(&answerers->mutex);
  const bool taken = !answerers->stopping && answerers->waiting_count < kMostWaiting;
  if (taken) {
    // The first free slot, wrapping past the end: with `first` at 60 and 10 waiting, 70 % 64 gives
    // slot 6.
    const size_t at = (answerers->first + answerers->waiting_count++) % kMostWaiting;
    answerers->waiting[at] = (Read){.req = req, .file = *file, .size = size, .offset = offset};
    pthread_cond_signal(&answerers->handed);
  }
  pthread_mutex_unlock(&answerers->mutex);
  return taken;
}

// From the thread's buffer, which grows to the largest read that it answers.
static void Answer(const ReadAnswerers* answerers, const Read* read, char** buffer,
                   size_t* buffer_size) {
  if (read->size > *buffer_size) {
    // When this fails the old buffer and its size still stand, so the thread can go on with
    // smaller reads.
    char* grown = realloc(*buffer, read->size);
    if (grown == NULL) {
      fuse_reply_err(read->req, ENOMEM);
      return;
    }
    *buffer = grown;
    *buffer_size = read->size;
  }
  if (!ReadStoredBytes(answerers->fd, &read->file, *buffer, read->size, read->offset)) {
    ReportUnreadBytes(read->size, read->offset);
    fuse_reply_err(read->req, EIO);
    return;
  }
  fuse_reply_buf(read->req, *buffer, read->size);
}

// Until it is stopped and no read waits.
static void* AnswerReads(void* data) {
  ReadAnswerers* answerers = data;
  char* buffer = NULL;
  size_t buffer_size = 0;
  pthread_mutex_lock(&answerers->mutex);
  for (;;) {
    if (answerers->waiting_count == 0) {
      // Looked at only once the ring is empty, so reads taken before the stop are still answered.
      if (answerers->stopping) break;
      pthread_cond_wait(&answerers->handed, &answerers->mutex);
      continue;
    }
    // Copied out, as HandRead may fill the slot again once the mutex is released.
    const Read read = answerers->waiting[answerers->first];
    answerers->first = (answerers->first + 1) % kMostWaiting;
    --answerers->waiting_count;
    pthread_mutex_unlock(&answerers->mutex);
    Answer(answerers, &read, &buffer, &buffer_size);
    pthread_mutex_lock(&answerers->mutex);
  }
  pthread_mutex_unlock(&answerers->mutex);
  free(buffer);
  return NULL;
}

static size_t ThreadCount(void) {
  const long cores = sysconf(_SC_NPROCESSORS_ONLN);
  // Also covers the -1 of a failed sysconf. Beyond that, 4 cores give 1 thread, 5 give 2, and 6 or
  // more give 3.
  if (cores <= 3) return 1;
  return cores - 3 < kMostThreads ? (size_t)(cores - 3) : kMostThreads;
}

static void FreeReadAnswerers(ReadAnswerers* answerers) {
  pthread_cond_destroy(&answerers->handed);
  pthread_mutex_destroy(&answerers->mutex);
  free(answerers);
}

ReadAnswerers* StartReadAnswerers(int fd) {
  ReadAnswerers* answerers = calloc(1, sizeof *answerers);
  if (answerers == NULL) return NULL;
  answerers->fd = fd;
  pthread_mutex_init(&answerers->mutex, NULL);
  pthread_cond_init(&answerers->handed, NULL);
  const size_t wanted = ThreadCount();
  while (answerers->thread_count < wanted &&
         pthread_create(&answerers->threads[answerers->thread_count], NULL, AnswerReads,
                        answerers) == 0) {
    // Counts only threads that started, so a partial start is kept and the stop joins no others.
    ++answerers->thread_count;
  }
  if (answerers->thread_count > 0) return answerers;
  FreeReadAnswerers(answerers);
  return NULL;
}

void StopReadAnswerers(ReadAnswerers* answerers) {
  if (answerers == NULL) return;
  pthread_mutex_lock(&answerers->mutex);
  answerers->stopping = true;
  // Wakes every idle thread: one left waiting would never end, and its join would hang.
  pthread_cond_broadcast(&answerers->handed);
  pthread_mutex_unlock(&answerers->mutex);
  for (size_t i = 0; i < answerers->thread_count; ++i) pthread_join(answerers->threads[i], NULL);
  FreeReadAnswerers(answerers);
}
