// How far the pipelines of earlier runs have come. Any thread.
#pragma once

#include <cstdint>

namespace prismark {

// Any pointer may be null. `loading` and `finished` are 0 or 1.
void StoredPipelineProgress(uint32_t* queued, uint32_t* done, uint32_t* loading,
                            uint32_t* finished);

void PublishStoredProgress(uint32_t queued, uint32_t done);
// Also lowers the priority of the compile threads.
void SetStoredPipelinesFinished();

}  // namespace prismark
