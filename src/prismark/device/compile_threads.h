#pragma once

#include <cstdint>

namespace prismark {

// The size of the pipeline-compile pool for a value of `prismark_compile_threads`.
uint32_t CompileThreadCount(int32_t setting, uint32_t hardware_threads);

// Lists the calling thread as a compile thread, for as long as it lives, and gives it their
// current priority.
void RegisterCompileThread();
// Compile threads run at normal priority while the stored pipelines are built, and below it
// afterwards so that the game's own threads come first. Any thread.
void SetCompileThreadsLow(bool low);

}  // namespace prismark
