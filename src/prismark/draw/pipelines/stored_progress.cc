/*
 * Holds the progress in atomics, so that one thread can publish it while others read. The values
 * are separate, so a reader may briefly see a new `g_queued` beside an old `g_done`.
 */
#include "prismark/draw/pipelines/stored_progress.h"

#include <atomic>

#include "prismark/device/compile_threads.h"

namespace prismark {
namespace {

std::atomic<uint32_t> g_queued, g_done, g_loading, g_finished;

}  // namespace

void StoredPipelineProgress(uint32_t* queued, uint32_t* done, uint32_t* loading,
                            uint32_t* finished) {
  if (queued) *queued = g_queued;
  if (done) *done = g_done;
  if (loading) *loading = g_loading;
  if (finished) *finished = g_finished;
}

void PublishStoredProgress(uint32_t queued, uint32_t done) {
  g_queued = queued;
  g_done = done;
  g_loading = 1;
}

void SetStoredPipelinesFinished() {
  g_finished = 1;
  SetCompileThreadsLow(true);
}

}  // namespace prismark
